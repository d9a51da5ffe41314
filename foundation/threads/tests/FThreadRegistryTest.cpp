#include "foundation/threads/FThreadRegistry.h"

#include "foundation/threads/FThread.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <map>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Gate;

class GatedThread : public FThread {
public:
    ~GatedThread() override
    {
        gate.open();
        waitForExit();
    }
    int32_t run() override { return gate.pass() ? 0 : -1; }
    Gate gate;
};

// Clocks the test sets; a thread's processor time is missing until set.
class ScriptedClock : public FThreadClock {
public:
    bool cpuTime(posix::ThreadHandle thread, int64_t& nanoseconds) override
    {
        const auto found = cpu.find(thread);
        if (found == cpu.end() || failCpu)
            return false;
        nanoseconds = found->second;
        return true;
    }
    bool wallTime(int64_t& nanoseconds) override
    {
        nanoseconds = wall;
        return !failWall;
    }
    std::map<posix::ThreadHandle, int64_t> cpu;
    int64_t wall = 0;
    bool failCpu = false;
    bool failWall = false;
};

class FThreadRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FThreadRegistry::resetForTesting();
        registry().setClock(&clock);
    }
    void TearDown() override { FThreadRegistry::resetForTesting(); }
    static FThreadRegistry& registry() { return FThreadRegistry::instance(); }
    ScriptedClock clock;
};

TEST_F(FThreadRegistryTest, StartedThreadsEnterInOrderAndLeaveBeforeTheJoin)
{
    GatedThread first, second, never;
    EXPECT_EQ(registry().getCount(), 0);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    EXPECT_EQ(registry().getCount(), 2);
    EXPECT_EQ(registry().getThread(0), &first);
    EXPECT_EQ(registry().getThread(1), &second);
    // Out of range: no thread, no load.
    EXPECT_EQ(registry().getThread(2), nullptr);
    EXPECT_EQ(registry().getThread(-1), nullptr);
    EXPECT_EQ(registry().getLoad(2), 0.0f);
    // A second start changes nothing; adding twice neither.
    EXPECT_FALSE(first.start());
    registry().add(&first);
    EXPECT_EQ(registry().getCount(), 2);

    first.gate.open();
    first.waitForExit();
    ASSERT_EQ(registry().getCount(), 1);
    EXPECT_EQ(registry().getThread(0), &second);
}

TEST_F(FThreadRegistryTest, LoadIsCpuOverWallSinceTheLastMeasurement)
{
    GatedThread busy, idle;
    ASSERT_TRUE(busy.start());
    ASSERT_TRUE(idle.start());
    clock.cpu[busy.getHandle()] = 1000;
    clock.cpu[idle.getHandle()] = 0;
    clock.wall = 10000;
    registry().updateLoads();
    // The first measurement has nothing to compare with.
    EXPECT_EQ(registry().getLoad(0), 0.0f);
    EXPECT_EQ(registry().getLoad(1), 0.0f);

    clock.cpu[busy.getHandle()] += 50;
    clock.cpu[idle.getHandle()] += 0;
    clock.wall += 100;
    registry().updateLoads();
    EXPECT_FLOAT_EQ(registry().getLoad(0), 0.5f);
    EXPECT_FLOAT_EQ(registry().getLoad(1), 0.0f);

    // More than one processor's worth (clock skew) is clamped to 1, a backward clock to 0.
    clock.cpu[busy.getHandle()] += 300;
    clock.cpu[idle.getHandle()] -= 10;
    clock.wall += 100;
    registry().updateLoads();
    EXPECT_FLOAT_EQ(registry().getLoad(0), 1.0f);
    EXPECT_FLOAT_EQ(registry().getLoad(1), 0.0f);
}

TEST_F(FThreadRegistryTest, FailingReadsAndUnstartedThreadsKeepTheOldLoad)
{
    GatedThread thread;
    ASSERT_TRUE(thread.start());
    clock.cpu[thread.getHandle()] = 0;
    registry().updateLoads();
    clock.cpu[thread.getHandle()] = 25;
    clock.wall = 100;
    registry().updateLoads();
    ASSERT_FLOAT_EQ(registry().getLoad(0), 0.25f);

    for (bool cpuFails : {true, false}) {
        clock.failCpu = cpuFails;
        clock.failWall = !cpuFails;
        clock.cpu[thread.getHandle()] += 100;
        clock.wall += 100;
        registry().updateLoads();
        EXPECT_FLOAT_EQ(registry().getLoad(0), 0.25f) << cpuFails;
    }
    // The next good read compares with the last good one (cpu 25 at 100): 100 over 400.
    clock.failWall = false;
    clock.cpu[thread.getHandle()] = 125;
    clock.wall = 500;
    registry().updateLoads();
    ASSERT_FLOAT_EQ(registry().getLoad(0), 0.25f);
    // No wall time passed: nothing to tell, the load stays.
    clock.cpu[thread.getHandle()] += 50;
    registry().updateLoads();
    EXPECT_FLOAT_EQ(registry().getLoad(0), 0.25f);

    // An entry whose thread never started is skipped (its load stays 0).
    GatedThread unstarted;
    registry().add(&unstarted);
    clock.wall += 100;
    registry().updateLoads();
    EXPECT_EQ(registry().getLoad(1), 0.0f);
    registry().remove(&unstarted);
}

TEST(FThreadRegistrySystemClock, ReadsARunningThreadAndRefusesAnEndedOne)
{
    FThreadRegistry::resetForTesting();
    GatedThread thread;
    ASSERT_TRUE(thread.start());
    int64_t cpu = -1;
    EXPECT_TRUE(posix::threadCpuTime(thread.getHandle(), cpu));
    EXPECT_GE(cpu, 0);
    EXPECT_FALSE(posix::threadCpuTime(nullptr, cpu));
    // Measured twice on the real clocks: a load within 0 … 1.
    FThreadRegistry::instance().updateLoads();
    FThreadRegistry::instance().updateLoads();
    const float load = FThreadRegistry::instance().getLoad(0);
    EXPECT_GE(load, 0.0f);
    EXPECT_LE(load, 1.0f);
    thread.gate.open();
    thread.waitForExit();
    EXPECT_EQ(FThreadRegistry::instance().getCount(), 0);
}

}} // namespace
} // namespace lumetra
