#pragma once
// Mixer parameter changes stamped with a sample time, applied when playback reaches them:
// the gain pair of a strip (parameter 1) on the audio thread every block, every other
// parameter from the housekeeping step (both per block while rendering offline). The
// application queues and cancels changes; a feeder callback delivers the automation of
// the coming window ahead of the play position.
//
// Threads: the application's threads queue, cancel and flush; the housekeeping thread
// fetches; the audio thread advances. Every one of them works on the lists only while it
// holds the queue's claim, taken by compare-and-swap. The audio thread never waits for
// it: an advance that finds it taken is added to the pending samples and caught up at
// the next one; a fetch that finds it taken skips its turn; the application's threads
// wait until the holder lets go. Nothing allocates after construction.

#include "engine/channels/ChannelServices.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class EngineTimeline;

// The setters an applied event calls: the engine's parameter entry points.
class AutomationTarget {
public:
    virtual void setChannelParameter(int32_t channel, int32_t parameter, int32_t value1, int32_t value2,
                                     int32_t index) = 0;
    virtual void setChannelParameterFloat(int32_t channel, int32_t parameter, float value1, float value2,
                                          int32_t index) = 0;
    virtual void setBusStripParameter(int32_t busStrip, int32_t parameter, int32_t value1, int32_t value2,
                                      int32_t index) = 0;
    virtual void setBusStripParameterFloat(int32_t busStrip, int32_t parameter, float value1, float value2,
                                           int32_t index) = 0;

protected:
    ~AutomationTarget() = default;
};

// Delivers the automation of [from, to) through queue/queueFloat; non-zero when it did.
using AutomationFeeder = int32_t (*)(int32_t from, int32_t to, void* context);

class AutomationQueue final : public AutomationSink {
public:
    static constexpr int32_t kFarFuture = 0x7fffff00;
    static constexpr int32_t kFirstBusStrip = 502;
    static constexpr int32_t kVolumeParameter = 1;
    static constexpr int32_t kRecords = 30000;
    static constexpr int32_t kMinRecords = 1024;
    static constexpr int32_t kCuePosition = -1; // flush at the pool's cue position

    // Makes the record pool (30000 records, halved while memory is short, none below
    // 1024: check `valid`) and computes the window. Registers itself as the engine's
    // queue when `registerIt` is set.
    explicit AutomationQueue(EngineTimeline& timeline, bool registerIt = true);
    ~AutomationQueue();
    AutomationQueue(const AutomationQueue&) = delete;
    AutomationQueue& operator=(const AutomationQueue&) = delete;

    bool valid() const { return pool_ != nullptr; }
    void setTarget(AutomationTarget* target) { target_.store(target, std::memory_order_release); }
    void setFeeder(AutomationFeeder feeder, void* context);

    // ---- application threads (and the feeder) ----
    // False when no record was free: the event is dropped.
    bool queue(int32_t parameter, int32_t time, int32_t target, int32_t index, int32_t value1, int32_t value2);
    bool queueFloat(int32_t parameter, int32_t time, int32_t target, int32_t index, float value1, float value2);
    // With `flag` set, every queued event of that parameter, target and index is removed
    // when due without effect.
    void cancel(int32_t parameter, int32_t flag, int32_t target, int32_t index);
    // Restarts at `position` (kCuePosition: the pool's cue position): both lists emptied,
    // the feeder asked from there, and everything stamped before it applied at once,
    // volume first.
    void flush(int32_t position);

    // ---- housekeeping thread ----
    // Applies the other events that are due and asks the feeder for the next window when
    // it is due (without force only while the pool runs).
    void fetch(bool force);

    // ---- audio thread ----
    void advance(int32_t samples) override;
    void holdBack(int32_t samples);

    // AutomationSink
    void delay(int32_t samples) override { holdBack(samples); }
    void housekeeping() override { fetch(false); }

    // ---- state ----
    // Raised while an event's setter runs (the setters then apply instead of queueing).
    bool applyingEvent() const { return applyingEvent_.load(std::memory_order_acquire) != 0; }
    int32_t window() const { return window_; }
    int32_t queueTime() const { return queueTime_; }
    int32_t fetchPosition() const { return fetchPosition_; }
    int32_t pendingAdvance() const { return pendingAdvance_.load(std::memory_order_relaxed); }
    bool fetchEnabled() const { return fetchEnabled_; }
    int32_t capacity() const { return capacity_; }
    // Events waiting in each list (takes the claim).
    int32_t queuedVolumeEvents();
    int32_t queuedOtherEvents();

    double lookAheadMs = 1100.0;

private:
    struct Event {
        Event* next;
        int32_t time;
        union {
            int32_t i;
            float f;
        } value1, value2;
        int16_t target;
        int16_t index;
        int16_t parameter;
        uint8_t skip;
        uint8_t isFloat;
    };
    struct List {
        Event* head = nullptr;
        Event* tail = nullptr;
    };
    enum Claim : int32_t { kFree = 0, kAudio = 1, kHousekeeping = 2, kApplication = 3 };

    // The claim, taken only if free (the engine threads) or waited for (the others).
    bool tryClaim(Claim who);
    void claim();
    void releaseClaim();
    bool add(Event& prototype);
    void insert(List& list, Event* event);
    void empty(List& list);
    // `audio`: on the audio thread, where a strip that another thread is writing refuses
    // the event (false), which then waits at its list's head for the next block.
    void apply(List& list, bool audio = false);
    bool applyEvent(const Event& event, bool audio);
    void fetchClaimed(bool force);
    void computeWindow();
    int32_t count(const List& list) const;

    EngineTimeline& timeline_;
    std::atomic<AutomationTarget*> target_{nullptr};
    AutomationFeeder feeder_ = nullptr;
    void* feederContext_ = nullptr;
    Event* pool_ = nullptr;
    Event* free_ = nullptr;
    int32_t capacity_ = 0;
    List volume_;
    List other_;
    int32_t fetchPosition_ = kFarFuture;
    int32_t queueTime_ = kFarFuture;
    int32_t window_ = 0;
    std::atomic<int32_t> pendingAdvance_{0};
    bool fetchEnabled_ = false;
    bool registered_ = false;
    std::atomic<int32_t> claim_{kFree};
    std::atomic<uint8_t> applyingEvent_{0};
};

// The engine's queue (null while there is none).
AutomationQueue* automationQueue();

} // namespace lumetra
