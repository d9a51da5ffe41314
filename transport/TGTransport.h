#pragma once
// The transport: the play position in seconds and ticks, the linear play time, locators
// and cycle, punch points, display domain and rates, the project's tempo and signature
// maps, timed callbacks in three time bases and scheduled events. Requests (start, stop,
// locate) are queued from any thread and run at the next tick of the "Timer" thread, or
// at once in the caller's thread while the transport is driven from outside (state 1).
// The requests one action makes (a record's start and its punch-in) are queued inside a
// RequestGroup, and the tick takes none of them before the group closes: they run in one
// tick, however the timer's ticks fall against the caller.
// While the transport is stopped and no clock callback is due, the timer thread rests
// until the next one is (a second at most); a request, a callback added, restarted or
// woken, and a start end the rest at once. Meanwhile the clock time reads the clock itself.
//
// Lock order: tickLock, commandLock, eventLock, punchLock, then the client lock; the
// model's locks (a player's lock, then the project root's) come after all of them.

#include "foundation/threads/FLock.h"
#include "foundation/threads/FSemaphore.h"
#include "transport/TTransport.h"

#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <list>

namespace lumetra {

class TGTransportClock;
class TRefClock;
class TSignatureMap;
class TTempoMap;

struct TTransportCommand {
    enum Code : int32_t {
        kStop = 0,
        kStart = 1,
        kStartSynced = 2, // start prepared by a synchronised locate
        kLocate = 3,
        kPunchInNow = 4,
        kPunchOutNow = 5,
    };
    int32_t code;
    double seconds; // the target of a locate
    // Asked by the follower of an outside master for itself: a client that passes the
    // transport's stops and locates on to that master leaves this one (it came from there).
    bool follower = false;
};

// A periodic callback; the handle a caller keeps.
struct TTimedCallback {
    TEventReceiver* receiver;
    int32_t id;
    int32_t inSeconds; // non-zero: seconds; 0: musical ticks
    std::atomic<double> nextDue;
    std::atomic<double> period;
    bool clockBased;
    // The queue it is in (none for a clock-based callback in ticks), and its place there.
    std::list<TTimedCallback*>* queue = nullptr;
    std::list<TTimedCallback*>::iterator place;
    bool removed = false;
};

// An event at a time; the transport owns it, so a cancelled event and a one-shot event
// that has fired are gone and their handles no longer valid.
struct TScheduledEvent {
    TEventReceiver* receiver;
    int32_t id;
    double time; // seconds of play time
    bool oneShot;
    bool removed = false;
};

class TGTransport : public TTransport, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(TGTransport, TTransport)
public:
    enum PlayState : int32_t { kStopped = 0, kLocated = 1, kStarting = 2, kRunning = 3 };
    enum Pending : int32_t { kPendingStop = 0, kPendingLocate = 1, kPendingStart = 3 };
    static constexpr int32_t kPunchInEvent = 10000;
    static constexpr int32_t kPunchOutEvent = 10001;
    // The step of the position, the shortest cycle, and the floor of the lead time.
    static constexpr double kStep = 0.02;
    static constexpr double kMinimumCycle = 0.2;
    static constexpr double kMinimumLeadTime = 0.2;
    static constexpr double kLeadMargin = 0.1;
    // The longest rest of the timer thread.
    static constexpr double kMaximumRest = 1.0;

    TGTransport();
    // Tells dependents (hint 2), deletes the clock and every record, releases the maps
    // and the reference clock.
    ~TGTransport() override;

    // The one transport, made on first use.
    static TGTransport& instance();
    // Replaces the one transport with a new one (tests).
    static void resetForTesting();

    // --- Requests, from any thread -------------------------------------------------------
    // Open, the requests queued from now on (by any thread) wait for the tick that follows
    // its close, and that tick takes them all. Groups may nest and overlap; the timer is
    // woken when the last one closes. A group leaves requests run at once while the
    // transport is driven from outside as they are.
    class RequestGroup {
    public:
        explicit RequestGroup(TGTransport& transport);
        ~RequestGroup();
        RequestGroup(const RequestGroup&) = delete;
        RequestGroup& operator=(const RequestGroup&) = delete;

    private:
        TGTransport& transport_;
    };

    bool start() override;
    bool stop() override;
    // The stops asked for so far: one that finds the transport at rest (cueing for a synced
    // start) reaches no client, so a follower tells by this count that one came.
    uint64_t stopRequests() const { return stopRequests_.load(std::memory_order_acquire); }
    bool locate(const TTime& position) override;
    // Locates and starts so that playback is at `time` at clock time `clockSeconds`.
    // `follower`: asked by the follower of an outside master (see TTransportCommand).
    bool syncLocate(double clockSeconds, const TTime& time, bool follower = false);
    // The follower's own locate and stop, which its master asked for already: they reach
    // the clients as any locate and stop, marked by `isFollowerRequest`. The stop is no
    // stop request (`stopRequests`).
    bool followerLocate(const TTime& position);
    bool followerStop();
    // True while the clients are told of a follower's request (on the thread that runs it).
    bool isFollowerRequest() const { return followerRequest_.load(std::memory_order_acquire); }
    // A locate that is not skipped when the transport is located there already.
    bool relocate(const TTime& position);
    // Relocates where the transport is to be (so that its clients cue there afresh): where a
    // locate still queued or under way takes it, else where it stands. A start pressed and
    // not yet rolling is pressed again behind it, so that it is not lost.
    bool relocateInPlace();
    // Where the transport is to be: the target of the last locate queued or under way, else
    // its position.
    double getTargetSeconds();
    // Restarts at the current place after locators, cycle or tempo changed.
    void resync();
    bool recordStart();
    bool recordStop();
    // The transport stops by itself when the play time passes `seconds` (0 or below:
    // never). oneShot: the stop time is cleared once stopped, and the stop is followed by
    // a locate where it stopped.
    void setAutoStopTime(double seconds, bool oneShot);
    double getAutoStopTime() const { return stopTime_.load(std::memory_order_relaxed); }
    bool isBusy();
    void afterCommand() {}
    // Keeps the tick out while the project or the audio driver is exchanged.
    void lock() { tickLock_.lock(); }
    void unlock() { tickLock_.unlock(); }
    bool try_lock() { return tickLock_.try_lock(); }

    // --- The tick and driving from outside -----------------------------------------------
    // Every 20 ms on the "Timer" thread; tests call it themselves on a manual clock.
    void tick();
    // The timer thread's sleep after a tick: the interval, or while the transport rests
    // until the next clock callback is due (a wake ends it).
    void rest(int32_t intervalMilliseconds);
    // Ends the timer thread's rest, from any thread; nothing while it does not rest.
    void wakeTimer();
    // Whether the timer thread rests now, or would after the last tick.
    bool isResting() const { return resting_.load(std::memory_order_acquire); }
    void processCommands();
    // Advances the play time to the given time in steps (state 1, driven by sync).
    void advanceTo(double playTime);
    void setState(int32_t state) override;

    // --- Clock and time -------------------------------------------------------------------
    bool startClock();
    void stopClock();
    TGTransportClock* getClock() const { return clock_; }
    double getCurrentTimeSeconds() const;
    double timeToClockSeconds(const TTime& time) const;
    double toClockSeconds(double seconds) const;
    double positionToClockSeconds(double positionSeconds) const;
    double clockToPlayTime(double clockSeconds) const;
    double clockToCyclePosition(double clockSeconds) const;
    double playTimeToCyclePosition(double playTime) const;
    TTime getPosition() const override { return TTime(gSecondsDomain, getPositionSeconds()); }
    double getPositionSeconds() const { return position_.load(std::memory_order_relaxed); }
    double getPlayTimeSeconds() const { return playTime_.load(std::memory_order_relaxed); }
    double getPositionTicks() const { return musicalPosition_.load(std::memory_order_relaxed); }
    // While running, the musical position at this moment, between two ticks (where an event
    // that comes now belongs: the last tick's position lags by up to a tick); otherwise the
    // last tick's.
    double getPresentPositionTicks() const;
    TTime getRequestedPosition() const { return TTime(gSecondsDomain, requested_.load(std::memory_order_relaxed)); }
    // The clock time of the last tick; while the timer rests, the clock's own time.
    double getClockTime() const
    {
        return isResting() ? monotonicSeconds() : clockTime_.load(std::memory_order_relaxed);
    }
    TRefClock* getRefClock() const { return refClock_; }
    // The lead time; it is also this transport's latency as the client of another.
    double getLatency() override { return getLeadTime(); }
    double getMaxLatency() override { return getLeadTime(); }
    double getLeadTime() const { return leadTime_.load(std::memory_order_relaxed); }
    int32_t getPlayState() const { return playState_.load(std::memory_order_acquire); }
    int32_t getPendingCommand() const { return pending_.load(std::memory_order_relaxed); }

    // --- Domains and maps -----------------------------------------------------------------
    void setDisplayDomain(int32_t id);
    TTimeDomain getDisplayDomain();
    TTimeDomain getMusicalDomain();
    // Null makes the registered default map.
    bool setTempoMap(TTempoMap* map);
    bool setSignatureMap(TSignatureMap* map);
    // Both maps in one step (null for the defaults): between two separate calls the
    // musical domain would pair one project's tempo with another's signatures.
    bool setMaps(TTempoMap* tempo, TSignatureMap* signature);
    TTempoMap* getTempoMap() const { return tempoMap_; }
    TSignatureMap* getSignatureMap() const { return signatureMap_; }
    double getTempoAtTicks(double ticks) const;
    double getTempoAt(const TTime& time) const;
    double secondsToTicks(double seconds) const;
    double ticksToSeconds(double ticks) const;
    void followTempoChange();
    void setSampleRate(float rate);
    float getSampleRate() const { return sampleRate_; }
    void setFrameRate(float rate);
    float getFrameRate() const { return frameRate_; }
    void setTimecodeDomain(int32_t id);
    int32_t getTimecodeDomain() const { return timecodeDomain_; }
    // A change is stored, then told to the time-format value.
    void setStartTime(const TTime& time);
    void setDisplayOffset(const TTime& time);
    // The transport device's time-format value ("timeFormat", tag 4027), not owned: told
    // (hint 1) when the sample rate of a Samples display, the start time or the display
    // offset changes; time values that follow the display domain depend on it. The device
    // installs it and clears it before the value goes.
    void setTimeFormatValue(CmObject* value) { timeFormatValue_.store(value, std::memory_order_release); }
    CmObject* getTimeFormatValue() const { return timeFormatValue_.load(std::memory_order_acquire); }
    TTime getStartTime() const { return TTime(gSecondsDomain, startTime_.load(std::memory_order_relaxed)); }
    TTime getDisplayOffset() const { return TTime(gSecondsDomain, displayOffset_.load(std::memory_order_relaxed)); }
    // Start time minus display offset, in seconds. Takes no lock, so that any thread may
    // show a time whatever locks it holds.
    TTime getTimeOffset() const { return TTime(gSecondsDomain, startTime_.load(std::memory_order_relaxed) - displayOffset_.load(std::memory_order_relaxed)); }

    // --- Locators, cycle and punch --------------------------------------------------------
    void setLocators(const TTime& left, const TTime& right) override;
    TTime getLeftLocator() const { return TTime(gSecondsDomain, left_.load(std::memory_order_relaxed)); }
    TTime getRightLocator() const { return TTime(gSecondsDomain, right_.load(std::memory_order_relaxed)); }
    double getLocatorDistance() const;
    int32_t getCycleCount() const { return cycleCount_.load(std::memory_order_relaxed); }
    // The cycle's length in seconds as the last locate or wrap found it.
    double getCycleLength() const { return cycleLength_.load(std::memory_order_relaxed); }
    bool setCycleOn(bool on);
    bool isCycleOn() const { return cycleOn_.load(std::memory_order_relaxed); }
    bool isInsideCycle() const { return insideCycle_.load(std::memory_order_relaxed); }
    void setFollowMusical(bool on) { followMusical_ = on; }
    bool isFollowMusical() const { return followMusical_; }
    void setPunchInOn(bool on);
    void setPunchOutOn(bool on);
    void setPunchInTime(const TTime& time);
    void setPunchOutTime(const TTime& time);
    void punchInAt(const TTime& time);
    TTime getPunchInTime() const { return TTime(gSecondsDomain, punchInTime_.load()); }
    TTime getPunchOutTime() const { return TTime(gSecondsDomain, punchOutTime_.load()); }
    bool isPunchInOn() const { return punchInOn_; }
    bool isPunchOutOn() const { return punchOutOn_; }
    bool isPunchedIn() const { return punchedIn_.load(std::memory_order_relaxed); }
    void punchIn(double seconds);
    void punchOut(double seconds);
    bool addPunchListener(TPunchListener* listener);
    bool removePunchListener(TPunchListener* listener);
    // 10000 punches in; 10001 punches out, except while cycling.
    void onEvent(int32_t id, double seconds) override;

    // --- Callbacks and events -------------------------------------------------------------
    // Null for a period of 0 or below (or not a number), which could never advance.
    TTimedCallback* addTimedCallback(TEventReceiver* receiver, int32_t id, double period,
                                     bool inSeconds, bool clockBased);
    // False for a handle that is not a live callback of this transport.
    bool removeTimedCallback(TTimedCallback* handle);
    // Due at the next firing; a period above 0 replaces the period. Takes no lock, but
    // ends a rest of the timer thread.
    void restartTimedCallback(TTimedCallback* handle, double period);
    // A clock-based callback in seconds, from its own firing, while the transport is
    // stopped and not driven from outside: it fires no more until it is woken, restarted or
    // the transport starts, so that the timer thread may rest. False (nothing done) otherwise.
    bool parkTimedCallback(TTimedCallback* handle);
    // From its own firing after parkTimedCallback: due again one period after this firing,
    // unless it was woken meanwhile.
    void unparkTimedCallback(TTimedCallback* handle);
    // A parked callback becomes due at once (and the timer's rest ends); any other is left
    // as it is. From any thread, after what the callback will find is in place.
    void wakeTimedCallback(TTimedCallback* handle);
    TScheduledEvent* scheduleEvent(TEventReceiver* receiver, int32_t id, double seconds, bool oneShot);
    // False for a handle that is not a live event of this transport.
    bool cancelEvent(TScheduledEvent* handle);

    // Where the transport locates on a resync while not running: the position the
    // transport device shows. Without one, the transport's own position.
    void setDisplayedPositionSource(std::function<TTime()> source);

    bool handleMessage(FMessage* message) override;

private:
    using CallbackQueue = std::list<TTimedCallback*>;

    void queueCommand(int32_t code, double seconds = 0.0);
    // A stop, and a locate (its stop first), queued as the program's or the follower's.
    bool queueStop(bool follower);
    bool queueLocate(double seconds, bool follower);
    // False when the queue is empty, or for the tick (`forTick`) while a group is open.
    bool popCommand(TTransportCommand& command, bool forTick);
    // Under the command lock.
    void countCommands();
    void processCommandsLocked(bool forTick);
    void executeStop();
    void executeLocate(double target);
    void executeStart();
    void autoStop();
    void wrapCycle(bool announce);
    void updateMusicalPosition();
    void fireQueue(CallbackQueue& queue, double t);
    void alignQueue(CallbackQueue& queue, double t);
    void sweepQueue(CallbackQueue& queue);
    void fireEvents(double playTime, bool inclusive);
    void dropOneShotEvents();
    void eraseEvent(std::list<TScheduledEvent*>::iterator at);
    std::list<TScheduledEvent*>::iterator firstEventFrom(double seconds);
    void setCursorToPosition();
    void rescheduleEvent(TScheduledEvent*& handle, bool on, int32_t id, double seconds);
    void refreshRequestedLeadTime();
    double systemSeconds() const;
    void adoptMaps(TTempoMap* tempo, TSignatureMap* signature);
    // Takes over one reference on each map.
    void replaceMaps(TTempoMap* tempo, TSignatureMap* signature);
    double toSeconds(const TTime& time) const { return time.convertInto(gSecondsDomain); }
    static double monotonicSeconds();
    // At the end of a tick: whether the timer rests, and how long.
    void planRest(double clockTime);
    void unparkQueue(CallbackQueue& queue, double t);

    CallbackQueue musicalCallbacks_;
    CallbackQueue secondsCallbacks_;
    CallbackQueue clockCallbacks_;
    // Clock-based callbacks in ticks, which no queue fires.
    std::vector<TTimedCallback*> orphanCallbacks_;
    // Records a firing callback removed; deleted after the firing.
    int32_t firingDepth_ = 0;

    FLock eventLock_{"TGTransport event lock"};
    std::list<TScheduledEvent*> events_;
    std::list<TScheduledEvent*>::iterator eventCursor_;
    int32_t eventFiringDepth_ = 0;
    // The events' count, changed under the event lock, read by the tick without it.
    std::atomic<int32_t> scheduledEvents_{0};

    FLock commandLock_{"TGTransport command lock"};
    std::deque<TTransportCommand> commands_;
    // The commands' count, changed under the command lock, read by the tick without it.
    std::atomic<int32_t> queuedCommands_{0};
    // Open request groups; under the command lock.
    int32_t openGroups_ = 0;

    FLock punchLock_{"TGTransport punch lock"};
    std::vector<TPunchListener*> punchListeners_;

    FLock tickLock_{"TGTransport tick lock"};

    std::atomic<double> position_{0.0};
    std::atomic<double> requested_{0.0};
    // The target of the locate the tick has taken from the queue and runs (NaN: none).
    std::atomic<double> locateUnderWay_{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<double> playTime_{0.0};
    std::atomic<double> musicalPosition_{0.0};
    std::atomic<double> stopTime_{-1.0};
    std::atomic<bool> oneShotStopTime_{false};
    TTimeDomain displayDomain_;
    std::atomic<double> displayOffset_{0.0};
    TTimeDomain musicalDomain_;
    std::atomic<double> startTime_{0.0};
    std::atomic<double> punchInTime_{0.0};
    std::atomic<double> punchOutTime_{0.0};
    TScheduledEvent* punchInEvent_ = nullptr;
    TScheduledEvent* punchOutEvent_ = nullptr;
    std::atomic<bool> punchInOn_{false};
    std::atomic<bool> punchOutOn_{false};
    std::atomic<bool> followMusical_{false};
    std::atomic<double> left_{0.0};
    std::atomic<double> right_{0.0};
    std::atomic<double> musicalLeft_{0.0};
    std::atomic<double> musicalRight_{0.0};
    std::atomic<bool> cycleOn_{false};
    std::atomic<bool> insideCycle_{false};
    std::atomic<int32_t> cycleCount_{0};
    std::atomic<double> cycleLength_{0.0};
    std::atomic<bool> punchedIn_{false};
    std::atomic<double> clockTime_{0.0};
    std::atomic<int32_t> playState_{kStopped};
    std::atomic<int32_t> pending_{kPendingStop};
    std::atomic<uint64_t> stopRequests_{0};
    std::atomic<bool> followerRequest_{false};
    // Set by the tick that lets the timer rest, cleared by the next one.
    std::atomic<bool> resting_{false};
    std::atomic<double> restSeconds_{0.0};
    FSemaphore restWake_{0, "TGTransport rest"};
    std::atomic<double> leadTime_{kMinimumLeadTime};
    TGTransportClock* clock_ = nullptr;
    TRefClock* refClock_;
    TTempoMap* tempoMap_ = nullptr;
    TSignatureMap* signatureMap_ = nullptr;
    float sampleRate_ = 44100.0f;
    float frameRate_ = 25.0f;
    int32_t timecodeDomain_ = kDomain25fps;
    std::function<TTime()> displayedPosition_;
    std::atomic<CmObject*> timeFormatValue_{nullptr};
};

// The one transport.
inline TGTransport& gTransport() { return TGTransport::instance(); }

} // namespace lumetra
