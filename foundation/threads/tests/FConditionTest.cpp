/*
 * Drives a condition object through its flag: a signal sets it, a wait passes on it, and the last
 * waiter to leave clears it. A closing waitTimeout(0) reads the flag without blocking, and would
 * itself clear a set one. Where several threads wait, the test first polls getWaiterCount() until
 * all are counted, since a signal sent earlier could be met by a thread that has not begun to
 * wait.
 */
#include "foundation/threads/FCondition.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::eventually;

// Long enough never to end in a test that works; a test that answers true proves the
// wait did not need its time.
constexpr int32_t kForever = 600000;

TEST(FCondition, TimedWaitAfterASignalAnswersAtOnceAndClearsTheFlag)
{
    FCondition condition;
    condition.signal();
    EXPECT_TRUE(condition.waitTimeout(kForever));
    EXPECT_FALSE(condition.waitTimeout(0));
}

TEST(FCondition, TimedWaitWithoutASignalAnswersFalseAfterItsTime)
{
    FCondition condition;
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(condition.waitTimeout(100));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
}

TEST(FCondition, WaitWithTheFlagSetPassesAndTheOnlyWaiterClearsIt)
{
    FCondition condition;
    condition.signalAll();
    condition.wait();
    EXPECT_EQ(condition.getWaiterCount(), 0);
    EXPECT_FALSE(condition.waitTimeout(0));

    // reset() must drop a signal that no waiter has used yet, so the wait of zero finds nothing.
    condition.signal();
    condition.reset();
    EXPECT_FALSE(condition.waitTimeout(0));
}

TEST(FCondition, FlagStaysSetUntilTheLastWaiterLeaves)
{
    FCondition condition;
    std::atomic<int> left{0};
    auto waiter = [&] {
        condition.wait();
        ++left;
    };
    std::thread first(waiter), second(waiter);
    ASSERT_TRUE(eventually([&] { return condition.getWaiterCount() == 2; }));

    condition.signal(); // wakes one; the other still waits, so the flag stays
    ASSERT_TRUE(eventually([&] { return left.load() == 1; }));
    EXPECT_EQ(condition.getWaiterCount(), 1);
    std::thread late(waiter); // passes on the flag that is still set
    late.join();
    EXPECT_EQ(left.load(), 2);

    // One of the first two threads still sleeps, and the flag is already set at this point. The
    // signal has to wake that sleeper all the same, or its join below hangs.
    condition.signal();
    ASSERT_TRUE(eventually([&] { return left.load() == 3; }));
    first.join();
    second.join();
    EXPECT_FALSE(condition.waitTimeout(0)); // the last one out cleared it
}

TEST(FCondition, SignalAllReleasesEveryWaiter)
{
    FCondition condition;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { condition.wait(); });
    ASSERT_TRUE(eventually([&] { return condition.getWaiterCount() == 3; }));
    condition.signalAll();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(condition.getWaiterCount(), 0);
    EXPECT_FALSE(condition.waitTimeout(0));
}

TEST(FCondition, TimedWaitWakesOnASignalFromAnotherThread)
{
    FCondition condition;
    std::atomic<bool> started{false};
    // started is set just before the wait, so the signal may come shortly before it or during it.
    // The flag makes both orders answer true.
    std::thread signaller([&] {
        ASSERT_TRUE(eventually([&] { return started.load(); }));
        condition.signal();
    });
    started = true;
    EXPECT_TRUE(condition.waitTimeout(kForever));
    signaller.join();
}

}} // namespace
} // namespace lumetra
