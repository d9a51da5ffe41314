#include "platform/posix/PosixScheduler.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>

namespace lumetra::posix {
namespace {

using lumetra::testing::Gate;

int32_t waitForGate(void* gate)
{
    return static_cast<Gate*>(gate)->pass() ? 0 : 1;
}

// A thread that stays alive until the test ends.
class LiveThread {
public:
    LiveThread() : handle(startThread(waitForGate, &gate, "scheduling")) {}
    ~LiveThread()
    {
        gate.open();
        joinThread(handle);
        releaseThread(handle);
    }
    Gate gate;
    ThreadHandle handle;
};

constexpr SchedulingParameters kBackground{SchedulingPolicy::timeSharing, 0};
constexpr SchedulingParameters kDefault{SchedulingPolicy::timeSharing, 31};
constexpr SchedulingParameters kTimer{SchedulingPolicy::roundRobin, 39};

TEST(RecordingScheduler, KeepsAndLogsWhatEachThreadWasGiven)
{
    RecordingScheduler recorder;
    LiveThread a, b;
    SchedulingParameters read{SchedulingPolicy::roundRobin, 1};
    ASSERT_TRUE(recorder.getScheduling(a.handle, read));
    EXPECT_EQ(read, kDefault);

    EXPECT_EQ(recorder.setScheduling(a.handle, kTimer), SchedulingResult::applied);
    EXPECT_EQ(recorder.parametersOf(a.handle), kTimer);
    EXPECT_EQ(recorder.parametersOf(b.handle), kDefault);

    recorder.setRefuseRealTime(true);
    EXPECT_EQ(recorder.setScheduling(b.handle, kTimer), SchedulingResult::refused);
    EXPECT_EQ(recorder.parametersOf(b.handle), kDefault);
    EXPECT_EQ(recorder.setScheduling(b.handle, kBackground), SchedulingResult::applied);
    EXPECT_EQ(recorder.setScheduling(b.handle, {SchedulingPolicy::roundRobin, 64}),
              SchedulingResult::failed);

    auto changes = recorder.changes();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].thread, a.handle);
    EXPECT_EQ(changes[1].result, SchedulingResult::refused);
    EXPECT_EQ(changes[2].parameters, kBackground);
}

TEST(RecordingScheduler, CanStandInForTheRealBackend)
{
    RecordingScheduler recorder;
    SchedulerBackend& real = scheduler();
    setScheduler(&recorder);
    EXPECT_EQ(&scheduler(), &recorder);
    setScheduler(nullptr);
    EXPECT_EQ(&scheduler(), &real);
}

TEST(PthreadScheduler, AppliesTimeSharingAndReportsRealTimeCleanly)
{
    // A process started with a nice value gives its threads that one, and may not raise them
    // back to the default.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    if (nice != 0 && errno == 0)
        GTEST_SKIP() << "the process runs at nice " << nice << ", not at the default";
    PthreadScheduler real;
    LiveThread thread;
    SchedulingParameters read;
    ASSERT_TRUE(real.getScheduling(thread.handle, read));
    EXPECT_EQ(read, kDefault);

    // Lowering a thread is always allowed.
    ASSERT_EQ(real.setScheduling(thread.handle, kBackground), SchedulingResult::applied);
    ASSERT_TRUE(real.getScheduling(thread.handle, read));
    EXPECT_EQ(read, kBackground);

    // Real time needs a privilege this process may lack; either way the answer says
    // what happened and the thread's scheduling agrees with it.
    SchedulingResult result = real.setScheduling(thread.handle, kTimer);
    ASSERT_NE(result, SchedulingResult::failed) << schedulingResultName(result);
    ASSERT_TRUE(real.getScheduling(thread.handle, read));
    EXPECT_EQ(read == kTimer, result == SchedulingResult::applied);

    result = real.setScheduling(thread.handle, kDefault);
    ASSERT_NE(result, SchedulingResult::failed) << schedulingResultName(result);
    ASSERT_TRUE(real.getScheduling(thread.handle, read));
    EXPECT_EQ(read == kDefault, result == SchedulingResult::applied);
}

TEST(PthreadScheduler, FailsForAThreadThatHasEnded)
{
    PthreadScheduler real;
    Gate gate;
    gate.open();
    ThreadHandle thread = startThread(waitForGate, &gate, nullptr);
    joinThread(thread);
    SchedulingParameters read;
    EXPECT_FALSE(real.getScheduling(thread, read));
    EXPECT_EQ(real.setScheduling(thread, kBackground), SchedulingResult::failed);
    releaseThread(thread);
}

} // namespace
} // namespace lumetra::posix
