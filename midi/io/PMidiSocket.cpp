#include "midi/io/PMidiSocket.h"

#include <mutex>

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "midi/io/PMidiInterface.h"
#include "transport/TGTransport.h"
#include "transport/TransportDevice.h"

namespace lumetra {

// --- Both kinds -----------------------------------------------------------------------------

template <class Base>
PMidiSocketBase<Base>::PMidiSocketBase(PMidiInterface* interface, const char* name)
    : Base(interface, name), interface_(interface)
{
}

template <class Base>
void PMidiSocketBase<Base>::openIfWanted()
{
    if (active_ && !open_ && this->isConnected() > 0)
        open();
}

template <class Base>
void PMidiSocketBase<Base>::closeIfUnwanted()
{
    if (open_ && this->isConnected() == 0)
        close();
}

template <class Base>
bool PMidiSocketBase<Base>::activate()
{
    if (active_)
        return true;
    Base::activate();
    if (this->isConnected() > 0)
        open();
    active_ = true;
    return true;
}

template <class Base>
bool PMidiSocketBase<Base>::deactivate()
{
    if (!active_)
        return true;
    if (open_)
        close();
    active_ = false;
    return true;
}

template <class Base>
bool PMidiSocketBase<Base>::connect(PPort* port)
{
    const bool done = Base::connect(port);
    openIfWanted();
    return done;
}

template <class Base>
bool PMidiSocketBase<Base>::attach(PPort* port)
{
    const bool done = Base::attach(port);
    openIfWanted();
    return done;
}

template <class Base>
bool PMidiSocketBase<Base>::disconnect(PPort* port)
{
    const bool done = Base::disconnect(port);
    closeIfUnwanted();
    return done;
}

template <class Base>
bool PMidiSocketBase<Base>::disconnectAll()
{
    const bool done = Base::disconnectAll();
    closeIfUnwanted();
    return done;
}

template <class Base>
bool PMidiSocketBase<Base>::detach(PPort* port)
{
    const bool done = Base::detach(port);
    closeIfUnwanted();
    return done;
}

template class PMidiSocketBase<PMidiOutput>;
template class PMidiSocketBase<PMidiInput>;

// --- PMidiInSocket --------------------------------------------------------------------------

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
    setOpen(true);
    return true;
}

bool PMidiInSocket::close()
{
    releasePending();
    setOpen(false);
    return true;
}

// --- PMidiOutSocket -------------------------------------------------------------------------

PMidiOutSocket::PMidiOutSocket(PMidiInterface* interface, const char* name)
    : PMidiSocketBase(interface, name), queue_(new PEventQueue())
{
}

PMidiOutSocket::~PMidiOutSocket()
{
    queue_->removeAll();
    queue_->release();
}

bool PMidiOutSocket::activate()
{
    // A new run of playback: nothing has been sent in it yet.
    if (!isActive())
        lastSentTime_ = 0.0;
    return PMidiSocketBase::activate();
}

intptr_t PMidiOutSocket::receiveEvent(CmObject* object)
{
    auto* event = dynamic_cast<PMidiEvent*>(object);
    if (!event || (event->getFlags() & kNotForOutputFlags) != 0)
        return 0;
    event->toClockTime();
    std::lock_guard<FLock> hold(getInterface()->getLock());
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
    std::lock_guard<FLock> hold(getInterface()->getLock());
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
    std::lock_guard<FLock> hold(getInterface()->getLock());
    return queue_->getCount();
}

void registerMidiSocketClasses()
{
    // Made by their interface only, never by name.
    registerClass<PMidiInSocket>(PMidiOutput::classRecord(), nullptr);
    registerClass<PMidiOutSocket>(PMidiInput::classRecord(), nullptr);
}

} // namespace lumetra
