#include "foundation/threads/FLock.h"

#include "platform/posix/PosixThread.h"

#include <cassert>
#include <condition_variable>
#include <mutex>

namespace lumetra {

namespace {

constexpr uint64_t pack(int32_t count, uint32_t waiters)
{
    return (static_cast<uint64_t>(waiters) << 32) | static_cast<uint32_t>(count);
}
constexpr int32_t countOf(uint64_t state) { return static_cast<int32_t>(static_cast<uint32_t>(state)); }
constexpr uint32_t waitersOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

} // namespace

struct FLock::Waiting {
    std::mutex mutex;
    std::condition_variable wake;
};

FLock::FLock(const char*) : state_(pack(1, 0)), waiting_(new Waiting) {}

FLock::~FLock()
{
    assert(countOf(state_.load()) == 1 && "FLock destroyed while held");
    delete waiting_;
}

void FLock::lock()
{
    uintptr_t self = posix::currentThreadId();
    uint64_t state = state_.load(std::memory_order_relaxed);
    if (owner_.load(std::memory_order_relaxed) == self) {
        // Held by this thread: only it changes the count now (waiters change their half).
        while (!state_.compare_exchange_weak(state, pack(countOf(state) - 1, waitersOf(state)),
                                             std::memory_order_relaxed)) {
        }
        return;
    }
    if (countOf(state) == 1
        && state_.compare_exchange_strong(state, pack(0, waitersOf(state)),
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
        if (countOf(state) == 1) {
            uint32_t waiters = waitersOf(state) - (registered ? 1 : 0);
            if (state_.compare_exchange_weak(state, pack(0, waiters)))
                break;
            continue;
        }
        if (!registered) {
            if (!state_.compare_exchange_weak(state, pack(countOf(state), waitersOf(state) + 1)))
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
    release(false);
}

void FLock::release(bool contended)
{
    uint64_t state = state_.load(std::memory_order_relaxed);
    for (;;) {
        int32_t count = countOf(state);
        if (count >= 1)
            return; // already free
        if (count < 0) {
            if (state_.compare_exchange_weak(state, pack(count + 1, waitersOf(state)),
                                             std::memory_order_relaxed))
                return;
            continue;
        }
        if (waitersOf(state) != 0 && !contended) {
            // Release under the mutex: a waiter cannot miss the wake-up, and nobody can
            // see the lock free and destroy it before the wake-up is done.
            std::lock_guard<std::mutex> guard(waiting_->mutex);
            release(true);
            return;
        }
        owner_.store(0, std::memory_order_relaxed);
        if (state_.compare_exchange_weak(state, pack(1, waitersOf(state)),
                                         std::memory_order_release)) {
            if (waitersOf(state) != 0)
                waiting_->wake.notify_one();
            return;
        }
    }
}

int32_t FLock::getCount() const
{
    return countOf(state_.load());
}

int32_t FLock::getWaiterCount() const
{
    return static_cast<int32_t>(waitersOf(state_.load()));
}

} // namespace lumetra
