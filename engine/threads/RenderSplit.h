#pragma once
// The two-processor rendering split. The work is split in time, not by channel: the
// rendering thread renders the first half of the block (h = n / 2 frames) for every
// channel in order, and a split worker follows it channel by channel and renders the rest
// (n - h), each channel's second half starting once its first half is marked done. A
// stereo pair is one unit in both halves. Bus strips are split the same way.
//
// Second halves are claimed in unit order, and only one side at a time renders them: they
// all add into the same frames of the shared outputs, sends and work buffers. The worker
// claims them one by one as their first halves are done; when the caller has done its
// first halves it claims the rest, after the one the worker may still be rendering, and
// the worker claims no more. So a worker that is slow to wake never holds the block up,
// and every output frame sums the units in the order the one-thread render does. The
// block is complete when the caller's pass ends; the next pass first makes sure the
// worker has left the previous one.
//
// Hand-offs are words that each side watches briefly and then sleeps on (a futex), so
// that the rendering thread (the driver's callback) never takes a lock and wakes the other
// side only when it sleeps. An abort (the pool's or the bus engine's) ends the pass on both sides:
// the worker looks at the abort flags before every wait, and the caller marks every
// channel it did not reach as done, so that the worker never waits for one.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lumetra {

class ChannelPool;
class FThread;

// One side of the split.
class SplitJob {
public:
    using Body = void (*)(SplitJob& job);

    explicit SplitJob(Body body) : body_(body) {}
    virtual ~SplitJob() = default;
    SplitJob(const SplitJob&) = delete;
    SplitJob& operator=(const SplitJob&) = delete;

    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void signalGo() = 0;
    // The worker's wait for the next pass; false when the job stopped.
    virtual bool waitGo() = 0;
    virtual void signalDone() = 0;
    virtual void waitDone() = 0;
    void body() { body_(*this); }
    bool running() const { return running_.load(std::memory_order_acquire) != 0; }

    ChannelPool* pool = nullptr;
    int32_t first = 0;
    int32_t last = -1;
    int32_t frames = 0;
    // The frames of the first half, where the second half starts.
    int32_t offset = 0;

protected:
    std::atomic<uint8_t> running_{0};

private:
    Body body_;
};

// A real thread: it waits for `go`, runs the body and signals `done`. Before every wait it
// follows the audio priority level when that changed (offset -1). A pass it has not
// entered by the time the caller needs the next one is taken back by the caller (whose
// own side then did all of it), so a late wake never holds the caller up.
class SplitWorker final : public SplitJob {
public:
    explicit SplitWorker(Body body);
    ~SplitWorker() override;
    bool start() override;
    void stop() override;
    void signalGo() override;
    bool waitGo() override;
    void signalDone() override;
    void waitDone() override;

private:
    class Thread;
    static void audioServerChanged(void* self);
    std::unique_ptr<Thread> thread_;
    // Held while an audio server's change reaches the thread and while the thread is dropped.
    std::mutex serverLock_;
    // The pass on offer; kTaken once the worker entered it or the caller took it back.
    static constexpr uint32_t kTaken = 0x80000000u;
    std::atomic<uint32_t> go_{0};
    std::atomic<uint32_t> done_{0};
    std::atomic<uint32_t> gate_{kTaken};
    std::atomic<uint8_t> goSleeping_{0};
    std::atomic<uint8_t> doneSleeping_{0};
    uint32_t seen_ = 0;
    uint32_t issued_ = 0;  // the caller's
    bool settled_ = true;  // the caller's: the issued pass was taken back or waited for
    uint32_t current_ = 0; // the worker's
    uint32_t policyGeneration_ = 0;
};

// Runs on the caller's thread: the signals and waits do nothing.
class InlineSplitJob final : public SplitJob {
public:
    explicit InlineSplitJob(Body body) : SplitJob(body) {}
    bool start() override
    {
        running_.store(1, std::memory_order_release);
        return true;
    }
    void stop() override { running_.store(0, std::memory_order_release); }
    void signalGo() override {}
    bool waitGo() override { return running(); }
    void signalDone() override {}
    void waitDone() override {}
};

// One kind of unit (channels or bus strips) and the words their two halves meet at.
struct SplitLane {
    static constexpr int32_t kMax = 502;
    // Per unit: the pass whose first half is done.
    std::atomic<uint32_t> ready[kMax] = {};
    // The unit's block offset: where its second half starts, 0 when it has none.
    int32_t offset[kMax] = {};
    // The first unit whose second half nobody claimed yet, and the unit up to which (not
    // included) second halves are done; both start at the pass's first unit.
    std::atomic<int32_t> nextSecond{0};
    std::atomic<uint32_t> secondsDone{0};
    // The worker sleeps on a unit's word, the caller on secondsDone (the other side then
    // wakes it).
    std::atomic<uint8_t> workerSleeping{0};
    std::atomic<uint8_t> callerSleeping{0};
    uint32_t pass = 0;
    int32_t frames = 0;
    int32_t secondFrames = 0;
};

class RenderSplit {
public:

    RenderSplit();
    ~RenderSplit();

    // On needs two processors (false otherwise and no thread starts); off stops both
    // workers with the bus engine suspended.
    bool setChannelSplit(bool on);
    bool channelSplitOn() const { return on_.load(std::memory_order_acquire) != 0; }
    // Only with the split on and blocks of more than 3 frames.
    void splitChannels(ChannelPool& pool, int32_t frames);
    void splitBusStrips(ChannelPool& pool, int32_t first, int32_t last, int32_t frames);
    // Diagnostics and tests: the frames of each half of the last pass.
    int32_t lastFirstHalf() const { return lastFirst_.load(std::memory_order_relaxed); }
    int32_t lastSecondHalf() const { return lastSecond_.load(std::memory_order_relaxed); }

    // Tests: run between the caller's channels (may raise the abort flag).
    using CallerHook = void (*)(int32_t channel);
    void setCallerHook(CallerHook hook) { callerHook_ = hook; }
    void reset();

    SplitLane channels;
    SplitLane strips;
    CallerHook callerHook_ = nullptr;

    SplitWorker channelWorker;
    InlineSplitJob channelCaller;
    SplitWorker stripWorker;
    InlineSplitJob stripCaller;

private:
    std::atomic<uint8_t> on_{0};
    std::atomic<int32_t> lastFirst_{0};
    std::atomic<int32_t> lastSecond_{0};
};

RenderSplit& renderSplit();

} // namespace lumetra
