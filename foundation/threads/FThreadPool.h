#pragma once
// Runs queued jobs (FJob, see FWorkerThread.h) on up to a fixed number of threads, by
// default one per processor. Threads start one per queued job until the maximum is
// reached and live until shutdown.

#include "foundation/object/FLockedQueue.h"
#include "foundation/text/CmStr.h"
#include "foundation/threads/FSemaphore.h"
#include "foundation/threads/FThread.h"
#include "foundation/threads/FWorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumetra {

class FThreadPool;

// One thread of a pool; it takes the pool's jobs until the pool shuts down.
class FPoolThread : public FThread {
public:
    explicit FPoolThread(FThreadPool& pool);
    int32_t run() override;
    // The name the thread was started with ("<pool name> <serial>").
    const char* getLabel() const { return label_.text(); }

private:
    friend class FThreadPool;
    FThreadPool& pool_;
    CmStr label_;
};

class FThreadPool {
public:
    // A maximum below 1 is replaced by the processor count.
    FThreadPool(const char* name, int32_t maximum, int32_t priorityClass);
    // Stops the pool as shutdown does, when that has not happened yet.
    virtual ~FThreadPool();
    FThreadPool(const FThreadPool&) = delete;
    FThreadPool& operator=(const FThreadPool&) = delete;

    // Queues the job and starts one more thread while fewer than the maximum run. False
    // after shutdown.
    bool addJob(FJob* job, uintptr_t argument = 0);
    // Refuses new jobs, cancels and releases the queued ones, lets executing jobs finish,
    // waits for every thread that was started and destroys the pool.
    void shutdown();

    int32_t getMaximum() const { return maximum_; }
    // Threads started and not yet ended.
    int32_t getRunningCount() const;
    // Threads started so far, and each one (in start order).
    int32_t getThreadCount() const;
    const FPoolThread* getThread(int32_t index) const;

    // The processor count, asked once and cached.
    static int32_t getProcessorCount();
    // Tests fake the machine: a count of 1 or more replaces the cached one; 0 asks again.
    static void setProcessorCount(int32_t count);

private:
    friend class FPoolThread;
    void stop();
    void threadEnded();

    CmStr name_;
    FSemaphore jobs_{0, "ThreadWorker"};
    FLockedQueue queue_;
    int32_t maximum_;
    int32_t priorityClass_;
    std::atomic<bool> shutDown_{false};
    bool stopped_ = false;

    // Threads end on their own; the count that shutdown waits on is guarded by a mutex so
    // that no thread touches the pool after shutdown has seen it reach zero.
    mutable std::mutex mutex_;
    std::condition_variable lastEnded_;
    int32_t running_ = 0;
    std::vector<FPoolThread*> threads_;
};

} // namespace lumetra
