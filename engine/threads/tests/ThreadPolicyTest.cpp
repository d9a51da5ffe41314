/*
 * Checks how a thread's scheduling is chosen, applied, prepared for later, saved and refused, by
 * running the policy calls on short-lived threads and reading what reached a recording scheduler.
 * A typical test sets an audio level or fills a record, applies it inside runOnThread, keeps the
 * answers in locals, and compares them with the parameters held for the returned handle. The audio
 * level, block period, audio server priorities and current scheduler are process-wide state, so
 * they must be set before the thread body runs and put back afterwards. One test uses the system
 * scheduler instead, and one calls from the test's own thread.
 */
#include "engine/threads/EngineThreads.h"
#include "engine/threads/ThreadPolicy.h"
#include "engine/threads/tests/ThreadSupport.h"
#include "platform/posix/PosixPriorities.h"
#include "platform/posix/PosixScheduler.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using posix::SchedulingParameters;
using posix::SchedulingPolicy;

// Gives each test a recording scheduler and freshly reset policy state, so that exact counts of
// refusals and changes can be expected whatever ran before.
class ThreadPolicies : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetThreadPolicies();
        engineThreads().reset();
        posix::setScheduler(&scheduler);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and is installed by address, so it has to be
        // detached here, before the fixture is destroyed, or the global pointer would dangle.
        posix::setScheduler(nullptr);
        engineThreads().reset();
        resetThreadPolicies();
    }
    posix::RecordingScheduler scheduler;
};

TEST_F(ThreadPolicies, AudioLevelsGiveRoundRobinOrTimeConstraints)
{
    // The last three numbers are compared only when the expected policy is fifo; the zeros in the
    // round-robin rows are not checked. In those rows the offset shifts the priority directly, as
    // 40 with -1 gives 39, while the fifo row with offset -1 still expects 63.
    struct Case {
        int32_t level;
        int32_t offset;
        SchedulingParameters expected;
        uint32_t period, computation, constraint;
    };
    // Level 2 depends on this period and expects a quarter of it: 5804988 / 4 = 1451247 for all
    // three times. Level 3 expects fixed times of 100000 and 95000 instead.
    setPolicyBlockPeriodNs(5804988); // 256 frames at 44100 Hz
    const Case cases[] = {
        {0, 0, {SchedulingPolicy::roundRobin, 40}, 0, 0, 0},
        {0, -1, {SchedulingPolicy::roundRobin, 39}, 0, 0, 0},
        {1, 0, {SchedulingPolicy::roundRobin, 47}, 0, 0, 0},
        {1, -1, {SchedulingPolicy::roundRobin, 46}, 0, 0, 0},
        {2, 0, {SchedulingPolicy::fifo, 63}, 1451247, 1451247, 1451247},
        {3, -1, {SchedulingPolicy::fifo, 63}, 100000, 95000, 95000},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engineThreads().setAudioPriority(c.level));
        int32_t answer = 0;
        ThreadPolicyRecord saved;
        int32_t saveAnswer = 0;
        posix::ThreadHandle thread = runOnThread([&] {
            // A null record makes the level decide. Saving happens on the same thread straight
            // afterwards, because it reads back the policy of the calling thread.
            answer = applyAudioThreadPolicy(nullptr, c.offset);
            saveAnswer = saveCallingThreadPolicy(&saved);
        });
        EXPECT_EQ(answer, kPolicyOk) << c.level;
        EXPECT_EQ(scheduler.parametersOf(thread), c.expected) << c.level << " " << c.offset;
        if (c.expected.policy == SchedulingPolicy::fifo) {
            // For a time constraint the save answers with a small positive number tied to the
            // level, 3 for level 2 and 4 for level 3, unlike the negative encoding expected for
            // other policies.
            EXPECT_EQ(saveAnswer, c.level + 1);
            EXPECT_EQ(saved.kind, kPolicyTimeConstraint);
            EXPECT_EQ(saved.values[0], c.period);
            EXPECT_EQ(saved.values[1], c.computation);
            EXPECT_EQ(saved.values[2], c.constraint);
            EXPECT_EQ(saved.values[3], 1u);
        }
    }
    // Level 4 asks for nothing.
    ASSERT_TRUE(engineThreads().setAudioPriority(4));
    // Starting from -1 shows that the 0 was really returned by the call and is not a leftover.
    int32_t answer = -1;
    posix::ThreadHandle thread = runOnThread([&] { answer = applyAudioThreadPolicy(nullptr, 0); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(scheduler.parametersOf(thread), SchedulingParameters{});
}

TEST_F(ThreadPolicies, TimeConstraintPeriodsAreBoundedAtBothEnds)
{
    // The limits are inclusive: 100000 and 8000000 pass, while 99999 and 8000001 are turned down.
    // The values next to each limit would expose an off-by-one comparison.
    const struct {
        int32_t period;
        bool accepted;
    } cases[] = {{50000, false}, {99999, false}, {100000, true}, {100001, true},
                 {7999999, true}, {8000000, true}, {8000001, false}, {9000000, false}};
    for (const auto& c : cases) {
        int32_t answer = -1;
        ThreadPolicyRecord saved;
        posix::ThreadHandle thread = runOnThread([&] {
            // With neither a thread nor a record given, the call acts on the calling thread and
            // takes the third argument as a period. With a record of the extended kind, the same
            // argument is an importance offset.
            answer = setThreadPolicy(nullptr, nullptr, c.period);
            saveThreadPolicy(nullptr, &saved, 64);
        });
        EXPECT_EQ(answer, c.accepted ? kPolicyOk : 0) << c.period;
        // Prepared before and taken later, the same period gives the same policy.
        int32_t prepared = -1;
        // A second, fresh thread is used so that its parameters can come only from the prepared
        // policy, not from the direct call above.
        posix::ThreadHandle other = runOnThread(
            [&] { prepared = applyPreparedPolicy(prepareThreadPolicy(nullptr, nullptr, c.period)); });
        EXPECT_EQ(prepared, answer) << "prepared " << c.period;
        EXPECT_EQ(scheduler.parametersOf(other), scheduler.parametersOf(thread)) << "prepared " << c.period;
        if (c.accepted) {
            EXPECT_EQ(scheduler.parametersOf(thread).policy, SchedulingPolicy::fifo);
            EXPECT_EQ(saved.values[0], uint32_t(c.period));
            EXPECT_EQ(saved.values[2], uint32_t(c.period));
        } else {
            EXPECT_EQ(scheduler.parametersOf(thread), SchedulingParameters{}) << "changed by " << c.period;
        }
    }
}

TEST_F(ThreadPolicies, APreparedRecordIsTakenAsSetThreadPolicyWouldSetIt)
{
    // Fills only the kind and the first two values, leaving the others as the record's constructor
    // set them. Values are unsigned, so a negative importance such as -6 travels as its two's
    // complement bits.
    auto record = [](uint32_t kind, uint32_t timeSharing, uint32_t importance) {
        ThreadPolicyRecord r;
        r.kind = kind;
        r.values[0] = timeSharing;
        r.values[1] = importance;
        return r;
    };
    const struct {
        ThreadPolicyRecord record;
        int32_t offset;
    } cases[] = {
        {record(kPolicyExtended, 0, 9), 0},
        {record(kPolicyPrecedence, 1, uint32_t(-6)), 0},
        {record(kPolicyExtended, 0, 9), 2},
        {record(kPolicyTimeConstraint, 300000, 200000), 0},
        {record(kPolicyNothing, 0, 9), 0},
    };
    // The direct call is the reference: no fixed numbers are expected here, only that both routes
    // give the same answer and the same parameters on separate threads.
    for (const auto& c : cases) {
        int32_t direct = -1, prepared = -1;
        posix::ThreadHandle set = runOnThread([&] { direct = setThreadPolicy(nullptr, &c.record, c.offset); });
        posix::ThreadHandle taken = runOnThread(
            [&] { prepared = applyPreparedPolicy(prepareThreadPolicy(nullptr, &c.record, c.offset)); });
        EXPECT_EQ(prepared, direct) << c.record.kind;
        EXPECT_EQ(scheduler.parametersOf(taken), scheduler.parametersOf(set)) << c.record.kind;
    }
    EXPECT_EQ(applyPreparedPolicy(PreparedPolicy{}), 0) << "nothing prepared, nothing taken";
}

// Every policy set here is one of a thread that renders audio: beside a JACK server it is one
// below the server's client priority, whatever the level or record asked; a policy prepared
// before the server came takes the server's when it is applied.
TEST_F(ThreadPolicies, BesideAnAudioServerEveryPolicyIsJustBelowTheServersClientPriority)
{
    // A failed ASSERT_TRUE in the loop returns from the test at once. The destructor still clears
    // the server priorities then, which the fixture's TearDown does not do by name, so later tests
    // do not inherit a server.
    struct Restore {
        ~Restore() { posix::setAudioServerPriorities({}); }
    } restore;
    setPolicyBlockPeriodNs(2666666); // 128 frames at 48 kHz
    // Baseline for counting changes. Each pass adds one for the server and four for the levels, so
    // the three checks expect the baseline plus 1, 6 and 11.
    const uint32_t generation = engineThreads().policyGeneration();
    ThreadPolicyRecord extended;
    extended.kind = kPolicyExtended;
    extended.values[0] = 0; // a fixed priority: round-robin 31 + 9
    extended.values[1] = 9;
    // Prepared once while no server is set, then applied four times: under each of the three
    // servers and again after they are gone. Applying must therefore neither use it up nor fix the
    // result at preparation time.
    const PreparedPolicy early = prepareThreadPolicy(nullptr, nullptr, 2666666);

    // The expected priority is the third server number minus one: 5 gives 4 and 90 gives 89. A
    // server that is not real time leads to time-sharing at 31.
    const struct {
        const char* name;
        posix::AudioServerPriorities server;
        SchedulingParameters expected;
    } servers[] = {
        {"server 10", {true, true, 5, 9}, {SchedulingPolicy::fifo, 4, true}},
        {"server 95", {true, true, 90, 94}, {SchedulingPolicy::fifo, 89, true}},
        {"not real time", {true, false, -1, -1}, {SchedulingPolicy::timeSharing, 31}},
    };
    uint32_t changes = 0;
    for (const auto& s : servers) {
        SCOPED_TRACE(s.name);
        posix::setAudioServerPriorities(s.server);
        ++changes;
        // The workers that follow the level see the change as a new generation.
        EXPECT_EQ(engineThreads().policyGeneration(), generation + changes);
        for (int32_t level : {0, 1, 2, 3}) {
            ASSERT_TRUE(engineThreads().setAudioPriority(level));
            ++changes;
            // The offset of -1 must have no effect here. Level 0 would otherwise give round-robin
            // 39, but beside the first server it gives fifo 4 like the other levels.
            posix::ThreadHandle thread = runOnThread([] { applyAudioThreadPolicy(nullptr, -1); });
            EXPECT_EQ(scheduler.parametersOf(thread), s.expected) << "level " << level;
        }
        posix::ThreadHandle recorded = runOnThread([&] { setThreadPolicy(nullptr, &extended, 0); });
        EXPECT_EQ(scheduler.parametersOf(recorded), s.expected) << "a record";
        posix::ThreadHandle prepared = runOnThread([&] { applyPreparedPolicy(early); });
        EXPECT_EQ(scheduler.parametersOf(prepared), s.expected) << "prepared before the server";
    }
    // Gone: the policies are today's again.
    posix::setAudioServerPriorities({});
    posix::ThreadHandle prepared = runOnThread([&] { applyPreparedPolicy(early); });
    EXPECT_EQ(scheduler.parametersOf(prepared), (SchedulingParameters{SchedulingPolicy::fifo, 63}));
}

TEST_F(ThreadPolicies, SavingNeedsSixtyFourBytesAndEncodesWhatIsNotTimeConstraint)
{
    ThreadPolicyRecord record;
    record.kind = 0x12345678;
    int32_t small = -1, exact = -1, priorityRaised = -1, roundRobin = -1;
    ThreadPolicyRecord raised, fixed;
    // The size is the caller's buffer size in bytes. At 60 the answer is 0; at 64 the record is
    // filled.
    runOnThread([&] {
        small = saveThreadPolicy(nullptr, &record, 60);
        exact = saveThreadPolicy(nullptr, &record, 64);
    });
    EXPECT_EQ(small, 0);
    // The default thread: nothing known, time-sharing 1, importance 1.
    EXPECT_EQ(exact, -(65536 + 0x40000000 + 1));
    EXPECT_EQ(record.kind, kPolicyNothing);
    EXPECT_EQ(record.values[0], 1u);
    EXPECT_EQ(record.values[1], 1u);

    // Importance is the priority above 31, so 36 gives 5 and 39 gives 8. The answer is the negated
    // sum of 0x40000000, the importance, and 65536 when the thread is time-sharing; round-robin 39
    // therefore gives -(0x40000000 + 8).
    runOnThread([&] {
        posix::scheduler().setScheduling(posix::currentThread(), {SchedulingPolicy::timeSharing, 36});
        priorityRaised = saveThreadPolicy(nullptr, &raised, 64);
        posix::scheduler().setScheduling(posix::currentThread(), {SchedulingPolicy::roundRobin, 39});
        roundRobin = saveThreadPolicy(nullptr, &fixed, 64);
    });
    EXPECT_EQ(raised.kind, kPolicyPrecedence);
    EXPECT_EQ(raised.values[1], 5u);
    EXPECT_EQ(priorityRaised, -(65536 + 0x40000000 + 5));
    EXPECT_EQ(fixed.kind, kPolicyExtended);
    EXPECT_EQ(fixed.values[0], 0u);
    EXPECT_EQ(roundRobin, -(0x40000000 + 8));
}

TEST_F(ThreadPolicies, SavedRecordsComeBackAndUnknownOnesChangeNothing)
{
    ThreadPolicyRecord fixed;
    fixed.kind = kPolicyExtended;
    fixed.values[0] = 0; // a fixed priority: round-robin
    fixed.values[1] = 8;
    ThreadPolicyRecord nothing; // 'nope'
    ThreadPolicyRecord constraint;
    constraint.kind = kPolicyTimeConstraint;
    constraint.values[0] = 200000;
    constraint.values[1] = 150000;
    constraint.values[2] = 180000;
    constraint.values[3] = 1;
    int32_t fixedAnswer = 0, nothingAnswer = -1, constraintAnswer = 0, offsetAnswer = 0;
    SchedulingParameters afterFixed, afterNothing, afterOffset;
    ThreadPolicyRecord roundTrip;
    // The steps share one thread and their order matters: the unknown record must leave the 39 set
    // just before it, and the constraint has to be saved before the last call replaces it. That
    // call gives 31 + 8 - 1 = 38.
    runOnThread([&] {
        fixedAnswer = setThreadPolicy(nullptr, &fixed, 0);
        afterFixed = scheduler.parametersOf(posix::currentThread());
        nothingAnswer = setThreadPolicy(nullptr, &nothing, 0);
        afterNothing = scheduler.parametersOf(posix::currentThread());
        constraintAnswer = setThreadPolicy(nullptr, &constraint, 0);
        saveThreadPolicy(nullptr, &roundTrip, 64);
        // Kinds 1 and 3 take the period argument as an importance offset.
        offsetAnswer = applyAudioThreadPolicy(&fixed, -1);
        afterOffset = scheduler.parametersOf(posix::currentThread());
    });
    EXPECT_EQ(fixedAnswer, kPolicyOk);
    EXPECT_EQ(afterFixed, (SchedulingParameters{SchedulingPolicy::roundRobin, 39}));
    EXPECT_EQ(nothingAnswer, 0);
    EXPECT_EQ(afterNothing, afterFixed);
    EXPECT_EQ(constraintAnswer, kPolicyOk);
    EXPECT_EQ(roundTrip.kind, kPolicyTimeConstraint);
    EXPECT_EQ(roundTrip.values[1], 150000u);
    EXPECT_EQ(offsetAnswer, kPolicyOk);
    EXPECT_EQ(afterOffset, (SchedulingParameters{SchedulingPolicy::roundRobin, 38}));
}

TEST_F(ThreadPolicies, ARefusalIsReportedOnceAndLeavesTheThreadAsItWas)
{
    // Both requests would be accepted otherwise, since 1000000 lies within the period limits. A
    // refusal answers 0, just as asking for nothing does, so only the refusal count tells the two
    // apart.
    scheduler.setRefuseRealTime(true);
    int32_t first = -1, second = -1;
    posix::ThreadHandle thread = runOnThread([&] {
        first = applyAudioThreadPolicy(nullptr, 0);
        second = setThreadPolicy(nullptr, nullptr, 1000000);
    });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(threadPolicyRefusals(), 2);
    EXPECT_EQ(scheduler.parametersOf(thread), SchedulingParameters{});
    // One request each: nobody retried.
    EXPECT_EQ(scheduler.changes().size(), 2u);
}

TEST_F(ThreadPolicies, TheSystemSchedulerAppliesOrRefusesButNeverFails)
{
    // Drops the recorder in favour of the system scheduler. Whether real-time scheduling is
    // granted depends on the rights of the process, so either outcome passes, but a failure must
    // be counted as exactly one refusal and leave the thread time-sharing.
    posix::setScheduler(nullptr);
    int32_t answer = -1;
    posix::SchedulingParameters after;
    bool read = false;
    runOnThread([&] {
        answer = applyAudioThreadPolicy(nullptr, 0);
        read = posix::scheduler().getScheduling(posix::currentThread(), after);
    });
    ASSERT_TRUE(read);
    if (answer == kPolicyOk) {
        EXPECT_EQ(after.policy, SchedulingPolicy::roundRobin);
    } else {
        EXPECT_EQ(threadPolicyRefusals(), 1) << "a policy failed for another reason than a refusal";
        EXPECT_EQ(after.policy, SchedulingPolicy::timeSharing);
    }
}

TEST_F(ThreadPolicies, ThreadsNotStartedHereHaveNoHandleToSchedule)
{
    // The test body runs on the test runner's thread, not inside runOnThread, so there is no
    // handle and both calls answer 0.
    EXPECT_EQ(posix::currentThread(), nullptr);
    EXPECT_EQ(applyAudioThreadPolicy(nullptr, 0), 0);
    ThreadPolicyRecord record;
    EXPECT_EQ(saveCallingThreadPolicy(&record), 0);
}

}} // namespace
} // namespace lumetra
