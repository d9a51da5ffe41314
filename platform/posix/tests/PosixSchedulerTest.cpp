/*
 * Checks two scheduler backends on real threads: a recorder that keeps and logs what it is given,
 * and the pthread one, whose effect is read back after each change. LiveThread supplies threads
 * that wait at a gate until the scope ends, so their handles stay usable throughout a test. Where
 * real time depends on the privileges of the process, the pthread tests take a refusal as a valid
 * answer.
 */
#include "platform/posix/PosixScheduler.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>

namespace lumetra::posix {
namespace { namespace LUMETRA_UNIT {

using lumetra::testing::Gate;

// Ends with 0 once the gate opens, or with 1 when the gate's 60 seconds have passed, so a gate
// left shut cannot hold a join for ever.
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
        // The gate opens first, since joinThread waits without limit for a body that is itself
        // waiting here. The handle is freed only after the join.
        gate.open();
        joinThread(handle);
        releaseThread(handle);
    }
    // Must stay declared before handle: members are initialized in this order, and starting the
    // thread already uses the gate.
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
    // Starts from a value other than the expected one, so the check shows that getScheduling wrote
    // it.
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
    // Refusal is still switched on, yet the answer is failed: 64 is one above the top of the 0 to
    // 63 scale, and a bad range counts before a refusal.
    EXPECT_EQ(recorder.setScheduling(b.handle, {SchedulingPolicy::roundRobin, 64}),
              SchedulingResult::failed);

    auto changes = recorder.changes();
    // The four setScheduling calls are logged in order, the refused and the failed one included;
    // reading adds no entry.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].thread, a.handle);
    EXPECT_EQ(changes[1].result, SchedulingResult::refused);
    EXPECT_EQ(changes[2].parameters, kBackground);
}

TEST(RecordingScheduler, CanStandInForTheRealBackend)
{
    RecordingScheduler recorder;
    SchedulerBackend& real = scheduler();
    // The recorder is a local, so the real backend must be back before the scope ends. EXPECT
    // carries on after a failure, so the restoring call below is still reached.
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
    // -1 is also a valid nice value, so errno, cleared just before, tells a value from a failure.
    // Only a value that was really read and is not 0 skips the test.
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
    // Compares two truths: applied must come with kTimer read back, refused with anything but
    // kTimer.
    EXPECT_EQ(read == kTimer, result == SchedulingResult::applied);

    // Going from 0 back to 31 raises the thread, which the system may refuse too, so this step is
    // checked in the same two-way manner.
    result = real.setScheduling(thread.handle, kDefault);
    ASSERT_NE(result, SchedulingResult::failed) << schedulingResultName(result);
    ASSERT_TRUE(real.getScheduling(thread.handle, read));
    EXPECT_EQ(read == kDefault, result == SchedulingResult::applied);
}

TEST(PthreadScheduler, AFifoPriorityOnTheSystemsScaleIsTakenAsItIs)
{
    PthreadScheduler real;
    LiveThread thread;
    int policy = -1;
    int priority = -1;
    ASSERT_TRUE(readSystemScheduling(thread.handle, policy, priority));
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_EQ(priority, 0);
    // 1 and 99 are Linux's bounds; 0 and 100 are clamped onto them, 5 stays 5 (on the 0 .. 63
    // scale 5 would become 8).
    const struct {
        int32_t asked;
        int expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 5}, {98, 98}, {99, 99}, {100, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const SchedulingResult result = real.setScheduling(thread.handle, {SchedulingPolicy::fifo, c.asked, true});
        ASSERT_NE(result, SchedulingResult::failed);
        // GTEST_SKIP returns from the test, so the first refusal also leaves out the later cases
        // and the check of the 0 to 63 scale after the loop.
        if (result == SchedulingResult::refused)
            GTEST_SKIP() << "this process may not use real-time scheduling: only the refusal is checked";
        ASSERT_TRUE(readSystemScheduling(thread.handle, policy, priority));
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(priority, c.expected);
    }
    // Without the flag the scale is the spread one: 63 is the top.
    ASSERT_EQ(real.setScheduling(thread.handle, {SchedulingPolicy::fifo, 63}), SchedulingResult::applied);
    ASSERT_TRUE(readSystemScheduling(thread.handle, policy, priority));
    EXPECT_EQ(priority, sched_get_priority_max(SCHED_FIFO));
    ASSERT_EQ(real.setScheduling(thread.handle, kDefault), SchedulingResult::applied);
}

TEST(RecordingScheduler, TakesFifoPrioritiesOnTheSystemsScaleWithinItsRange)
{
    RecordingScheduler recorder;
    LiveThread thread;
    const struct {
        int32_t priority;
        SchedulingResult result;
    } cases[] = {{0, SchedulingResult::failed},  {1, SchedulingResult::applied},  {63, SchedulingResult::applied},
                 {64, SchedulingResult::applied}, {99, SchedulingResult::applied}, {100, SchedulingResult::failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        // The recorder fails priorities outside 1 to 99 where the pthread backend clamps them: 0
        // and 100 fail here but become 1 and 99 there.
        EXPECT_EQ(recorder.setScheduling(thread.handle, {SchedulingPolicy::fifo, c.priority, true}), c.result);
    }
    // The same 64 was applied above with the system-scale flag; without it the top is 63.
    EXPECT_EQ(recorder.setScheduling(thread.handle, {SchedulingPolicy::fifo, 64}), SchedulingResult::failed);
}

TEST(PthreadScheduler, FailsForAThreadThatHasEnded)
{
    PthreadScheduler real;
    Gate gate;
    // Opened before the start, so the entry returns at once and the join is short.
    gate.open();
    ThreadHandle thread = startThread(waitForGate, &gate, nullptr);
    joinThread(thread);
    SchedulingParameters read;
    // The join has ended the thread but freed nothing, so the handle may still be passed to the
    // scheduler; it becomes invalid only with releaseThread.
    EXPECT_FALSE(real.getScheduling(thread, read));
    EXPECT_EQ(real.setScheduling(thread, kBackground), SchedulingResult::failed);
    releaseThread(thread);
}

}} // namespace
} // namespace lumetra::posix
