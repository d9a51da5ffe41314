#include "foundation/threads/FWorkerThread.h"

#include <mutex>

namespace lumetra {

namespace {
std::atomic<FWorkerThread*> defaultWorker{nullptr};
} // namespace

FWorkerThread::FWorkerThread(const char* name) : name_(name)
{
    FWorkerThread* none = nullptr;
    defaultWorker.compare_exchange_strong(none, this);
}

FWorkerThread::~FWorkerThread()
{
    stop();
    FWorkerThread* self = this;
    defaultWorker.compare_exchange_strong(self, nullptr);
}

FWorkerThread* FWorkerThread::getDefault() { return defaultWorker.load(); }
void FWorkerThread::setDefault(FWorkerThread* worker) { defaultWorker.store(worker); }

bool FWorkerThread::addJob(FJob* job, uintptr_t argument)
{
    if (!job || stop_.load(std::memory_order_acquire))
        return false;
    auto* record = new FJobRecord{job, argument};
    if (!queue_.push(record)) {
        delete record;
        return false;
    }
    if (!started_.exchange(true, std::memory_order_acq_rel)) {
        start(nullptr, "Worker Thread");
        setPriority(0);
    }
    wakeUp_.signal();
    return true;
}

void FWorkerThread::pause() { paused_.store(true, std::memory_order_release); }

void FWorkerThread::resume()
{
    if (paused_.exchange(false, std::memory_order_acq_rel))
        wakeUp_.signal();
}

void FWorkerThread::terminate()
{
    stop();
    delete this;
}

void FWorkerThread::stop()
{
    if (stop_.exchange(true, std::memory_order_acq_rel))
        return;
    paused_.store(false, std::memory_order_release);
    {
        std::lock_guard<FLock> guard(queue_.getLock());
        if (current_)
            current_->job->cancel();
        while (auto* record = static_cast<FJobRecord*>(queue_.pop())) {
            record->job->cancel();
            record->job->release();
            delete record;
        }
    }
    wakeUp_.signal();
    // A worker that never got a job has no thread to wait for.
    if (started_.load(std::memory_order_acquire))
        waitForExit(1000);
}

int32_t FWorkerThread::run()
{
    while (!stop_.load(std::memory_order_acquire)) {
        // Paused: queued jobs wait for resume (a new job's signal only looks again).
        if (paused_.load(std::memory_order_acquire)) {
            wakeUp_.wait();
            continue;
        }
        FJobRecord* record;
        {
            std::lock_guard<FLock> guard(queue_.getLock());
            // A terminate that cleared the pause empties the queue itself.
            if (stop_.load(std::memory_order_acquire))
                break;
            record = static_cast<FJobRecord*>(queue_.pop());
            current_ = record;
        }
        if (record) {
            record->job->execute(record->argument);
            // No longer the running job before it is released: a terminate meanwhile must
            // not cancel a job that its release may have destroyed.
            {
                std::lock_guard<FLock> guard(queue_.getLock());
                current_ = nullptr;
            }
            record->job->release();
            delete record;
        } else {
            wakeUp_.wait();
        }
    }
    return 0;
}

} // namespace lumetra
