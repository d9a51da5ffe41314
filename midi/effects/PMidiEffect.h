#pragma once
// The MIDI effects that make events at times of their own (echoes, patterns, plug-ins)
// rather than only changing each event as it passes: they follow the MIDI player step by
// step in musical time at 480 ticks a quarter, keep what they hold and what they will send
// in time-sorted queues, and follow the transport's locators and cycle.
//
// Everything an effect holds is touched on one thread, the one that runs the MIDI player
// (the transport's "Timer" thread): its steps, the transport's calls and the timers. The
// main thread's activation and deactivation reach it through a request word the thread
// applies at its next call (only the latest counts), live input through a ring of its own. Copies of events come from a
// store of events made with the effect, so the player's thread neither allocates, locks
// nor waits for an effect.

#include "foundation/containers/CmSpscRing.h"
#include "midi/effects/PEffectUtilities.h"
#include "midi/effects/PMidiEffectBase.h"
#include "model/playback/PEvent.h"
#include "transport/TSignatureMap.h"
#include "transport/TTransport.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

class PMidiEvent;
class PParamEvent;
struct TTimedCallback;

// The transport as a timed effect sees it: positions and locators in ticks, conversions by
// the tempo map, timers and the client list. The program's is the one transport's; tests
// give their own.
class PMidiEffectClock {
public:
    virtual ~PMidiEffectClock() = default;
    virtual bool isRunning() const = 0;
    virtual double getPositionTicks() const = 0;
    // Where an event that comes now belongs while running (the position between two of the
    // clock's steps); the last step's position unless the clock knows better.
    virtual double getPresentPositionTicks() const { return getPositionTicks(); }
    virtual double getClockTime() const = 0;
    // The clock time at this moment (an event that comes now); the last step's unless the
    // clock knows better.
    virtual double getPresentClockTime() const { return getClockTime(); }
    // Seconds after it is played that a key passed through is heard (the MIDI output's
    // playback latency as the server reports it); none unless the clock knows it. Lock-free.
    virtual double getLiveOutputLatency() const { return 0.0; }
    // Transport seconds on the clock the transport runs on.
    virtual double toClockSeconds(double seconds) const { return seconds; }
    virtual double getTempoAtTicks(double ticks) const = 0;
    virtual double secondsToTicks(double seconds) const = 0;
    virtual double ticksToSeconds(double ticks) const = 0;
    virtual double getLeftLocatorTicks() const = 0;
    virtual double getRightLocatorTicks() const = 0;
    // Seconds between the locators.
    virtual double getLocatorDistance() const = 0;
    virtual TBarPosition getBarPosition(double ticks) const = 0;
    // musical: the period is in ticks; whenStopped: it fires while the transport stands.
    virtual TTimedCallback* addTimer(TEventReceiver* receiver, int32_t id, double period, bool musical,
                                     bool whenStopped) = 0;
    // Takes no lock (the player's thread calls it).
    virtual void restartTimer(TTimedCallback* timer, double period) = 0;
    virtual void removeTimer(TTimedCallback* timer) = 0;
    virtual void addClient(TTransportClient* client) = 0;
    virtual void removeClient(TTransportClient* client) = 0;
    // The active project's tempo and signature events in time order (none without the
    // tracks): a tempo in quarter notes a minute at its tick, a signature at its tick.
    virtual int32_t countTempoEvents() const { return 0; }
    virtual bool getTempoEvent(int32_t index, double& ticks, double& bpm) const
    {
        (void)index;
        (void)ticks;
        (void)bpm;
        return false;
    }
    virtual int32_t countSignatureEvents() const { return 0; }
    virtual bool getSignatureEvent(int32_t index, int32_t& ticks, int16_t& numerator, int16_t& denominator) const
    {
        (void)index;
        (void)ticks;
        (void)numerator;
        (void)denominator;
        return false;
    }
    // The tick of a bar, beat and tick, counted from 0; in 4/4 without a signature map.
    virtual int32_t barToTicks(int32_t bar, int32_t beat, int32_t tick) const { return bar * 1920 + beat * 480 + tick; }

    // The one transport's.
    static PMidiEffectClock& transport();
};

class PMidiEffect : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(PMidiEffect, PMidiEffectBase)
public:
    static constexpr double kTicksPerQuarter = 480.0;
    // Two 4/4 bars: the most a step processes right after a restart.
    static constexpr double kRestartLimit = 3840.0;
    // Cycle wraps one step may make.
    static constexpr int32_t kMaximumWraps = 1000;
    static constexpr double kTolerance = 0.00001;
    static constexpr int32_t kRunTimer = 0;
    static constexpr int32_t kStopTimer = 1;
    // Events the effect may hold at once: copies of input and events made by the effect.
    static constexpr int32_t kStoredEvents = 256;
    static constexpr int32_t kStoredParameters = 64;
    static constexpr int32_t kLiveEvents = 128;

    PMidiEffect();
    PMidiEffect(const char* name, PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend);
    ~PMidiEffect() override;

    // Before activation; none gives back the transport's.
    void setClock(PMidiEffectClock* clock) { clock_ = clock ? clock : &PMidiEffectClock::transport(); }
    PMidiEffectClock& getClock() const { return *clock_; }

    // ---- Main thread
    // Registers with the transport (and the timers with "PlayInStop"); the player's thread
    // takes up the clock at its next call.
    void activate() override;
    void deactivate() override;
    // Port activation then activate; deactivate then the ports.
    void start() override;
    void stop() override;
    // The device's port activation activates the effect after the ports; deactivation
    // deactivates it first. A reset activates it again when it was active.
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    bool reset(bool flag) override;
    // "Relocate" deactivates and activates, "Deactivate" deactivates, "Send Settings" calls
    // sendSettings with its "SongPosition"; then the base's.
    bool handleMessage(FMessage* message) override;
    // Activation asked for and not yet undone.
    bool isActivationRequested() const { return requested_; }

    // ---- The player's thread
    // One step of the MIDI player.
    void advance(const PMidiPlayerState& state) override;
    bool processEvent(PEvent* event) override;
    // Live input passes on unchanged; an effect that works on it takes a copy (takeInput).
    bool processLiveEvent(PEvent* event) override;
    // Put into the pending output at its time, to be applied when the output reaches it.
    void receiveParamEvent(const PParamEvent& event) override;
    // The transport's calls (through the effect's client).
    bool onStart();
    bool onStop();
    bool onLocate(double ticks);
    void onSetLocators();
    // Virtual: an effect that runs on live input moves its own clock to the new pass.
    virtual bool onCycleWrapped();
    // Activation and deactivation asked for by the main thread, of which only the latest
    // counts; every call of this thread applies it first.
    void applyCommands();

    // ---- Hooks
    virtual bool ignoresEvent(PEvent* event)
    {
        (void)event;
        return true;
    }
    double getTimerInterval() const { return timerInterval_; }
    virtual void onTimer(int32_t id) { (void)id; }
    virtual int32_t processRange(double fromTicks, double toTicks, int32_t flag)
    {
        (void)fromTicks;
        (void)toTicks;
        (void)flag;
        return 0;
    }
    virtual void onLocated(const TBarPosition& signature) { (void)signature; }
    virtual void onCycleJump(double leftTicks, double lengthTicks, const TBarPosition& signature)
    {
        (void)leftTicks;
        (void)lengthTicks;
        (void)signature;
    }
    virtual int32_t getPendingNoteCount() const { return 0; }
    virtual int32_t getHeldNoteCount() const { return 0; }

    // ---- Services
    double secondsToTicks(double seconds) const;
    double ticksToSeconds(double ticks) const;
    double ticksToOutputSeconds(double ticks) const;
    // Any thread (live input): a copy in ticks for the player's thread's input queue.
    void takeInput(PEvent* event);
    // The next event of the queue in [from - tolerance, to); parameter events met on the
    // way are applied. The caller owns one reference of what it gets.
    PEvent* nextInputEvent(double fromTicks, double toTicks, PEventQueue& queue);
    void sendDueOutput(double upToSeconds);
    // A copy of a played event in ticks, with its pass marker.
    void holdInput(PEvent* event);
    // Events in ticks, sent when the output reaches them; the caller keeps its reference.
    void emit(PEvent* event);
    void emitInput(PEvent* event);
    void scheduleLive(PEvent* event);
    void flushOutput(double fromSeconds, double toSeconds);
    void dropHeld(int32_t limit);
    void dropPending(bool keepParamEvents, double fromSeconds);
    // A cleared event of the effect's store; none when all are in use (counted).
    PMidiEvent* makeMidiEvent(uint8_t status, uint8_t data1, uint8_t data2);

    // ---- The same operations under the names the services use. They forward to the
    // names above, which are the ones a subclass overrides. ("Output offset" is the
    // cycle offset; the services' "cycle offset", the live offset, has no alias: the
    // name is taken.)
    bool skipsQueue(PEvent* event) { return ignoresEvent(event); }
    double getLookahead() const { return getTimerInterval(); }
    void onSchedulerTick(int32_t id) { onTimer(id); }
    void onPositionReset(const TBarPosition& signature) { onLocated(signature); }
    void onCycleWrap(double leftTicks, double lengthTicks, const TBarPosition& signature)
    {
        onCycleJump(leftTicks, lengthTicks, signature);
    }
    void queueInput(PEvent* event) { holdInput(event); }
    void queueLiveInput(PEvent* event) { takeInput(event); }
    PEvent* takeInputInRange(double fromTicks, double toTicks, PEventQueue& queue)
    {
        return nextInputEvent(fromTicks, toTicks, queue);
    }
    void scheduleOutput(PEvent* event) { emit(event); }
    void scheduleLiveOutput(PEvent* event) { scheduleLive(event); }
    void scheduleAnyOutput(PEvent* event) { emitInput(event); }
    double ticksFromSeconds(double seconds) const { return secondsToTicks(seconds); }
    double secondsFromTicks(double ticks) const { return ticksToSeconds(ticks); }
    double secondsForTick(double ticks) const { return ticksToOutputSeconds(ticks); }
    double getOutputOffset() const { return cycleOffset_; }

    // ---- State, for subclasses and tests
    bool isStopped() const { return stopped_.load(std::memory_order_relaxed); }
    bool isActive() override { return active_.load(std::memory_order_acquire); }
    double getPosition() const { return position_; }
    double getAnchorPosition() const { return anchorPosition_; }
    double getCycleOffset() const { return cycleOffset_; }
    double getLiveOffset() const { return liveOffset_; }
    int32_t getCyclePass() const { return cyclePass_; }
    double getTempo() const { return tempo_.load(std::memory_order_relaxed); }
    double getStopClock() const { return stopClock_; }
    bool isResyncPending() const { return resyncPending_; }
    const PMidiPlayerState& getPlayerState() const { return state_; }
    PEventQueue& getHeldInput() { return heldInput_; }
    PEventQueue& getPendingOutput() { return pendingOutput_; }
    PEventQueue& getInputQueue() { return inputQueue_; }
    PEventQueue& getLiveOutput() { return liveOutput_; }
    TTimedCallback* getRunTimer() const { return runTimer_; }
    TTimedCallback* getStopTimer() const { return stopTimer_; }
    // Copies that found no free event, and events the rings had no room for.
    int64_t getLostEventCount() const;

protected:
    void setTimerInterval(double ticks) { timerInterval_ = ticks; }
    // Marks an event that is no channel message (a file's meta event).
    static constexpr uint16_t kNoChannelMessageFlag = 0x40;
    // What passes on through the slot: such an event leaves a send as it came, not
    // re-channelled; a send drops a program change when `dropProgramChanges`. False for an
    // event that went nowhere.
    bool passOnThroughSlot(PEvent* event, bool dropProgramChanges);

private:
    class Client;
    void applyActivate();
    void applyDeactivate();
    void drainLiveInput();
    void wrap(double left, double right, double distance, const TBarPosition& signature);
    void processIfActive(double from, double to);
    PEvent* copyOf(PEvent* event);
    static void dropAll(PEventQueue& queue);

    PMidiEffectClock* clock_;
    std::unique_ptr<Client> client_;
    std::atomic<bool> stopped_{true};
    bool resyncPending_ = false;
    double position_ = 0.0;
    double stopClock_ = 0.0;
    double cycleOffset_ = 0.0;
    double liveOffset_ = 0.0;
    int32_t cyclePass_ = 0;
    std::atomic<bool> active_{false};
    bool requested_ = false;
    double timerInterval_ = 0.0;
    double anchorPosition_ = 0.0;
    PEventQueue heldInput_;
    PEventQueue pendingOutput_;
    PEventQueue inputQueue_;
    PEventQueue liveOutput_;
    TTimedCallback* runTimer_ = nullptr;
    TTimedCallback* stopTimer_ = nullptr;
    std::atomic<double> tempo_{120.0};
    PMidiPlayerState state_;
    // What the main thread asks for: bit 0 active, the rest counts its activations (a new
    // count is a new activation, so that a deactivate and activate in between re-anchor).
    std::atomic<uint32_t> wanted_{0};
    uint32_t activations_ = 0;
    // The request the player's thread last applied.
    uint32_t applied_ = 0;
    CmSpscRing<PEvent*> liveInput_{kLiveEvents};
    PEventStore events_{PEventStore::kMidi, kStoredEvents};
    PEventStore parameters_{PEventStore::kParameter, kStoredParameters};
    PEventStore liveEvents_{PEventStore::kMidi, kLiveEvents};
    std::atomic<int64_t> lostEvents_{0};
};

// A fixed drum pattern: a test of the timed effects that no menu offers.
class PTestEffect : public PMidiEffect {
    LUMETRA_DECLARE_CLASS(PTestEffect, PMidiEffect)
public:
    static constexpr int32_t kSequences = 8;
    // The sequences that play.
    static constexpr int32_t kPlayed = 3;
    static constexpr uint16_t kNoHoldFlag = 0x40;

    PTestEffect();
    PTestEffect(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend);
    ~PTestEffect() override;

    void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend) override;
    bool processEvent(PEvent* event) override;
    bool ignoresEvent(PEvent* event) override;
    void onLocated(const TBarPosition& signature) override;
    void onCycleJump(double leftTicks, double lengthTicks, const TBarPosition& signature) override;
    int32_t processRange(double fromTicks, double toTicks, int32_t flag) override;
    bool onStopped() override;

    MiniSequence* getSequence(int32_t index) const;
    double getPatternBar() const { return patternBar_; }

private:
    void buildSequences();
    void locateSequences(double position, const TBarPosition& bar);

    MiniSequence* sequences_[kSequences] = {}; // owned
    double patternBar_ = 0.0;
};

void registerTimedMidiEffectClasses();

} // namespace lumetra
