/*
 * Drives LevelMeters with a hand-set clock, a fake engine and fake busses, so that timing, decay
 * and delay come out as exact numbers. A test writes levels into the fakes, moves the clock, calls
 * update and then reads positions and peaks back. The first update just configures and returns
 * false, so the tests spend one call on it before they expect a reading.
 */
#include "devices/audio/LevelMeters.h"

#include "devices/audio/VolumeTable.h"
#include "devices/audio/tests/AudioFakes.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Outside the fixture because the clock is a plain function; SetUp puts it back to 1000 for each
// test.
int32_t gNow = 0;
int32_t fakeClock() { return gNow; }

class LevelMetersTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1000;
        meters.setClock(fakeClock);
    }
    // Steps the clock by `ms` and updates.
    bool step(int32_t ms) {
        gNow += ms;
        return meters.update();
    }

    FakeEngine engine;
    FakeHostBusses busses{4};
    LevelMeters meters;
};

TEST_F(LevelMetersTest, UpdatesAtMostEveryInterval) {
    EXPECT_FALSE(meters.update()); // the first call configures
    EXPECT_FALSE(step(24));
    // A refused call does not restart the interval: 24 + 1 ms reach the 25 ms an update needs.
    EXPECT_TRUE(step(1));
    EXPECT_FALSE(step(24));
    EXPECT_TRUE(step(26));
    EXPECT_EQ(engine.meterClears, 2);
}

TEST_F(LevelMetersTest, LevelsRiseAtOnceAndPeaksAreHeldUntilTaken) {
    meters.update();
    engine.channelMeters[1] = 1.0f;
    busses.outputLevels[0] = 0.5f;
    ASSERT_TRUE(step(25));
    // Full scale reads as position 32512, not 32767. The peaks further down are linear instead and
    // come back as 1.0 and 0.5.
    EXPECT_FLOAT_EQ(meters.getInputLevel(1), 32512.0f / 32767.0f);
    // 0.5 * 32767 is cut to 16383 before it becomes a position.
    EXPECT_FLOAT_EQ(meters.getOutputLevel(0), levelToMeterPosition(16383) / 32767.0f);
    EXPECT_EQ(meters.getInputLevel(0), 0.0f);
    EXPECT_EQ(meters.getInputLevel(4), 0.0f); // beyond the input meters
    EXPECT_EQ(meters.getOutputLevel(2), 0.0f);
    EXPECT_FLOAT_EQ(meters.takeInputPeak(1), 1.0f);
    EXPECT_EQ(meters.takeInputPeak(1), 0.0f);
    EXPECT_FLOAT_EQ(meters.takeOutputPeak(0), 0.5f);

    // The engine still reports 1.0 for channel 1; switching the channel off is what keeps out a
    // new level and a new peak.
    busses.channelsOff.insert(1);
    ASSERT_TRUE(step(25));
    EXPECT_LT(meters.getInputLevel(1), 32512.0f / 32767.0f); // falling, no new level
    EXPECT_EQ(meters.takeInputPeak(1), 0.0f);
}

TEST_F(LevelMetersTest, ExtraMetersFollowTheAudioInputs) {
    busses.extraMeters = 2;
    meters.update();
    engine.stripLevels[1] = 1.0f;
    ASSERT_TRUE(step(25));
    EXPECT_FLOAT_EQ(meters.getInputLevel(97), 32512.0f / 32767.0f); // 96 + strip 1
    // Strip 1 also shows at 4 + 1, right behind the four inputs.
    EXPECT_FLOAT_EQ(meters.getInputLevel(5), 32512.0f / 32767.0f);
    EXPECT_EQ(meters.getInputLevel(98), 0.0f);
}

TEST_F(LevelMetersTest, AFullScaleMeterFallsToZeroInAbout1260Ms) {
    meters.update();
    engine.channelMeters[0] = 1.0f;
    ASSERT_TRUE(step(25));
    engine.channelMeters[0] = 0.0f;
    const float full = meters.getInputLevel(0);
    ASSERT_TRUE(step(25));
    // The meter falls 26 units per ms, so 650 per update. At that rate 50 updates take 32500 of
    // the 32512 and the 51st reaches zero, 1275 ms in.
    EXPECT_NEAR(full - meters.getInputLevel(0), 25.0f * 26.0f / 32767.0f, 1e-6f);
    int32_t elapsed = 25;
    while (meters.getInputLevel(0) > 0.0f && elapsed < 5000) {
        ASSERT_TRUE(step(25));
        elapsed += 25;
    }
    EXPECT_GE(elapsed, 1225);
    EXPECT_LE(elapsed, 1300);
}

TEST_F(LevelMetersTest, OutputLatencyDelaysWhatIsShown) {
    engine.outputLatency = 2048; // 46 ms: live
    meters.update();
    EXPECT_EQ(meters.ringLength(), 0);

    engine.outputLatency = 4096; // 93 ms: four records
    // A full interval passes first, so the false below comes from reconfiguring and not from
    // calling too early.
    gNow += 25;
    EXPECT_FALSE(meters.update()); // reconfigures
    EXPECT_EQ(meters.ringLength(), 4);
    engine.channelMeters[0] = 1.0f;
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(step(25));
        EXPECT_EQ(meters.getInputLevel(0), 0.0f) << i;
    }
    // The fourth update shows the record written by the first: 100 ms late.
    ASSERT_TRUE(step(25));
    EXPECT_FLOAT_EQ(meters.getInputLevel(0), 32512.0f / 32767.0f);
    // A steady signal holds its level.
    ASSERT_TRUE(step(25));
    EXPECT_FLOAT_EQ(meters.getInputLevel(0), 32512.0f / 32767.0f);

    engine.outputLatency = 44100 * 3; // more than 2 s: at most 2 s, 80 records
    gNow += 25;
    meters.update();
    EXPECT_EQ(meters.ringLength(), 80);
}

TEST_F(LevelMetersTest, SkippedIntervalsAreFilledWithThePreviousRecord) {
    engine.outputLatency = 4096;
    meters.update();
    engine.channelMeters[0] = 0.5f;
    ASSERT_TRUE(step(25));
    engine.channelMeters[0] = 1.0f;
    ASSERT_TRUE(step(75)); // three intervals: two copies of the last record, then the new one
    // Oldest first: the 0.5 record, its two copies, then the full-scale one.
    const float half = levelToMeterPosition(16383) / 32767.0f;
    EXPECT_FLOAT_EQ(meters.getInputLevel(0), half);
    // The input is silent from here on, so the full-scale reading at the end can come only from
    // the ring.
    engine.channelMeters[0] = 0.0f;
    ASSERT_TRUE(step(25));
    EXPECT_FLOAT_EQ(meters.getInputLevel(0), half);
    ASSERT_TRUE(step(25));
    EXPECT_FLOAT_EQ(meters.getInputLevel(0), half);
    ASSERT_TRUE(step(25));
    EXPECT_FLOAT_EQ(meters.getInputLevel(0), 32512.0f / 32767.0f);
}

}} // namespace
} // namespace lumetra
