#pragma once
// The program's recursive lock. The thread that takes a free lock may take it again any
// number of times and gives it back as often; other threads block until it is free, and
// each release to free wakes one of them. An extra unlock of a free lock does nothing.
//
// It meets BasicLockable, so std::lock_guard<FLock> and std::unique_lock<FLock> hold it
// for a scope. Uncontended lock and unlock are one atomic operation each, nested levels
// none. A thread that finds the lock held watches it briefly, then sleeps on the lock word
// until a release wakes it.

#include <atomic>
#include <cstdint>

namespace lumetra {

class FLock {
public:
    // The name is a label for readers of the code ("FLock"); it is not kept.
    explicit FLock(const char* name = "FLock");
    // The lock must be free.
    ~FLock();
    FLock(const FLock&) = delete;
    FLock& operator=(const FLock&) = delete;

    void lock();
    // Takes the lock (one more level for its holder) only when that needs no waiting.
    bool try_lock();
    // Gives back one level. Does not check that the caller owns the lock.
    void unlock();

    // Diagnostics: 1 when free, 0 when held once, -n when held n + 1 times.
    int32_t getCount() const;
    // Diagnostics: threads blocked in lock.
    int32_t getWaiterCount() const;

private:
    void lockContended();

    // Free, held, or held with threads asleep on this word; waiters sleep on the word
    // itself, so no second mutex or condition stands behind the lock.
    std::atomic<uint32_t> word_{0};
    // Threads in the blocking part of lock (diagnostics only).
    std::atomic<int32_t> waiters_{0};
    // Levels taken by the holder beyond the first (the count is -depth while held).
    std::atomic<int32_t> depth_{0};
    // The thread that took the lock from free; cleared before it becomes free again, so a
    // thread that reads its own id here holds the lock.
    std::atomic<uintptr_t> owner_{0};
};

// The same lock under its own name.
class FRecursiveLock : public FLock {
public:
    explicit FRecursiveLock(const char* name = "FRecursiveLock") : FLock(name) {}
};

} // namespace lumetra
