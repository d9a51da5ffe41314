#include "midi/io/PMidiSocket.h"

#include <mutex>

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "midi/io/PMidiInterface.h"
#include "transport/TGTransport.h"
#include "transport/TransportDevice.h"

namespace lumetra {

// --- PMidiInSocket --------------------------------------------------------------------------

PMidiInSocket::PMidiInSocket(PMidiInterface* interface, const char* name)
    : PMidiOutput(interface, name), interface_(interface)
{
}

PMidiInSocket::~PMidiInSocket() { releasePending(); }

void PMidiInSocket::adoptPending(CmObject* pending)
{
    CmObject* old = pending_;
    pending_ = pending;
    if (old)
        old->release();
}

bool PMidiInSocket::open()
{
    open_ = true;
    return open_;
}

bool PMidiInSocket::close()
{
    releasePending();
    open_ = false;
    return true;
}

void PMidiInSocket::openIfWanted()
{
    if (active_ && !open_ && isConnected() > 0)
        open();
}

void PMidiInSocket::closeIfUnwanted()
{
    if (open_ && isConnected() == 0)
        close();
}

bool PMidiInSocket::activate()
{
    if (active_)
        return true;
    PMidiOutput::activate();
    if (isConnected() > 0)
        open();
    active_ = true;
    return true;
}

bool PMidiInSocket::deactivate()
{
    if (!active_)
        return true;
    if (open_)
        close();
    active_ = false;
    return true;
}

bool PMidiInSocket::connect(PPort* port)
{
    const bool done = PMidiOutput::connect(port);
    openIfWanted();
    return done;
}

bool PMidiInSocket::attach(PPort* port)
{
    const bool done = PMidiOutput::attach(port);
    openIfWanted();
    return done;
}

bool PMidiInSocket::disconnect(PPort* port)
{
    const bool done = PMidiOutput::disconnect(port);
    closeIfUnwanted();
    return done;
}

bool PMidiInSocket::disconnectAll()
{
    const bool done = PMidiOutput::disconnectAll();
    closeIfUnwanted();
    return done;
}

bool PMidiInSocket::detach(PPort* port)
{
    const bool done = PMidiOutput::detach(port);
    closeIfUnwanted();
    return done;
}

// --- PMidiOutSocket -------------------------------------------------------------------------

PMidiOutSocket::PMidiOutSocket(PMidiInterface* interface, const char* name)
    : PMidiInput(interface, name), interface_(interface), queue_(new PEventQueue())
{
}

PMidiOutSocket::~PMidiOutSocket()
{
    queue_->removeAll();
    queue_->release();
}

void PMidiOutSocket::openIfWanted()
{
    if (active_ && !open_ && isConnected() > 0)
        open();
}

void PMidiOutSocket::closeIfUnwanted()
{
    if (open_ && isConnected() == 0)
        close();
}

bool PMidiOutSocket::activate()
{
    if (active_)
        return true;
    PMidiInput::activate();
    if (isConnected() > 0)
        open();
    lastSentTime_ = 0.0;
    active_ = true;
    return true;
}

bool PMidiOutSocket::deactivate()
{
    if (!active_)
        return true;
    if (open_)
        close();
    active_ = false;
    return true;
}

bool PMidiOutSocket::connect(PPort* port)
{
    const bool done = PMidiInput::connect(port);
    openIfWanted();
    return done;
}

bool PMidiOutSocket::attach(PPort* port)
{
    const bool done = PMidiInput::attach(port);
    openIfWanted();
    return done;
}

bool PMidiOutSocket::disconnect(PPort* port)
{
    const bool done = PMidiInput::disconnect(port);
    closeIfUnwanted();
    return done;
}

bool PMidiOutSocket::disconnectAll()
{
    const bool done = PMidiInput::disconnectAll();
    closeIfUnwanted();
    return done;
}

bool PMidiOutSocket::detach(PPort* port)
{
    const bool done = PMidiInput::detach(port);
    closeIfUnwanted();
    return done;
}

intptr_t PMidiOutSocket::receiveEvent(CmObject* object)
{
    auto* event = dynamic_cast<PMidiEvent*>(object);
    if (!event || (event->getFlags() & kNotForOutputFlags) != 0)
        return 0;
    event->toClockTime();
    std::lock_guard<FLock> hold(interface_->getLock());
    event->retain();
    schedule(event);
    event->release();
    return 1;
}

void PMidiOutSocket::schedule(PMidiEvent* event)
{
    const double time = event->getTime();
    if (time < 0.0 || time <= gTransport().getCurrentTimeSeconds()) {
        sendNow(event);
        TransportDevice::showMidiOutActivity(event->getData2() ? event->getData2() : 64);
        return;
    }
    // The queue holds the copy's one reference of its own.
    auto* copy = static_cast<PMidiEvent*>(event->clone());
    queue_->insertSorted(copy);
    copy->release();
}

double PMidiOutSocket::dispatchUntil(double until)
{
    std::lock_guard<FLock> hold(interface_->getLock());
    for (PEvent* first = queue_->getFirstEvent(); first && first->getTime() < until; first = queue_->getFirstEvent()) {
        auto* event = static_cast<PMidiEvent*>(queue_->removeFirst());
        lastSentTime_ = event->getTime();
        TransportDevice::showMidiOutActivity(event->getData2());
        sendNow(event);
        event->release();
    }
    PEvent* next = queue_->getFirstEvent();
    return next ? next->getTime() : kNothingPending;
}

int32_t PMidiOutSocket::getQueuedCount() const
{
    std::lock_guard<FLock> hold(interface_->getLock());
    return queue_->getCount();
}

void registerMidiSocketClasses()
{
    // Made by their interface only, never by name.
    registerClass<PMidiInSocket>(PMidiOutput::classRecord(), nullptr);
    registerClass<PMidiOutSocket>(PMidiInput::classRecord(), nullptr);
}

} // namespace lumetra
