#include "engine/threads/RenderSplit.h"

#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/ThreadPolicy.h"
#include "foundation/threads/FThread.h"
#include "platform/posix/PosixPriorities.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <type_traits>

namespace lumetra {

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kSeqCst = std::memory_order_seq_cst;

// How long a side watches a hand-off word before it sleeps on it: a unit's part takes a
// microsecond or less, while the next block is a period away. The bound is in time, not in
// pauses, whose length differs tenfold between processors.
constexpr int64_t kSpinNs = 2000;
constexpr int32_t kPausesPerLook = 16;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

inline int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether the hand-offs spin before they sleep: not while the transport stands.
std::atomic<uint8_t> gSpin{1};
// Diagnostics: the waits that spun (any side), the workers' wake-ups from a sleep, and
// the split passes.
std::atomic<uint64_t> gSpunWaits{0};
std::atomic<uint64_t> gWorkerWakeUps{0};
std::atomic<uint64_t> gSplitPasses{0};
// Tests: called at the steps of a hand-off.
std::atomic<RenderSplit::WaitHook> gWaitHook{nullptr};
// A waiter's note in a progress word's `sleeping`: asleep, on the value in the low bits.
constexpr uint64_t kAsleep = uint64_t(1) << 32;

// Waits until `ready(word)` holds and answers the nanoseconds it waited (0 when the word
// was ready at once). Before it sleeps the waiter notes in `sleeping` the value it saw,
// and looks at the word once more: a waker that stored another value takes the note and
// wakes it, once per sleep. A waker whose store the waiter already saw leaves the note
// alone: the waiter sleeps on that very value, so a wake from it could come before the
// sleep begins and be lost, and the later stores would find no note to wake it by.
template <class Ready>
int64_t await(std::atomic<uint32_t>& word, std::atomic<uint64_t>& sleeping, Ready ready)
{
    if (ready(word.load(kAcquire)))
        return 0;
    const int64_t from = nowNs();
    if (gSpin.load(std::memory_order_relaxed)) {
        gSpunWaits.fetch_add(1, std::memory_order_relaxed);
        for (int64_t spun = 0; spun < kSpinNs; spun = nowNs() - from)
            for (int32_t i = 0; i < kPausesPerLook; ++i) {
                if (ready(word.load(kAcquire)))
                    return nowNs() - from;
                relax();
            }
    }
    for (;;) {
        const uint32_t seen = word.load(kSeqCst);
        if (ready(seen))
            return nowNs() - from;
        sleeping.store(kAsleep | seen, kSeqCst);
        if (word.load(kSeqCst) == seen) {
            if (const auto hook = gWaitHook.load(std::memory_order_relaxed))
                hook(RenderSplit::WaitStep::sleeping, &word, seen);
            word.wait(seen, kSeqCst);
        }
        sleeping.store(0, kSeqCst);
    }
}

void wake(std::atomic<uint32_t>& word, uint32_t value, std::atomic<uint64_t>& sleeping)
{
    word.store(value, kSeqCst);
    const auto hook = gWaitHook.load(std::memory_order_relaxed);
    if (hook)
        hook(RenderSplit::WaitStep::stored, &word, value);
    uint64_t note = sleeping.load(kSeqCst);
    if ((note & kAsleep) && uint32_t(note) != value && sleeping.compare_exchange_strong(note, 0, kSeqCst))
        word.notify_all();
    if (hook)
        hook(RenderSplit::WaitStep::looked, &word, value);
}

// A part's progress word: the pass in the high bits, the index reached in the low ones.
constexpr uint32_t kCountMask = (1u << SplitLane::kCountBits) - 1;
uint32_t progressTag(const SplitLane& lane) { return lane.pass << SplitLane::kCountBits; }
void publish(SplitLane& lane, int32_t part, int32_t index)
{
    SplitLane::Progress& p = lane.progress[part];
    wake(p.done, progressTag(lane) | uint32_t(index), p.sleeping);
}

// A ticket for the parts, and the count of parts left by their sides: the pass in the high
// 16 bits, how many parts there are in the next 8, the next one to claim (or the ones
// left) in the low 8. A side that saw an earlier pass claims nothing with it.
constexpr uint32_t ticket(uint32_t pass, int32_t count, int32_t next)
{
    return (pass << 16) | (uint32_t(count) << 8) | uint32_t(next);
}
constexpr uint32_t passOf(uint32_t t) { return t >> 16; }
constexpr int32_t countOf(uint32_t t) { return int32_t((t >> 8) & 0xff); }
constexpr int32_t nextOf(uint32_t t) { return int32_t(t & 0xff); }

// Marks what the index is for the parts after the first; stored only when it changed, for
// every later part reads the marks' lines and a store moves them back to this processor.
inline void markUnit(SplitLane& lane, int32_t k, uint8_t kind)
{
    if (lane.unit[k] != kind)
        lane.unit[k] = kind;
}

bool linkedBusPair(ChannelPool& pool, int32_t k)
{
    ChannelStrip* s = pool.busStrip(k);
    return s && (k & 1) == 0 && s->linked.load(std::memory_order_relaxed) && pool.busStrip(k + 1);
}

// The playback channels as units: a stereo pair is one unit, its master.
struct ChannelUnits {
    ChannelPool& pool;
    SplitLane& lane;
    PlaybackStrip& strip = pool.strip();

    // Renders part 0 of the unit at k; answers how many indices it took.
    int32_t first(int32_t k, int32_t frames)
    {
        PlaybackChannel* c = pool.channel(k);
        strip.setBlockOffset(k, 0);
        if (c->stereoPair && !c->pairSlave) {
            if (pool.channel(k + 1)) {
                strip.setBlockOffset(k + 1, 0);
                c->process(frames);
                markUnit(lane, k, 1);
                markUnit(lane, k + 1, 0);
                return 2;
            }
        } else if (!c->pairSlave) {
            c->process(frames);
            markUnit(lane, k, 1);
            return 1;
        }
        markUnit(lane, k, 0);
        return 1;
    }
    // Only the side of part p calls this, once part p - 1 of the unit is done.
    void part(int32_t k, int32_t offset, int32_t frames, bool last)
    {
        PlaybackChannel* c = pool.channel(k);
        strip.setBlockOffset(k, offset);
        c->process(frames);
        if (last)
            clear(k);
    }
    void clear(int32_t k)
    {
        strip.setBlockOffset(k, 0);
        PlaybackChannel* c = pool.channel(k);
        if (c && c->stereoPair && pool.channel(k + 1))
            strip.setBlockOffset(k + 1, 0);
    }
    void abandon(int32_t from, int32_t frames) { pool.skipChannelsFrom(frames, from); }
    bool aborted() const { return pool.abort.load(kAcquire) != 0; }
};

void setStripOffset(ChannelPool& pool, int32_t k, int32_t offset)
{
    if (ChannelStrip* s = pool.busStrip(k))
        s->blockOffset = offset;
}

// Bus strips as units: a linked pair is one unit, its even strip (unit 2).
struct StripUnits {
    ChannelPool& pool;
    SplitLane& lane;

    int32_t first(int32_t k, int32_t frames)
    {
        setStripOffset(pool, k, 0);
        const bool pair = linkedBusPair(pool, k);
        if (pair)
            setStripOffset(pool, k + 1, 0);
        pool.strip().renderBus(ChannelPool::kFirstBusStrip + k, frames);
        markUnit(lane, k, pair ? 2 : 1);
        if (pair) {
            // The partner is rendered with its pair; it has no part of its own.
            markUnit(lane, k + 1, 0);
            return 2;
        }
        return 1;
    }
    void part(int32_t k, int32_t offset, int32_t frames, bool last)
    {
        const bool pair = lane.unit[k] == 2;
        setStripOffset(pool, k, offset);
        if (pair)
            setStripOffset(pool, k + 1, offset);
        pool.strip().renderBus(ChannelPool::kFirstBusStrip + k, frames);
        if (last)
            clear(k);
    }
    void clear(int32_t k)
    {
        setStripOffset(pool, k, 0);
        if (k >= 0 && k < SplitLane::kMax && lane.unit[k] == 2)
            setStripOffset(pool, k + 1, 0);
    }
    void abandon(int32_t, int32_t) {}
    bool aborted() const { return pool.abort.load(kAcquire) != 0; }
};

} // namespace

// ---------------------------------------------------------------- the crew

class SplitCrew {
public:
    static constexpr int32_t kMax = SplitLane::kMaxParts;
    // The longest gap between blocks the workers watch through: longer ones (a transport
    // playing in real time, a period apart) they sleep through, woken by the next block.
    static constexpr int64_t kLongestWatchNs = 500000;

    explicit SplitCrew(int32_t workers) : workerCount_(std::clamp(workers, 0, kMax - 1)) {}
    ~SplitCrew() { stop(); }
    SplitCrew(const SplitCrew&) = delete;
    SplitCrew& operator=(const SplitCrew&) = delete;

    bool start();
    void stop();
    int32_t workers() const { return workerCount_; }
    bool running() const { return running_.load(kAcquire) != 0; }
    // The rendering thread's pass over the lane's units first..last in `parts` parts.
    template <class Units>
    void render(SplitLane& lane, Units units, ChannelPool& pool, int32_t first, int32_t last, int32_t frames,
                int32_t parts, int32_t every);

private:
    class Worker;
    enum class Kind : uint8_t { channels, strips };
    static void audioServerChanged(void* self);
    bool claim(uint32_t pass, int32_t& part);
    // Renders the parts it claims; answers the nanoseconds it waited.
    int64_t renderClaimedParts(uint32_t pass, bool worker);
    template <class Units>
    int64_t renderPart(Units units, int32_t part);
    template <class Units>
    void renderFirstPart(Units units);
    void left();
    int64_t awaitLeft(int32_t parts);
    void workerLoop();

    // The workers watch go_ between passes: its line holds nothing the passes write.
    alignas(64) std::atomic<uint32_t> go_{0};
    alignas(64) uint32_t firstSeen_ = 0; // go_ when the workers started
    std::atomic<uint32_t> sleepers_{0};
    std::atomic<uint8_t> running_{0};
    std::atomic<uint32_t> ticket_{0};
    std::atomic<uint32_t> left_{0};
    std::atomic<uint32_t> leftWaiters_{0};
    std::atomic<int64_t> watchNs_{0};
    // The pass, written by the rendering thread before it offers the pass and read by a
    // worker only once it claimed a part of it.
    ChannelPool* pool_ = nullptr;
    SplitLane* lane_ = nullptr;
    Kind kind_ = Kind::channels;
    int32_t first_ = 0;
    int32_t last_ = -1;
    int32_t parts_ = 0;
    int32_t every_ = 1; // units between the marks of a part's progress
    int32_t start_[kMax + 1] = {};
    // The rendering thread's.
    uint32_t pass_ = 0;
    int64_t lastEnd_ = 0;
    int64_t gap_ = 0;
    int32_t workerCount_;
    std::unique_ptr<Worker> threads_[kMax];
    int32_t started_ = 0;
    // Held while an audio server's change reaches the threads and while they are dropped.
    std::mutex serverLock_;
};

class SplitCrew::Worker final : public FThread {
public:
    explicit Worker(SplitCrew& crew) : crew_(crew) {}
    int32_t run() override
    {
        // start() gives the thread its priority class once it runs; the audio policy of
        // the worker's loop comes after that, or the class would undo it.
        released.wait(false, kAcquire);
        if (const auto hook = gWaitHook.load(std::memory_order_relaxed))
            hook(RenderSplit::WaitStep::starting, &crew_.go_, 0);
        crew_.workerLoop();
        return 0;
    }
    std::atomic<bool> released{false};

private:
    SplitCrew& crew_;
};

bool SplitCrew::start()
{
    running_.store(1, kRelease);
    // A worker slow to start may first look after a pass was offered: the pass counts as
    // offered to it, not as one it already saw.
    firstSeen_ = go_.load(kAcquire);
    for (started_ = 0; started_ < workerCount_; ++started_) {
        auto thread = std::make_unique<Worker>(*this);
        if (!thread->start(nullptr, "SplitWorker"))
            break;
        thread->released.store(true, kRelease);
        thread->released.notify_all();
        threads_[started_] = std::move(thread);
    }
    workerCount_ = started_;
    if (started_ == 0) {
        running_.store(0, kRelease);
        return false;
    }
    posix::addAudioServerListener(&SplitCrew::audioServerChanged, this);
    return true;
}

void SplitCrew::audioServerChanged(void* self)
{
    // The workers follow a server before their next pass too; this moves one that is
    // offered none off a priority above the server's at once.
    auto* crew = static_cast<SplitCrew*>(self);
    std::lock_guard<std::mutex> guard(crew->serverLock_);
    for (int32_t k = 0; k < crew->started_; ++k)
        if (crew->threads_[k])
            applyAudioLevelPolicy(crew->threads_[k]->getHandle(), -1);
}

void SplitCrew::stop()
{
    if (!running_.exchange(0))
        return;
    posix::removeAudioServerListener(&SplitCrew::audioServerChanged, this);
    go_.fetch_add(1, kSeqCst);
    go_.notify_all();
    std::lock_guard<std::mutex> guard(serverLock_);
    for (int32_t k = 0; k < started_; ++k) {
        threads_[k]->kill();
        threads_[k]->waitForExit();
        threads_[k].reset();
    }
    started_ = 0;
}

bool SplitCrew::claim(uint32_t pass, int32_t& part)
{
    uint32_t t = ticket_.load(kAcquire);
    for (;;) {
        if (passOf(t) != pass || nextOf(t) >= countOf(t))
            return false;
        if (ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, kAcquire)) {
            part = nextOf(t);
            return true;
        }
    }
}

// One more part left by its side; wakes the rendering thread if it sleeps for the last.
void SplitCrew::left()
{
    left_.fetch_add(1, kSeqCst);
    if (leftWaiters_.load(kSeqCst) > 0)
        left_.notify_all();
}

int64_t SplitCrew::awaitLeft(int32_t parts)
{
    uint32_t seen = left_.load(kAcquire);
    if (nextOf(seen) >= parts)
        return 0;
    // Every part is claimed by a side that renders it at once, and a side ends its part as
    // soon as it sees an abort: the wait is as long as that side's work.
    const int64_t from = nowNs();
    if (gSpin.load(std::memory_order_relaxed)) {
        gSpunWaits.fetch_add(1, std::memory_order_relaxed);
        while (nowNs() - from < kSpinNs)
            for (int32_t i = 0; i < kPausesPerLook; ++i) {
                if (nextOf(left_.load(kAcquire)) >= parts)
                    return nowNs() - from;
                relax();
            }
    }
    leftWaiters_.fetch_add(1, kSeqCst);
    while (nextOf(seen = left_.load(kSeqCst)) < parts)
        left_.wait(seen, kSeqCst);
    leftWaiters_.fetch_sub(1, std::memory_order_relaxed);
    return nowNs() - from;
}

template <class Units>
void SplitCrew::renderFirstPart(Units units)
{
    SplitLane& lane = *lane_;
    RenderSplit& split = renderSplit();
    const int32_t frames = start_[1];
    int32_t k = first_;
    int32_t mark = first_ + every_;
    while (k <= last_) {
        if (units.aborted()) {
            lane.aborted.store(1, kSeqCst);
            break;
        }
        const int32_t at = k;
        k += units.first(k, frames);
        if (k >= mark && k <= last_) {
            publish(lane, 0, k);
            mark = k + every_;
        }
        if (split.callerHook_)
            split.callerHook_(at);
    }
    if (k <= last_) {
        // An abort: the units not reached only advance.
        units.abandon(k, start_[parts_]);
        for (int32_t i = k; i <= last_; ++i)
            markUnit(lane, i, 0);
    }
    publish(lane, 0, last_ + 1);
}

// Part p of every unit, each once part p - 1 of it is done; answers the time it waited.
template <class Units>
int64_t SplitCrew::renderPart(Units units, int32_t part)
{
    SplitLane& lane = *lane_;
    SplitLane::Progress& before = lane.progress[part - 1];
    const uint32_t tag = progressTag(lane);
    const int32_t end = last_ + 1;
    const int32_t offset = start_[part];
    const int32_t frames = start_[part + 1] - offset;
    const bool lastPart = part == parts_ - 1;
    int64_t waited = 0;
    int32_t ready = first_;
    int32_t mark = first_ + every_;
    for (int32_t k = first_; k < end; ++k) {
        if (k >= ready) {
            // The part before marks its progress every `every_` units from the first: the
            // next mark after the one seen is the one to wait for.
            const int32_t wanted = std::min(k + every_, end);
            uint32_t seen = 0;
            waited += await(before.done, before.sleeping, [&](uint32_t value) {
                seen = value;
                if ((value & ~kCountMask) == tag && int32_t(value & kCountMask) >= wanted)
                    return true;
                // The part before may have stopped short of `wanted` only at an abort.
                if (lane.aborted.load(kAcquire) || !running())
                    return true;
                if (units.aborted()) {
                    lane.aborted.store(1, kSeqCst);
                    return true;
                }
                return false;
            });
            if ((seen & ~kCountMask) != tag || lane.aborted.load(kAcquire))
                break;
            ready = int32_t(seen & kCountMask);
            if (ready <= k)
                break;
        }
        if (lane.aborted.load(kAcquire))
            break;
        if (units.aborted()) {
            lane.aborted.store(1, kSeqCst);
            break;
        }
        if (lane.unit[k])
            units.part(k, offset, frames, lastPart);
        // Nobody follows the last part: only its end is marked.
        if (!lastPart && k + 1 >= mark && k + 1 < end) {
            publish(lane, part, k + 1);
            mark = k + 1 + every_;
        }
    }
    publish(lane, part, end);
    return waited;
}

int64_t SplitCrew::renderClaimedParts(uint32_t pass, bool worker)
{
    int64_t waited = 0;
    for (int32_t part = 0; claim(pass, part);) {
        const int64_t from = worker ? nowNs() : 0;
        const int64_t w = kind_ == Kind::channels ? renderPart(ChannelUnits{*pool_, *lane_}, part)
                                                  : renderPart(StripUnits{*pool_, *lane_}, part);
        // A worker's share of the block's work: its part less its waits, read by the
        // rendering thread once every part is left.
        if (worker)
            lane_->workerBusyNs.fetch_add(std::max<int64_t>(nowNs() - from - w, 0), std::memory_order_relaxed);
        waited += w;
        left();
    }
    return waited;
}

void SplitCrew::workerLoop()
{
    uint32_t seen = firstSeen_;
    uint32_t policyGeneration = ~engineThreads().policyGeneration();
    for (;;) {
        const uint32_t generation = engineThreads().policyGeneration();
        if (generation != policyGeneration) {
            policyGeneration = generation;
            applyAudioThreadPolicy(nullptr, -1);
        }
        // Watches for the next pass about as long as blocks are apart, then sleeps.
        const int64_t watch = gSpin.load(std::memory_order_relaxed) ? watchNs_.load(std::memory_order_relaxed) : 0;
        bool offered = go_.load(kAcquire) != seen;
        if (!offered && watch > 0) {
            gSpunWaits.fetch_add(1, std::memory_order_relaxed);
            for (const int64_t from = nowNs(); !offered && nowNs() - from < watch;)
                for (int32_t i = 0; i < kPausesPerLook && !offered; ++i) {
                    offered = go_.load(kAcquire) != seen;
                    relax();
                }
        }
        if (!offered) {
            sleepers_.fetch_add(1, kSeqCst);
            // A worker that first looks after stop() bumped the word takes the bumped value
            // as seen: only the running flag (cleared before the bump) tells it to go.
            while (running_.load(kSeqCst) && go_.load(kSeqCst) == seen)
                go_.wait(seen, kSeqCst);
            sleepers_.fetch_sub(1, kSeqCst);
            gWorkerWakeUps.fetch_add(1, std::memory_order_relaxed);
        }
        if (!running_.load(kAcquire))
            return;
        seen = go_.load(kAcquire);
        renderClaimedParts(seen, true);
    }
}

template <class Units>
void SplitCrew::render(SplitLane& lane, Units units, ChannelPool& pool, int32_t first, int32_t last, int32_t frames,
                       int32_t parts, int32_t every)
{
    gSpin.store(pool.isRunning() ? 1 : 0, std::memory_order_relaxed);
    const int64_t start = nowNs();
    // The gap since the last pass sizes how long the workers watch for the next one.
    if (lastEnd_ > 0) {
        const int64_t gap = start - lastEnd_;
        gap_ = gap_ == 0 ? gap : gap_ + (gap - gap_) / 8;
    }
    watchNs_.store(gap_ <= kLongestWatchNs ? std::min(2 * gap_ + kSpinNs, kLongestWatchNs) : kSpinNs,
                   std::memory_order_relaxed);
    if (lane.callerBusyNs >= 0)
        lane.work.noteSplit(lane.callerBusyNs + lane.workerBusyNs.exchange(0, std::memory_order_relaxed),
                            lane.callerWallNs);
    lane.workerBusyNs.store(0, std::memory_order_relaxed);
    lane.pass = (lane.pass + 1) & ((1u << (32 - SplitLane::kCountBits)) - 1);
    lane.aborted.store(0, std::memory_order_relaxed);
    pass_ = (pass_ + 1) & 0xffff;
    if (pass_ == 0)
        pass_ = 1;
    pool_ = &pool;
    lane_ = &lane;
    kind_ = std::is_same_v<Units, ChannelUnits> ? Kind::channels : Kind::strips;
    first_ = first;
    last_ = last;
    parts_ = parts;
    every_ = std::max(every, 1);
    for (int32_t p = 0; p <= parts; ++p)
        start_[p] = RenderSplit::partStart(p, parts, frames);
    left_.store(ticket(pass_, parts, 0), std::memory_order_relaxed);
    ticket_.store(ticket(pass_, parts, 1), kRelease);
    go_.store(pass_, kSeqCst);
    if (sleepers_.load(kSeqCst) > 0)
        go_.notify_all();

    renderFirstPart(units);
    left();
    int64_t waited = renderClaimedParts(pass_, false);
    waited += awaitLeft(parts);
    if (lane.aborted.load(kAcquire))
        for (int32_t k = first; k <= last; ++k)
            units.clear(k);
    lastEnd_ = nowNs();
    lane.callerWallNs = lastEnd_ - start;
    lane.callerBusyNs = std::max<int64_t>(lane.callerWallNs - waited, 0);
    gSplitPasses.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- the split

RenderSplit::RenderSplit() = default;

RenderSplit::~RenderSplit() { reset(); }

RenderSplit& renderSplit()
{
    static auto* split = new RenderSplit; // never destroyed: its workers end with the split
    return *split;
}

int32_t RenderSplit::partsFor(int32_t frames) const
{
    const int32_t sides = workers() + 1;
    return std::clamp(std::min(sides, frames / kMinPartFrames), 2, SplitLane::kMaxParts);
}

int32_t RenderSplit::partStart(int32_t part, int32_t parts, int32_t frames)
{
    if (part >= parts)
        return frames;
    const auto at = int32_t(int64_t(part) * frames / parts);
    // Whole cache lines of samples, once every part can have some.
    constexpr int32_t kLine = 16;
    return frames >= kLine * parts ? at / kLine * kLine : at;
}

int32_t RenderSplit::lastPartFrames(int32_t part) const
{
    const int32_t parts = lastParts();
    const int32_t frames = lastFrames_.load(std::memory_order_relaxed);
    return part < 0 || part >= parts ? 0 : partStart(part + 1, parts, frames) - partStart(part, parts, frames);
}

bool RenderSplit::setChannelSplit(bool on)
{
    ChannelPool* pool = channelPool();
    if (on) {
        if (!engineThreads().hasSeveralProcessors())
            return false;
        if (channelSplitOn())
            return true;
        for (SplitLane* lane : {&channels, &strips}) {
            lane->callerBusyNs = -1;
            lane->workerBusyNs.store(0);
        }
        auto crew = std::make_unique<SplitCrew>(engineThreads().processorCount() - 1);
        if (!crew->start())
            return false;
        crew_ = std::move(crew);
        workers_.store(crew_->workers(), kRelease);
        on_.store(1, kRelease);
        if (pool)
            pool->twoProcessor.store(1, kRelease);
        return true;
    }
    BusEngine* engine = busEngine();
    if (engine)
        engine->setSuspended(true);
    on_.store(0, kRelease);
    if (pool)
        pool->twoProcessor.store(0, kRelease);
    stopWorkers();
    if (engine)
        engine->setSuspended(false);
    return true;
}

void RenderSplit::stopWorkers()
{
    workers_.store(0, kRelease);
    crew_.reset();
}

void RenderSplit::splitChannels(ChannelPool& pool, int32_t frames)
{
    const int32_t parts = partsFor(frames);
    lastParts_.store(parts, std::memory_order_relaxed);
    lastFrames_.store(frames, std::memory_order_relaxed);
    const int32_t units = pool.channelCount();
    crew_->render(channels, ChannelUnits{pool, channels}, pool, 0, units - 1, frames, parts,
                  publishEveryFor(channels, units, parts));
}

void RenderSplit::splitBusStrips(ChannelPool& pool, int32_t first, int32_t last, int32_t frames)
{
    const int32_t parts = partsFor(frames);
    crew_->render(strips, StripUnits{pool, strips}, pool, first, last, frames, parts,
                  publishEveryFor(strips, last - first + 1, parts));
}

int32_t RenderSplit::publishEvery(int64_t workNs, int32_t units, int32_t parts)
{
    if (workNs <= 0 || units <= 0 || parts <= 0)
        return 1;
    // A unit's part takes workNs / (units * parts); as many as take kHandOffNs, rounded up.
    const int64_t shares = int64_t(units) * parts;
    const int64_t every = (kHandOffNs * shares + workNs - 1) / workNs;
    return int32_t(std::clamp<int64_t>(every, 1, kMaxPublishEvery));
}

int32_t RenderSplit::publishEveryFor(const SplitLane& lane, int32_t units, int32_t parts) const
{
    const int32_t fixed = publishEvery_.load(std::memory_order_relaxed);
    if (fixed > 0)
        return fixed;
    const int64_t alone = lane.work.aloneWork();
    return publishEvery(alone > 0 ? alone : lane.work.estimate(), units, parts);
}

void RenderSplit::reset()
{
    stopWorkers();
    on_.store(0);
    callerHook_ = nullptr;
    threshold_.store(kWorkThresholdNs);
    unitPartThreshold_.store(kUnitPartThresholdNs);
    publishEvery_.store(0);
    forgetPasses();
}

void RenderSplit::forgetPasses()
{
    lastParts_.store(0, std::memory_order_relaxed);
    lastFrames_.store(0, std::memory_order_relaxed);
    for (SplitLane* lane : {&channels, &strips}) {
        lane->work.reset();
        lane->callerBusyNs = -1;
        lane->workerBusyNs.store(0);
    }
}

int64_t RenderSplit::clockNs() { return nowNs(); }

void RenderSplit::setWaitHook(WaitHook hook) { gWaitHook.store(hook, std::memory_order_relaxed); }

bool RenderSplit::handOffsSpin() { return gSpin.load(std::memory_order_relaxed) != 0; }

uint64_t RenderSplit::spunWaits() { return gSpunWaits.load(std::memory_order_relaxed); }

uint64_t RenderSplit::workerWakeUps() { return gWorkerWakeUps.load(std::memory_order_relaxed); }

uint64_t RenderSplit::splitPasses() { return gSplitPasses.load(std::memory_order_relaxed); }

} // namespace lumetra
