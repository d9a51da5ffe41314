/*
 * Checks the counting semaphore, whose wait takes a time limit, and the fast one, which turns to a
 * system semaphore only when a thread has to block. For the fast one,
 * posix::semaphoreOperationCount() shows whether that happened: an unchanged count means no system
 * call, a higher one tells the test that a waiter is blocking. The answers of signal and wait
 * report the same thing from each side.
 */
#include "foundation/threads/FSemaphore.h"
#include "platform/posix/PosixSemaphore.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::eventually;

TEST(FSemaphore, CountsSignalsAndWaits)
{
    FSemaphore semaphore(1);
    // The initial count of 1 pays for this wait and leaves nothing for the next. The signal of 3
    // then pays for exactly three more.
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));
    semaphore.signal(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(FSemaphore, TimedWaitAnswersFalseAfterItsTime)
{
    FSemaphore semaphore(0);
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.wait(50));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
}

TEST(FSemaphore, UnlimitedWaitEndsWithASignal)
{
    FSemaphore semaphore(0);
    std::atomic<bool> acquired{false};
    // A limit of -1 waits without end. The signal may come before the wait starts; the count keeps
    // it, so the order does not matter.
    std::thread waiter([&] { acquired = semaphore.wait(-1); });
    semaphore.signal(1);
    waiter.join();
    EXPECT_TRUE(acquired.load());
}

TEST(FSemaphore, NegativeInitialCountLeavesItInert)
{
    FSemaphore semaphore(-1);
    semaphore.signal(2);
    EXPECT_FALSE(semaphore.wait(-1)); // answers at once instead of blocking
}

TEST(FFastSemaphore, HandOffWithoutBlockingMakesNoSystemCall)
{
    FFastSemaphore semaphore;
    uint64_t before = posix::semaphoreOperationCount();
    // The count goes 1, 0, 2, 1, 0 and does not fall below zero. So signal answers false because
    // it had nobody to wake, and wait answers false because it did not block.
    EXPECT_FALSE(semaphore.signal(1));
    EXPECT_FALSE(semaphore.wait(1));
    EXPECT_FALSE(semaphore.signal(2));
    EXPECT_FALSE(semaphore.wait(1));
    EXPECT_FALSE(semaphore.wait(1));
    EXPECT_EQ(posix::semaphoreOperationCount(), before);
}

TEST(FFastSemaphore, ABlockedWaiterIsWokenBySignal)
{
    FFastSemaphore semaphore;
    uint64_t before = posix::semaphoreOperationCount();
    std::atomic<bool> blocked{false};
    std::thread waiter([&] { blocked = semaphore.wait(1); });
    // The waiter has gone to the system semaphore: the counter says somebody waits.
    ASSERT_TRUE(eventually([&] { return posix::semaphoreOperationCount() > before; }));
    EXPECT_TRUE(semaphore.signal(1));
    waiter.join();
    EXPECT_TRUE(blocked.load());
}

TEST(FFastSemaphore, SignalOfSeveralWakesAsManyWaiters)
{
    FFastSemaphore semaphore;
    uint64_t before = posix::semaphoreOperationCount();
    std::thread first([&] { semaphore.wait(1); });
    std::thread second([&] { semaphore.wait(1); });
    // Waits for one operation from each of the two waiters, so that signal(2) meets both. If it
    // released only one, a join would hang.
    ASSERT_TRUE(eventually([&] { return posix::semaphoreOperationCount() >= before + 2; }));
    EXPECT_TRUE(semaphore.signal(2));
    first.join();
    second.join();
}

TEST(FFastSemaphore, PassesEveryItemBetweenThreads)
{
    FFastSemaphore items, slots;
    constexpr int kCount = 20000;
    int64_t sum = 0;
    // Four free slots let the producer run at most four items ahead, so both threads keep meeting
    // an empty semaphore and take the blocking path as well as the fast one.
    slots.signal(4);
    std::thread consumer([&] {
        for (int i = 0; i < kCount; ++i) {
            items.wait(1);
            // Only the consumer touches sum until the join, so it needs no lock.
            sum += i;
            slots.signal(1);
        }
    });
    for (int i = 0; i < kCount; ++i) {
        slots.wait(1);
        items.signal(1);
    }
    consumer.join();
    EXPECT_EQ(sum, int64_t(kCount) * (kCount - 1) / 2);
}

}} // namespace
} // namespace lumetra
