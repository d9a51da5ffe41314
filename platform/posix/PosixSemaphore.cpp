/*
 * Counts and queues under one mutex per semaphore: a wait takes a count at once or links a record
 * at the tail, and a signal serves the head. The count is positive only while the queue is empty,
 * because a signal that finds a waiter grants to it and leaves the count alone.
 */
#include "platform/posix/PosixSemaphore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumetra::posix {

namespace {
std::atomic<uint64_t> operations{0};
}

class Semaphore {
public:
    explicit Semaphore(int32_t count) : count_(count) {}

    bool wait(int32_t milliseconds)
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (count_ > 0) { // a positive count means nobody waits
            --count_;
            return true;
        }
        if (milliseconds == 0)
            return false;

        // Lives on this thread's stack, so it must leave the list before wait returns: signal
        // unlinks it when granting, the time-out path does so itself.
        Waiter self;
        (tail_ ? tail_->next : head_) = &self;
        tail_ = &self;
        if (milliseconds < 0) {
            self.wake.wait(guard, [&] { return self.granted; });
            return true;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // The predicate is tested again under the lock at the deadline, so a grant arriving just
        // then is not lost.
        if (self.wake.wait_until(guard, deadline, [&] { return self.granted; }))
            return true;
        unlink(&self);
        return false;
    }

    void signal()
    {
        std::lock_guard<std::mutex> guard(lock_);
        Waiter* first = head_;
        if (!first) {
            ++count_;
            return;
        }
        // With A and B queued, this grants A, and a newcomer queues behind B. Notifying under the
        // lock keeps A from returning and destroying its condition too early.
        unlink(first);
        first->granted = true;
        first->wake.notify_one();
    }

    int32_t waiterCount()
    {
        std::lock_guard<std::mutex> guard(lock_);
        int32_t count = 0;
        for (Waiter* w = head_; w; w = w->next)
            ++count;
        return count;
    }

private:
    struct Waiter {
        std::condition_variable wake;
        bool granted = false;
        Waiter* next = nullptr;
    };

    // Needs lock_ held. A timed-out waiter can be anywhere, hence the walk.
    void unlink(Waiter* waiter)
    {
        Waiter* previous = nullptr;
        for (Waiter* w = head_; w; previous = w, w = w->next) {
            if (w != waiter)
                continue;
            (previous ? previous->next : head_) = w->next;
            if (tail_ == w)
                tail_ = previous;
            w->next = nullptr;
            return;
        }
    }

    std::mutex lock_;
    int32_t count_;
    // Waiting threads, oldest first; each waits on its own condition so that a signal
    // wakes exactly the thread it is handed to.
    Waiter* head_ = nullptr;
    Waiter* tail_ = nullptr;
};

Semaphore* createSemaphore(int32_t initialCount)
{
    if (initialCount < 0)
        return nullptr;
    return new Semaphore(initialCount);
}

void destroySemaphore(Semaphore* semaphore)
{
    delete semaphore;
}

bool waitSemaphore(Semaphore* semaphore, int32_t milliseconds)
{
    // Counted before the wait, so tries and time-outs count too.
    operations.fetch_add(1, std::memory_order_relaxed);
    return semaphore->wait(milliseconds);
}

void signalSemaphore(Semaphore* semaphore)
{
    operations.fetch_add(1, std::memory_order_relaxed);
    semaphore->signal();
}

int32_t semaphoreWaiterCount(Semaphore* semaphore)
{
    return semaphore->waiterCount();
}

uint64_t semaphoreOperationCount()
{
    return operations.load(std::memory_order_relaxed);
}

} // namespace lumetra::posix
