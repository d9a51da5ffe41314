#include "foundation/threads/FLock.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::eventually;

template <typename Lock>
class RecursiveLockTest : public ::testing::Test {};
using LockTypes = ::testing::Types<FLock, FRecursiveLock>;
TYPED_TEST_SUITE(RecursiveLockTest, LockTypes);

TYPED_TEST(RecursiveLockTest, CountsEveryLevelAndIgnoresAnExtraUnlock)
{
    TypeParam lock;
    EXPECT_EQ(lock.getCount(), 1);
    const int32_t whileLocking[] = {0, -1, -2};
    for (int32_t expected : whileLocking) {
        lock.lock();
        EXPECT_EQ(lock.getCount(), expected);
    }
    const int32_t whileUnlocking[] = {-1, 0, 1};
    for (int32_t expected : whileUnlocking) {
        lock.unlock();
        EXPECT_EQ(lock.getCount(), expected);
    }
    lock.unlock();
    EXPECT_EQ(lock.getCount(), 1);
    lock.lock();
    EXPECT_EQ(lock.getCount(), 0);
    lock.unlock();
}

TEST(FLock, AnotherThreadGetsTheLockOnlyAfterTheLastRelease)
{
    FLock lock;
    for (int i = 0; i < 3; ++i)
        lock.lock();

    std::atomic<bool> acquired{false};
    std::thread other([&] {
        lock.lock();
        acquired = true;
        EXPECT_EQ(lock.getCount(), 0);
        lock.unlock();
    });
    ASSERT_TRUE(eventually([&] { return lock.getWaiterCount() == 1; }));
    lock.unlock();
    lock.unlock();
    EXPECT_EQ(lock.getCount(), 0);
    EXPECT_FALSE(acquired.load());
    lock.unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(lock.getCount(), 1);
    EXPECT_EQ(lock.getWaiterCount(), 0);
}

// A try takes a free lock, one more level of a lock its thread holds, and never a lock
// another thread holds (it returns at once), before and after that thread lets go.
TEST(FLock, ATryTakesAFreeOrOwnLockAndNeverAnotherThreads)
{
    FLock lock;
    ASSERT_TRUE(lock.try_lock());
    EXPECT_EQ(lock.getCount(), 0);
    ASSERT_TRUE(lock.try_lock());
    EXPECT_EQ(lock.getCount(), -1);
    bool tookHeld = true;
    std::thread([&] { tookHeld = lock.try_lock(); }).join();
    EXPECT_FALSE(tookHeld);
    EXPECT_EQ(lock.getWaiterCount(), 0);
    lock.unlock();
    std::thread([&] { tookHeld = lock.try_lock(); }).join();
    EXPECT_FALSE(tookHeld) << "one level is still held";
    lock.unlock();
    EXPECT_EQ(lock.getCount(), 1);
    bool tookFree = false;
    std::thread([&] {
        tookFree = lock.try_lock();
        if (tookFree)
            lock.unlock();
    }).join();
    EXPECT_TRUE(tookFree);
    EXPECT_EQ(lock.getCount(), 1);
}

TEST(FLock, AnExtraUnlockDoesNotLetTwoThreadsIn)
{
    FLock lock;
    lock.unlock();
    lock.lock();
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        std::lock_guard<FLock> guard(lock);
        acquired = true;
    });
    ASSERT_TRUE(eventually([&] { return lock.getWaiterCount() == 1; }));
    EXPECT_FALSE(acquired.load());
    lock.unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
}

TEST(FLock, ExcludesOtherThreadsUnderContention)
{
    FLock lock;
    int64_t total = 0; // guarded by lock; ThreadSanitizer sees any unguarded access
    int32_t depth = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                lock.lock();
                lock.lock();
                EXPECT_EQ(depth++, 0);
                ++total;
                --depth;
                lock.unlock();
                lock.unlock();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(total, 20000);
    EXPECT_EQ(lock.getCount(), 1);
    EXPECT_EQ(lock.getWaiterCount(), 0);
}

TEST(FLock, WakesEverySleeperWhenHoldersYieldInsideTheLock)
{
    // Holders give up the processor while they hold the lock, so the others outlast their
    // spin and sleep on the lock word; every release to free must wake one of them (a lost
    // wake-up hangs the test) and only one thread is ever inside.
    FLock lock;
    int64_t total = 0; // guarded by lock
    std::atomic<int32_t> inside{0};
    std::atomic<int32_t> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                {
                    std::lock_guard<FLock> guard(lock);
                    if (inside.fetch_add(1) != 0)
                        overlaps.fetch_add(1);
                    ++total;
                    if ((i + t) % 4 == 0)
                        std::this_thread::yield();
                    inside.fetch_sub(1);
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(total, 8 * 400);
    EXPECT_EQ(lock.getCount(), 1);
    EXPECT_EQ(lock.getWaiterCount(), 0);
}

TEST(FLock, CanBeDestroyedByTheThreadThatTookItLast)
{
    // The releasing thread must not touch the lock after another thread could take it.
    for (int round = 0; round < 200; ++round) {
        auto* lock = new FLock;
        lock->lock();
        std::thread other([lock] {
            lock->lock();
            lock->unlock();
            delete lock;
        });
        ASSERT_TRUE(eventually([&] { return lock->getWaiterCount() == 1; }));
        lock->unlock();
        other.join();
    }
}

}} // namespace
} // namespace lumetra
