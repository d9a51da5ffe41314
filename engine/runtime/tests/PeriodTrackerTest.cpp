#include <gtest/gtest.h>

#include "engine/runtime/EngineRuntime.h"
#include "engine/runtime/PeriodTracker.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Feeds stamps `period` apart from `from`; answers the last stamp fed.
double feedEven(PeriodTracker& tracker, double from, double period, int32_t count)
{
    double t = from;
    for (int32_t i = 0; i < count; ++i) {
        t += period;
        EXPECT_EQ(tracker.feed(t), t);
    }
    return t;
}

TEST(PeriodTracker, LearnsAPeriodInFiveRoundsOfSixteen)
{
    PeriodTracker tracker;
    double t = feedEven(tracker, 0, 512, 79);
    EXPECT_TRUE(tracker.learning());
    t = feedEven(tracker, t, 512, 1);
    EXPECT_FALSE(tracker.learning());
    EXPECT_DOUBLE_EQ(tracker.period(), 512);
    // On track, stamps come back unchanged.
    for (int32_t i = 0; i < 40; ++i) {
        t += 512;
        ASSERT_DOUBLE_EQ(tracker.feed(t), t);
    }
}

TEST(PeriodTracker, ALateStampMovesThePredictionOnePercent)
{
    PeriodTracker tracker;
    double t = feedEven(tracker, 0, 512, 80);
    // Half a period late: the prediction moves 1 % of a period towards it.
    EXPECT_DOUBLE_EQ(tracker.feed(t + 512 + 256), t + 512 + 5.12);
    // Within 2 % of a period of the prediction nothing is nudged.
    PeriodTracker near;
    double u = feedEven(near, 0, 512, 80);
    EXPECT_DOUBLE_EQ(near.feed(u + 512 + 10), u + 512);
}

TEST(PeriodTracker, AStampFarOffThePredictionRestartsLearning)
{
    PeriodTracker tracker;
    double t = feedEven(tracker, 0, 512, 80);
    const double far = t + 512 + 1025; // more than two periods past the prediction
    EXPECT_EQ(tracker.feed(far), far);
    EXPECT_TRUE(tracker.learning());
    EXPECT_EQ(tracker.rounds(), 0);
}

TEST(PeriodTracker, TwelveMissedGapsInARowRestartLearning)
{
    // Stamps alternate 800 before and after their slot: each stays near the prediction,
    // but from the second on every gap lies outside period ± two periods.
    PeriodTracker tracker;
    const double t0 = feedEven(tracker, 0, 512, 80);
    auto stamp = [&](int32_t k) { return t0 + 512.0 * k + (k % 2 ? -800.0 : 800.0); };
    for (int32_t k = 1; k <= 12; ++k) {
        tracker.feed(stamp(k));
        ASSERT_FALSE(tracker.learning()) << k;
    }
    EXPECT_EQ(tracker.misses(), 11);
    EXPECT_EQ(tracker.feed(stamp(13)), stamp(13));
    EXPECT_TRUE(tracker.learning());

    // One good gap clears the count.
    PeriodTracker other;
    const double u0 = feedEven(other, 0, 512, 80);
    other.feed(u0 + 512 - 800);
    other.feed(u0 + 1024 + 800); // a miss
    EXPECT_EQ(other.misses(), 1);
    other.feed(u0 + 1536 + 800); // gap 512: on track
    EXPECT_EQ(other.misses(), 0);
}

TEST(PeriodTracker, LearningRestartsWhenARoundDisagrees)
{
    PeriodTracker tracker;
    double t = feedEven(tracker, 0, 512, 16); // round 1: period 512
    EXPECT_EQ(tracker.rounds(), 1);
    // The next round averages 2000, outside 512 ± 1024.
    for (int32_t i = 0; i < 16; ++i) {
        t += 2000;
        tracker.feed(t);
    }
    EXPECT_EQ(tracker.rounds(), 0);
    EXPECT_TRUE(tracker.learning());
}

int64_t gSeconds = 0;
int64_t fakeSeconds() { return gSeconds; }

TEST(EngineRuntime, DeadlinesFollowWholeSecondsAndAStoppedClock)
{
    setEngineSecondsClock(&fakeSeconds);
    gSeconds = 100;
    startDeadline(4);
    EXPECT_FALSE(deadlinePassed());
    gSeconds = 103;
    EXPECT_FALSE(deadlinePassed());
    gSeconds = 104;
    EXPECT_TRUE(deadlinePassed());

    // A clock that never moves: a million checks end the wait.
    startDeadline(4);
    int32_t checks = 0;
    while (!deadlinePassed())
        ++checks;
    EXPECT_EQ(checks, 999999);
    setEngineSecondsClock(nullptr);
}

TEST(EngineRuntime, LiveRecordsCount)
{
    const int32_t before = liveRecords();
    recordCreated();
    recordCreated();
    recordDestroyed();
    EXPECT_EQ(liveRecords(), before + 1);
    recordDestroyed();
    EXPECT_EQ(liveRecords(), before);
}

}} // namespace
} // namespace lumetra
