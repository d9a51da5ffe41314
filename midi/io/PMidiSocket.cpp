#include "midi/io/PMidiSocket.h"

#include <mutex>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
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

bool PMidiInSocket::connectThru(PMidiOutSocket*, int32_t, int32_t) { return false; }

bool PMidiInSocket::disconnectThru(PMidiOutSocket*, int32_t, int32_t) { return false; }

// --- PMidiOutSocket -------------------------------------------------------------------------

namespace {
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kAllNotesOff = 123;
// What a note-off of a note that never started becomes: a status no one transmits.
constexpr uint8_t kNeutralised = 0xFE;

bool isMidi(const PEvent* event, uint8_t status)
{
    auto* midi = dynamic_cast<const PMidiEvent*>(event);
    return midi && midi->getStatus() == status;
}
} // namespace

PMidiOutSocket::PMidiOutSocket(PMidiInterface* interface, const char* name)
    : PMidiSocketBase(interface, name), queue_(new PEventQueue())
{
}

PMidiOutSocket::~PMidiOutSocket()
{
    if (PStudio* studio = PStudio::getStudio(); studio && studio->getDefaultMidiOutput() == this)
        studio->setDefaultMidiOutput(nullptr);
    queue_->removeAll();
    queue_->release();
}

bool PMidiOutSocket::activate()
{
    // A new run of playback: nothing has been sent in it yet.
    if (!isActive()) {
        std::lock_guard<FLock> hold(queueLock_);
        lastSentTime_ = 0.0;
    }
    return PMidiSocketBase::activate();
}

double PMidiOutSocket::getLastSentTime() const
{
    std::lock_guard<FLock> hold(queueLock_);
    return lastSentTime_;
}

void PMidiOutSocket::countQueue() { queued_.store(queue_->getCount(), std::memory_order_release); }

intptr_t PMidiOutSocket::receiveEvent(CmObject* object)
{
    auto* event = dynamic_cast<PMidiEvent*>(object);
    if (!event || (event->getFlags() & kNotForOutputFlags) != 0)
        return 0;
    event->toClockTime();
    if (event->getTime() < 0.0 && event->getStatus() == kControlChange && event->getData1() == kAllNotesOff)
        flushNoteOffs();
    std::lock_guard<FLock> hold(queueLock_);
    event->retain();
    schedule(event);
    if (event->getStatus() == kNoteOn && event->getTime() > 0.0 && event->getLength() > 0.0) {
        auto* off = static_cast<PMidiEvent*>(event->clone());
        off->setStatus(kNoteOff);
        off->setData2(event->getData3());
        off->setTime(event->getEnd());
        queue_->insertSorted(off);
        off->release();
        countQueue();
    }
    event->release();
    return 1;
}

void PMidiOutSocket::schedule(PMidiEvent* event)
{
    const double time = event->getTime();
    if (time < 0.0 || time <= gTransport().getCurrentTimeSeconds()) {
        send(event);
        afterSend();
        TransportDevice::showMidiOutActivity(event->getData2() ? event->getData2() : 64);
        return;
    }
    insertCopy(event);
}

void PMidiOutSocket::insertCopy(PMidiEvent* event)
{
    // The queue holds the copy's one reference of its own.
    auto* copy = static_cast<PMidiEvent*>(event->clone());
    queue_->insertSorted(copy);
    countQueue();
    const bool urgent = copy->hasFlag(kUrgentFlag);
    copy->release();
    if (urgent)
        if (TTimedCallback* callback = getInterface() ? getInterface()->getDispatchCallback() : nullptr)
            gTransport().restartTimedCallback(callback, kUrgentInterval);
}

double PMidiOutSocket::dispatchUntil(double until)
{
    if (getQueuedCount() == 0)
        return kNothingPending;
    std::lock_guard<FLock> hold(queueLock_);
    for (PEvent* first = queue_->getFirstEvent(); first && first->getTime() < until; first = queue_->getFirstEvent()) {
        auto* event = static_cast<PMidiEvent*>(queue_->removeFirst());
        lastSentTime_ = event->getTime();
        TransportDevice::showMidiOutActivity(event->getData2());
        send(event);
        event->release();
    }
    countQueue();
    if (PEvent* next = queue_->getFirstEvent()) {
        afterSend();
        return next->getTime();
    }
    if (PMidiInterface* interface = getInterface())
        if (TTimedCallback* callback = interface->getDispatchCallback())
            gTransport().restartTimedCallback(callback, interface->getLookAhead() * 0.25);
    afterSend();
    return kNothingPending;
}

void PMidiOutSocket::sendUnlinked(PEvent* event, double time)
{
    // The queue's reference is handed over by removing the event.
    event->retain();
    queue_->unlink(event);
    event->setTime(time);
    send(static_cast<PMidiEvent*>(event));
    event->release();
}

void PMidiOutSocket::flushNoteOffs()
{
    std::lock_guard<FLock> hold(queueLock_);
    const double t = lastSentTime_ + kFlushDelay;
    for (PEvent* event = queue_->getFirstEvent(); event;) {
        PEvent* next = event->getNextEvent();
        if (isMidi(event, kNoteOn)) {
            auto* on = static_cast<PMidiEvent*>(event);
            for (PEvent* later = next; later; later = later->getNextEvent())
                if (auto* off = dynamic_cast<PMidiEvent*>(later); off && off->getStatus() == kNoteOff &&
                                                                   off->getChannel() == on->getChannel() &&
                                                                   off->getData1() == on->getData1()) {
                    off->setStatus(kNeutralised);
                    break;
                }
        } else if (isMidi(event, kNoteOff)) {
            sendUnlinked(event, t);
        }
        event = next;
    }
    afterSend();
    queue_->removeAll();
    countQueue();
}

void PMidiOutSocket::flushSource(CmObject* source)
{
    std::lock_guard<FLock> hold(queueLock_);
    const double t = lastSentTime_ + kFlushDelay;
    for (PEvent* event = queue_->getFirstEvent(); event;) {
        PEvent* next = event->getNextEvent();
        if (!source || event->getSource() == source) {
            if (isMidi(event, kNoteOff))
                sendUnlinked(event, t);
            else
                queue_->unlink(event);
        }
        event = next;
    }
    countQueue();
    afterSend();
}

intptr_t PMidiOutSocket::flushEvents(CmObject* source)
{
    flushSource(source);
    return reinterpret_cast<intptr_t>(source);
}

bool PMidiOutSocket::handleMessage(FMessage* message)
{
    if (message && message->is("Flush Track")) {
        // The track as an object: compared by identity, never through a truncated integer.
        if (CmObject* track = message->getObject("Track"))
            flushSource(track);
        return true;
    }
    return PMidiInput::handleMessage(message);
}

void registerMidiSocketClasses()
{
    // Made by their interface only, never by name.
    registerClass<PMidiInSocket>(PMidiOutput::classRecord(), nullptr);
    registerClass<PMidiOutSocket>(PMidiInput::classRecord(), nullptr);
}

} // namespace lumetra
