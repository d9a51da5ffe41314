/*
 * Checks a thread object's life, from start through the wait for its exit, and how its priority
 * class 0 to 3 turns into system scheduling. The scheduling tests install a recorder in place of
 * the system scheduler and read back what each thread was given. Most threads here block on a
 * gate, so a test decides when the body ends. A thread must be waited for before its object is
 * destroyed, which the gated class does in its destructor and the other classes leave to the test.
 */
#include "foundation/threads/FThread.h"
#include "platform/posix/PosixPriorities.h"
#include "platform/posix/PosixScheduler.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using posix::RecordingScheduler;
using posix::SchedulingParameters;
using posix::SchedulingPolicy;
using posix::SchedulingResult;
using testing::eventually;
using testing::Gate;

// A thread whose body waits until the test lets it end.
class GatedThread : public FThread {
public:
    // Ends the body before gate and running are destroyed, since the body uses both. It also lets
    // a test that returns early on a failed ASSERT leave no running thread behind.
    ~GatedThread() override
    {
        gate.open();
        waitForExit();
    }
    int32_t run() override
    {
        // Set before the gate blocks, so a test that sees it knows the body has been entered.
        running = true;
        return gate.pass() ? 7 : -1;
    }
    Gate gate;
    std::atomic<bool> running{false};
};

// Installs the recording scheduler for one test.
class FThreadScheduling : public ::testing::Test {
protected:
    void SetUp() override { posix::setScheduler(&recorder); }
    // The installed scheduler is a member of the fixture, so the pointer has to go before the
    // fixture does.
    void TearDown() override { posix::setScheduler(nullptr); }
    RecordingScheduler recorder;
};

TEST_F(FThreadScheduling, PriorityClassSetBeforeStartIsAppliedByStart)
{
    struct Case {
        int32_t priorityClass;
        SchedulingParameters given;
        size_t changes; // a thread already at its class's scheduling needs no call
    };
    // Class 1 is the class a new thread has, and its row expects no scheduler call. Classes 0 and
    // 1 share time; 2 and 3 ask for real time.
    const Case cases[] = {
        {0, {SchedulingPolicy::timeSharing, 0}, 1},
        {1, {SchedulingPolicy::timeSharing, 31}, 0},
        {2, {SchedulingPolicy::roundRobin, 39}, 1},
        {3, {SchedulingPolicy::roundRobin, 48}, 1},
    };
    for (const Case& c : cases) {
        // A new recorder for each row keeps the count of changes to that row's thread alone. It is
        // declared before the thread and so outlives it.
        RecordingScheduler fresh;
        posix::setScheduler(&fresh);
        GatedThread thread;
        EXPECT_EQ(thread.getPriority(), 1);
        EXPECT_FALSE(thread.setPriority(c.priorityClass)) << "no system thread yet";
        EXPECT_EQ(thread.getPriority(), c.priorityClass);
        ASSERT_TRUE(thread.start(nullptr, "Timer"));
        EXPECT_EQ(fresh.parametersOf(thread.getHandle()), c.given) << c.priorityClass;
        EXPECT_EQ(fresh.changes().size(), c.changes) << c.priorityClass;
        thread.gate.open();
        thread.waitForExit();
        // fresh ends with this round, so the fixture's recorder takes its place first.
        posix::setScheduler(&recorder);
    }
}

TEST_F(FThreadScheduling, SetPriorityOnARunningThreadCallsTheSchedulerOnlyForAChange)
{
    GatedThread thread;
    ASSERT_TRUE(thread.start());
    // The first call moves the thread from class 1 to 3 and is the one recorded change. The second
    // finds it there already and answers true without a call.
    EXPECT_TRUE(thread.setPriority(3));
    EXPECT_TRUE(thread.setPriority(3));
    ASSERT_EQ(recorder.changes().size(), 1u);
    EXPECT_EQ(recorder.parametersOf(thread.getHandle()),
              (SchedulingParameters{SchedulingPolicy::roundRobin, 48}));

    // Classes outside 0 to 3 are turned down before the scheduler is asked, and the stored class
    // stays 3.
    EXPECT_FALSE(thread.setPriority(4));
    EXPECT_FALSE(thread.setPriority(-1));
    EXPECT_EQ(thread.getPriority(), 3);
    EXPECT_EQ(recorder.changes().size(), 1u);
}

TEST_F(FThreadScheduling, RefusedRealTimeIsReportedAndLeavesTheThreadAsItWas)
{
    recorder.setRefuseRealTime(true);
    GatedThread thread;
    // Only stores the class; start() makes the attempt. The refusal does not keep the thread from
    // starting.
    thread.setPriority(2);
    ASSERT_TRUE(thread.start());
    // The thread never reached the scheduling of class 2, so asking again for the same class makes
    // a second attempt instead of counting as no change.
    EXPECT_FALSE(thread.setPriority(2));
    auto changes = recorder.changes();
    ASSERT_EQ(changes.size(), 2u); // start's attempt and this one
    EXPECT_EQ(changes[0].result, SchedulingResult::refused);
    EXPECT_EQ(recorder.parametersOf(thread.getHandle()), SchedulingParameters{});
    EXPECT_TRUE(thread.setPriority(0));
}

TEST_F(FThreadScheduling, RunningRealTimeClassesFollowAnAudioServerThatComesAndGoes)
{
    GatedThread classes[4];
    for (int32_t c = 0; c < 4; ++c) {
        classes[c].setPriority(c);
        ASSERT_TRUE(classes[c].start());
    }
    // One that an owner moved off its class's scheduling (as the engine's workers are):
    // a server change leaves a time-sharing class's thread alone.
    GatedThread own;
    ASSERT_TRUE(own.start());
    // Goes to the recorder directly, so the thread object still has class 1 while its scheduling
    // is fifo 63. Every step below must leave that pair alone.
    ASSERT_EQ(recorder.setScheduling(own.getHandle(), {SchedulingPolicy::fifo, 63}), SchedulingResult::applied);

    const SchedulingParameters alone[4] = {{SchedulingPolicy::timeSharing, 0},
                                           {SchedulingPolicy::timeSharing, 31},
                                           {SchedulingPolicy::roundRobin, 39},
                                           {SchedulingPolicy::roundRobin, 48}};
    // A default JACK server: clients at 5, at most 9.
    const SchedulingParameters beside[4] = {alone[0], alone[1], {SchedulingPolicy::roundRobin, 3},
                                            {SchedulingPolicy::fifo, 4, true}};
    // When the server runs without real time, classes 2 and 3 drop to the scheduling of class 1.
    const SchedulingParameters shared{SchedulingPolicy::timeSharing, 31};
    const SchedulingParameters notRealTime[4] = {alone[0], alone[1], shared, shared};
    // The steps run in order on the same threads, so each starts from what the last one left. The
    // empty entries show that the classes return in full once a server is gone.
    const struct {
        const char* name;
        posix::AudioServerPriorities server;
        const SchedulingParameters* expected;
    } steps[] = {
        {"server 10", {true, true, 5, 9}, beside},
        {"gone", {}, alone},
        {"not real time", {true, false, -1, -1}, notRealTime},
        {"gone again", {}, alone},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The expectations follow without polling, so the running threads must have been moved by
        // the time this call returns.
        posix::setAudioServerPriorities(step.server);
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(recorder.parametersOf(classes[c].getHandle()), step.expected[c]) << c;
        EXPECT_EQ(recorder.parametersOf(own.getHandle()), (SchedulingParameters{SchedulingPolicy::fifo, 63}));
    }

    // A thread started beside a server takes the mapped class at once.
    posix::setAudioServerPriorities({true, true, 65, 69});
    GatedThread late;
    late.setPriority(3);
    ASSERT_TRUE(late.start());
    // Class 3 goes one below the server's client priority: 65 gives 64, as 5 gave 4 above.
    EXPECT_EQ(recorder.parametersOf(late.getHandle()), (SchedulingParameters{SchedulingPolicy::fifo, 64, true}));
    // The server setting outlasts the test's objects, so it is cleared for the tests that follow.
    posix::setAudioServerPriorities({});
}

TEST(FThread, StartsOnceAndWaitsForTheBody)
{
    GatedThread thread;
    EXPECT_EQ(thread.getHandle(), nullptr);
    EXPECT_EQ(thread.getName(), nullptr);
    ASSERT_TRUE(thread.start());
    EXPECT_NE(thread.getHandle(), nullptr);
    EXPECT_FALSE(thread.start());
    ASSERT_TRUE(eventually([&] { return thread.running.load(); }));
    thread.gate.open();
    EXPECT_TRUE(thread.waitForExit(1));
    // Waiting for the exit gives up the handle. Further waits still answer true, but the object
    // cannot be started a second time.
    EXPECT_EQ(thread.getHandle(), nullptr);
    EXPECT_TRUE(thread.waitForExit(1));
    EXPECT_FALSE(thread.start());
}

TEST(FThread, WaitForExitIgnoresItsTimeLimit)
{
    class Busy : public FThread {
    public:
        int32_t run() override
        {
            FThread::sleep(200);
            done = true;
            return 0;
        }
        std::atomic<bool> done{false};
    } thread;
    ASSERT_TRUE(thread.start());
    // The body sets done only after its sleep, so finding it true right after this call shows that
    // the wait lasted to the end of the body.
    EXPECT_TRUE(thread.waitForExit(1));
    EXPECT_TRUE(thread.done.load());
}

TEST(FThread, WaitForExitOfANeverStartedThreadAnswersTrue)
{
    FThread thread;
    EXPECT_TRUE(thread.waitForExit(1000));
    EXPECT_FALSE(thread.kill());
}

TEST(FThread, SeveralThreadsMayWaitForTheSameExit)
{
    GatedThread thread;
    ASSERT_TRUE(thread.start());
    // The gate opens without a check that this thread is waiting yet, so its wait may begin before
    // or after the exit. Both must answer true.
    std::thread other([&] { EXPECT_TRUE(thread.waitForExit()); });
    thread.gate.open();
    EXPECT_TRUE(thread.waitForExit());
    other.join();
}

TEST(FThread, KillAsksTheBodyToStopAndEndsItsSleep)
{
    class Looping : public FThread {
    public:
        int32_t run() override
        {
            while (!isStopRequested()) {
                ++rounds;
                // Ten minutes, so the test ends in good time only if kill() cuts the sleep short.
                // The loop then sees the request and leaves with rounds still at 1.
                FThread::sleep(600000);
            }
            return 0;
        }
        std::atomic<int> rounds{0};
    } thread;
    ASSERT_TRUE(thread.start());
    // Makes sure the body is past its first look at the stop request; a kill before that would end
    // it with rounds at 0.
    ASSERT_TRUE(eventually([&] { return thread.rounds.load() == 1; }));
    EXPECT_TRUE(thread.kill());
    // Asking again is fine until the thread has been waited for; after that kill() answers false.
    EXPECT_TRUE(thread.kill());
    EXPECT_TRUE(thread.waitForExit());
    EXPECT_EQ(thread.rounds.load(), 1);
    EXPECT_FALSE(thread.kill());
}

TEST(FThread, SleepLastsAtLeastItsTime)
{
    auto before = std::chrono::steady_clock::now();
    FThread::sleep(50);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    // Zero and negative times have only to return.
    FThread::sleep(0);
    FThread::sleep(-5);
}

#if !defined(NDEBUG) && !defined(__SANITIZE_THREAD__)
TEST(FThreadDeathTest, DestroyingARunningThreadAsserts)
{
    // In this style the child process runs the test binary afresh up to the death statement, which
    // avoids forking in the middle of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Gate never;
            class Stuck : public FThread {
            public:
                explicit Stuck(Gate& gate) : gate_(gate) {}
                int32_t run() override { return gate_.pass() ? 0 : 1; }
                // The gate lives outside the thread object and is not opened, so the body is still
                // unfinished when the object is deleted.
                Gate& gate_;
            };
            auto* thread = new Stuck(never);
            thread->start();
            delete thread;
        },
        "FThread destroyed while its thread runs");
}
#endif

}} // namespace
} // namespace lumetra
