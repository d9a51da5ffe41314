// The previewer's slice runs inside the real-time guard: no allocation, lock or wait, with
// the rings full, running dry and draining.
#include "zovhost/player/tests/PlayerTestSupport.h"

#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/RealTimeGuard.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using StreamPlayerRealTime = PlayerFixture;

TEST_F(StreamPlayerRealTime, TheGraphsBlocksWithAPreviewerAllocateNothing)
{
    EXPECT_TRUE(realTimeGuardCounts());
    auto* player = static_cast<ZOVAudioStreamPlayer*>(createStreamPlayer(48000, 3));
    ASSERT_TRUE(player->openInMode(kAudioOpenReadWrite));
    std::vector<float> frames(3 * 1000, 0.25f);
    ASSERT_EQ(player->writeFrames(1000, frames.data()), 1000);
    runBlocks(1); // the first block after a reconfiguration reads the thread's policy

    resetRealTimeCounts();
    {
        RealTimeSection section;
        runBlocks(20); // 15 with frames, then dry
    }
    RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(player->getPosition(), 15 * kBlock);
    player->stop();
    player->release();
}

}} // namespace
} // namespace lumetra::testing
