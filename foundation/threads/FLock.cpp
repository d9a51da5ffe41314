#include "foundation/threads/FLock.h"

#include "foundation/object/RealTimeGuard.h"

#include "platform/posix/PosixThread.h"

#include <cassert>
#include <condition_variable>
#include <mutex>

namespace lumetra {

namespace {

constexpr uint64_t pack(bool free, uint32_t waiters)
{
    return (static_cast<uint64_t>(waiters) << 32) | (free ? 1u : 0u);
}
constexpr bool freeOf(uint64_t state) { return (state & 1u) != 0; }
constexpr uint32_t waitersOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

} // namespace

struct FLock::Waiting {
    std::mutex mutex;
    std::condition_variable wake;
};

FLock::FLock(const char*) : state_(pack(true, 0)), waiting_(new Waiting) {}

FLock::~FLock()
{
    assert(freeOf(state_.load()) && "FLock destroyed while held");
    delete waiting_;
}

void FLock::lock()
{
    realTimeCheck("FLock::lock"); // the block path never takes a lock
    uintptr_t self = posix::currentThreadId();
    if (owner_.load(std::memory_order_relaxed) == self) {
        // Held by this thread, which alone changes the depth while it holds the lock.
        depth_.store(depth_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return;
    }
    uint64_t state = state_.load(std::memory_order_relaxed);
    if (freeOf(state)
        && state_.compare_exchange_strong(state, pack(false, waitersOf(state)),
                                          std::memory_order_acquire)) {
        owner_.store(self, std::memory_order_relaxed);
        return;
    }
    lockContended(self);
}

void FLock::lockContended(uintptr_t self)
{
    std::unique_lock<std::mutex> guard(waiting_->mutex);
    uint64_t state = state_.load();
    bool registered = false;
    for (;;) {
        if (freeOf(state)) {
            uint32_t waiters = waitersOf(state) - (registered ? 1 : 0);
            if (state_.compare_exchange_weak(state, pack(false, waiters)))
                break;
            continue;
        }
        if (!registered) {
            if (!state_.compare_exchange_weak(state, pack(false, waitersOf(state) + 1)))
                continue;
            registered = true;
        }
        waiting_->wake.wait(guard);
        state = state_.load();
    }
    owner_.store(self, std::memory_order_relaxed);
}

void FLock::unlock()
{
    int32_t depth = depth_.load(std::memory_order_relaxed);
    if (depth > 0) {
        depth_.store(depth - 1, std::memory_order_relaxed);
        return;
    }
    release(false);
}

void FLock::release(bool contended)
{
    uint64_t state = state_.load(std::memory_order_relaxed);
    for (;;) {
        if (freeOf(state))
            return; // an extra unlock changes nothing
        if (waitersOf(state) != 0 && !contended) {
            // Release under the mutex: a waiter cannot miss the wake-up, and nobody can
            // see the lock free and destroy it before the wake-up is done.
            std::lock_guard<std::mutex> guard(waiting_->mutex);
            release(true);
            return;
        }
        owner_.store(0, std::memory_order_relaxed);
        if (state_.compare_exchange_weak(state, pack(true, waitersOf(state)),
                                         std::memory_order_release)) {
            if (waitersOf(state) != 0)
                waiting_->wake.notify_one();
            return;
        }
    }
}

int32_t FLock::getCount() const
{
    return freeOf(state_.load()) ? 1 : -depth_.load(std::memory_order_relaxed);
}

int32_t FLock::getWaiterCount() const
{
    return static_cast<int32_t>(waitersOf(state_.load()));
}

} // namespace lumetra
