#include "platform/posix/PosixPriorities.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::posix {
namespace { namespace LUMETRA_UNIT {

using P = SchedulingPolicy;

constexpr SchedulingParameters kShared{P::timeSharing, 31};
constexpr SchedulingParameters kBackground{P::timeSharing, 0};
constexpr SchedulingParameters kTimeConstraint{P::fifo, 63};
constexpr SchedulingParameters kLevelOne{P::roundRobin, 47};

SchedulingParameters fifoAt(int32_t priority) { return {P::fifo, priority, true}; }
SchedulingParameters roundRobinAt(int32_t priority) { return {P::roundRobin, priority}; }

// What a JACK server started with -P `priority` reports: its clients' threads 5 below, a
// client's own at most 1 below.
AudioServerPriorities server(int32_t priority) { return {true, true, priority - 5, priority - 1}; }

std::string describe(const SchedulingParameters& p)
{
    const char* names[] = {"time-sharing", "round-robin", "FIFO"};
    return std::string(names[int(p.policy)]) + " " + std::to_string(p.priority) + (p.systemScale ? " (system)" : "");
}

TEST(AudioServerPriorities, MapEveryRoleBelowTheServerAtAndAroundEachBound)
{
    const AudioServerPriorities none{};
    const AudioServerPriorities notRealTime{true, false, -1, -1};
    const struct {
        const char* name;
        AudioServerPriorities server;
        SchedulingParameters audio;  // class 3, a time constraint, round-robin 47
        SchedulingParameters timing; // class 2 (round-robin 39)
    } cases[] = {
        // Alone on the hardware: what each class is today.
        {"no server", none, roundRobinAt(48), roundRobinAt(39)},
        // A server whose threads time-share: real time of ours would outrank them.
        {"not real time", notRealTime, kShared, kShared},
        {"real time, client priority 0", {true, true, 0, 0}, kShared, kShared},
        // The default server: its clients at 5, our renderers just below them, the timer below those.
        {"server 10", server(10), fifoAt(4), roundRobinAt(3)},
        {"server 70", server(70), fifoAt(64), roundRobinAt(39)},
        {"server 95", server(95), fifoAt(89), roundRobinAt(39)},
        // The timing class's own priority bounds it: at a client of 41 the two meet.
        {"client 40", {true, true, 40, 44}, fifoAt(39), roundRobinAt(38)},
        {"client 41", {true, true, 41, 45}, fifoAt(40), roundRobinAt(39)},
        {"client 42", {true, true, 42, 46}, fifoAt(41), roundRobinAt(39)},
        // The bottom of the system's range: nothing is left below a client at 1, one level at 2.
        {"client 1", {true, true, 1, 5}, kShared, kShared},
        {"client 2", {true, true, 2, 6}, fifoAt(1), kShared},
        {"client 3", {true, true, 3, 7}, fifoAt(2), roundRobinAt(1)},
        {"client 4", {true, true, 4, 8}, fifoAt(3), roundRobinAt(2)},
        // The top: a client is never above the maximum the server allows.
        {"server 99", server(99), fifoAt(93), roundRobinAt(39)},
        {"client at its maximum", {true, true, 98, 98}, fifoAt(97), roundRobinAt(39)},
        {"client above its maximum", {true, true, 95, 94}, fifoAt(93), roundRobinAt(39)},
        {"no maximum reported", {true, true, 5, -1}, fifoAt(4), roundRobinAt(3)},
        {"client above the system", {true, true, 120, -1}, fifoAt(98), roundRobinAt(39)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SchedulingParameters audioClass = scheduleFor(ThreadRole::audio, priorityClassParameters(3), c.server);
        const SchedulingParameters timingClass = scheduleFor(ThreadRole::timing, priorityClassParameters(2), c.server);
        EXPECT_EQ(audioClass, c.audio) << describe(audioClass);
        EXPECT_EQ(timingClass, c.timing) << describe(timingClass);
        // Every request of a thread the callback waits on ends where the pool's does, alone
        // on the hardware excepted (each keeps its own then).
        for (const SchedulingParameters& asked : {kTimeConstraint, kLevelOne, roundRobinAt(1)}) {
            const SchedulingParameters got = scheduleFor(ThreadRole::audio, asked, c.server);
            EXPECT_EQ(got, c.server.present ? c.audio : asked) << describe(asked) << " -> " << describe(got);
        }
        // A timing thread that asks for FIFO sits below the clients all the same.
        const SchedulingParameters fifoTiming = scheduleFor(ThreadRole::timing, kTimeConstraint, c.server);
        if (c.server.present && c.timing.policy == P::roundRobin && c.audio.policy == P::fifo) {
            EXPECT_EQ(fifoTiming, roundRobinAt(c.audio.priority - 1)) << describe(fifoTiming);
        }
        // Time-sharing requests never change.
        for (ThreadRole role : {ThreadRole::background, ThreadRole::standard, ThreadRole::timing, ThreadRole::audio}) {
            EXPECT_EQ(scheduleFor(role, kBackground, c.server), kBackground);
            EXPECT_EQ(scheduleFor(role, kShared, c.server), kShared);
        }
    }
}

TEST(AudioServerPriorities, TheClassesAreTodaysAloneAndOutOfRangeIsTheDefault)
{
    const struct {
        int32_t priorityClass;
        SchedulingParameters expected;
    } cases[] = {{-1, kShared}, {0, kBackground}, {1, kShared}, {2, roundRobinAt(39)}, {3, roundRobinAt(48)}, {4, kShared}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priorityClass);
        EXPECT_EQ(priorityClassParameters(c.priorityClass), c.expected);
    }
}

struct Heard {
    int calls = 0;
    AudioServerPriorities seen;
};

void hear(void* context)
{
    auto* heard = static_cast<Heard*>(context);
    ++heard->calls;
    heard->seen = audioServerPriorities();
}

TEST(AudioServerPriorities, ASetServerIsWhatTheClassesFollowAndListenersHearEachChangeOnce)
{
    Heard heard;
    ASSERT_TRUE(addAudioServerListener(&hear, &heard));
    ASSERT_TRUE(addAudioServerListener(&hear, &heard)); // the same pair is one
    const uint32_t generation = audioServerGeneration();

    setAudioServerPriorities(server(10));
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.seen, server(10));
    EXPECT_EQ(audioServerGeneration(), generation + 1);
    EXPECT_EQ(priorityClassFor(3), fifoAt(4));
    EXPECT_EQ(priorityClassFor(2), roundRobinAt(3));
    EXPECT_EQ(scheduleFor(ThreadRole::audio, kTimeConstraint), fifoAt(4));

    setAudioServerPriorities(server(10)); // no change: nobody is told
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(audioServerGeneration(), generation + 1);

    // Priorities out of the system's range are kept within it.
    setAudioServerPriorities({true, true, 300, -7});
    EXPECT_EQ(heard.calls, 2);
    EXPECT_EQ(heard.seen, (AudioServerPriorities{true, true, 99, 0}));

    setAudioServerPriorities({});
    EXPECT_EQ(heard.calls, 3);
    EXPECT_EQ(heard.seen, AudioServerPriorities{});
    EXPECT_EQ(priorityClassFor(3), roundRobinAt(48));
    EXPECT_EQ(priorityClassFor(2), roundRobinAt(39));
    EXPECT_EQ(audioServerGeneration(), generation + 3);

    removeAudioServerListener(&hear, &heard);
    setAudioServerPriorities(server(70));
    EXPECT_EQ(heard.calls, 3);
    setAudioServerPriorities({});
}

void nothing(void*) {}

TEST(AudioServerPriorities, SixteenListenersFitAndASeventeenthIsRefused)
{
    int contexts[17];
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(addAudioServerListener(&nothing, &contexts[i])) << i;
    EXPECT_FALSE(addAudioServerListener(&nothing, &contexts[16]));
    EXPECT_FALSE(addAudioServerListener(nullptr, &contexts[16]));
    removeAudioServerListener(&nothing, &contexts[0]);
    EXPECT_TRUE(addAudioServerListener(&nothing, &contexts[16]));
    for (int& context : contexts)
        removeAudioServerListener(&nothing, &context);
}

}} // namespace
} // namespace lumetra::posix
