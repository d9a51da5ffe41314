/*
 * Carries MIDI events between the program and a MIDI interface's ports, opening a port only while
 * its socket is both active and connected. Outgoing events reach receiveEvent, which sends them at
 * once when due and otherwise keeps them in a time-ordered queue. The interface's dispatch
 * callback is woken for queued events, and dispatchUntil sends those that come before a given
 * time. Flushing drops queued events but sends note-offs ahead of time so that sounding notes end.
 * The queue and the last sent time are guarded by queueLock_; the queued count and the dispatch
 * horizon are atomics that can be read without it.
 */
#include "midi/io/PMidiSocket.h"

#include <mutex>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "midi/io/PMidiInterface.h"
#include "transport/TGTransport.h"
#include "transport/TransportActivity.h"

namespace lumetra {

// --- Both kinds -----------------------------------------------------------------------------

template <class Base>
PMidiSocketBase<Base>::PMidiSocketBase(PMidiInterface* interface, const char* name)
    : Base(interface, name), interface_(interface)
{
}

// Called after each new connection; a second connection finds open_ set and changes nothing.
template <class Base>
void PMidiSocketBase<Base>::openIfWanted()
{
    if (active_ && !open_ && this->isConnected() > 0)
        open();
}

// Closes only when the last connection is gone: with two ports connected, removing one leaves the
// socket open.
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
    // Set last, so openIfWanted does nothing while activation is still running. A socket activated
    // without connections stays closed until connect or attach opens it.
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
    // The result is that of the connection alone; whether the port then opened is not reported.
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

// The template's bodies live in this source file, so both bases must be instantiated here for
// other sources to link.
template class PMidiSocketBase<PMidiOutput>;
template class PMidiSocketBase<PMidiInput>;

// --- PMidiInSocket --------------------------------------------------------------------------

PMidiInSocket::~PMidiInSocket() { releasePending(); }

void PMidiInSocket::adoptPending(CmObject* pending)
{
    // Takes over the caller's reference without retaining. The member is replaced before the old
    // object is released, so anything its destruction triggers already sees the new one.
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

} // namespace

PMidiOutSocket::PMidiOutSocket(PMidiInterface* interface, const char* name) : PMidiSocketBase(interface, name) {}

PMidiOutSocket::~PMidiOutSocket()
{
    // The studio must not keep a pointer to a destroyed socket as its default output.
    if (PStudio* studio = PStudio::getStudio(); studio && studio->getDefaultMidiOutput() == this)
        studio->setDefaultMidiOutput(nullptr);
    for (auto& [time, event] : queue_)
        event->release();
}

bool PMidiOutSocket::activate()
{
    // A new run of playback: nothing has been sent in it yet.
    if (!isActive()) {
        // Only a real start resets the time; activating an already active socket keeps it, since
        // flushes compute their time from it.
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

// Call with queueLock_ held after changing the queue; dispatchUntil relies on this count to skip
// the lock when nothing waits.
void PMidiOutSocket::countQueue() { queued_.store(int32_t(queue_.size()), std::memory_order_release); }

// Takes over the caller's reference; the caller holds queueLock_.
void PMidiOutSocket::insert(PMidiEvent* event)
{
    // After every event of the same time: equal times leave in arrival order.
    queue_.emplace(event->getTime(), event);
    // Counted before the wake-up, or the woken dispatch could read zero and leave without sending.
    countQueue();
    // A dispatch resting while the transport is stopped comes back for it.
    if (PMidiInterface* interface = getInterface())
        if (TTimedCallback* callback = interface->getDispatchCallback())
            gTransport().wakeTimedCallback(callback);
}

intptr_t PMidiOutSocket::receiveEvent(CmObject* object)
{
    auto* event = dynamic_cast<PMidiEvent*>(object);
    if (!event || (event->getFlags() & kNotForOutputFlags) != 0)
        return 0;
    // Converts the event in place, because the comparisons below are against the transport's
    // clock.
    event->toClockTime();
    // An all-notes-off with a negative time empties the queue first. It then counts as due itself,
    // so it follows the flushed note-offs out.
    if (event->getTime() < 0.0 && event->getStatus() == kControlChange && event->getData1() == kAllNotesOff)
        flushNoteOffs();
    std::lock_guard<FLock> hold(queueLock_);
    event->retain();
    schedule(event);
    // A note due at once (a time before the clock's start, moved there by a negative delay)
    // still ends: its note-off goes at its end, or at once when that is due already.
    if (event->getStatus() == kNoteOn && event->getLength() > 0.0) {
        // A note at 10.0 with length 0.5 gets a note-off at 10.5. If the clock is at 10.2, the
        // note goes now and its end is queued; at 11.0 both go now.
        auto* off = static_cast<PMidiEvent*>(event->clone());
        off->setStatus(kNoteOff);
        off->setData2(event->getData3());
        off->setTime(event->getEnd());
        if (dueNow(*off)) {
            send(off);
            afterSend();
            off->release();
        } else {
            insert(off); // the queue takes over the clone's reference
        }
    }
    event->release();
    return 1;
}

void PMidiOutSocket::schedule(PMidiEvent* event)
{
    if (dueNow(*event)) {
        send(event);
        afterSend();
        // A second data byte of 0 is shown as 64 here, while dispatchUntil passes the byte
        // unchanged.
        TransportActivity::showMidiOutActivity(event->getData2() ? event->getData2() : 64);
        return;
    }
    insertCopy(event);
}

void PMidiOutSocket::insertCopy(PMidiEvent* event)
{
    // The sender keeps the event it passed in; the queue holds a copy of its own.
    auto* copy = static_cast<PMidiEvent*>(event->clone());
    insert(copy);
    // An urgent event restarts the callback with its own interval instead of waiting for the
    // running one.
    if (copy->hasFlag(kUrgentFlag))
        if (TTimedCallback* callback = getInterface() ? getInterface()->getDispatchCallback() : nullptr)
            gTransport().restartTimedCallback(callback, kUrgentInterval);
}

bool PMidiOutSocket::dueNow(const PMidiEvent& event) const
{
    // Due, or for a time the last dispatch already looked past (a live echo made a moment
    // before it sounds): it would wait a dispatch period with that much less time to reach
    // its destination, so it goes now, stamped.
    const double time = event.getTime();
    return time < 0.0 || time <= gTransport().getCurrentTimeSeconds() || passedByTheDispatch(event);
}

bool PMidiOutSocket::passedByTheDispatch(const PMidiEvent& event) const
{
    // With a horizon of 5.1 and the clock at 5.0, an event at 5.05 goes at once, while one at
    // exactly 5.1 is queued, matching the strict comparison in dispatchUntil.
    return event.getTime() < dispatchedUntil_.load(std::memory_order_relaxed);
}

double PMidiOutSocket::dispatchUntil(double until)
{
    // Stored even when the queue is empty, so that events arriving later are still measured
    // against this dispatch.
    dispatchedUntil_.store(until, std::memory_order_relaxed);
    if (getQueuedCount() == 0)
        return kNothingPending;
    std::lock_guard<FLock> hold(queueLock_);
    while (!queue_.empty() && queue_.begin()->first < until) {
        PMidiEvent* event = queue_.begin()->second;
        queue_.erase(queue_.begin());
        lastSentTime_ = event->getTime();
        TransportActivity::showMidiOutActivity(event->getData2());
        send(event);
        event->release();
    }
    countQueue();
    if (!queue_.empty()) {
        afterSend();
        // The time of the earliest event still waiting, which is at or after the horizon.
        return queue_.begin()->first;
    }
    // With the queue drained, the callback is restarted at a quarter of the look-ahead: 0.1 would
    // give 0.025.
    if (PMidiInterface* interface = getInterface())
        if (TTimedCallback* callback = interface->getDispatchCallback())
            gTransport().restartTimedCallback(callback, interface->getLookAhead() * 0.25);
    afterSend();
    return kNothingPending;
}

// Sends a queued event with a new time, drops the queue's reference and returns the following
// position, so a caller can go on iterating. The caller holds queueLock_.
PMidiOutSocket::Queue::iterator PMidiOutSocket::sendRemoved(Queue::iterator at, double time)
{
    PMidiEvent* event = at->second;
    const Queue::iterator next = queue_.erase(at);
    event->setTime(time);
    send(event);
    event->release();
    return next;
}

void PMidiOutSocket::flushNoteOffs()
{
    std::lock_guard<FLock> hold(queueLock_);
    // Counted from the last dispatched event rather than the clock, because dispatched events may
    // carry times still ahead of it.
    const double t = lastSentTime_ + kFlushDelay;
    for (auto at = queue_.begin(); at != queue_.end();) {
        PMidiEvent* event = at->second;
        if (event->getStatus() == kNoteOn) {
            // A note-on still queued has not sounded, so its note-off must not go out. With a
            // note-on at 2.0 and its note-off at 2.5, the latter is neutralised and discarded
            // below; a note-off at 1.8 for the same key belongs to a sounding note and is sent.
            // Stopping at the first match pairs repeated notes one to one.
            for (auto later = std::next(at); later != queue_.end(); ++later)
                if (PMidiEvent* off = later->second; off->getStatus() == kNoteOff &&
                                                     off->getChannel() == event->getChannel() &&
                                                     off->getData1() == event->getData1()) {
                    off->setStatus(kNeutralised);
                    break;
                }
            ++at;
        } else if (event->getStatus() == kNoteOff) {
            at = sendRemoved(at, t);
        } else {
            ++at;
        }
    }
    afterSend();
    for (auto& [time, event] : queue_)
        event->release();
    queue_.clear();
    countQueue();
}

// Removes the events of one source, or of all sources when it is null. Note-offs are sent early
// and everything else is dropped; unlike flushNoteOffs, this does not pair them with queued
// note-ons.
void PMidiOutSocket::flushSource(CmObject* source)
{
    std::lock_guard<FLock> hold(queueLock_);
    const double t = lastSentTime_ + kFlushDelay;
    for (auto at = queue_.begin(); at != queue_.end();) {
        PMidiEvent* event = at->second;
        if (source && event->getSource() != source) {
            ++at;
        } else if (event->getStatus() == kNoteOff) {
            at = sendRemoved(at, t);
        } else {
            at = queue_.erase(at);
            event->release();
        }
    }
    countQueue();
    afterSend();
}

intptr_t PMidiOutSocket::flushEvents(CmObject* source)
{
    flushSource(source);
    // The source pointer serves as the result, so flushing everything with null returns 0.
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
    // The bases are crossed: the outgoing socket is an input to the program's ports, because it
    // receives the events it sends to the device.
    registerClass<PMidiOutSocket>(PMidiInput::classRecord(), nullptr);
}

} // namespace lumetra
