#pragma once
// The automation partner of one device: its read and write switches, the playback side
// that hands parameter values to the device in time, and the slower path that keeps the
// device's controls in step on the main thread.
//
// Threads. The audio path (MAutomation::process) owns the ramp queue and the queue of due
// events; it takes no lock and frees nothing. Events reach it through the playback ring,
// which the producers (the player's thread, the main thread) fill under the automation
// track's lock; a flush travels the same way, as a clear command. What the audio path is
// done with (events to release, values to show) comes back over the return ring, which
// the main thread's idle pass and the player's timer empty under this object's lock. The
// idle queue is touched under that lock only; the idle check reads an atomic count first.
//
// MAutomation is the object of an automation track; it adds the track's playback queue,
// processed once per audio block, and the recording state of the write modes.

#include "devices/core/PDeviceAutomation.h"
#include "foundation/containers/CmSpscRing.h"
#include "foundation/threads/FLock.h"
#include "model/playback/PEvent.h"
#include "model/playback/PParamEvent.h"
#include "model/playback/PRampQueue.h"
#include "ui/controls/UValue.h"

#include <atomic>
#include <vector>

namespace lumetra {

class MAutomationTrack;
class MAutomationTrackEvent;
class MRoot;
class MAutomationWritePass;
class PDeviceNode;
class UStringListValue;

class PAutomation : public PDeviceAutomation, public PParamReceiver, protected PEventRetirer {
    LUMETRA_DECLARE_CLASS(PAutomation, GModel)
public:
    static constexpr int32_t kWriteTag = 4015;
    static constexpr int32_t kReadTag = 4016;
    static constexpr uint32_t kIdleMessage = 1000;
    // An event of this kind (its chase word) applies at once.
    static constexpr int32_t kImmediate = 1;
    // Records the audio path can hand back between two idle passes.
    static constexpr int32_t kReturnCapacity = 8192;

    explicit PAutomation(PDeviceNode* device = nullptr);
    // The switch states and the device; queues start empty.
    PAutomation(const PAutomation& other);
    ~PAutomation() override;

    CmObject* clone() const override { return new PAutomation(*this); }
    // A switch value's change switches this object and the device.
    void update(CmObject* sender, int32_t hint) override;
    // The idle message: the idle queue's due values go to the device's controls.
    bool handleMessage(FMessage* message) override;

    virtual bool canRead() const { return true; }
    virtual bool canWrite() const { return true; }
    void setWriteEnabled(bool on) override;
    void setReadEnabled(bool on) override;
    // The switches, owned by this object with the tags 4016 and 4015.
    virtual UValue* getReadValue();
    virtual UValue* getWriteValue();
    // Recording belongs to the write modes: the base takes nothing.
    bool recordValue(double time, PDeviceNode* device, UValue* value) override;
    // To the device (which hands it back to applyEvent) while read is on.
    virtual void sendEvent(PParamEvent* event);
    // An immediate event goes to the engine at once, and to the controls at the next idle
    // pass; any other is spread over time in the ramp queue.
    void applyEvent(CmObject* event) override;
    virtual void processIdleQueue(double time);
    virtual void clearQueues();
    // The audio path's block: nothing here.
    virtual void process(double from, double to);
    // The block of a mixer's automation callback, given in samples: the automation of the
    // device (when it is one of these) processes the block in seconds. No lock, no
    // allocation.
    static void processBlock(PDeviceNode* device, int64_t fromSample, int64_t toSample, double sampleRate);
    // Letting a device go keeps its switch states in this object's own switches.
    void setDevice(PDeviceNode* device) override;
    virtual PDeviceNode* getDevice() const { return device_.load(std::memory_order_acquire); }
    virtual void startIdle();
    virtual void stopIdle();
    virtual void detachDevice();

    bool isIdleRegistered() const { return idleRegistered_; }
    bool isReadOn() const { return readOn_.load(std::memory_order_acquire); }
    bool isWriteOn() const { return writeSwitch_.getValue() != writeSwitch_.getMin(); }
    // The idle queue's entries and the values on their way to it.
    int32_t getIdleCount() const { return idleCount_.load(std::memory_order_acquire); }
    // Values and released events the audio path handed back: into the idle queue, and
    // released. Any thread but the audio path's.
    void takeReturns();
    FRecursiveLock& getLock() { return lock_; }

protected:
    // The ramp queue's values go to the device's engine side.
    void setParameter(double time, float value, int32_t tag) override;
    // The audio path's release: handed back over the return ring.
    void retire(PEvent* event) override;
    PRampQueue& getRampQueue() { return rampQueue_; }
    // A value for the controls at a time (-1 for at once); any thread but the audio path's.
    void queueIdleValue(const PParamEvent& event);
    // Empties the idle queue (and what is on its way to it).
    void clearIdleQueue();
    // The return ring ran full: what the audio path had to drop or free itself.
    int64_t getReturnOverflows() const { return returnOverflows_.load(std::memory_order_relaxed); }

private:
    struct Return {
        PEvent* released = nullptr; // the reference of an event the audio path is done with
        int32_t tag = 0;            // else: a value for the controls
        float value = 0.0f;
        float target = 0.0f;
        double time = 0.0;
        double length = 0.0;
    };
    void switchIdle();

    FRecursiveLock lock_{"FRecursiveLock"};
    PRampQueue rampQueue_;
    std::atomic<PDeviceNode*> device_{nullptr};
    UValue writeSwitch_;
    UValue readSwitch_;
    std::atomic<bool> readOn_{false};
    bool idleRegistered_ = false;
    PEventQueue idleQueue_;
    std::atomic<int32_t> idleCount_{0};
    CmSpscRing<Return> returns_{kReturnCapacity};
    std::atomic<int64_t> returnOverflows_{0};
};

class MAutomation : public PAutomation {
    LUMETRA_DECLARE_CLASS(MAutomation, PAutomation)
public:
    // Events the playback ring holds between two audio blocks.
    static constexpr int32_t kPlaybackCapacity = 4096;
    // How far the audio path asks the player on when it runs ahead of it (the player's
    // window).
    static constexpr double kCatchUp = 5.0;

    explicit MAutomation(MAutomationTrack* track = nullptr);
    // Every field (the queues start empty).
    MAutomation(const MAutomation& other);
    ~MAutomation() override;

    CmObject* clone() const override { return new MAutomation(*this); }
    // The audio block up to `to` (seconds): the track's due events go out, then the ramp
    // queue's. No lock, no allocation.
    void process(double from, double to) override;
    // The idle queue, and the audio side's queues through a clear command.
    void clearQueues() override;
    // The track lets the device go.
    void detachDevice() override;

    // --- Writing (main thread) ---------------------------------------------------------
    // The write modes.
    enum : int32_t { kTouchFader = 0, kAutolatch = 1, kXOver = 2 };
    // Modifier bits of Shift and Option: Touch Fader writes with the transport stopped
    // while exactly these are held.
    static constexpr uint32_t kWriteModifiers = 0x1 | 0x2;
    // Between two idle advances of a pass.
    static constexpr int32_t kAdvanceMilliseconds = 50;
    // Seconds: the point before a new pass and the return point lie this far from the
    // written value; a held value becomes a hold point after this long.
    static constexpr double kPassLead = 0.1;
    static constexpr double kHoldAfter = 0.3;
    // List domain: the hold point ends this close before the next written value; a
    // written value replaces a point this close to it.
    static constexpr double kHoldGap = 0.001;
    static constexpr double kSameTime = 0.0001;
    // How far a value must move before it counts as a change (a point before a pass,
    // X-Over arming).
    static constexpr double kValueStep = 0.01;
    // A pass reduces a list longer than this under the busy cursor.
    static constexpr int32_t kBusyReduction = 250;

    // The name under which controls find the program-wide write mode.
    static constexpr const char* kModeValueName = "automationMode";
    // The program-wide write mode, made on first request.
    static UStringListValue* getModeValue();
    // The mode in force: the program-wide one when it changed.
    int32_t updateMode();
    // A control's change at a play time in seconds, written as the mode says; passes the
    // value on to the device and answers the device's answer.
    bool recordValue(double time, PDeviceNode* device, UValue* value) override;
    // The idle message: the idle step of the write modes, the pending end, the controls.
    bool handleMessage(FMessage* message) override;
    // Off: a running pass ends at the next idle message (at once when no idle message
    // comes any more).
    void setWriteEnabled(bool on) override;
    // Playback starts again from the new state.
    void setReadEnabled(bool on) override;
    void idleWrite();

    // The write pass; all under the write lock. Times are seconds of the play time.
    void writePoint(double time, float value, int32_t tag, bool touch);
    void advancePass(double time, MAutomationTrackEvent* event, int32_t mode);
    MAutomationWritePass* beginPass(MAutomationTrackEvent* event);
    void endPass(MAutomationTrackEvent* event);
    void endPendingPasses();
    double foldCycle(double time);
    void advanceRunningPasses(double time, int32_t mode);

    // Producer side, under the track's lock: an event (retained here) or a clear command
    // for the audio path. Events that find the ring full wait in time order and go first
    // at the next call.
    void pushPlayback(PParamEvent* event);
    void pushClear();
    // Moves waiting events into the ring; under the track's lock.
    void topUpPlayback();
    // The time the audio path asked the player to produce events up to (0 for none);
    // taking it clears it.
    double takeCatchUpRequest() { return catchUp_.exchange(0.0, std::memory_order_acq_rel); }
    // Events waiting for room in the ring (under the track's lock).
    int32_t getWaitingCount() const { return waiting_.getCount(); }

    MAutomationTrack* getTrack() const { return track_; }
    void setTrack(MAutomationTrack* track) { track_ = track; }
    // A latching mode (Autolatch, X-Over) writes.
    bool isWriting() const { return writing_; }
    void setWriting(bool writing) { writing_ = writing; }
    FRecursiveLock& getWriteLock() { return writeLock_; }
    int32_t getCurrentMode() const { return currentMode_; }
    int32_t getCyclePass() const { return cyclePass_; }
    // The end of the pending passes; the transport's stop sets it on its own thread.
    double getEndTime() const { return endTime_.load(std::memory_order_acquire); }
    void setEndTime(double time, bool pending)
    {
        endTime_.store(time, std::memory_order_release);
        endPending_.store(pending, std::memory_order_release);
    }
    bool isEndPending() const { return endPending_.load(std::memory_order_acquire); }

private:
    struct Command {
        PParamEvent* event = nullptr; // none: clear
    };
    // Audio path: the ring into the due queue.
    void takePlayback();
    // The lanes of the track's node (retained; the caller releases them).
    std::vector<MAutomationTrackEvent*> collectLanes() const;
    MAutomationTrackEvent* findLane(int32_t tag) const;
    // X-Over's crossing found on idle: the pass closes where the value crossed.
    void closeCrossedPass(double time, MAutomationTrackEvent* event);
    MRoot* getRoot() const;
    bool hasRoomForEvent() const;

    MAutomationTrack* track_ = nullptr; // not counted
    int32_t currentMode_ = 0;
    int32_t cyclePass_ = 0;
    std::atomic<double> endTime_{0.0};
    std::atomic<bool> endPending_{false};
    bool writing_ = false;
    FRecursiveLock writeLock_{"FRecursiveLock"};
    CmSpscRing<Command> playback_{kPlaybackCapacity};
    PEventQueue waiting_; // producer side, under the track's lock
    PEventQueue due_;     // audio path only
    std::atomic<double> catchUp_{0.0};
};

void registerAutomationClasses();

} // namespace lumetra
