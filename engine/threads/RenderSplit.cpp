#include "engine/threads/RenderSplit.h"

#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/ThreadPolicy.h"
#include "foundation/threads/FThread.h"

namespace lumetra {

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;

void mark(std::atomic<uint32_t>& ready, uint32_t pass)
{
    ready.store(pass, kRelease);
    ready.notify_one();
}

// Waits until the first half of `pass` is done; false when the pass was aborted first.
bool awaitFirstHalf(std::atomic<uint32_t>& ready, uint32_t pass, const ChannelPool& pool, const SplitJob& job)
{
    for (;;) {
        if (pool.abort.load(kAcquire) || !job.running())
            return false;
        const uint32_t seen = ready.load(kAcquire);
        if (seen == pass)
            return true;
        ready.wait(seen, kAcquire);
    }
}

bool linkedBusPair(ChannelPool& pool, int32_t k)
{
    ChannelStrip* s = pool.busStrip(k);
    return s && (k & 1) == 0 && s->linked.load(std::memory_order_relaxed) && pool.busStrip(k + 1);
}

void setStripOffset(ChannelPool& pool, int32_t k, int32_t offset)
{
    renderSplit().stripOffset[k] = offset;
    if (ChannelStrip* s = pool.busStrip(k))
        s->blockOffset = offset;
}

void channelCallerBody(SplitJob& job)
{
    ChannelPool& pool = *job.pool;
    RenderSplit& split = renderSplit();
    PlaybackStrip& strip = pool.strip();
    const int32_t h = job.frames;
    const int32_t n = pool.channelCount();
    int32_t i = 0;
    for (; i < n && !pool.abort.load(kAcquire); ++i) {
        PlaybackChannel* c = pool.channel(i);
        strip.setBlockOffset(i, 0);
        split.channelOffset[i] = 0;
        if (c->stereoPair && !c->pairSlave) {
            if (pool.channel(i + 1)) {
                strip.setBlockOffset(i + 1, 0);
                c->process(h);
                split.channelOffset[i] = split.channelOffset[i + 1] = h;
                mark(split.channelReady[i], split.pass);
                ++i;
            }
        } else if (!c->pairSlave) {
            c->process(h);
            split.channelOffset[i] = h;
        }
        mark(split.channelReady[i], split.pass);
        if (split.callerHook_)
            split.callerHook_(i);
    }
    // An abort: the channels not reached only advance their streams, and are marked done
    // (with nothing to render) so that the worker never waits for them.
    if (i < n)
        pool.skipChannelsFrom(h, i);
    for (; i < n; ++i) {
        split.channelOffset[i] = 0;
        mark(split.channelReady[i], split.pass);
    }
}

void channelWorkerBody(SplitJob& job)
{
    ChannelPool& pool = *job.pool;
    RenderSplit& split = renderSplit();
    PlaybackStrip& strip = pool.strip();
    const int32_t r = job.frames;
    const int32_t n = pool.channelCount();
    for (int32_t i = 0; i < n; ++i) {
        if (!awaitFirstHalf(split.channelReady[i], split.pass, pool, job))
            return;
        PlaybackChannel* c = pool.channel(i);
        if (split.channelOffset[i] != 0) {
            strip.setBlockOffset(i, split.channelOffset[i]);
            c->process(r);
            strip.setBlockOffset(i, 0);
            split.channelOffset[i] = 0;
        }
        if (c->stereoPair && !c->pairSlave && pool.channel(i + 1)) {
            split.channelOffset[i + 1] = 0;
            strip.setBlockOffset(i + 1, 0);
            ++i;
        }
    }
}

void stripCallerBody(SplitJob& job)
{
    ChannelPool& pool = *job.pool;
    RenderSplit& split = renderSplit();
    const int32_t h = job.frames;
    int32_t k = job.first;
    for (; k <= job.last && job.running() && !pool.abort.load(kAcquire); ++k) {
        setStripOffset(pool, k, 0);
        const bool pair = linkedBusPair(pool, k);
        if (pair)
            setStripOffset(pool, k + 1, 0);
        pool.strip().renderBus(ChannelPool::kFirstBusStrip + k, h);
        setStripOffset(pool, k, h);
        if (pair) {
            setStripOffset(pool, k + 1, h);
            mark(split.stripReady[k], split.pass);
            ++k;
        }
        mark(split.stripReady[k], split.pass);
    }
    for (; k <= job.last; ++k) {
        split.stripOffset[k] = 0;
        mark(split.stripReady[k], split.pass);
    }
}

void stripWorkerBody(SplitJob& job)
{
    ChannelPool& pool = *job.pool;
    RenderSplit& split = renderSplit();
    const int32_t r = job.frames;
    for (int32_t k = job.first; k <= job.last; ++k) {
        if (!awaitFirstHalf(split.stripReady[k], split.pass, pool, job))
            return;
        const bool pair = linkedBusPair(pool, k);
        if (split.stripOffset[k] != 0)
            pool.strip().renderBus(ChannelPool::kFirstBusStrip + k, r);
        setStripOffset(pool, k, 0);
        if (pair) {
            setStripOffset(pool, k + 1, 0);
            ++k;
        }
    }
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
        job_.signalDone();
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
    seen_ = awaited_ = 0;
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
    return true;
}

void SplitWorker::stop()
{
    if (!thread_)
        return;
    running_.store(0, kRelease);
    signalGo();
    thread_->kill();
    thread_->waitForExit();
    thread_.reset();
}

void SplitWorker::signalGo()
{
    awaited_ = go_.fetch_add(1, kRelease) + 1;
    go_.notify_one();
}

bool SplitWorker::waitGo()
{
    const uint32_t generation = engineThreads().policyGeneration();
    if (generation != policyGeneration_) {
        policyGeneration_ = generation;
        applyAudioThreadPolicy(nullptr, -1);
    }
    uint32_t now;
    while ((now = go_.load(kAcquire)) == seen_)
        go_.wait(now, kAcquire);
    seen_ = now;
    return running();
}

void SplitWorker::signalDone()
{
    done_.store(seen_, kRelease);
    done_.notify_one();
}

void SplitWorker::waitDone()
{
    uint32_t now;
    while (int32_t((now = done_.load(kAcquire)) - awaited_) < 0 && thread_)
        done_.wait(now, kAcquire);
}

// ---------------------------------------------------------------- the split

RenderSplit::RenderSplit()
    : channelWorker(channelWorkerBody), channelCaller(channelCallerBody), stripWorker(stripWorkerBody),
      stripCaller(stripCallerBody)
{
}

RenderSplit::~RenderSplit() { reset(); }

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
    if (engine)
        engine->setSuspended(false);
    return true;
}

void RenderSplit::splitChannels(ChannelPool& pool, int32_t frames)
{
    const int32_t h = frames / 2;
    ++pass;
    lastFirst_.store(h, std::memory_order_relaxed);
    lastSecond_.store(frames - h, std::memory_order_relaxed);
    channelCaller.pool = channelWorker.pool = &pool;
    channelCaller.frames = h;
    channelWorker.frames = frames - h;
    channelWorker.offset = h;
    channelWorker.signalGo();
    channelCaller.body();
    channelWorker.waitDone();
}

void RenderSplit::splitBusStrips(ChannelPool& pool, int32_t first, int32_t last, int32_t frames)
{
    const int32_t h = frames / 2;
    ++pass;
    stripCaller.pool = stripWorker.pool = &pool;
    stripCaller.first = stripWorker.first = first;
    stripCaller.last = stripWorker.last = last;
    stripCaller.frames = h;
    stripWorker.frames = frames - h;
    stripWorker.offset = h;
    stripWorker.signalGo();
    stripCaller.body();
    stripWorker.waitDone();
}

void RenderSplit::reset()
{
    channelCaller.stop();
    stripCaller.stop();
    channelWorker.stop();
    stripWorker.stop();
    on_.store(0);
    callerHook_ = nullptr;
}

} // namespace lumetra
