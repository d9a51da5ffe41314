#include "foundation/threads/FLock.h"

#include "foundation/object/RealTimeGuard.h"

#include "platform/posix/PosixThread.h"

#include <cassert>

namespace lumetra {

namespace {

constexpr uint32_t kFree = 0;
constexpr uint32_t kHeld = 1;
// Held, and a thread may be asleep on the word: the release must wake one.
constexpr uint32_t kHeldWithSleepers = 2;

// Most holders keep the lock for well under a microsecond, so a waiter first watches the
// word this many times before it goes to sleep; sleeping and waking cost far more.
constexpr int kSpins = 100;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

FLock::FLock(const char*) {}

FLock::~FLock()
{
    assert(word_.load() == kFree && "FLock destroyed while held");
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
    uint32_t expected = kFree;
    if (!word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed))
        lockContended();
    owner_.store(self, std::memory_order_relaxed);
}

bool FLock::try_lock()
{
    realTimeCheck("FLock::try_lock");
    uintptr_t self = posix::currentThreadId();
    if (owner_.load(std::memory_order_relaxed) == self) {
        depth_.store(depth_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return true;
    }
    uint32_t expected = kFree;
    if (!word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    owner_.store(self, std::memory_order_relaxed);
    return true;
}

void FLock::lockContended()
{
    for (int spin = 0; spin < kSpins; ++spin) {
        relax();
        uint32_t seen = word_.load(std::memory_order_relaxed);
        if (seen == kFree
            && word_.compare_exchange_weak(seen, kHeld, std::memory_order_acquire,
                                           std::memory_order_relaxed))
            return;
        if (seen == kHeldWithSleepers)
            break; // others already sleep: queue behind them rather than barge in
    }
    waiters_.fetch_add(1, std::memory_order_relaxed);
    // Taking the lock with the sleepers mark set is conservative: the next release wakes
    // one thread, which finds the lock held again or takes it.
    while (word_.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
        word_.wait(kHeldWithSleepers, std::memory_order_relaxed);
    waiters_.fetch_sub(1, std::memory_order_relaxed);
}

void FLock::unlock()
{
    int32_t depth = depth_.load(std::memory_order_relaxed);
    if (depth > 0) {
        depth_.store(depth - 1, std::memory_order_relaxed);
        return;
    }
    uint32_t state = word_.load(std::memory_order_relaxed);
    do {
        if (state == kFree)
            return; // an extra unlock changes nothing
        owner_.store(0, std::memory_order_relaxed);
    } while (!word_.compare_exchange_weak(state, kFree, std::memory_order_release,
                                          std::memory_order_relaxed));
    // The wake-up only names the word's address; it reads nothing there, so the lock may
    // already be destroyed by the thread that took it next.
    if (state == kHeldWithSleepers)
        word_.notify_one();
}

int32_t FLock::getCount() const
{
    return word_.load() == kFree ? 1 : -depth_.load(std::memory_order_relaxed);
}

int32_t FLock::getWaiterCount() const
{
    return waiters_.load();
}

} // namespace lumetra
