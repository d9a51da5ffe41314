#pragma once
// The rendering split, in time: a block's frames go in parts, one a processor (at least
// kMinPartFrames each), and part p of every unit (a channel, a stereo pair, a bus strip or
// a linked pair of them) is rendered once part p - 1 of that unit is done. The rendering
// thread renders part 0 of every unit in order; the split workers follow it, each part a
// unit behind the part before (a wavefront). So a strip's state, inserts included, flows
// from part to part as it does from block to block, and every output frame sums the units
// in the order the one-processor render does: each part adds only into its own frames of
// the shared outputs, sends and work buffers, which stay in the cache of the processor
// that renders them. Part boundaries fall on whole cache lines of samples where the block
// is long enough, so that no two sides write the same line.
//
// The parts after the first are claimed in order by a ticket tagged with the pass: a
// worker that wakes late claims nothing of a pass that has moved on. The rendering thread,
// done with part 0, claims whatever part nobody took yet and renders it itself, so it waits
// only for a side that is rendering, never for one that is late to wake. The pass ends
// once every part has been left by its side. Each part marks its progress (the units it
// has done) in a word of its own that the next part watches, every few units (as many as
// take about a hand-off's time, from the lane's measured work): each mark moves the word's
// cache line to the next part's processor and looks for a sleeper, which at tens of
// nanoseconds a unit would cost more than the unit. A side that catches up waits for the
// next mark.
//
// A block is split only when its work pays for the split: each lane measures the work of
// its blocks (alone, or every side's busy time when split) against a threshold.
//
// Hand-offs are words that the waiting side watches for a bounded two microseconds and
// then sleeps on (a futex), so that the rendering thread (the driver's callback) never
// takes a lock and wakes the other side only when it sleeps. Between the blocks of an
// export or a running transport the workers watch for the next one for about as long as
// the blocks are apart (bounded); while the transport stands nobody watches: every side
// sleeps at once. An abort (the pool's or the bus engine's) ends the pass on every side:
// each side looks at it before every unit and every wait, and the first to see it latches
// it for the pass, so that no part renders a unit whose part before it was not rendered.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

class ChannelPool;
class SplitCrew;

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

    // A block rendered alone: its work is its time, but no more than the block before it
    // alone took. A block that was preempted (its thread lost its processor for a while)
    // takes far longer than its work; work that really grew shows from its second block.
    void noteAlone(int64_t ns)
    {
        const int64_t work = std::min(ns, lastAlone_);
        lastAlone_ = ns;
        work_ = settle(work_, work);
        alone_ = settle(alone_, work);
        estimate_.store(work_, std::memory_order_relaxed);
    }
    // A split block: both sides' busy time, and the block's wall time.
    void noteSplit(int64_t busy, int64_t wall)
    {
        lastAlone_ = kNoBlock;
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
        lastAlone_ = other.lastAlone_;
        alone_ = other.alone_;
        split_ = other.split_;
        trial_ = other.trial_;
        hold_ = other.hold_;
        nextHold_ = other.nextHold_;
        splitting_ = other.splitting_;
        estimate_.store(other.estimate_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
    // The work of a block as the blocks alone measured it (0 before the first), which a
    // split block's busy time overstates by the moves of the strips' state between the
    // processors. The rendering thread's.
    int64_t aloneWork() const { return alone_; }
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
    static constexpr int64_t kNoBlock = INT64_MAX;
    int64_t work_ = 0;
    int64_t lastAlone_ = kNoBlock; // the block before, when it rendered alone
    int64_t alone_ = 0;
    int64_t split_ = 0;
    int32_t trial_ = 0;
    int32_t hold_ = 0;
    int32_t nextHold_ = kFirstHold;
    bool splitting_ = false;
    std::atomic<int64_t> estimate_{0};
};

// One kind of unit (channels or bus strips) and the words their parts meet at.
struct SplitLane {
    static constexpr int32_t kMax = 502;
    static constexpr int32_t kMaxParts = 16;
    // A part's progress, (pass << kCountBits) | the index up to which (not included) its
    // units are done, and its one waiter's note while it sleeps on it (the value it saw).
    static constexpr int32_t kCountBits = 10;
    struct alignas(64) Progress {
        std::atomic<uint32_t> done{0};
        std::atomic<uint64_t> sleeping{0};
    };
    Progress progress[kMaxParts];
    // Per index: whether it is a unit that renders (part 0 decides, the parts after it
    // follow). The pair's partner renders with its master and is no unit of its own.
    uint8_t unit[kMax] = {};
    // Latched by the first side to see an abort: the pass renders nothing more. Every side
    // reads it before every unit: it shares its line with nothing written in a pass.
    alignas(64) std::atomic<uint8_t> aborted{0};
    uint32_t pass = 0;
    SplitWork work;
    // The rendering thread's busy and wall time in its last split pass (busy -1 before the
    // first), and the workers' busy time in it.
    int64_t callerBusyNs = -1;
    int64_t callerWallNs = 0;
    alignas(64) std::atomic<int64_t> workerBusyNs{0};
};

class RenderSplit {
public:
    RenderSplit();
    ~RenderSplit();

    // On needs two processors (false otherwise and no thread starts); off stops the
    // workers with the bus engine suspended.
    bool setChannelSplit(bool on);
    bool channelSplitOn() const { return on_.load(std::memory_order_acquire) != 0; }
    // Whether this block of `units` units and `frames` frames goes split: the split is on
    // and the lane's measured work pays for it (`blockThreshold`). The rendering thread
    // asks once per block, then either splits or renders alone and notes the time that
    // took (`noteAloneWork`).
    bool splitPays(SplitLane& lane, int32_t units, int32_t frames)
    {
        return channelSplitOn() &&
               lane.work.pays(blockThreshold(workThreshold(), unitPartThreshold(), units, partsFor(frames)));
    }
    static void noteAloneWork(SplitLane& lane, int64_t ns)
    {
        lane.work.noteAlone(ns);
        lane.callerBusyNs = -1; // a split pass before this block is no trial of the next split
    }
    // Only with the split on and blocks of more than 3 frames.
    void splitChannels(ChannelPool& pool, int32_t frames);
    void splitBusStrips(ChannelPool& pool, int32_t first, int32_t last, int32_t frames);

    // The parts a block of `frames` goes in: one a processor, each at least
    // kMinPartFrames long (two at the least), and where part k starts.
    static constexpr int32_t kMinPartFrames = 64;
    int32_t partsFor(int32_t frames) const;
    static int32_t partStart(int32_t part, int32_t parts, int32_t frames);
    // How many units a part renders between the marks of its progress: enough that they
    // take about a hand-off (kHandOffNs), from the lane's measured work of a block over its
    // units and parts (alone where measured, else split); 1 while no work is measured, at
    // most kMaxPublishEvery, so that each part starts no more than that many units behind
    // the part before it.
    static constexpr int64_t kHandOffNs = 500;
    static constexpr int32_t kMaxPublishEvery = 8;
    static int32_t publishEvery(int64_t workNs, int32_t units, int32_t parts);
    // Tests: a fixed count of units between the marks (0: from the measured work).
    void setPublishEvery(int32_t units) { publishEvery_.store(units, std::memory_order_relaxed); }
    int32_t publishEveryFor(const SplitLane& lane, int32_t units, int32_t parts) const;
    // The workers beside the rendering thread: one less than the processors, at most
    // SplitLane::kMaxParts - 1.
    int32_t workers() const { return workers_.load(std::memory_order_acquire); }

    // The work (nanoseconds of one processor's rendering per block) from which the split
    // may pay, as the channel and offline benchmarks measured it; tests and benchmarks set
    // their own (0 splits every block).
    static constexpr int64_t kWorkThresholdNs = 400000;
    int64_t workThreshold() const { return threshold_.load(std::memory_order_relaxed); }
    void setWorkThreshold(int64_t ns) { threshold_.store(ns, std::memory_order_relaxed); }
    // And the work of one unit's part from which it may pay: every part of a unit starts by
    // taking the unit's state (its strip, stream and inserts) from the processor of the
    // part before, and the forced split measured each such move at about a microsecond of
    // the processors' time beyond the work, waits included. A unit's part must outweigh
    // its move a few times over. Tests set their own.
    static constexpr int64_t kUnitPartThresholdNs = 3000;
    int64_t unitPartThreshold() const { return unitPartThreshold_.load(std::memory_order_relaxed); }
    void setUnitPartThreshold(int64_t ns) { unitPartThreshold_.store(ns, std::memory_order_relaxed); }
    // The work a block must measure to split: the block's threshold, and at least a unit's
    // part's threshold for each of its units' parts; 0 (every block) when the block's
    // threshold is 0.
    static int64_t blockThreshold(int64_t block, int64_t unitPart, int32_t units, int32_t parts)
    {
        return block <= 0 ? 0 : std::max(block, unitPart * std::max(units, 0) * std::max(parts, 0));
    }
    static int64_t clockNs();
    // Diagnostics and tests: whether the hand-offs of the last pass spun before sleeping
    // (not while the transport stood).
    static bool handOffsSpin();
    // Diagnostics and tests, counted since the program started: the hand-off waits that
    // spun (on any side), the times a worker was woken from a sleep, and the split passes.
    static uint64_t spunWaits();
    static uint64_t workerWakeUps();
    static uint64_t splitPasses();
    // Diagnostics and tests: the parts of the last pass and the frames of each.
    int32_t lastParts() const { return lastParts_.load(std::memory_order_relaxed); }
    int32_t lastPartFrames(int32_t part) const;

    // Tests: run between the rendering thread's units of part 0 (may raise the abort flag).
    using CallerHook = void (*)(int32_t channel);
    void setCallerHook(CallerHook hook) { callerHook_ = hook; }
    // Tests: called by the side that stores a progress word, once it stored and once it
    // looked for a sleeper to wake, by a waiter just before it sleeps on the word, and by a
    // worker before its first look for a pass (the word is the hand-off's).
    enum class WaitStep : uint8_t { stored, looked, sleeping, starting };
    using WaitHook = void (*)(WaitStep step, const std::atomic<uint32_t>* word, uint32_t value);
    static void setWaitHook(WaitHook hook);
    void reset();
    // The engine ended: its last pass and the work its lanes measured were of channels that
    // are gone, and the next engine starts from none of it, as the first did. The settings
    // (thresholds, hand-off count, hooks) stay. Only while nothing renders.
    void forgetPasses();

    SplitLane channels;
    SplitLane strips;
    CallerHook callerHook_ = nullptr;

private:
    void stopWorkers();
    std::unique_ptr<SplitCrew> crew_;
    std::atomic<int32_t> workers_{0};
    std::atomic<int64_t> threshold_{kWorkThresholdNs};
    std::atomic<int64_t> unitPartThreshold_{kUnitPartThresholdNs};
    std::atomic<uint8_t> on_{0};
    std::atomic<int32_t> lastParts_{0};
    std::atomic<int32_t> lastFrames_{0};
    std::atomic<int32_t> publishEvery_{0};
};

RenderSplit& renderSplit();

} // namespace lumetra
