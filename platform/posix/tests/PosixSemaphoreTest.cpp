/*
 * Checks the semaphore's count, its timeout, its first-in-first-out hand-off and its operation
 * counter. SemaphoreHolder destroys the semaphore when the scope ends, so threads that wait on it
 * must be joined before that. The tests watch semaphoreWaiterCount instead of sleeping, which
 * makes the order of arrival certain.
 */
#include "platform/posix/PosixSemaphore.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra::posix {
namespace { namespace LUMETRA_UNIT {

using lumetra::testing::eventually;

struct SemaphoreHolder {
    explicit SemaphoreHolder(int32_t count) : semaphore(createSemaphore(count)) {}
    ~SemaphoreHolder() { if (semaphore) destroySemaphore(semaphore); }
    Semaphore* semaphore;
};

TEST(PosixSemaphore, CountsAndRefusesNegativeInitialCount)
{
    EXPECT_EQ(createSemaphore(-1), nullptr);

    SemaphoreHolder s(2);
    ASSERT_NE(s.semaphore, nullptr);
    EXPECT_TRUE(waitSemaphore(s.semaphore, 0));
    EXPECT_TRUE(waitSemaphore(s.semaphore, 0));
    EXPECT_FALSE(waitSemaphore(s.semaphore, 0));
    signalSemaphore(s.semaphore);
    EXPECT_TRUE(waitSemaphore(s.semaphore, 0));
}

TEST(PosixSemaphore, TimedWaitEndsAfterItsTimeAndTakesNothingLater)
{
    SemaphoreHolder s(0);
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitSemaphore(s.semaphore, 30));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    EXPECT_EQ(semaphoreWaiterCount(s.semaphore), 0);
    // The timed-out waiter left the queue: the next signal is kept as a count.
    signalSemaphore(s.semaphore);
    EXPECT_TRUE(waitSemaphore(s.semaphore, 0));
}

TEST(PosixSemaphore, HandsCountsToWaitersFirstInFirstOut)
{
    SemaphoreHolder s(0);
    std::mutex orderLock;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        // i is captured by value because the loop moves on while the thread waits; the rest is
        // captured by reference and outlives the join.
        waiters.emplace_back([&, i] {
            EXPECT_TRUE(waitSemaphore(s.semaphore, -1));
            std::lock_guard<std::mutex> guard(orderLock);
            order.push_back(i);
        });
        // Queue them one after the other so that their arrival order is known.
        ASSERT_TRUE(eventually([&] { return semaphoreWaiterCount(s.semaphore) == i + 1; }));
    }
    for (int i = 0; i < 3; ++i) {
        signalSemaphore(s.semaphore);
        // Each signal is followed until its waiter has recorded itself. With two waiters released
        // at once, they could reach orderLock in another order than they were served.
        ASSERT_TRUE(eventually([&] {
            std::lock_guard<std::mutex> guard(orderLock);
            return order.size() == size_t(i + 1);
        }));
        // A thread that arrives now cannot take a count handed to an earlier waiter.
        EXPECT_FALSE(waitSemaphore(s.semaphore, 0));
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(PosixSemaphore, CountsEveryOperation)
{
    SemaphoreHolder s(0);
    uint64_t before = semaphoreOperationCount();
    signalSemaphore(s.semaphore);
    waitSemaphore(s.semaphore, 0);
    // This wait finds the count at 0 and fails, yet it is counted: one signal and two waits make
    // 3.
    waitSemaphore(s.semaphore, 0);
    EXPECT_EQ(semaphoreOperationCount() - before, 3u);
}

}} // namespace
} // namespace lumetra::posix
