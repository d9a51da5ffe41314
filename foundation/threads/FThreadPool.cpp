/*
 * Jobs travel from addJob through a locked queue to the pool threads, with one semaphore count
 * signalled per queued record. A pool thread sleeps on that semaphore, pops a record, executes and
 * releases its job and frees the record. Stopping raises a flag, empties the queue, wakes the
 * sleepers and waits under the mutex until the running count is zero; only then are the threads
 * joined and deleted.
 */
#include "foundation/threads/FThreadPool.h"

#include "platform/posix/PosixProcessors.h"

namespace lumetra {

namespace {
std::atomic<int32_t> processorCache{0};
} // namespace

FPoolThread::FPoolThread(FThreadPool& pool) : pool_(pool) {}

int32_t FPoolThread::run()
{
    FThreadPool& pool = pool_;
    while (!pool.shutDown_.load(std::memory_order_acquire)) {
        if (!pool.jobs_.wait())
            break;
        if (!pool.shutDown_.load(std::memory_order_acquire)) {
            // The queue can be empty despite the count just taken: stop may have drained it after
            // the flag was read.
            if (auto* record = static_cast<FJobRecord*>(pool.queue_.pop())) {
                record->job->execute(record->argument);
                record->job->release();
                delete record;
            }
        } else {
            // Pass the wake-up on to another pool thread.
            pool.jobs_.signal();
        }
    }
    // The last use of the pool by this thread; once the count is zero, stop may go on and the pool
    // may be deleted.
    pool.threadEnded();
    return 0;
}

FThreadPool::FThreadPool(const char* name, int32_t maximum, int32_t priorityClass)
    : name_(name), maximum_(maximum < 1 ? getProcessorCount() : maximum), priorityClass_(priorityClass)
{
}

FThreadPool::~FThreadPool() { stop(); }

bool FThreadPool::addJob(FJob* job, uintptr_t argument)
{
    if (!job || shutDown_.load(std::memory_order_acquire))
        return false;
    auto* record = new FJobRecord{job, argument};
    if (!queue_.push(record)) {
        delete record;
        return false;
    }
    FPoolThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (running_ < maximum_) {
            // Counted before the thread exists, so that concurrent calls cannot start more than
            // the maximum between them.
            ++running_;
            thread = new FPoolThread(*this);
            threads_.push_back(thread);
            // The size already includes this thread, so the first label ends in 1.
            thread->label_.format("%s %d", name_.text(), static_cast<int>(threads_.size()));
        }
    }
    // Started outside the mutex, because threadEnded, which takes back the count after a failed
    // start, locks it itself.
    if (thread) {
        if (thread->start(nullptr, thread->getLabel()))
            thread->setPriority(priorityClass_);
        else
            threadEnded();
    }
    jobs_.signal();
    return true;
}

void FThreadPool::threadEnded()
{
    std::lock_guard<std::mutex> guard(mutex_);
    --running_;
    // Notified with the mutex held: stop cannot return from its wait before this thread has let go
    // of it.
    if (running_ == 0)
        lastEnded_.notify_all();
}

void FThreadPool::shutdown()
{
    stop();
    delete this;
}

void FThreadPool::stop()
{
    // Shutdown stops the pool and then deletes it, so the destructor comes here a second time.
    if (stopped_)
        return;
    stopped_ = true;
    shutDown_.store(true, std::memory_order_release);
    while (auto* record = static_cast<FJobRecord*>(queue_.pop())) {
        record->job->cancel();
        record->job->release();
        delete record;
    }
    std::vector<FPoolThread*> threads;
    {
        std::unique_lock<std::mutex> held(mutex_);
        // The list can outgrow the maximum, since a thread that failed to start stays in it: with
        // a maximum of 4 and one failure it may hold 5.
        jobs_.signal(std::max<int32_t>(maximum_, static_cast<int32_t>(threads_.size())));
        // Executing jobs run to their end first.
        lastEnded_.wait(held, [this] { return running_ == 0; });
        threads.swap(threads_);
    }
    // A count of zero only says that the bodies are done with the pool, so each system thread is
    // still joined before its object goes. A thread that never started returns from waitForExit at
    // once.
    for (FPoolThread* thread : threads) {
        thread->waitForExit();
        delete thread;
    }
}

int32_t FThreadPool::getRunningCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return running_;
}

int32_t FThreadPool::getThreadCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int32_t>(threads_.size());
}

const FPoolThread* FThreadPool::getThread(int32_t index) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(threads_.size()))
        return nullptr;
    return threads_[static_cast<size_t>(index)];
}

int32_t FThreadPool::getProcessorCount()
{
    int32_t count = processorCache.load(std::memory_order_relaxed);
    if (count < 1) {
        count = posix::processorCount();
        processorCache.store(count, std::memory_order_relaxed);
    }
    return count;
}

// Zero marks the cache as empty, so anything below 1 makes the next getProcessorCount ask the
// system again.
void FThreadPool::setProcessorCount(int32_t count) { processorCache.store(count < 1 ? 0 : count); }

} // namespace lumetra
