#pragma once
// Work off the main thread. A job (FJob) is queued with an argument; the worker or pool
// calls its execute and then its release once, or, for a job that never runs, its cancel
// and then its release. Neither owns the job beyond that release.

#include "foundation/object/FLockedQueue.h"
#include "foundation/text/CmStr.h"
#include "foundation/threads/FCondition.h"
#include "foundation/threads/FThread.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class FJob {
public:
    // Does the work on the worker's or pool's thread.
    virtual void execute(uintptr_t argument) = 0;
    // Called once after execute, or after cancel for a job that never ran.
    virtual void release() = 0;
    // Asks the job not to run, or to stop as soon as it can; for the running job it comes
    // from the thread that stops the worker while execute may still run.
    virtual void cancel() = 0;

protected:
    ~FJob() = default;
};

// One queued job and its argument, made and freed by the worker or pool.
struct FJobRecord {
    FJob* job;
    uintptr_t argument;
};

// One thread that runs queued jobs one after the other, in queuing order. The thread is
// started by the first job and lives until terminate.
class FWorkerThread : public FThread {
public:
    // Becomes the default worker when there is none.
    explicit FWorkerThread(const char* name = nullptr);
    // Stops the thread as terminate does (when it still runs) and clears the default
    // worker when it is this one.
    ~FWorkerThread() override;

    // The process-wide default worker, or null.
    static FWorkerThread* getDefault();
    static void setDefault(FWorkerThread* worker);

    // Queues the job; the first call starts the thread ("Worker Thread", priority class
    // 0). False when the record cannot be queued or after terminate.
    bool addJob(FJob* job, uintptr_t argument = 0);
    // After its current job the worker waits until resumed (or terminated); jobs queued
    // meanwhile wait in the queue.
    void pause();
    void resume();
    // Cancels the running job (which still finishes) and every queued job (cancelled and
    // released without running), waits for the thread to end and destroys the worker.
    void terminate();

    // The name given at construction; "" without one.
    const char* getName() const override { return name_.text(); }
    bool isStarted() const { return started_.load(std::memory_order_acquire); }
    bool isPaused() const { return paused_.load(std::memory_order_acquire); }

    int32_t run() override;

private:
    void stop();

    CmStr name_;
    FCondition wakeUp_{"FCondition"};
    FLockedQueue queue_;
    std::atomic<bool> started_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    // The record being executed; cleared under the queue's lock.
    FJobRecord* current_ = nullptr;
};

} // namespace lumetra
