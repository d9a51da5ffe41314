#include "engine/tests/support/BsioTestFixture.h"

#include <cmath>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using ClockedDriverTest = BsioTest;

TEST_F(ClockedDriverTest, ReadersSeeWholeBlockTimePairsWhileTheDriverRuns)
{
    one.config().clocked = true;
    one.config().clockPeriodMs = 0;
    openOne(true);
    ASSERT_TRUE(host().waitBlock());
    const double duration = 1e9 * 512 / 44100;
    int32_t seen = 0;
    double last = -1;
    // Each round reads the pair many times, then waits (bounded) for the next block.
    for (int32_t round = 0; round < 20; ++round) {
        for (int32_t k = 0; k < 500; ++k) {
            double time, position;
            host().blockTimeAndPosition(&time, &position);
            const double block = position / 512;
            ASSERT_EQ(block, std::floor(block));
            // The same block's time: smoothing moves it by far less than a block.
            ASSERT_NEAR(time, block * duration, duration / 4);
            if (position != last) {
                ++seen;
                last = position;
            }
        }
        ASSERT_TRUE(host().waitBlock());
    }
    EXPECT_GT(seen, 1);
    EXPECT_TRUE(host().waitBlock());
    host().stop();
    EXPECT_FALSE(one.started());
    EXPECT_FALSE(host().waitBlock()); // stopped: nothing to wait for
}

TEST_F(ClockedDriverTest, ARateChangeOnTheRunningDriverIsTakenByItsNextBlock)
{
    one.config().clocked = true;
    one.config().outputLatency = 300;
    FakeChannelPool pool;
    host().setChannelPool(&pool);
    openOne(true);
    EXPECT_TRUE(host().changeSampleRate(48000));
    EXPECT_EQ(pool.rateChanges, 1);
    EXPECT_EQ(host().wholeSampleRate(), 48000);
    // The driver's thread reads the latencies again while this one reads them.
    for (int32_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(host().waitBlock());
        EXPECT_EQ(host().outputLatency(), 300);
    }
    host().stop();
    host().setChannelPool(nullptr);
}

}} // namespace
} // namespace lumetra
