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
// A block is split only when its work pays for the split: each lane measures the work of
// its blocks (alone, or both sides' busy time when split) against a threshold.
//
// Where the channels' own strips render them, the channels go in runs instead: contiguous
// runs of channels, up to one a processor, rendered side by side. The rendering thread
// renders the first run straight into the outputs (nothing before it adds into them) while
// the run workers render the others, each into its run's terms (see StripCapture). Each
// side adds the terms of a run it rendered into the outputs once the runs before it are
// there, so that every output sample sums the strips in the one-processor order, and the
// terms are read from the cache they were made in. A run nobody claimed yet is the
// rendering thread's, which so never waits for a worker that is late to wake, only for one
// that is rendering or adding. Between the blocks of an export or a running transport
// the run workers watch for the next one for about as long as the blocks are apart
// (bounded); while the transport stands they sleep at once.
//
// Hand-offs are words that each side watches for a bounded two microseconds and then
// sleeps on (a futex), so that the rendering thread (the driver's callback) never takes a
// lock and wakes the other side only when it sleeps. While the transport stands nobody
// watches: both sides sleep at once. An abort (the pool's or the bus engine's) ends the pass on both sides:
// the worker looks at the abort flags before every wait, and the caller marks every
// channel it did not reach as done, so that the worker never waits for one.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lumetra {

class ChannelPool;
class FThread;
class RunCrew;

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
    // The word the worker (go) or the caller (done) sleeps on, 0 while awake.
    std::atomic<uintptr_t> goSleeping_{0};
    std::atomic<uintptr_t> doneSleeping_{0};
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

// Whether splitting a lane's blocks pays, from what its blocks measured: their work
// (nanoseconds of rendering, waits left out: a block alone, or both sides' busy time when
// split) and the wall time a block took alone and split. A split block costs a wake of
// the worker and a hand-off per unit, which only enough work repays: the split starts
// once the average work reaches the threshold and ends when it falls below three quarters
// of it (so that work near the threshold does not switch back and forth). And it must
// pay as measured: once a few split blocks show that they take no less time than the
// blocks alone did, the lane renders alone for a while (twice as long each time, up to
// about a minute and a half at 256 frames) before it tries again. A threshold of 0
// splits every block.
class SplitWork {
public:
    static constexpr int32_t kTrialBlocks = 8;
    static constexpr int32_t kFirstHold = 256;
    static constexpr int32_t kLongestHold = 16384;

    // A block rendered alone: its work is its time.
    void noteAlone(int64_t ns)
    {
        work_ = settle(work_, ns);
        alone_ = settle(alone_, ns);
        estimate_.store(work_, std::memory_order_relaxed);
    }
    // A split block: both sides' busy time, and the block's wall time.
    void noteSplit(int64_t busy, int64_t wall)
    {
        work_ = settle(work_, busy);
        split_ = trial_ == 0 ? wall : settle(split_, wall);
        ++trial_;
        estimate_.store(work_, std::memory_order_relaxed);
    }
    // Called once per block by the rendering thread.
    bool pays(int64_t threshold)
    {
        if (threshold <= 0)
            return true;
        if (hold_ > 0) {
            --hold_;
            return false;
        }
        if (!splitting_) {
            splitting_ = work_ >= threshold;
            trial_ = 0;
            return splitting_;
        }
        if (work_ < threshold - threshold / 4) {
            splitting_ = false;
        } else if (trial_ >= kTrialBlocks && split_ >= alone_) {
            splitting_ = false;
            hold_ = nextHold_;
            nextHold_ = std::min(nextHold_ * 2, kLongestHold);
        }
        return splitting_;
    }
    void reset() { *this = SplitWork(); }
    SplitWork() = default;
    SplitWork& operator=(const SplitWork& other)
    {
        work_ = other.work_;
        alone_ = other.alone_;
        split_ = other.split_;
        trial_ = other.trial_;
        hold_ = other.hold_;
        nextHold_ = other.nextHold_;
        splitting_ = other.splitting_;
        estimate_.store(other.estimate_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
    // Diagnostics and tests.
    int64_t estimate() const { return estimate_.load(std::memory_order_relaxed); }
    int32_t holding() const { return hold_; }

private:
    // An average over about eight blocks, rounded away from zero, so that a steady value
    // settles on itself.
    static int64_t settle(int64_t average, int64_t ns)
    {
        const int64_t step = ns - average;
        return average + (step + (step > 0 ? 7 : step < 0 ? -7 : 0)) / 8;
    }
    int64_t work_ = 0;
    int64_t alone_ = 0;
    int64_t split_ = 0;
    int32_t trial_ = 0;
    int32_t hold_ = 0;
    int32_t nextHold_ = kFirstHold;
    bool splitting_ = false;
    std::atomic<int64_t> estimate_{0};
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
    // The word the worker sleeps on (a unit's) and the caller's (secondsDone), 0 while
    // awake: the other side wakes it through that word.
    std::atomic<uintptr_t> workerSleeping{0};
    std::atomic<uintptr_t> callerSleeping{0};
    uint32_t pass = 0;
    int32_t frames = 0;
    int32_t secondFrames = 0;
    SplitWork work;
    // The caller's busy, waiting and wall time in its last pass (busy -1 before the
    // first), and the worker's busy time in its last one.
    int64_t callerBusyNs = -1;
    int64_t callerWaitNs = 0;
    int64_t callerWallNs = 0;
    std::atomic<int64_t> workerBusyNs{0};
};

class RenderSplit {
public:

    RenderSplit();
    ~RenderSplit();

    // On needs two processors (false otherwise and no thread starts); off stops both
    // workers with the bus engine suspended.
    bool setChannelSplit(bool on);
    bool channelSplitOn() const { return on_.load(std::memory_order_acquire) != 0; }
    // Whether this block of the lane goes split: the split is on and the lane's measured
    // work pays for it. The rendering thread asks once per block, then either splits or
    // renders alone and notes the time that took (`noteAloneWork`).
    bool splitPays(SplitLane& lane) { return splitPays(lane, workThreshold()); }
    bool splitPays(SplitLane& lane, int64_t threshold) { return channelSplitOn() && lane.work.pays(threshold); }
    static void noteAloneWork(SplitLane& lane, int64_t ns)
    {
        lane.work.noteAlone(ns);
        lane.callerBusyNs = -1; // a split pass before this block is no trial of the next split
    }
    // Only with the split on and blocks of more than 3 frames.
    void splitChannels(ChannelPool& pool, int32_t frames);
    void splitBusStrips(ChannelPool& pool, int32_t first, int32_t last, int32_t frames);

    // Channels in runs (the split on, with run workers): the rendering thread's block.
    bool runsOn() const { return channelSplitOn() && runWorkers() > 0; }
    void renderRuns(ChannelPool& pool, int32_t frames);
    // The run workers beside the rendering thread (one less than the processors, at most
    // ChannelPool::kMaxRuns - 1), and the runs of the last block that went in runs.
    int32_t runWorkers() const;
    int32_t lastRuns() const { return lastRuns_.load(std::memory_order_relaxed); }
    // Diagnostics and tests: blocks that went in runs, counted since the program started.
    static uint64_t runPasses();

    // The work (nanoseconds of one processor's rendering per block) from which the split
    // in time pays, and from which runs pay, as the channel and offline benchmarks
    // measured them; tests and benchmarks set their own for both (0 splits every block).
    // Runs cost every strip a private block for each output and send it adds into, made,
    // written and added once more: about a nanosecond a channel and frame beside a second
    // processor, more beside more (the channel benchmark's split:1 against processors:1).
    // So they pay only where the strips' own work (EQ, inserts) is several times that, and
    // the threshold grows with the block's channels and frames.
    static constexpr int64_t kWorkThresholdNs = 400000;
    static constexpr int64_t kRunWorkThresholdNs = 20000;
    static constexpr int64_t kRunWorkPerChannelFrameNs = 3;
    int64_t workThreshold() const { return threshold_.load(std::memory_order_relaxed); }
    int64_t runThreshold(int32_t channels, int32_t frames) const
    {
        const int64_t t = runThreshold_.load(std::memory_order_relaxed);
        return t <= 0 ? t : std::max(t, int64_t(channels) * frames * kRunWorkPerChannelFrameNs);
    }
    void setWorkThreshold(int64_t ns)
    {
        threshold_.store(ns, std::memory_order_relaxed);
        runThreshold_.store(ns == kWorkThresholdNs ? kRunWorkThresholdNs : ns, std::memory_order_relaxed);
    }
    static int64_t clockNs();
    // Diagnostics and tests: whether the hand-offs of the last pass spun before sleeping
    // (not while the transport stood).
    static bool handOffsSpin();
    // Diagnostics and tests, counted since the program started: the hand-off waits that
    // spun (on either side), and the times a split worker was woken from a sleep.
    static uint64_t spunWaits();
    static uint64_t workerWakeUps();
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
    void stopRuns();
    std::unique_ptr<RunCrew> crew_;
    std::atomic<int32_t> runWorkers_{0};
    std::atomic<int32_t> lastRuns_{0};
    std::atomic<int64_t> threshold_{kWorkThresholdNs};
    std::atomic<int64_t> runThreshold_{kRunWorkThresholdNs};
    std::atomic<uint8_t> on_{0};
    std::atomic<int32_t> lastFirst_{0};
    std::atomic<int32_t> lastSecond_{0};
};

RenderSplit& renderSplit();

} // namespace lumetra
