#pragma once
// The engine's own threads besides the driver's: housekeeping (every 100 ms the channel
// pool's housekeeping pass), disk (works off the disk request queue and hands the
// recorder's filled buffers to it when woken) and the render worker (renders a whole block
// for a driver callback that does not wait for it, on a real-time thread). Also the engine's two locks, the quit
// flag and the audio priority level that decides the render worker's policy.
//
// Stopping asks each thread to end (its quit flag and a signal on what it waits for),
// joins it, and only then destroys the locks and conditions, so that no thread is ever
// inside a lock that is being destroyed.
//
// The process-wide state is one instance (engineThreads()); reset() returns it to its
// start for tests.

#include "engine/bus/BusEngine.h"
#include "foundation/threads/FCondition.h"
#include "foundation/threads/FLock.h"
#include "platform/posix/PosixPriorities.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lumetra {

class EngineThreads {
public:
    static constexpr int32_t kHousekeepingPeriodMs = 100;
    // Body results, which tell a normal end from any other.
    static constexpr int32_t kHousekeepingResult = 22;
    static constexpr int32_t kDiskResult = 33;
    static constexpr int32_t kRenderResult = 44;

    enum Thread { kHousekeeping = 0, kDisk = 1, kRender = 2 };

    EngineThreads();
    ~EngineThreads();
    EngineThreads(const EngineThreads&) = delete;
    EngineThreads& operator=(const EngineThreads&) = delete;

    // Clears the quit flag and makes both locks.
    void createEngineLocks();
    // Makes the conditions and starts housekeeping, disk and render threads in that order,
    // then sets the audio priority level to 1. False (nothing left running) when a thread
    // could not be made.
    bool startEngineThreads();
    // Sets the quit flag, asks every thread to stop and wakes it, joins the render, disk
    // and housekeeping threads, and then destroys the conditions and locks.
    void stopEngineThreads();
    bool threadsRunning() const { return running_.load(std::memory_order_acquire); }
    bool quitting() const { return quitting_.load(std::memory_order_acquire); }

    // 0 .. 4; false and nothing changes otherwise. The render worker and the split workers
    // apply the level's policy before their next block.
    bool setAudioPriority(int32_t level);
    int32_t audioPriority() const { return audioPriority_.load(std::memory_order_relaxed); }
    // Counts level changes and the audio server's coming and going (whose priorities the
    // level's policy follows), so that threads that follow the level see a new one.
    uint32_t policyGeneration() const
    {
        return policyGeneration_.load(std::memory_order_acquire) + posix::audioServerGeneration();
    }
    // The callback may hand its block to the render worker: every level but 3. The driver
    // thread clears it while it renders itself and puts it back afterwards.
    bool handOffAllowed() const { return handOffAllowed_.load(std::memory_order_acquire); }
    void setHandOffAllowed(bool allowed) { handOffAllowed_.store(allowed, std::memory_order_release); }

    // Lock-free: may be called from the audio thread.
    void wakeDiskThread();
    // The hand-off to the render worker, through futex words: the start takes no lock and
    // never waits (it may be called from the audio thread); the wait returns once the
    // worker has rendered every block handed over, or the threads stop.
    void startRenderOnWorker();
    void waitRenderOnWorker();
    // The render worker as the bus engine reaches it (null while no worker runs).
    MixWorker* renderWorker();

    void lockDisk();
    void unlockDisk();
    void lockState();
    void unlockState();
    void pauseHousekeeping();
    void resumeHousekeeping();
    bool housekeepingPaused() const;

    static void sleepMs(int32_t milliseconds);
    // Waits until the bus engine is outside a block and a pass (at once on their own thread).
    void waitBlockDone();

    // More than one processor (or the override for tests, 1 or 2; 0 restores the real count).
    bool hasSeveralProcessors() const { return processorCount() > 1; }
    int32_t processorCount() const;
    void setProcessorCountOverride(int32_t count) { processorOverride_.store(count, std::memory_order_relaxed); }

    // ---- observation (tests, diagnostics) ----
    uint64_t passes(Thread thread) const;
    // Waits (on a condition, at most `milliseconds`) until the thread has done at least
    // `count` passes; true when it did.
    bool waitPasses(Thread thread, uint64_t count, int32_t milliseconds);
    // The thread's system handle while the engine's threads run (null otherwise), for
    // diagnostics and tests; not to be held across a stop.
    posix::ThreadHandle threadHandle(Thread thread) const;
    // The body's result after the last stop; 0 while it runs or never ran.
    int32_t exitResult(Thread thread) const { return results_[thread].load(std::memory_order_acquire); }
    // Tests: while off, engine creation starts no threads (housekeeping and disk passes run
    // by hand). On by default.
    void setThreadsEnabled(bool on) { enabled_ = on; }
    bool threadsEnabled() const { return enabled_; }

    // Tests: stops the threads and restores every value to its start.
    void reset();

private:
    class Body;
    class Worker;
    friend class Body;

    int32_t housekeepingBody();
    int32_t diskBody();
    int32_t renderBody();
    void countPass(Thread thread);
    void stopThread(Thread thread);
    static void audioServerChanged(void* self);

    std::atomic<bool> quitting_{false};
    std::atomic<bool> running_{false};
    std::unique_ptr<FLock> diskLock_;
    std::unique_ptr<FLock> stateLock_;
    std::unique_ptr<FCondition> housekeepingTick_;
    // Blocks handed to the render worker, and blocks it has rendered: futex words, so
    // that a callback hands a block over without a lock.
    std::atomic<uint32_t> renderIssued_{0};
    std::atomic<uint32_t> renderDone_{0};
    // The disk thread's wake: a futex word, so that the audio thread can wake it without
    // taking a lock.
    std::atomic<uint32_t> diskWake_{0};
    std::atomic<int32_t> audioPriority_{1};
    std::atomic<uint32_t> policyGeneration_{0};
    std::atomic<bool> handOffAllowed_{true};
    std::atomic<int32_t> processorOverride_{0};
    std::unique_ptr<Body> threads_[3];
    // Held while an audio server's change reaches the render thread and while a thread's
    // body is dropped.
    std::mutex serverLock_;
    std::unique_ptr<Worker> worker_;
    std::atomic<int32_t> results_[3] = {};
    std::atomic<uint64_t> passes_[3] = {};
    mutable std::mutex observeLock_;
    std::condition_variable observed_;
    bool enabled_ = true;
};

EngineThreads& engineThreads();

} // namespace lumetra
