#include "engine/threads/EngineThreads.h"

#include "engine/EngineLifecycle.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/Recorder.h"
#include "engine/offline/OfflineRender.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/threads/ThreadPolicy.h"
#include "foundation/threads/FThread.h"
#include "platform/posix/PosixProcessors.h"

#include <chrono>

namespace lumetra {

// One engine thread: its body is one of the three loops.
class EngineThreads::Body : public FThread {
public:
    Body(EngineThreads& owner, Thread which) : owner_(owner), which_(which) {}
    int32_t run() override
    {
        // start() gives the thread its priority class once it runs; the body's own policy
        // comes after that, or the class would undo it.
        released.wait(false, std::memory_order_acquire);
        int32_t result = 0;
        switch (which_) {
        case kHousekeeping: result = owner_.housekeepingBody(); break;
        case kDisk: result = owner_.diskBody(); break;
        case kRender: result = owner_.renderBody(); break;
        }
        owner_.results_[which_].store(result, std::memory_order_release);
        return result;
    }
    const char* getName() const override { return nullptr; }
    void release()
    {
        released.store(true, std::memory_order_release);
        released.notify_all();
    }
    std::atomic<bool> released{false};

private:
    EngineThreads& owner_;
    Thread which_;
};

class EngineThreads::Worker final : public MixWorker {
public:
    explicit Worker(EngineThreads& owner) : owner_(owner) {}
    void wake() override { owner_.startRenderOnWorker(); }

private:
    EngineThreads& owner_;
};

namespace {

// What the offline render asks of the threads while they run: the housekeeping keeps away,
// and the disk thread's queue is waited for rather than served on the caller's thread.
class ThreadsForRender final : public OfflineRenderEngine {
public:
    void pauseHousekeeping() override { engineThreads().pauseHousekeeping(); }
    void resumeHousekeeping() override { engineThreads().resumeHousekeeping(); }
    void waitDiskIdle(ChannelPool& pool) override
    {
        engineThreads().wakeDiskThread();
        pool.clusters().waitEmpty();
    }
    // Only where the render has the one processor: with more, the disk thread reads on
    // another while the render mixes what is there.
    void batchDiskReads(ChannelPool& pool, bool on) override
    {
        pool.clusters().deferWakes(on && !engineThreads().hasSeveralProcessors());
    }
};

ThreadsForRender gThreadsForRender;

} // namespace

EngineThreads::EngineThreads() = default;

EngineThreads::~EngineThreads()
{
    if (running_.load())
        stopEngineThreads();
}

EngineThreads& engineThreads()
{
    static auto* threads = new EngineThreads; // never destroyed: threads end with the engine
    return *threads;
}

void EngineThreads::createEngineLocks()
{
    quitting_.store(false, std::memory_order_release);
    diskLock_ = std::make_unique<FLock>("FLock");
    stateLock_ = std::make_unique<FLock>("FLock");
}

bool EngineThreads::startEngineThreads()
{
    if (running_.load(std::memory_order_acquire))
        return true;
    if (!diskLock_)
        createEngineLocks();
    quitting_.store(false, std::memory_order_release);
    renderIssued_.store(0, std::memory_order_relaxed);
    renderDone_.store(0, std::memory_order_relaxed);
    housekeepingTick_ = std::make_unique<FCondition>("FCondition");
    diskWake_.store(0, std::memory_order_relaxed);
    for (auto& result : results_)
        result.store(0, std::memory_order_relaxed);
    running_.store(true, std::memory_order_release);
    for (Thread which : {kHousekeeping, kDisk, kRender}) {
        threads_[which] = std::make_unique<Body>(*this, which);
        if (!threads_[which]->start(nullptr, "FThread")) {
            threads_[which].reset();
            stopEngineThreads();
            return false;
        }
        threads_[which]->release();
    }
    worker_ = std::make_unique<Worker>(*this);
    setOfflineRenderEngine(&gThreadsForRender);
    setAudioPriority(1);
    posix::addAudioServerListener(&EngineThreads::audioServerChanged, this);
    return true;
}

void EngineThreads::audioServerChanged(void* self)
{
    // The render worker follows a server at its next block too; this moves one that has no
    // block to render (nothing hands it any) off a priority above the server's at once.
    auto* threads = static_cast<EngineThreads*>(self);
    std::lock_guard<std::mutex> guard(threads->serverLock_);
    if (threads->threads_[kRender])
        applyAudioLevelPolicy(threads->threads_[kRender]->getHandle(), 0);
}

void EngineThreads::stopThread(Thread which)
{
    std::unique_ptr<Body>& thread = threads_[which];
    if (!thread)
        return;
    thread->kill();
    switch (which) {
    case kHousekeeping: housekeepingTick_->signal(); break;
    case kDisk: wakeDiskThread(); break;
    case kRender:
        renderIssued_.fetch_add(1, std::memory_order_acq_rel);
        renderIssued_.notify_all();
        break;
    }
    thread->waitForExit();
    std::lock_guard<std::mutex> guard(serverLock_);
    thread.reset();
}

void EngineThreads::stopEngineThreads()
{
    posix::removeAudioServerListener(&EngineThreads::audioServerChanged, this);
    quitting_.store(true, std::memory_order_release);
    setOfflineRenderEngine(nullptr);
    if (housekeepingTick_) {
        for (Thread which : {kRender, kDisk, kHousekeeping})
            stopThread(which);
        // A caller waiting for a block the worker never rendered passes.
        renderDone_.store(renderIssued_.load(std::memory_order_acquire), std::memory_order_release);
        renderDone_.notify_all();
    }
    worker_.reset();
    running_.store(false, std::memory_order_release);
    // Every thread has ended: nobody is inside a lock or a wait any more.
    housekeepingTick_.reset();
    diskLock_.reset();
    stateLock_.reset();
}

bool EngineThreads::setAudioPriority(int32_t level)
{
    if (level < 0 || level > 4)
        return false;
    audioPriority_.store(level, std::memory_order_relaxed);
    handOffAllowed_.store(level != 3, std::memory_order_release);
    policyGeneration_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void EngineThreads::wakeDiskThread()
{
    if (diskWake_.exchange(1, std::memory_order_acq_rel) == 0)
        diskWake_.notify_one();
}

void EngineThreads::startRenderOnWorker()
{
    if (!running_.load(std::memory_order_acquire) || quitting())
        return;
    renderIssued_.fetch_add(1, std::memory_order_acq_rel);
    renderIssued_.notify_one();
}

void EngineThreads::waitRenderOnWorker()
{
    for (;;) {
        const uint32_t done = renderDone_.load(std::memory_order_acquire);
        if (done == renderIssued_.load(std::memory_order_acquire) || !running_.load(std::memory_order_acquire))
            return;
        renderDone_.wait(done, std::memory_order_acquire);
    }
}

MixWorker* EngineThreads::renderWorker() { return worker_.get(); }

namespace {
// Levels this thread holds of each lock: an unlock gives back only what the same thread
// took, also after the quit flag rose in between.
thread_local int32_t tDiskDepth = 0;
thread_local int32_t tStateDepth = 0;
} // namespace

void EngineThreads::lockDisk()
{
    if (quitting() || !diskLock_)
        return;
    diskLock_->lock();
    ++tDiskDepth;
}

void EngineThreads::unlockDisk()
{
    if (tDiskDepth == 0 || !diskLock_)
        return;
    --tDiskDepth;
    diskLock_->unlock();
}

void EngineThreads::lockState()
{
    if (quitting() || !stateLock_)
        return;
    stateLock_->lock();
    ++tStateDepth;
}

void EngineThreads::unlockState()
{
    if (tStateDepth == 0 || !stateLock_)
        return;
    --tStateDepth;
    stateLock_->unlock();
}

void EngineThreads::pauseHousekeeping()
{
    lockState();
    if (ChannelPool* pool = channelPool())
        pool->pauseHousekeeping();
    unlockState();
}

void EngineThreads::resumeHousekeeping()
{
    lockState();
    if (ChannelPool* pool = channelPool())
        pool->resumeHousekeeping();
    unlockState();
}

bool EngineThreads::housekeepingPaused() const
{
    ChannelPool* pool = channelPool();
    return pool && pool->housekeepingPaused();
}

void EngineThreads::sleepMs(int32_t milliseconds) { FThread::sleep(milliseconds); }

void EngineThreads::waitBlockDone()
{
    if (BusEngine::renderingHere())
        return;
    for (OtherThreadWait wait;; wait.pause()) {
        BusEngine* engine = busEngine();
        if (!engine || (!engine->inRenderBlock() && !engine->inRenderPass()))
            return;
    }
}

int32_t EngineThreads::processorCount() const
{
    const int32_t forced = processorOverride_.load(std::memory_order_relaxed);
    return forced > 0 ? forced : posix::processorCount();
}

uint64_t EngineThreads::passes(Thread thread) const { return passes_[thread].load(std::memory_order_acquire); }

bool EngineThreads::waitPasses(Thread thread, uint64_t count, int32_t milliseconds)
{
    std::unique_lock<std::mutex> guard(observeLock_);
    return observed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                              [&] { return passes(thread) >= count; });
}

posix::ThreadHandle EngineThreads::threadHandle(Thread thread) const
{
    return threads_[thread] ? threads_[thread]->getHandle() : nullptr;
}

void EngineThreads::countPass(Thread thread)
{
    passes_[thread].fetch_add(1, std::memory_order_acq_rel);
    // Observers are tests and diagnostics; the lock makes a waiter's check and sleep one step.
    { std::lock_guard<std::mutex> guard(observeLock_); }
    observed_.notify_all();
}

int32_t EngineThreads::housekeepingBody()
{
    while (!quitting()) {
        housekeepingTick_->waitTimeout(kHousekeepingPeriodMs);
        if (quitting())
            break;
        lockState();
        ChannelPool* pool = channelPool();
        const bool paused = !pool || pool->housekeepingPaused();
        unlockState();
        if (!paused) {
            pool->housekeeping();
            if (Recorder* recorder = audioRecorder())
                recorder->serviceDisk();
        }
        countPass(kHousekeeping);
    }
    return kHousekeepingResult;
}

int32_t EngineThreads::diskBody()
{
    // Round-robin 39; a refusal leaves the thread time-sharing.
    threads_[kDisk]->setPriority(2);
    while (!quitting()) {
        while (diskWake_.exchange(0, std::memory_order_acq_rel) == 0 && !quitting())
            diskWake_.wait(0, std::memory_order_acquire);
        if (quitting())
            break;
        if (Recorder* recorder = audioRecorder())
            recorder->serviceDisk();
        if (ChannelPool* pool = channelPool())
            pool->clusters().service();
        countPass(kDisk);
    }
    return kDiskResult;
}

int32_t EngineThreads::renderBody()
{
    uint32_t applied = ~policyGeneration();
    uint32_t seen = renderDone_.load(std::memory_order_acquire);
    while (!quitting()) {
        const uint32_t generation = policyGeneration();
        if (generation != applied) {
            applied = generation;
            applyAudioThreadPolicy(nullptr, 0);
        }
        renderIssued_.wait(seen, std::memory_order_acquire);
        if (quitting())
            break;
        const uint32_t issued = renderIssued_.load(std::memory_order_acquire);
        if (issued == seen)
            continue;
        // Blocks handed over while the worker was busy are one pass: the bus engine's
        // overload accounting has already seen them.
        seen = issued;
        if (BusEngine* engine = busEngine())
            engine->renderOnWorker();
        // No observer lock here: a caller may be waiting for this thread.
        passes_[kRender].fetch_add(1, std::memory_order_acq_rel);
        renderDone_.store(seen, std::memory_order_release);
        renderDone_.notify_all();
    }
    return kRenderResult;
}

void EngineThreads::reset()
{
    if (running_.load())
        stopEngineThreads();
    quitting_.store(false);
    audioPriority_.store(1);
    handOffAllowed_.store(true);
    policyGeneration_.store(0);
    processorOverride_.store(0);
    for (auto& p : passes_)
        p.store(0);
    for (auto& r : results_)
        r.store(0);
    enabled_ = true;
}

} // namespace lumetra
