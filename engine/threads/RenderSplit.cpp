#include "engine/threads/RenderSplit.h"

#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/ThreadPolicy.h"
#include "foundation/threads/FThread.h"
#include "platform/posix/PosixPriorities.h"

#include <algorithm>
#include <chrono>

namespace lumetra {

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;

// How long a side watches a hand-off word before it sleeps on it: a channel's half takes
// a microsecond or less, while the next block is a period away. The bound is in time,
// not in pauses, whose length differs tenfold between processors.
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
// Diagnostics: the waits that spun (either side), and the worker's wake-ups from a sleep.
std::atomic<uint64_t> gSpunWaits{0};
std::atomic<uint64_t> gWorkerWakeUps{0};

enum class Side { caller, worker };

// Waits until `ready(word)` holds and answers the nanoseconds it waited (0 when the word
// was ready at once). `sleeping` names the word the waiter sleeps on, so that the other
// side wakes it through that word; with both sides sequentially consistent, either the
// waker sees the name or the waiter sees the new word.
template <Side side, class Ready>
int64_t await(std::atomic<uint32_t>& word, std::atomic<uintptr_t>& sleeping, Ready ready)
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
    const auto name = reinterpret_cast<uintptr_t>(&word);
    for (;;) {
        sleeping.store(name, std::memory_order_seq_cst);
        const uint32_t seen = word.load(std::memory_order_seq_cst);
        if (ready(seen)) {
            sleeping.store(0, std::memory_order_relaxed);
            return nowNs() - from;
        }
        word.wait(seen, std::memory_order_seq_cst);
        sleeping.store(0, std::memory_order_relaxed);
        if constexpr (side == Side::worker)
            gWorkerWakeUps.fetch_add(1, std::memory_order_relaxed);
    }
}

// The waker takes the sleeper's name as it wakes it: a sleeper that is slow to run costs
// one wake, not a system call for every word changed before it runs. Only the name of
// this word is taken: a sleeper that woke by itself and now sleeps on another word keeps
// the name of that one.
void wake(std::atomic<uint32_t>& word, uint32_t value, std::atomic<uintptr_t>& sleeping)
{
    word.store(value, std::memory_order_seq_cst);
    auto name = reinterpret_cast<uintptr_t>(&word);
    if (sleeping.load(std::memory_order_seq_cst) == name &&
        sleeping.compare_exchange_strong(name, 0, std::memory_order_seq_cst))
        word.notify_all();
}

void mark(SplitLane& lane, int32_t k) { wake(lane.ready[k], lane.pass, lane.workerSleeping); }

// The worker's claim of unit k's second half: only while the caller has claimed none.
bool workerClaims(SplitLane& lane, int32_t k)
{
    int32_t expected = k;
    return lane.nextSecond.compare_exchange_strong(expected, k + 1, std::memory_order_acq_rel);
}

// Second halves up to unit k (not included) are done.
void secondsDoneUpTo(SplitLane& lane, int32_t k) { wake(lane.secondsDone, uint32_t(k), lane.callerSleeping); }

// The caller waits for the second half the worker may still be rendering before unit k.
void awaitSecondsUpTo(SplitLane& lane, int32_t k)
{
    lane.callerWaitNs +=
        await<Side::caller>(lane.secondsDone, lane.callerSleeping, [k](uint32_t done) { return int32_t(done) >= k; });
}

// Waits until the first half of unit k is done; false when the pass was aborted first.
bool awaitFirstHalf(SplitLane& lane, int32_t k, const ChannelPool& pool, const SplitJob& job, int64_t& waited)
{
    bool done = false;
    waited += await<Side::worker>(lane.ready[k], lane.workerSleeping, [&](uint32_t seen) {
        if (pool.abort.load(kAcquire) || !job.running())
            return true;
        done = seen == lane.pass;
        return done;
    });
    return done && !pool.abort.load(kAcquire) && job.running();
}

bool linkedBusPair(ChannelPool& pool, int32_t k)
{
    ChannelStrip* s = pool.busStrip(k);
    return s && (k & 1) == 0 && s->linked.load(std::memory_order_relaxed) && pool.busStrip(k + 1);
}

// The playback channels as units of the split: a stereo pair is one unit, its master.
struct ChannelUnits {
    ChannelPool& pool;
    SplitLane& lane;
    PlaybackStrip& strip = pool.strip();

    // Renders the first half of unit k; answers how many channels it took.
    int32_t first(int32_t k, int32_t h)
    {
        PlaybackChannel* c = pool.channel(k);
        strip.setBlockOffset(k, 0);
        lane.offset[k] = 0;
        if (c->stereoPair && !c->pairSlave) {
            if (pool.channel(k + 1)) {
                strip.setBlockOffset(k + 1, 0);
                c->process(h);
                lane.offset[k] = lane.offset[k + 1] = h;
                mark(lane, k);
                mark(lane, k + 1);
                return 2;
            }
        } else if (!c->pairSlave) {
            c->process(h);
            lane.offset[k] = h;
        }
        mark(lane, k);
        return 1;
    }
    // Only the side that claimed unit k calls these.
    bool isUnit(int32_t k) { return !pool.channel(k)->pairSlave && lane.offset[k] != 0; }
    void second(int32_t k, int32_t r)
    {
        PlaybackChannel* c = pool.channel(k);
        strip.setBlockOffset(k, lane.offset[k]);
        c->process(r);
        strip.setBlockOffset(k, 0);
        lane.offset[k] = 0;
        if (c->stereoPair && pool.channel(k + 1)) {
            lane.offset[k + 1] = 0;
            strip.setBlockOffset(k + 1, 0);
        }
    }
    void abandon(int32_t from) { pool.skipChannelsFrom(lane.frames, from); }
    bool aborted() const { return pool.abort.load(kAcquire) != 0; }
};

void setStripOffset(ChannelPool& pool, SplitLane& lane, int32_t k, int32_t offset)
{
    lane.offset[k] = offset;
    if (ChannelStrip* s = pool.busStrip(k))
        s->blockOffset = offset;
}

// Bus strips as units: a linked pair is one unit, its even strip.
struct StripUnits {
    ChannelPool& pool;
    SplitLane& lane;

    int32_t first(int32_t k, int32_t h)
    {
        setStripOffset(pool, lane, k, 0);
        const bool pair = linkedBusPair(pool, k);
        if (pair)
            setStripOffset(pool, lane, k + 1, 0);
        pool.strip().renderBus(ChannelPool::kFirstBusStrip + k, h);
        setStripOffset(pool, lane, k, h);
        if (pair) {
            // The partner is rendered with its pair; it has no half of its own.
            lane.offset[k + 1] = 0;
            mark(lane, k);
            mark(lane, k + 1);
            return 2;
        }
        mark(lane, k);
        return 1;
    }
    bool isUnit(int32_t k) { return lane.offset[k] != 0; }
    void second(int32_t k, int32_t r)
    {
        if (ChannelStrip* s = pool.busStrip(k))
            s->blockOffset = lane.offset[k];
        if (linkedBusPair(pool, k))
            if (ChannelStrip* p = pool.busStrip(k + 1))
                p->blockOffset = lane.offset[k];
        pool.strip().renderBus(ChannelPool::kFirstBusStrip + k, r);
        setStripOffset(pool, lane, k, 0);
        if (linkedBusPair(pool, k))
            setStripOffset(pool, lane, k + 1, 0);
    }
    void abandon(int32_t) {}
    bool aborted() const { return pool.abort.load(kAcquire) != 0; }
};

// The rendering thread's side: every first half in order, then, in order, every second
// half the worker has not claimed yet (so a worker that is late to wake costs the block
// nothing); the pass ends once the worker's last second half is done.
template <class Units>
void callerPass(SplitJob& job, SplitLane& lane, Units units)
{
    RenderSplit& split = renderSplit();
    int32_t k = job.first;
    while (k <= job.last && !units.aborted()) {
        const int32_t at = k;
        k += units.first(k, job.frames);
        if (split.callerHook_)
            split.callerHook_(at);
    }
    if (k <= job.last) {
        // An abort: the units not reached only advance, and are marked done (with nothing
        // to render) so that the worker never waits for them.
        units.abandon(k);
        for (; k <= job.last; ++k) {
            lane.offset[k] = 0;
            mark(lane, k);
        }
    }
    // Claiming a unit ends the worker's claims; an abort claims all that are left, to
    // render none of them.
    const int32_t end = job.last + 1;
    for (;;) {
        const bool stop = units.aborted();
        const int32_t next = stop ? lane.nextSecond.exchange(end, std::memory_order_acq_rel)
                                  : lane.nextSecond.fetch_add(1, std::memory_order_acq_rel);
        awaitSecondsUpTo(lane, std::min(next, end));
        if (stop || next >= end)
            break;
        if (units.isUnit(next))
            units.second(next, lane.secondFrames);
        lane.secondsDone.store(uint32_t(next + 1), std::memory_order_release);
    }
}

// The worker's side: second halves from the first unit on, each once its first half is
// done, until the caller claims one. A worker that wakes after the pass ended finds every
// unit claimed and touches nothing.
template <class Units>
void workerPass(SplitJob& job, SplitLane& lane, Units units, ChannelPool& pool)
{
    // The worker's share of the block's work: its pass less its waits, read by the caller
    // once the pass is over.
    const int64_t from = nowNs();
    int64_t waited = 0;
    for (int32_t k = job.first; k <= job.last; ++k) {
        if (!awaitFirstHalf(lane, k, pool, job, waited) || !workerClaims(lane, k))
            break;
        if (units.isUnit(k))
            units.second(k, job.frames);
        secondsDoneUpTo(lane, k + 1);
    }
    lane.workerBusyNs.store(std::max<int64_t>(nowNs() - from - waited, 0), std::memory_order_relaxed);
}

void channelCallerBody(SplitJob& job)
{
    RenderSplit& split = renderSplit();
    callerPass(job, split.channels, ChannelUnits{*job.pool, split.channels});
}

void channelWorkerBody(SplitJob& job)
{
    RenderSplit& split = renderSplit();
    workerPass(job, split.channels, ChannelUnits{*job.pool, split.channels}, *job.pool);
}

void stripCallerBody(SplitJob& job)
{
    RenderSplit& split = renderSplit();
    callerPass(job, split.strips, StripUnits{*job.pool, split.strips});
}

void stripWorkerBody(SplitJob& job)
{
    RenderSplit& split = renderSplit();
    workerPass(job, split.strips, StripUnits{*job.pool, split.strips}, *job.pool);
}

} // namespace

// ---------------------------------------------------------------- the worker thread

class SplitWorker::Thread final : public FThread {
public:
    explicit Thread(SplitWorker& job) : job_(job) {}
    int32_t run() override
    {
        // start() gives the thread its priority class once it runs; the audio policy of
        // waitGo comes after that, or the class would undo it.
        released.wait(false, std::memory_order_acquire);
        while (job_.waitGo()) {
            job_.body();
            job_.signalDone();
        }
        return 0;
    }

    std::atomic<bool> released{false};

private:
    SplitWorker& job_;
};

SplitWorker::SplitWorker(Body body) : SplitJob(body) {}

SplitWorker::~SplitWorker() { stop(); }

bool SplitWorker::start()
{
    if (thread_)
        return true;
    go_.store(0);
    done_.store(0);
    gate_.store(kTaken);
    seen_ = issued_ = current_ = 0;
    settled_ = true;
    policyGeneration_ = ~engineThreads().policyGeneration();
    running_.store(1, kRelease);
    thread_ = std::make_unique<Thread>(*this);
    if (!thread_->start(nullptr, "FThread")) {
        thread_.reset();
        running_.store(0, kRelease);
        return false;
    }
    thread_->released.store(true, kRelease);
    thread_->released.notify_all();
    posix::addAudioServerListener(&SplitWorker::audioServerChanged, this);
    return true;
}

void SplitWorker::audioServerChanged(void* self)
{
    // The worker follows a server before its next pass too; this moves one that is offered
    // none off a priority above the server's at once.
    auto* worker = static_cast<SplitWorker*>(self);
    std::lock_guard<std::mutex> guard(worker->serverLock_);
    if (worker->thread_)
        applyAudioLevelPolicy(worker->thread_->getHandle(), -1);
}

void SplitWorker::stop()
{
    if (!thread_)
        return;
    posix::removeAudioServerListener(&SplitWorker::audioServerChanged, this);
    running_.store(0, kRelease);
    signalGo();
    thread_->kill();
    thread_->waitForExit();
    std::lock_guard<std::mutex> guard(serverLock_);
    thread_.reset();
}

void SplitWorker::signalGo()
{
    settled_ = false;
    issued_ = (issued_ + 1) & ~kTaken;
    gate_.store(issued_, std::memory_order_seq_cst);
    wake(go_, issued_, goSleeping_);
}

bool SplitWorker::waitGo()
{
    const uint32_t generation = engineThreads().policyGeneration();
    if (generation != policyGeneration_) {
        policyGeneration_ = generation;
        applyAudioThreadPolicy(nullptr, -1);
    }
    for (;;) {
        await<Side::worker>(go_, goSleeping_, [&](uint32_t seen) { return seen != seen_; });
        seen_ = go_.load(kAcquire);
        if (!running())
            return false;
        // Enter the pass on offer unless the caller took it back (it did the work itself).
        uint32_t offered = gate_.load(kAcquire);
        if (!(offered & kTaken) && gate_.compare_exchange_strong(offered, offered | kTaken, std::memory_order_acq_rel)) {
            current_ = offered;
            return true;
        }
    }
}

void SplitWorker::signalDone() { wake(done_, current_, doneSleeping_); }

void SplitWorker::waitDone()
{
    // Once settled, the pass stays settled: a second wait must not wait for a pass that
    // was taken back.
    if (!thread_ || settled_)
        return;
    settled_ = true;
    // A pass the worker never entered is taken back: nothing to wait for.
    uint32_t offered = issued_;
    if (gate_.compare_exchange_strong(offered, offered | kTaken, std::memory_order_acq_rel))
        return;
    await<Side::caller>(done_, doneSleeping_, [&](uint32_t seen) { return seen == issued_; });
}


// ---------------------------------------------------------------- runs

namespace {

std::atomic<uint64_t> gRunPasses{0};

// A run ticket, and the count of runs added into the outputs: the pass in the high 16
// bits, how many there are in the next 8, the next one to claim (or the ones added) in
// the low 8. A side that saw an earlier pass claims nothing with it.
constexpr uint32_t ticket(uint32_t pass, int32_t count, int32_t next)
{
    return (pass << 16) | (uint32_t(count) << 8) | uint32_t(next);
}
constexpr uint32_t passOf(uint32_t t) { return t >> 16; }
constexpr int32_t countOf(uint32_t t) { return int32_t((t >> 8) & 0xff); }
constexpr int32_t nextOf(uint32_t t) { return int32_t(t & 0xff); }

} // namespace

class RunCrew {
public:
    static constexpr int32_t kMax = ChannelPool::kMaxRuns;
    // The longest gap between blocks the workers watch through: longer ones (a transport
    // playing in real time, a period apart) they sleep through, woken by the next block.
    static constexpr int64_t kLongestWatchNs = 500000;

    explicit RunCrew(int32_t workers) : workerCount_(std::clamp(workers, 0, kMax - 1)) {}
    ~RunCrew() { stop(); }
    RunCrew(const RunCrew&) = delete;
    RunCrew& operator=(const RunCrew&) = delete;

    bool start();
    void stop();
    int32_t workers() const { return workerCount_; }
    // The rendering thread's block; answers the runs it went in.
    int32_t render(ChannelPool& pool, int32_t frames, SplitLane& lane);

private:
    class Worker;
    bool claim(uint32_t pass, int32_t& run);
    // Renders the runs it claims, each added into the outputs once the runs before it
    // are; answers the nanoseconds it waited for them.
    int64_t renderClaimedRuns(uint32_t pass);
    // Waits until `runs` runs are added into the outputs.
    int64_t awaitAdded(int32_t runs);
    void added();
    void workerLoop();
    uint32_t nextRound()
    {
        if (++round_ == 0)
            ++round_;
        return round_;
    }

    std::atomic<uint32_t> go_{0};
    std::atomic<uint32_t> sleepers_{0};
    std::atomic<uint8_t> running_{0};
    std::atomic<uint32_t> runTicket_{0};
    std::atomic<uint32_t> added_{0};
    std::atomic<uint32_t> addWaiters_{0};
    std::atomic<int64_t> watchNs_{0};
    std::atomic<int64_t> workerBusyNs_{0};
    // The pass, written by the rendering thread before it offers the pass and read by a
    // worker only once it claimed a run of it.
    ChannelPool* pool_ = nullptr;
    int32_t frames_ = 0;
    int32_t first_[kMax + 1] = {};
    // The rendering thread's.
    uint32_t pass_ = 0;
    uint32_t round_ = 0;
    int64_t lastEnd_ = 0;
    int64_t gap_ = 0;
    int32_t workerCount_;
    std::unique_ptr<Worker> threads_[kMax];
    int32_t started_ = 0;
};

class RunCrew::Worker final : public FThread {
public:
    explicit Worker(RunCrew& crew) : crew_(crew) {}
    int32_t run() override
    {
        // As the split's worker: the priority class first, the audio policy after it.
        released.wait(false, std::memory_order_acquire);
        crew_.workerLoop();
        return 0;
    }
    std::atomic<bool> released{false};

private:
    RunCrew& crew_;
};

bool RunCrew::start()
{
    running_.store(1, kRelease);
    for (started_ = 0; started_ < workerCount_; ++started_) {
        auto thread = std::make_unique<Worker>(*this);
        if (!thread->start(nullptr, "RunWorker"))
            break;
        thread->released.store(true, kRelease);
        thread->released.notify_all();
        threads_[started_] = std::move(thread);
    }
    workerCount_ = started_;
    return started_ > 0;
}

void RunCrew::stop()
{
    if (!running_.exchange(0))
        return;
    go_.fetch_add(1, std::memory_order_seq_cst);
    go_.notify_all();
    for (int32_t k = 0; k < started_; ++k) {
        threads_[k]->kill();
        threads_[k]->waitForExit();
        threads_[k].reset();
    }
    started_ = 0;
}

bool RunCrew::claim(uint32_t pass, int32_t& run)
{
    uint32_t t = runTicket_.load(kAcquire);
    for (;;) {
        if (passOf(t) != pass || nextOf(t) >= countOf(t))
            return false;
        if (runTicket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, kAcquire)) {
            run = nextOf(t);
            return true;
        }
    }
}

// One more run in the outputs; wakes whoever sleeps for its turn or for the last run.
void RunCrew::added()
{
    added_.fetch_add(1, std::memory_order_seq_cst);
    if (addWaiters_.load(std::memory_order_seq_cst) > 0)
        added_.notify_all();
}

int64_t RunCrew::awaitAdded(int32_t runs)
{
    uint32_t seen = added_.load(kAcquire);
    if (nextOf(seen) >= runs)
        return 0;
    // The runs before are being rendered or added (a run is only ever claimed by a side
    // that renders it at once), so the wait is short: watched briefly, then slept.
    const int64_t from = nowNs();
    if (gSpin.load(std::memory_order_relaxed)) {
        gSpunWaits.fetch_add(1, std::memory_order_relaxed);
        while (nowNs() - from < kSpinNs)
            for (int32_t i = 0; i < kPausesPerLook; ++i) {
                if (nextOf(added_.load(kAcquire)) >= runs)
                    return nowNs() - from;
                relax();
            }
    }
    addWaiters_.fetch_add(1, std::memory_order_seq_cst);
    while (nextOf(seen = added_.load(std::memory_order_seq_cst)) < runs)
        added_.wait(seen, std::memory_order_seq_cst);
    addWaiters_.fetch_sub(1, std::memory_order_relaxed);
    return nowNs() - from;
}

int64_t RunCrew::renderClaimedRuns(uint32_t pass)
{
    int64_t waited = 0;
    for (int32_t run = 0; claim(pass, run);) {
        pool_->renderRun(run, first_[run], first_[run + 1] - 1, frames_);
        // The run's terms go into the outputs after the runs before it, from the cache of
        // the processor that made them.
        waited += awaitAdded(run);
        pool_->addRun(run, frames_);
        added();
    }
    return waited;
}

void RunCrew::workerLoop()
{
    uint32_t seen = go_.load(kAcquire);
    uint32_t policyGeneration = ~engineThreads().policyGeneration();
    for (;;) {
        const uint32_t generation = engineThreads().policyGeneration();
        if (generation != policyGeneration) {
            policyGeneration = generation;
            applyAudioThreadPolicy(nullptr, -1);
        }
        // Watches for the next block about as long as blocks are apart, then sleeps.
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
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            // A worker that first looks after stop() bumped the word takes the bumped value
            // as seen: only the running flag (cleared before the bump) tells it to go.
            while (running_.load(std::memory_order_seq_cst) && go_.load(std::memory_order_seq_cst) == seen)
                go_.wait(seen, std::memory_order_seq_cst);
            sleepers_.fetch_sub(1, std::memory_order_seq_cst);
            gWorkerWakeUps.fetch_add(1, std::memory_order_relaxed);
        }
        if (!running_.load(kAcquire))
            return;
        seen = go_.load(kAcquire);
        const int64_t from = nowNs();
        const int64_t waited = renderClaimedRuns(seen);
        workerBusyNs_.fetch_add(std::max<int64_t>(nowNs() - from - waited, 0), std::memory_order_relaxed);
    }
}

int32_t RunCrew::render(ChannelPool& pool, int32_t frames, SplitLane& lane)
{
    const bool spin = pool.isRunning();
    gSpin.store(spin ? 1 : 0, std::memory_order_relaxed);
    const int64_t start = nowNs();
    // The gap since the last block sizes how long the workers watch for the next one.
    if (lastEnd_ > 0) {
        const int64_t gap = start - lastEnd_;
        gap_ = gap_ == 0 ? gap : gap_ + (gap - gap_) / 8;
    }
    watchNs_.store(gap_ <= kLongestWatchNs ? std::min(2 * gap_ + kSpinNs, kLongestWatchNs) : kSpinNs,
                   std::memory_order_relaxed);
    if (lane.callerBusyNs >= 0)
        lane.work.noteSplit(lane.callerBusyNs + workerBusyNs_.exchange(0, std::memory_order_relaxed),
                            lane.callerWallNs);
    // Runs of about as many channels each, a stereo pair never cut.
    const int32_t count = pool.channelCount();
    const int32_t wanted = std::min(workerCount_ + 1, count);
    int32_t runs = 1;
    first_[0] = 0;
    for (int32_t r = 1; r < wanted; ++r) {
        int32_t b = int32_t(int64_t(r) * count / wanted);
        while (b < count && pool.channel(b)->pairSlave)
            ++b;
        if (b > first_[runs - 1] && b < count)
            first_[runs++] = b;
    }
    first_[runs] = count;
    pass_ = (pass_ + 1) & 0xffff;
    if (pass_ == 0)
        pass_ = 1;
    for (int32_t r = 1; r < runs; ++r)
        pool.beginRun(r, first_[r], first_[r + 1] - 1, frames, nextRound());
    pool_ = &pool;
    frames_ = frames;
    added_.store(ticket(pass_, runs, 0), std::memory_order_relaxed);
    runTicket_.store(ticket(pass_, runs, 1), kRelease);
    go_.store(pass_, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0)
        go_.notify_all();

    pool.renderRun(0, first_[0], first_[1] - 1, frames);
    added();
    int64_t waited = renderClaimedRuns(pass_);
    waited += awaitAdded(runs);
    lastEnd_ = nowNs();
    lane.callerWallNs = lastEnd_ - start;
    lane.callerBusyNs = std::max<int64_t>(lane.callerWallNs - waited, 0);
    ++lane.pass;
    gRunPasses.fetch_add(1, std::memory_order_relaxed);
    return runs;
}

// ---------------------------------------------------------------- the split

RenderSplit::RenderSplit()
    : channelWorker(channelWorkerBody), channelCaller(channelCallerBody), stripWorker(stripWorkerBody),
      stripCaller(stripCallerBody)
{
}

RenderSplit::~RenderSplit() { reset(); }

int32_t RenderSplit::runWorkers() const { return runWorkers_.load(std::memory_order_acquire); }

void RenderSplit::renderRuns(ChannelPool& pool, int32_t frames)
{
    lastRuns_.store(crew_->render(pool, frames, channels), std::memory_order_relaxed);
}

uint64_t RenderSplit::runPasses() { return gRunPasses.load(std::memory_order_relaxed); }

void RenderSplit::stopRuns()
{
    runWorkers_.store(0, std::memory_order_release);
    crew_.reset();
}

RenderSplit& renderSplit()
{
    static auto* split = new RenderSplit; // never destroyed: its workers end with the split
    return *split;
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
        stripCaller.first = stripWorker.first = 0;
        stripCaller.last = stripWorker.last = -1;
        channelCaller.start();
        if (!channelWorker.start()) {
            channelCaller.stop();
            return false;
        }
        stripCaller.start();
        if (!stripWorker.start()) {
            stripCaller.stop();
            channelCaller.stop();
            channelWorker.stop();
            return false;
        }
        // The run workers: one less than the processors, each run of channels its own.
        auto crew = std::make_unique<RunCrew>(engineThreads().processorCount() - 1);
        if (crew->start()) {
            crew_ = std::move(crew);
            runWorkers_.store(crew_->workers(), std::memory_order_release);
        }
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
    channelCaller.stop();
    stripCaller.stop();
    channelWorker.stop();
    stripWorker.stop();
    stopRuns();
    if (engine)
        engine->setSuspended(false);
    return true;
}

namespace {

// Starts a pass of one lane: the worker's previous pass has ended (it usually has, long
// before), the parameters go to both sides, the worker is signalled and the caller runs.
void runPass(SplitWorker& worker, InlineSplitJob& caller, SplitLane& lane, ChannelPool& pool, int32_t first,
             int32_t last, int32_t frames)
{
    gSpin.store(pool.isRunning() ? 1 : 0, std::memory_order_relaxed);
    // The previous pass is over once the worker left it: both sides' busy time is its work
    // (a pass the worker never entered counts the caller's alone).
    worker.waitDone();
    const int64_t from = nowNs();
    if (lane.callerBusyNs >= 0)
        lane.work.noteSplit(lane.callerBusyNs + lane.workerBusyNs.exchange(0, std::memory_order_relaxed),
                            lane.callerWallNs);
    lane.callerWaitNs = 0;
    const int32_t h = frames / 2;
    ++lane.pass;
    lane.nextSecond.store(first, std::memory_order_relaxed);
    lane.secondsDone.store(uint32_t(first), std::memory_order_relaxed);
    lane.frames = frames;
    lane.secondFrames = frames - h;
    caller.pool = worker.pool = &pool;
    caller.first = worker.first = first;
    caller.last = worker.last = last;
    caller.frames = h;
    worker.frames = frames - h;
    worker.offset = h;
    worker.signalGo();
    caller.body();
    lane.callerWallNs = nowNs() - from;
    lane.callerBusyNs = std::max<int64_t>(lane.callerWallNs - lane.callerWaitNs, 0);
}

} // namespace

void RenderSplit::splitChannels(ChannelPool& pool, int32_t frames)
{
    lastFirst_.store(frames / 2, std::memory_order_relaxed);
    lastSecond_.store(frames - frames / 2, std::memory_order_relaxed);
    runPass(channelWorker, channelCaller, channels, pool, 0, pool.channelCount() - 1, frames);
}

void RenderSplit::splitBusStrips(ChannelPool& pool, int32_t first, int32_t last, int32_t frames)
{
    runPass(stripWorker, stripCaller, strips, pool, first, last, frames);
}

void RenderSplit::reset()
{
    channelCaller.stop();
    stripCaller.stop();
    channelWorker.stop();
    stripWorker.stop();
    stopRuns();
    on_.store(0);
    callerHook_ = nullptr;
    threshold_.store(kWorkThresholdNs);
    runThreshold_.store(kRunWorkThresholdNs);
    lastRuns_.store(0, std::memory_order_relaxed);
    lastFirst_.store(0, std::memory_order_relaxed);
    lastSecond_.store(0, std::memory_order_relaxed);
    for (SplitLane* lane : {&channels, &strips}) {
        lane->work.reset();
        lane->callerBusyNs = -1;
        lane->workerBusyNs.store(0);
    }
}

int64_t RenderSplit::clockNs() { return nowNs(); }

bool RenderSplit::handOffsSpin() { return gSpin.load(std::memory_order_relaxed) != 0; }

uint64_t RenderSplit::spunWaits() { return gSpunWaits.load(std::memory_order_relaxed); }

uint64_t RenderSplit::workerWakeUps() { return gWorkerWakeUps.load(std::memory_order_relaxed); }

} // namespace lumetra
