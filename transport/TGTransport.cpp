/*
 * Moves a playback position along a reference clock and tells clients, callbacks and scheduled
 * events about it. Requests are queued as commands; the tick takes them up, steps the position
 * until it has passed the clock, and fires what has become due. While driven from outside the tick
 * stands aside: start, stop and locate run their commands on the caller's thread, and advanceTo
 * does the stepping. A start leads from located through starting to running, the last once the
 * clock passes the chosen origin. The tick lock guards movement, callbacks and domains, while the
 * commands, the events and the punch listeners have a lock each.
 */
#include "transport/TGTransport.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FThread.h"
#include "transport/TClock.h"
#include "transport/TConstantMaps.h"
#include "transport/TMapStreamers.h"
#include "transport/TMonotonicClock.h"
#include "transport/TRefClock.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace lumetra {

namespace {

using Hold = std::lock_guard<FLock>;

// The one slot that instance and resetForTesting share, so that a reset replaces what later calls
// of instance return.
TGTransport*& instanceSlot()
{
    static TGTransport* transport = nullptr;
    return transport;
}

// The registered default maps; should the registry have none (no tempo or signature
// track is linked), constant maps at 120 BPM and 4/4.
TTempoMap* defaultTempoMap()
{
    TTempoMap* map = createDefaultTempoMap();
    return map ? map : new TConstantTempoMap;
}

TSignatureMap* defaultSignatureMap()
{
    TSignatureMap* map = createDefaultSignatureMap();
    return map ? map : new TConstantSignatureMap;
}

} // namespace

TGTransport::TGTransport() : refClock_(new TRefClock(0.0, 0.0, 1.0))
{
    // An empty event list leaves the cursor at its end; the first scheduled event or locate places
    // it.
    eventCursor_ = events_.end();
    // The references that come with the new maps pass to the transport, whose destructor releases
    // them.
    adoptMaps(defaultTempoMap(), defaultSignatureMap());
}

TGTransport::~TGTransport()
{
    // The tick stops before anyone hears that the transport goes.
    stopClock();
    changed(2);
    // The pairs are kept by address: left behind, a later object at this address would
    // inherit dependents that are long gone.
    FDependencies::getTable().removeDependent(this, nullptr);
    for (CallbackQueue* queue : {&musicalCallbacks_, &secondsCallbacks_, &clockCallbacks_})
        for (TTimedCallback* record : *queue)
            delete record;
    for (TTimedCallback* record : orphanCallbacks_)
        delete record;
    // The punch events are in this list too, so their handles need no deletion of their own.
    for (TScheduledEvent* event : events_)
        delete event;
    // Both domains may have been set up with these maps, so they turn to plain seconds before the
    // maps are released.
    musicalDomain_.setType(kDomainSeconds);
    displayDomain_.setType(kDomainSeconds);
    tempoMap_->release();
    signatureMap_->release();
    refClock_->release();
}

TGTransport& TGTransport::instance()
{
    TGTransport*& slot = instanceSlot();
    if (!slot)
        slot = new TGTransport;
    return *slot;
}

void TGTransport::resetForTesting()
{
    // The old transport is deleted, its clock stopped, before the new one is made. The new one has
    // no clock until startClock.
    TGTransport*& slot = instanceSlot();
    delete slot;
    slot = new TGTransport;
}

// --- Requests -------------------------------------------------------------------------

void TGTransport::refreshRequestedLeadTime()
{
    // Taken anew with each start or stop request, since the clients' latency may have changed in
    // between. With no latency the margin alone counts, but the result does not fall below the
    // minimum.
    leadTime_.store(std::max(TTransport::getMaxLatency() + kLeadMargin, kMinimumLeadTime),
                    std::memory_order_relaxed);
}

void TGTransport::queueCommand(int32_t code, double seconds)
{
    {
        Hold hold(commandLock_);
        commands_.push_back({code, seconds});
        countCommands();
    }
    // Woken after the push and outside the command lock, so that the tick finds the request and
    // need not wait for the lock.
    wakeTimer();
}

void TGTransport::countCommands()
{
    // Call with the command lock held after each change of the queue. The count lets isBusy look
    // without the lock.
    queuedCommands_.store(int32_t(commands_.size()), std::memory_order_release);
}

TGTransport::RequestGroup::RequestGroup(TGTransport& transport) : transport_(transport)
{
    Hold hold(transport_.commandLock_);
    // A count rather than a flag, so that groups may nest or overlap; ticks take requests again
    // when the last one closes.
    ++transport_.openGroups_;
}

TGTransport::RequestGroup::~RequestGroup()
{
    bool waiting = false;
    {
        Hold hold(transport_.commandLock_);
        waiting = --transport_.openGroups_ == 0 && !transport_.commands_.empty();
    }
    // A tick that came while the group was open left its requests; a resting timer comes
    // back for them.
    if (waiting)
        transport_.wakeTimer();
}

bool TGTransport::popCommand(TTransportCommand& command, bool forTick)
{
    Hold hold(commandLock_);
    // Looked at under the lock each pop: a group opened while the tick drains the queue
    // keeps what is queued inside it for a later tick, which then takes it whole.
    if (commands_.empty() || (forTick && openGroups_ > 0))
        return false;
    command = commands_.front();
    commands_.pop_front();
    // A locate stands for what is asked ahead of the last locate. With Stop, Locate 4, Stop,
    // Locate 9 and Start queued, the first pop gives Stop, the second gives Locate 9 and drops the
    // Stop between, and the third gives Start.
    if (command.code == TTransportCommand::kLocate) {
        // Only the last locate of the queue runs; every command ahead of it goes.
        auto last = std::find_if(commands_.rbegin(), commands_.rend(), [](const TTransportCommand& c) {
            return c.code == TTransportCommand::kLocate;
        });
        if (last != commands_.rend()) {
            command = *last;
            // A reverse iterator's base lies one past its element, so the range erased takes in
            // the last locate itself.
            commands_.erase(commands_.begin(), last.base());
        }
        // Out of the queue, not yet where it goes: its target is where the transport is to be.
        locateUnderWay_.store(command.seconds, std::memory_order_release);
    }
    countCommands();
    return true;
}

// Read on every tick: the command lock is taken only once a request waits.
bool TGTransport::isBusy() { return queuedCommands_.load(std::memory_order_acquire) > 0; }

bool TGTransport::start()
{
    refreshRequestedLeadTime();
    queueCommand(TTransportCommand::kStart);
    pending_.store(kPendingStart, std::memory_order_relaxed);
    // Driven from outside, the tick returns before it looks at the queue, so the request is
    // carried out here on the caller's thread.
    if (getState() == kDrivenFromOutside)
        processCommands();
    return true;
}

bool TGTransport::stop()
{
    // Counts the stops asked for through this method; followerStop goes round the count.
    stopRequests_.fetch_add(1, std::memory_order_acq_rel);
    return queueStop(false);
}

bool TGTransport::followerStop() { return queueStop(true); }

bool TGTransport::queueStop(bool follower)
{
    refreshRequestedLeadTime();
    {
        Hold hold(commandLock_);
        // The follower mark travels with the command, since it is carried out later and perhaps on
        // another thread.
        commands_.push_back({TTransportCommand::kStop, 0.0, follower});
        countCommands();
    }
    wakeTimer();
    pending_.store(kPendingStop, std::memory_order_relaxed);
    if (getState() == kDrivenFromOutside)
        processCommands();
    return true;
}

bool TGTransport::locate(const TTime& position) { return queueLocate(toSeconds(position), false); }

bool TGTransport::followerLocate(const TTime& position) { return queueLocate(toSeconds(position), true); }

bool TGTransport::queueLocate(double seconds, bool follower)
{
    {
        Hold hold(commandLock_);
        // The stop must come first, because executeLocate turns most targets down while the
        // transport starts or runs. Both go in under one lock, so no other request can get between
        // them.
        commands_.push_back({TTransportCommand::kStop, 0.0, follower});
        commands_.push_back({TTransportCommand::kLocate, seconds, follower});
        countCommands();
    }
    wakeTimer();
    requested_.store(seconds, std::memory_order_relaxed);
    pending_.store(kPendingLocate, std::memory_order_relaxed);
    if (getState() == kDrivenFromOutside)
        processCommands();
    return true;
}



bool TGTransport::syncLocate(double clockSeconds, const TTime& time, bool follower)
{
    // The outside source sets the pace, so there is no clock origin to align; the request counts
    // as met.
    if (getState() == kDrivenFromOutside)
        return true;
    double seconds = toSeconds(time);
    // Playback cannot begin before 0, so the start is put off by as much instead: clock 10 with
    // time -0.5 becomes clock 10.5 with time 0.
    if (seconds < 0.0) {
        clockSeconds -= seconds;
        seconds = 0.0;
    }
    {
        Hold tick(tickLock_);
        // Set before the commands are queued: the synced start takes over these origins without
        // working out its own.
        refClock_->setOrigins(clockSeconds, seconds);
    }
    {
        Hold hold(commandLock_);
        commands_.push_back({TTransportCommand::kStop, 0.0, follower});
        commands_.push_back({TTransportCommand::kLocate, seconds, follower});
        commands_.push_back({TTransportCommand::kStartSynced, 0.0, follower});
        countCommands();
    }
    wakeTimer();
    requested_.store(seconds, std::memory_order_relaxed);
    pending_.store(kPendingStart, std::memory_order_relaxed);
    return true;
}

bool TGTransport::relocate(const TTime& position)
{
    // A plain locate to the place where the transport is already located is skipped as done.
    // Marked as stopped first, the locate runs in full and the clients hear it again.
    if (getPlayState() == kLocated) {
        playState_.store(kStopped, std::memory_order_release);
        pending_.store(kPendingStop, std::memory_order_relaxed);
    }
    return locate(position);
}

double TGTransport::getTargetSeconds()
{
    // Only the command lock, which nobody holds across a call: the deck asks with the engine
    // paused, which a client the tick calls may wait for.
    Hold hold(commandLock_);
    // From the back, since the last locate queued is the one that will count. Next comes a locate
    // already taken out of the queue, and only then the position.
    for (auto command = commands_.rbegin(); command != commands_.rend(); ++command)
        if (command->code == TTransportCommand::kLocate)
            return command->seconds;
    // Not a number means that no locate is under way. popCommand sets the value while it holds the
    // command lock, so a target leaving the queue is not lost between the two looks.
    const double underWay = locateUnderWay_.load(std::memory_order_acquire);
    return std::isnan(underWay) ? getPositionSeconds() : underWay;
}

bool TGTransport::relocateInPlace()
{
    // Looked at before relocate, which replaces the pending command; a start not yet carried out
    // is asked for again behind the locate.
    const bool starting = getPendingCommand() == kPendingStart && getPlayState() != kRunning;
    relocate(TTime(gSecondsDomain, getTargetSeconds()));
    if (starting)
        start();
    return true;
}

void TGTransport::resync()
{
    if (getPlayState() == kRunning) {
        // When the display follows musical time, the tick position is what holds, and its seconds
        // are worked out with the tempo map now in force.
        double seconds = followMusical_ ? ticksToSeconds(getPositionTicks()) : getPositionSeconds();
        double lead = getLeadTime();
        // The new start must lie far enough ahead for the clients. With a lead of 0.1 and position
        // 8, playback takes up at 8.1 at the clock time when 8.1 would have been reached anyway.
        syncLocate(positionToClockSeconds(seconds) + lead, TTime(gSecondsDomain, seconds + lead));
        return;
    }
    // Read before the locate overwrites the pending command, as a waiting start must follow it.
    bool wasStarting = getPendingCommand() == kPendingStart;
    locate(displayedPosition_ ? displayedPosition_() : getPosition());
    if (wasStarting)
        start();
}

bool TGTransport::recordStart()
{
    // Queued rather than done here, so the punch takes the play time at which the command is
    // carried out.
    queueCommand(TTransportCommand::kPunchInNow);
    return true;
}

bool TGTransport::recordStop()
{
    queueCommand(TTransportCommand::kPunchOutNow);
    return true;
}

void TGTransport::setAutoStopTime(double seconds, bool oneShot)
{
    // Playback ends once the play time is past this value; zero or less switches that off. A
    // one-shot time is cleared when it has fired, or when a tick finds the transport stopped
    // before that.
    stopTime_.store(seconds, std::memory_order_relaxed);
    oneShotStopTime_.store(oneShot, std::memory_order_relaxed);
}

void TGTransport::setDisplayedPositionSource(std::function<TTime()> source)
{
    displayedPosition_ = std::move(source);
}

// --- Command processing ---------------------------------------------------------------

void TGTransport::processCommands()
{
    Hold tick(tickLock_);
    // Unlike a tick, this takes requests even while a request group is open.
    processCommandsLocked(false);
}

// Call with the tick lock held. The command lock is taken anew for each pop and is free while a
// command runs, so clients called from here may queue further requests, which this same loop then
// takes.
void TGTransport::processCommandsLocked(bool forTick)
{
    TTransportCommand command;
    while (popCommand(command, forTick)) {
        // Published for the length of the command, so that whoever is called from it can tell a
        // follower's request from the user's.
        followerRequest_.store(command.follower, std::memory_order_release);
        switch (command.code) {
        case TTransportCommand::kStop:
            executeStop();
            break;
        case TTransportCommand::kLocate:
            executeLocate(command.seconds);
            // Cleared only after the locate has stored the new position, so getTargetSeconds does
            // not fall back to the old one. It is cleared as well when the locate had nothing to
            // do.
            locateUnderWay_.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_release);
            break;
        case TTransportCommand::kStart:
            executeStart();
            break;
        case TTransportCommand::kStartSynced:
            // Started from the located state alone: syncLocate queued the locate just ahead and
            // has set the clock origins.
            if (getPlayState() == kLocated) {
                TTransport::start();
                playState_.store(kStarting, std::memory_order_release);
            }
            break;
        case TTransportCommand::kPunchInNow:
            punchIn(getPlayTimeSeconds());
            break;
        case TTransportCommand::kPunchOutNow:
            punchOut(getPlayTimeSeconds());
            break;
        default:
            break;
        }
        followerRequest_.store(false, std::memory_order_release);
    }
}

void TGTransport::executeStop()
{
    int32_t playState = getPlayState();
    // A stop while stopped or located changes nothing. In particular a located transport stays
    // located.
    if (playState != kStarting && playState != kRunning)
        return;
    // The listeners get the end of the recording while the transport still counts as playing,
    // before the clients stop.
    if (isPunchedIn())
        punchOut(getPlayTimeSeconds());
    TTransport::stop();
    dropOneShotEvents();
    playState_.store(kStopped, std::memory_order_release);
    deferChanged(1);
}

void TGTransport::executeLocate(double target)
{
    double right = right_.load(std::memory_order_relaxed);
    bool cycleAtTarget = isCycleOn() && getPositionSeconds() < right;
    int32_t playState = getPlayState();
    bool there = playState == kLocated && target == getPositionSeconds();
    // Nothing is done when already located at this very time, or while starting or running, unless
    // the inside-cycle mark disagrees with the cycle setting at the present position.
    if ((there || playState == kStarting || playState == kRunning) && isInsideCycle() == cycleAtTarget)
        return;
    if (isPunchedIn())
        punchOut(getPlayTimeSeconds());
    position_.store(target, std::memory_order_relaxed);
    // Play time and position are equal after a locate. They part with the first cycle wrap, where
    // the position jumps back and the play time runs on.
    playTime_.store(target, std::memory_order_relaxed);
    musicalPosition_.store(musicalDomain_.isMusical() ? gSecondsDomain.convertValue(target, musicalDomain_) : target,
                           std::memory_order_relaxed);
    // A target left of the cycle counts as inside too: playback runs into the cycle and wraps at
    // its right end. From the right locator on it does not wrap.
    insideCycle_.store(isCycleOn() && target < right, std::memory_order_relaxed);
    cycleLength_.store(right - left_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    cycleCount_.store(0, std::memory_order_relaxed);
    alignQueue(secondsCallbacks_, target);
    // Needs the musical position stored above; aligned to the old one, the callbacks would keep
    // dues from before the jump.
    alignQueue(musicalCallbacks_, getPositionTicks());
    // Clock callbacks run on play time only in this state; otherwise the jump does not touch their
    // time.
    if (getState() == kDrivenFromOutside)
        alignQueue(clockCallbacks_, target);
    TTime at(gSecondsDomain, target);
    TTransport::prepareLocate(at);
    TTransport::locate(at);
    TTransport::locateDone();
    setCursorToPosition();
    // Set after the clients have been through prepare, locate and done, so a located transport is
    // one whose clients have been told.
    playState_.store(kLocated, std::memory_order_release);
    deferChanged(1);
}

void TGTransport::executeStart()
{
    // Not located: stopped and located where the transport is, here rather than queued
    // behind what was asked with the start (a record's punch-in, which the locate would
    // punch out again at once).
    if (getPlayState() != kLocated) {
        executeStop();
        executeLocate(getPositionSeconds());
    }
    // Not before every client can be heard (an audio engine still silent after being switched
    // on), so that the song's first frame is not lost.
    const double due = std::max(getClockTime() + getLeadTime(), TTransport::playableFrom());
    // Ties the clock time of the start to the present position. The position stands still until a
    // tick finds the clock past that origin.
    refClock_->setOrigins(TTransport::alignStart(due), getPositionSeconds());
    TTransport::start();
    playState_.store(kStarting, std::memory_order_release);
}

// --- The tick -------------------------------------------------------------------------

double TGTransport::systemSeconds() const
{
    // Before startClock and after stopClock there is no timer to ask, so the monotonic clock gives
    // the time.
    if (clock_)
        return clock_->getSystemSeconds();
    return static_cast<double>(TMonotonicClock::current().nanoseconds()) / 1e9;
}

void TGTransport::updateMusicalPosition()
{
    double seconds = getPositionSeconds();
    musicalPosition_.store(musicalDomain_.isMusical() ? gSecondsDomain.convertValue(seconds, musicalDomain_) : seconds,
                           std::memory_order_relaxed);
}

void TGTransport::wrapCycle(bool announce)
{
    double left = left_.load(std::memory_order_relaxed);
    double right = right_.load(std::memory_order_relaxed);
    double length = right - left;
    cycleLength_.store(length, std::memory_order_relaxed);
    // A length of zero would keep the loop below from ending, and a negative one would move the
    // position forward.
    if (!(length > 0.0))
        return;
    while (getPositionSeconds() >= right) {
        cycleCount_.fetch_add(1, std::memory_order_relaxed);
        // Only the position goes back. With locators 2 and 4, position 4.01 becomes 2.01 and the
        // count rises by one, while the play time stays 4.01 or more.
        position_.store(getPositionSeconds() - length, std::memory_order_relaxed);
        if (announce) {
            updateMusicalPosition();
            // The musical callbacks are timed by the wrapped position, so dues from near the right
            // locator would wait for most of another round. The seconds callbacks follow the play
            // time, which does not jump.
            alignQueue(musicalCallbacks_, getPositionTicks());
            TTransport::cycleWrapped();
        }
    }
}

void TGTransport::autoStop()
{
    // With a punch-out time set, the recording ends at that time, even though the step that stops
    // playback may lie past it.
    if (isPunchedIn())
        punchOut(punchOutOn_ ? punchOutTime_.load() : getPlayTimeSeconds());
    TTransport::stop();
    dropOneShotEvents();
    playState_.store(kStopped, std::memory_order_release);
    pending_.store(kPendingStop, std::memory_order_relaxed);
    // A one-shot stop switches itself off and leaves the transport located where it stopped. The
    // locate is queued, so a later tick carries it out.
    if (oneShotStopTime_.load(std::memory_order_relaxed)) {
        stopTime_.store(-1.0, std::memory_order_relaxed);
        queueCommand(TTransportCommand::kLocate, getPositionSeconds());
        pending_.store(kPendingLocate, std::memory_order_relaxed);
    }
    deferChanged(1);
}

double TGTransport::monotonicSeconds() { return static_cast<double>(TMonotonicClock::current().nanoseconds()) / 1e9; }

void TGTransport::rest(int32_t intervalMilliseconds)
{
    const double seconds = restSeconds_.load(std::memory_order_acquire);
    // Zero means that no rest is planned: the thread sleeps one interval, which a wake does not
    // cut short.
    if (!(seconds * 1000.0 > intervalMilliseconds)) {
        FThread::sleep(intervalMilliseconds);
        return;
    }
    // Woken, the tick comes at once: the requests of one action come in one request group,
    // so a tick between two of them takes neither.
    restWake_.wait(static_cast<int32_t>(seconds * 1000.0));
    // Wakes that came meanwhile: the tick that follows takes up what they asked for.
    while (restWake_.wait(0)) {
    }
}

void TGTransport::wakeTimer()
{
    // Against planRest: a waker that finds no rest published has its change seen there.
    if (resting_.load(std::memory_order_seq_cst))
        restWake_.signal();
}

void TGTransport::planRest(double clockTime)
{
    double seconds = 0.0;
    const int32_t playState = getPlayState();
    // Only a timer thread rests; on a manual clock the caller ticks.
    if ((playState == kStopped || playState == kLocated) && TMonotonicClock::current().drivesTimerThreads()) {
        // Published before the look at what is due, so that a waker either sees it or has
        // its request or callback seen here.
        resting_.store(true, std::memory_order_seq_cst);
        // A waiting request makes the transport due now, so no rest is planned and ticks go on at
        // the interval, also while an open request group holds the request back.
        double due = isBusy() ? clockTime : clockTime + kMaximumRest;
        for (TTimedCallback* record : clockCallbacks_)
            if (!record->removed)
                due = std::min(due, record->nextDue.load(std::memory_order_seq_cst));
        seconds = due - clockTime;
        // A rest no longer than one step gains nothing over the plain interval, so the published
        // mark is taken back.
        if (!(seconds > kStep)) {
            seconds = 0.0;
            resting_.store(false, std::memory_order_release);
        }
    }
    restSeconds_.store(seconds, std::memory_order_release);
}

void TGTransport::unparkQueue(CallbackQueue& queue, double t)
{
    for (TTimedCallback* record : queue) {
        double parked = std::numeric_limits<double>::infinity();
        // Exchanged only if still infinite, so a due time that another thread has just set is left
        // as it is.
        record->nextDue.compare_exchange_strong(parked, t, std::memory_order_seq_cst);
    }
}

void TGTransport::tick()
{
    if (resting_.load(std::memory_order_acquire)) {
        // The clock time readers saw was the clock's own; the tick's takes over.
        clockTime_.store(systemSeconds(), std::memory_order_relaxed);
        resting_.store(false, std::memory_order_release);
    }
    if (getState() == kDrivenFromOutside) {
        restSeconds_.store(0.0, std::memory_order_release);
        return;
    }
    Hold tick(tickLock_);
    if (isBusy())
        processCommandsLocked(true);
    // A stop that came before the one-shot stop time also ends that time; it must not stop the
    // next playback.
    if (getPlayState() == kStopped && oneShotStopTime_.load(std::memory_order_relaxed))
        stopTime_.store(-1.0, std::memory_order_relaxed);
    double clockTime = systemSeconds();
    clockTime_.store(clockTime, std::memory_order_relaxed);
    // Strictly past the origin, so the first pass through the loop below already has time to
    // cover.
    if (getPlayState() == kStarting && clockTime > refClock_->getClockOrigin()) {
        playState_.store(kRunning, std::memory_order_release);
        deferChanged(1);
    }
    if (getPlayState() == kRunning) {
        double target = refClock_->toTransportTime(clockTime);
        // Steps until the play time is past the target. With a step of 0.02, play time 1.00 and
        // target 1.03, it goes to 1.02 and then 1.04, less than a step ahead of the clock.
        while (getPlayTimeSeconds() <= target) {
            position_.store(getPositionSeconds() + kStep, std::memory_order_relaxed);
            playTime_.store(getPlayTimeSeconds() + kStep, std::memory_order_relaxed);
            double stopTime = stopTime_.load(std::memory_order_relaxed);
            if (stopTime > 0.0 && getPlayTimeSeconds() > stopTime) {
                autoStop();
                // The early return skips the clock callbacks until the next tick, but the rest
                // must still be planned, as the one from the tick before may no longer hold.
                planRest(clockTime);
                return;
            }
            // Wrapped before the musical position is worked out, so the callbacks of this step see
            // the position inside the cycle.
            if (isInsideCycle())
                wrapCycle(true);
            updateMusicalPosition();
            fireQueue(secondsCallbacks_, getPlayTimeSeconds());
            fireQueue(musicalCallbacks_, getPositionTicks());
        }
        // Once after the loop, at the final play time: events passed in several steps come in one
        // go, in order of time.
        fireEvents(getPlayTimeSeconds(), true);
    }
    // Parking holds only at rest; once the transport starts, parked callbacks become due now and
    // fire in the next call.
    if (getPlayState() == kStarting || getPlayState() == kRunning)
        unparkQueue(clockCallbacks_, clockTime);
    fireQueue(clockCallbacks_, clockTime);
    // Last, because the callbacks fired above may have queued requests or set new due times that a
    // rest must respect.
    planRest(clockTime);
}

void TGTransport::advanceTo(double playTime)
{
    Hold tick(tickLock_);
    // Stops as soon as the play time reaches the given one, where the tick goes a step further
    // when they are equal. Neither play state nor reference clock counts here; the caller's time
    // alone drives it.
    while (playTime > getPlayTimeSeconds()) {
        position_.store(getPositionSeconds() + kStep, std::memory_order_relaxed);
        playTime_.store(getPlayTimeSeconds() + kStep, std::memory_order_relaxed);
        // Wrapped without telling the clients, unlike in the tick.
        if (isInsideCycle())
            wrapCycle(false);
        updateMusicalPosition();
        fireQueue(secondsCallbacks_, getPlayTimeSeconds());
        fireQueue(musicalCallbacks_, getPositionTicks());
        fireEvents(getPlayTimeSeconds(), false);
    }
    // Driven from outside, the clock callbacks are timed by play time as well, as setState aligns
    // them.
    fireQueue(clockCallbacks_, getPlayTimeSeconds());
}

void TGTransport::setState(int32_t newState)
{
    Hold tick(tickLock_);
    TTransport::setState(newState);
    // The state decides which time the clock callbacks follow. Realigned here, their dues belong
    // to the new time; left alone, one from a high clock time might not be reached for long.
    alignQueue(clockCallbacks_, newState == kDrivenFromOutside ? getPlayTimeSeconds() : getClockTime());
    wakeTimer();
}

// --- Callback queues ------------------------------------------------------------------

void TGTransport::fireQueue(CallbackQueue& queue, double t)
{
    // While the depth is above zero, removal only marks a record, so a callback may remove itself
    // or another without breaking this loop. Call with the tick lock held.
    ++firingDepth_;
    for (TTimedCallback* record : queue) {
        while (!record->removed && record->nextDue.load(std::memory_order_relaxed) <= t) {
            // Set before the call, so that a receiver which restarts or parks its callback has the
            // last word. It counts from t, not from the old due time, so a late callback fires
            // once and does not catch up; the period above zero ends the loop.
            record->nextDue.store(t + record->period.load(std::memory_order_relaxed), std::memory_order_relaxed);
            record->receiver->onEvent(record->id, t);
        }
    }
    // Sweeps the three queues, since a callback of one may have removed a record of another, and
    // only when the outermost call ends.
    if (--firingDepth_ == 0)
        for (CallbackQueue* each : {&musicalCallbacks_, &secondsCallbacks_, &clockCallbacks_})
            sweepQueue(*each);
}

void TGTransport::sweepQueue(CallbackQueue& queue)
{
    for (auto at = queue.begin(); at != queue.end();) {
        if ((*at)->removed) {
            delete *at;
            at = queue.erase(at);
        } else {
            ++at;
        }
    }
}

void TGTransport::alignQueue(CallbackQueue& queue, double t)
{
    for (TTimedCallback* record : queue)
        record->nextDue.store(t - std::fmod(t, record->period.load(std::memory_order_relaxed)),
                              std::memory_order_relaxed);
}

TTimedCallback* TGTransport::addTimedCallback(TEventReceiver* receiver, int32_t id, double period,
                                              bool inSeconds, bool clockBased)
{
    // Written so that a period that is not a number is turned down too; zero would leave the
    // firing loop without an end.
    if (!receiver || !(period > 0.0) || !std::isfinite(period))
        return nullptr;
    Hold tick(tickLock_);
    auto* record = new TTimedCallback;
    record->receiver = receiver;
    record->id = id;
    record->inSeconds = inSeconds ? 1 : 0;
    record->period.store(period, std::memory_order_relaxed);
    record->clockBased = clockBased;
    if (clockBased) {
        // A clock-based callback in musical units goes into no queue: it does not fire, yet its
        // handle stays valid until it is removed.
        if (inSeconds) {
            record->queue = &clockCallbacks_;
            record->nextDue.store(getClockTime(), std::memory_order_relaxed);
        }
    } else if (inSeconds) {
        record->queue = &secondsCallbacks_;
        // Due at the present place, so the first firing comes with the next step and not a period
        // later.
        record->nextDue.store(getPositionSeconds(), std::memory_order_relaxed);
    } else {
        record->queue = &musicalCallbacks_;
        record->nextDue.store(getPositionTicks(), std::memory_order_relaxed);
    }
    if (record->queue)
        record->place = record->queue->insert(record->queue->end(), record);
    else
        orphanCallbacks_.push_back(record);
    wakeTimer();
    return record;
}

bool TGTransport::removeTimedCallback(TTimedCallback* handle)
{
    Hold tick(tickLock_);
    // Found by identity first: a stale handle is never read.
    auto orphan = std::find(orphanCallbacks_.begin(), orphanCallbacks_.end(), handle);
    if (handle && orphan != orphanCallbacks_.end()) {
        orphanCallbacks_.erase(orphan);
        delete handle;
        return true;
    }
    for (CallbackQueue* queue : {&musicalCallbacks_, &secondsCallbacks_, &clockCallbacks_}) {
        auto found = std::find(queue->begin(), queue->end(), handle);
        if (!handle || found == queue->end())
            continue;
        // Already removed during this firing and waiting for the sweep, so a second removal
        // answers false.
        if (handle->removed)
            return false;
        if (firingDepth_ > 0) {
            // Called from within a callback: fireQueue may stand on this very record, so the sweep
            // deletes it afterwards.
            handle->removed = true;
            return true;
        }
        queue->erase(found);
        delete handle;
        return true;
    }
    return false;
}

void TGTransport::restartTimedCallback(TTimedCallback* handle, double period)
{
    if (!handle)
        return;
    // An unusable period keeps the old one and restarts the callback all the same.
    if (period > 0.0 && std::isfinite(period))
        handle->period.store(period, std::memory_order_relaxed);
    // Earlier than the times the queues run on, thus due at the next look. No lock is taken, so
    // the handle must still be registered. Stored before the wake, so that planRest or the woken
    // tick sees it.
    handle->nextDue.store(-1.0, std::memory_order_seq_cst);
    wakeTimer();
}

bool TGTransport::parkTimedCallback(TTimedCallback* handle)
{
    const int32_t playState = getPlayState();
    // Only a seconds callback on the clock, and only at rest, can be parked. False tells the
    // caller that the callback goes on firing.
    if (!handle || !handle->clockBased || !handle->inSeconds || getState() == kDrivenFromOutside ||
        (playState != kStopped && playState != kLocated))
        return false;
    handle->nextDue.store(std::numeric_limits<double>::infinity(), std::memory_order_seq_cst);
    return true;
}

void TGTransport::unparkTimedCallback(TTimedCallback* handle)
{
    if (!handle)
        return;
    double parked = std::numeric_limits<double>::infinity();
    // Due one period from now, and only if still parked. Unlike wakeTimedCallback this does not
    // end a rest under way.
    handle->nextDue.compare_exchange_strong(parked, getClockTime() + handle->period.load(std::memory_order_relaxed),
                                            std::memory_order_seq_cst);
}

void TGTransport::wakeTimedCallback(TTimedCallback* handle)
{
    double parked = std::numeric_limits<double>::infinity();
    // Of several threads waking the same callback only the one whose exchange succeeds signals the
    // timer; a callback that is not parked is left alone.
    if (handle && handle->nextDue.compare_exchange_strong(parked, -1.0, std::memory_order_seq_cst))
        wakeTimer();
}

// --- Scheduled events -----------------------------------------------------------------

std::list<TScheduledEvent*>::iterator TGTransport::firstEventFrom(double seconds)
{
    // The list is sorted by time, so the first match is the next event to fire. Call with the
    // event lock held.
    return std::find_if(events_.begin(), events_.end(),
                        [&](TScheduledEvent* event) { return !event->removed && event->time >= seconds; });
}

void TGTransport::setCursorToPosition()
{
    Hold hold(eventLock_);
    // Events before the new position are passed over without firing, and those after it can fire
    // again when playback goes back.
    eventCursor_ = firstEventFrom(getPositionSeconds());
}

TScheduledEvent* TGTransport::scheduleEvent(TEventReceiver* receiver, int32_t id, double seconds, bool oneShot)
{
    if (!receiver)
        return nullptr;
    Hold hold(eventLock_);
    auto* event = new TScheduledEvent{receiver, id, seconds, oneShot};
    // Inserted in front of the first later event, so events of equal time keep the order in which
    // they were scheduled.
    auto later = std::find_if(events_.begin(), events_.end(), [&](TScheduledEvent* e) { return e->time > seconds; });
    events_.insert(later, event);
    scheduledEvents_.fetch_add(1, std::memory_order_release);
    // While events fire, fireEvents walks with an iterator of its own and stores the cursor at the
    // end, so it is not moved here.
    if (eventFiringDepth_ == 0)
        eventCursor_ = firstEventFrom(getPositionSeconds());
    return event;
}

void TGTransport::eraseEvent(std::list<TScheduledEvent*>::iterator at)
{
    // Call with the event lock held. During firing the node must stay, as the walk may stand on
    // it; it is only marked, and the clean-up after the walk erases it.
    if (eventFiringDepth_ > 0) {
        (*at)->removed = true;
        return;
    }
    // The cursor must leave the node before it goes, or it would point into freed memory.
    if (eventCursor_ == at)
        ++eventCursor_;
    delete *at;
    events_.erase(at);
    scheduledEvents_.fetch_sub(1, std::memory_order_release);
}

bool TGTransport::cancelEvent(TScheduledEvent* handle)
{
    Hold hold(eventLock_);
    // Looked up by address before it is read, so a handle whose event is gone answers false.
    auto found = std::find(events_.begin(), events_.end(), handle);
    if (!handle || found == events_.end() || handle->removed)
        return false;
    eraseEvent(found);
    return true;
}

void TGTransport::dropOneShotEvents()
{
    Hold hold(eventLock_);
    for (auto at = events_.begin(); at != events_.end();) {
        // Taken before eraseEvent, which may free the node that at points to.
        auto next = std::next(at);
        if ((*at)->oneShot)
            eraseEvent(at);
        at = next;
    }
}

void TGTransport::fireEvents(double playTime, bool inclusive)
{
    // Read on every tick: the event lock is taken only while events are scheduled.
    if (scheduledEvents_.load(std::memory_order_acquire) == 0)
        return;
    Hold hold(eventLock_);
    ++eventFiringDepth_;
    auto at = eventCursor_;
    // An event at 2.0 fires in a tick that ends at play time 2.0, but waits for a later step in
    // advanceTo.
    while (at != events_.end() && (inclusive ? (*at)->time <= playTime : (*at)->time < playTime)) {
        TScheduledEvent* event = *at;
        // Moved on before the receiver is called. An event that it cancels is only marked, so the
        // iterator stays good.
        ++at;
        if (event->removed)
            continue;
        event->receiver->onEvent(event->id, event->time);
        if (event->oneShot)
            event->removed = true;
    }
    // Stored before the clean-up, so that eraseEvent can move the cursor off an event that is
    // about to go.
    eventCursor_ = at;
    if (--eventFiringDepth_ == 0) {
        for (auto each = events_.begin(); each != events_.end();) {
            auto next = std::next(each);
            if ((*each)->removed)
                eraseEvent(each);
            each = next;
        }
    }
}

// --- Clock and time -------------------------------------------------------------------

bool TGTransport::startClock()
{
    position_.store(0.0, std::memory_order_relaxed);
    playTime_.store(0.0, std::memory_order_relaxed);
    musicalPosition_.store(0.0, std::memory_order_relaxed);
    if (!clock_) {
        clock_ = new (std::nothrow) TGTransportClock(kStep, false);
        if (!clock_)
            return false;
        // The transport is set before the start, as the timer may tick at once and a tick without
        // a transport does nothing.
        clock_->setTransport(this);
        clock_->setInterval(kStep);
        if (!clock_->start())
            return false;
    }
    clockTime_.store(clock_->getSystemSeconds(), std::memory_order_relaxed);
    // The bare latency for now; the first start or stop request adds the margin and the minimum.
    leadTime_.store(TTransport::getMaxLatency(), std::memory_order_relaxed);
    Hold tick(tickLock_);
    // Callbacks added before the clock ran have dues from another time, so they are aligned to the
    // one that now counts.
    alignQueue(clockCallbacks_, getClockTime());
    return true;
}

void TGTransport::stopClock()
{
    // The timer thread may be inside the clock's tick: end the thread before the clock
    // goes, never while its destructor runs.
    if (clock_)
        clock_->stop();
    delete clock_;
    clock_ = nullptr;
    // No rest without a timer: the clock time stays that of the last tick.
    restSeconds_.store(0.0, std::memory_order_release);
    resting_.store(false, std::memory_order_release);
}

double TGTransport::getCurrentTimeSeconds() const
{
    return getState() == kDrivenFromOutside ? getPlayTimeSeconds() : getClockTime();
}

double TGTransport::toClockSeconds(double seconds) const
{
    return getState() == kDrivenFromOutside ? seconds : refClock_->toClockTime(seconds);
}

double TGTransport::timeToClockSeconds(const TTime& time) const { return toClockSeconds(toSeconds(time)); }

double TGTransport::positionToClockSeconds(double positionSeconds) const
{
    // Adds the rounds already played to get from position to play time: position 5 after 3 wraps
    // of a 2 s cycle is play time 11.
    return toClockSeconds(positionSeconds + getCycleCount() * cycleLength_.load(std::memory_order_relaxed));
}

double TGTransport::clockToPlayTime(double clockSeconds) const
{
    return getState() == kDrivenFromOutside ? clockSeconds : refClock_->toTransportTime(clockSeconds);
}

double TGTransport::playTimeToCyclePosition(double playTime) const
{
    double left = left_.load(std::memory_order_relaxed);
    double length = cycleLength_.load(std::memory_order_relaxed);
    if (isInsideCycle() && playTime > right_.load(std::memory_order_relaxed) && length > 0.0)
        return playTime - std::floor((playTime - left) / length) * length;
    return playTime;
}

double TGTransport::clockToCyclePosition(double clockSeconds) const
{
    return playTimeToCyclePosition(clockToPlayTime(clockSeconds));
}

double TGTransport::getPresentPositionTicks() const
{
    const double last = getPositionTicks();
    if (getPlayState() != kRunning || getState() == kDrivenFromOutside)
        return last;
    // Asks the clock now instead of using the last tick's time, so the answer moves on between
    // ticks.
    const double seconds = clockToCyclePosition(systemSeconds());
    const double present = musicalDomain_.isMusical() ? gSecondsDomain.convertValue(seconds, musicalDomain_) : seconds;
    // The tick steps its position a little past its clock time: never behind it.
    return std::max(present, last);
}

// --- Domains and maps -----------------------------------------------------------------

void TGTransport::adoptMaps(TTempoMap* tempo, TSignatureMap* signature)
{
    // Takes over the caller's references and does not release the maps held before; replaceMaps
    // sees to that.
    tempoMap_ = tempo;
    signatureMap_ = signature;
    musicalDomain_.setMaps(tempo, signature);
}

void TGTransport::setDisplayDomain(int32_t id)
{
    {
        Hold tick(tickLock_);
        if (id == kDomainMusical) {
            displayDomain_.setMaps(tempoMap_, signatureMap_);
            // Decides whether a tempo change keeps the musical place of the locators or their
            // seconds.
            followMusical_ = true;
        } else {
            displayDomain_.setType(id, id == kDomainSamples ? sampleRate_ : 1.0);
            followMusical_ = false;
        }
    }
    // What follows the display domain listens to the format value: a domain set here
    // (not through that value) reaches it too.
    if (CmObject* format = getTimeFormatValue())
        format->changed(1);
    changed(1);
}

TTimeDomain TGTransport::getDisplayDomain()
{
    Hold tick(tickLock_);
    // A copy made under the lock, so the caller does not read a domain that is just being changed.
    return displayDomain_;
}

TTimeDomain TGTransport::getMusicalDomain()
{
    Hold tick(tickLock_);
    return musicalDomain_;
}

void TGTransport::replaceMaps(TTempoMap* tempo, TSignatureMap* signature)
{
    {
        Hold tick(tickLock_);
        // Copied before the new maps come in, as the stored tick values can only be read with the
        // old ones.
        TTimeDomain old = musicalDomain_;
        TTempoMap* oldTempo = tempoMap_;
        TSignatureMap* oldSignature = signatureMap_;
        adoptMaps(tempo, signature);
        oldTempo->release();
        oldSignature->release();
        if (displayDomain_.isMusical())
            displayDomain_.setMaps(tempoMap_, signatureMap_);
        // The musical positions keep their instants.
        musicalLeft_ = old.convertValue(musicalLeft_.load(), musicalDomain_);
        musicalRight_ = old.convertValue(musicalRight_.load(), musicalDomain_);
        musicalPosition_.store(old.convertValue(getPositionTicks(), musicalDomain_), std::memory_order_relaxed);
    }
    changed(1);
}

bool TGTransport::setTempoMap(TTempoMap* map) { return setMaps(map, signatureMap_); }

bool TGTransport::setSignatureMap(TSignatureMap* map) { return setMaps(tempoMap_, map); }

bool TGTransport::setMaps(TTempoMap* tempo, TSignatureMap* signature)
{
    // replaceMaps takes over one reference to each map and releases the old pair. When setTempoMap
    // passes the present signature map back in, this extra reference keeps it alive. A default map
    // brings its own and needs none.
    if (tempo)
        tempo->addRef();
    if (signature)
        signature->addRef();
    replaceMaps(tempo ? tempo : defaultTempoMap(), signature ? signature : defaultSignatureMap());
    return true;
}

double TGTransport::getTempoAtTicks(double ticks) const { return tempoMap_->getTempoAtTicks(ticks); }
double TGTransport::getTempoAt(const TTime& time) const { return tempoMap_->getTempoAtSeconds(toSeconds(time)); }
double TGTransport::secondsToTicks(double seconds) const { return tempoMap_->secondsToTicks(seconds); }
double TGTransport::ticksToSeconds(double ticks) const { return tempoMap_->ticksToSeconds(ticks); }

void TGTransport::followTempoChange()
{
    if (followMusical_) {
        TTimeDomain musical = getMusicalDomain();
        // Both are built before setLocators, which writes the musical locators anew.
        TTime left(musical, musicalLeft_.load());
        TTime right(musical, musicalRight_.load());
        setLocators(left, right);
        // The punch times move with the locators here, and their events are scheduled again at the
        // new seconds.
        punchInTime_ = toSeconds(left);
        punchOutTime_ = toSeconds(right);
        rescheduleEvent(punchInEvent_, punchInOn_, kPunchInEvent, punchInTime_.load());
        rescheduleEvent(punchOutEvent_, punchOutOn_, kPunchOutEvent, punchOutTime_.load());
    }
    changed(1);
}

void TGTransport::setSampleRate(float rate)
{
    // Noted under the lock, so that the notices can go out after it is released.
    bool samplesShown;
    {
        Hold tick(tickLock_);
        sampleRate_ = rate;
        samplesShown = displayDomain_.getId() == kDomainSamples;
        if (samplesShown)
            displayDomain_.setType(kDomainSamples, rate);
    }
    if (samplesShown)
        if (CmObject* format = getTimeFormatValue())
            format->changed(1);
    changed(1);
}

void TGTransport::setStartTime(const TTime& time)
{
    const double seconds = toSeconds(time);
    // The exchange gives back the old value, so listeners hear of real changes only.
    if (startTime_.exchange(seconds, std::memory_order_relaxed) == seconds)
        return;
    if (CmObject* format = getTimeFormatValue())
        format->changed(1);
}

void TGTransport::setDisplayOffset(const TTime& time)
{
    const double seconds = toSeconds(time);
    if (displayOffset_.exchange(seconds, std::memory_order_relaxed) == seconds)
        return;
    if (CmObject* format = getTimeFormatValue())
        format->changed(1);
}

void TGTransport::setFrameRate(float rate)
{
    frameRate_ = rate;
    // Just 24 and 25 settle the timecode domain. 29.97 and 30 each belong to two domains in
    // setTimecodeDomain, so here they leave it as it is.
    if (rate == 24.0f)
        timecodeDomain_ = kDomain24fps;
    else if (rate == 25.0f)
        timecodeDomain_ = kDomain25fps;
}

void TGTransport::setTimecodeDomain(int32_t id)
{
    switch (id) {
    case kDomain24fps:
        timecodeDomain_ = id;
        frameRate_ = 24.0f;
        break;
    case kDomain25fps:
        timecodeDomain_ = id;
        frameRate_ = 25.0f;
        break;
    case kDomain2997fps:
    case kDomain2997dfps:
        timecodeDomain_ = id;
        frameRate_ = 29.97f;
        break;
    case kDomain30fps:
    case kDomain30dfps:
        timecodeDomain_ = id;
        frameRate_ = 30.0f;
        break;
    default:
        // An unknown id counts as 30 frames per second, so that domain and frame rate still match.
        timecodeDomain_ = kDomain30fps;
        frameRate_ = 30.0f;
        break;
    }
}

// --- Locators, cycle and punch --------------------------------------------------------

void TGTransport::setLocators(const TTime& leftTime, const TTime& rightTime)
{
    Hold tick(tickLock_);
    double right = toSeconds(rightTime);
    double left = toSeconds(leftTime);
    // A cycle that is too short grows to the left and keeps its right end. Equal or reversed
    // locators are stored as given.
    if (left < right && right < left + kMinimumCycle)
        left = right - kMinimumCycle;
    right_.store(right, std::memory_order_relaxed);
    left_.store(left, std::memory_order_relaxed);
    if (left > right && isInsideCycle()) {
        // The cycle goes off without setting the locators again or resyncing, which
        // would restart the transport that this stops.
        insideCycle_.store(false, std::memory_order_relaxed);
        cycleOn_.store(false, std::memory_order_relaxed);
        TTransport::stop();
        dropOneShotEvents();
        playState_.store(kStopped, std::memory_order_release);
        pending_.store(kPendingStop, std::memory_order_relaxed);
        deferChanged(1);
    }
    TTimeDomain musical = musicalDomain_;
    // Kept in ticks beside the seconds, so that followTempoChange can put the locators back on
    // their musical places.
    musicalLeft_ = gSecondsDomain.convertValue(left, musical);
    musicalRight_ = gSecondsDomain.convertValue(right, musical);
    TTransport::setLocators(leftTime, rightTime);
    if (isInsideCycle())
        resync();
}

double TGTransport::getLocatorDistance() const
{
    return right_.load(std::memory_order_relaxed) - left_.load(std::memory_order_relaxed);
}

bool TGTransport::setCycleOn(bool on)
{
    // Refused while recording, as well as when nothing would change.
    if (isPunchedIn() || on == isCycleOn())
        return false;
    // Reversed locators make no cycle. This keeps a negative length out of the wrapping.
    if (on && left_.load(std::memory_order_relaxed) > right_.load(std::memory_order_relaxed))
        return false;
    cycleOn_.store(on, std::memory_order_relaxed);
    // Switching the cycle off ends the wrapping at once.
    if (!on)
        insideCycle_.store(false, std::memory_order_relaxed);
    // At or past the right locator the cycle has no effect on playback, so nothing restarts.
    // Before it, setLocators resyncs when the transport is inside the cycle and the call below
    // does when it is not, so it happens once.
    if (getPositionSeconds() < right_.load(std::memory_order_relaxed)) {
        setLocators(getLeftLocator(), getRightLocator());
        if (!isInsideCycle())
            resync();
    }
    return true;
}

void TGTransport::rescheduleEvent(TScheduledEvent*& handle, bool on, int32_t id, double seconds)
{
    if (handle)
        cancelEvent(handle);
    // Not one-shot, so the event outlasts both its firing and a stop, and the handle stays valid
    // until it is cancelled here.
    handle = on ? scheduleEvent(this, id, seconds, false) : nullptr;
}

void TGTransport::setPunchInOn(bool on)
{
    punchInOn_ = on;
    rescheduleEvent(punchInEvent_, on, kPunchInEvent, punchInTime_.load());
}

void TGTransport::setPunchOutOn(bool on)
{
    punchOutOn_ = on;
    rescheduleEvent(punchOutEvent_, on, kPunchOutEvent, punchOutTime_.load());
}

void TGTransport::setPunchInTime(const TTime& time)
{
    punchInTime_ = toSeconds(time);
    // Switched to its present state again, which schedules the event at the new time or leaves it
    // off.
    setPunchInOn(punchInOn_.load());
}

void TGTransport::setPunchOutTime(const TTime& time)
{
    punchOutTime_ = toSeconds(time);
    setPunchOutOn(punchOutOn_.load());
}

void TGTransport::punchInAt(const TTime& time)
{
    // A standing punch-in event takes precedence, and the request is then dropped. Otherwise a
    // one-shot event is made, which the next stop removes if it has not fired.
    if (!punchInEvent_)
        scheduleEvent(this, kPunchInEvent, toSeconds(time), true);
}

void TGTransport::punchIn(double seconds)
{
    {
        Hold hold(punchLock_);
        punchedIn_.store(true, std::memory_order_relaxed);
        // By index, with the size read each round, since a listener called here may add another
        // and iterators would not outlast that.
        for (size_t i = 0; i < punchListeners_.size(); ++i)
            punchListeners_[i]->punchIn(seconds);
    }
    deferChanged(1);
}

void TGTransport::punchOut(double seconds)
{
    // Cleared before the listeners are called, so one that asks finds the recording already ended.
    punchedIn_.store(false, std::memory_order_relaxed);
    {
        Hold hold(punchLock_);
        for (size_t i = 0; i < punchListeners_.size(); ++i)
            punchListeners_[i]->punchOut(seconds);
    }
    deferChanged(1);
}

bool TGTransport::addPunchListener(TPunchListener* listener)
{
    Hold hold(punchLock_);
    // The listener is not owned and must be removed before it goes. One added twice is called
    // twice, and a removal takes out one entry.
    punchListeners_.push_back(listener);
    return true;
}

bool TGTransport::removePunchListener(TPunchListener* listener)
{
    Hold hold(punchLock_);
    auto found = std::find(punchListeners_.begin(), punchListeners_.end(), listener);
    if (found != punchListeners_.end())
        punchListeners_.erase(found);
    return true;
}

void TGTransport::onEvent(int32_t id, double seconds)
{
    if (id == kPunchInEvent)
        punchIn(seconds);
    else if (id == kPunchOutEvent && !isInsideCycle())
        punchOut(seconds);
}

bool TGTransport::handleMessage(FMessage* message)
{
    // The clock hands the new priority on to its timer; the base class still gets the message and
    // gives the answer.
    if (message && message->is("UpdatePriority") && clock_)
        clock_->handleMessage(message);
    return TTransport::handleMessage(message);
}

void registerTransportClasses()
{
    registerClass<TGTransport>(TTransport::classRecord(), &createDefaultInstance<TGTransport>);
}

} // namespace lumetra
