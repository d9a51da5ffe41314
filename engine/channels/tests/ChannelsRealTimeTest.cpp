// The channels' block work under the real-time guard: processing 64 streaming channels
// (playing, starting late, stopping with a tail, skipping) neither allocates nor locks.

#include <gtest/gtest.h>

#include "engine/channels/tests/ChannelTestSupport.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/RealTimeGuard.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(ChannelsRealTime, ProcessingSixtyFourChannelsNeitherAllocatesNorLocks)
{
    constexpr int32_t kChannels = 64;
    constexpr int32_t kBlock = 256;
    testing::TempFolder folder;
    std::string bytes;
    for (int32_t n = 0; n < 40000; ++n) {
        // High byte first, as the 16-bit samples are read; frame n takes bytes 2n and 2n + 1.
        bytes.push_back(char(n >> 8));
        bytes.push_back(char(n));
    }
    const std::string path = folder / "tone.raw";
    testing::writeFile(path, bytes);

    RecordingStrip strip;
    CountingAutomation automation;
    ScriptedFeeder feeder;
    ChannelPool pool;
    ChannelPool::Setup setup;
    setup.channels = kChannels;
    // A buffer holds 4096 / 2 = 2048 frames. The measured blocks play 32 * 256 = 8192 frames, four
    // buffers' worth, and no disk pass runs between them.
    setup.buffers = kChannels * 6;
    setup.bufferSize = 4096;
    setup.blockSize = kBlock;
    pool.setStrip(&strip);
    pool.setAutomation(&automation);
    ASSERT_TRUE(pool.create(setup));
    feeder.pool = &pool;
    for (int32_t i = 0; i < kChannels; ++i) {
        PlayRequest r;
        r.path = path.c_str();
        r.channel = i;
        r.start = i; // every channel a little later: some start late, some wait
        r.length = 40000;
        r.kind = 2;
        r.bits = 16;
        feeder.requests.push_back(r);
        PlayRequest before;
        before.channel = i;
        before.length = i; // silence up to the file
        // Channel 0 has its file at 0 and no gap to fill.
        if (i)
            feeder.requests.push_back(before);
    }
    pool.setFeeder(&ScriptedFeeder::feed);
    pool.locate(0, pool.allocatedSet);
    // Reads the clusters the locate asked for, so that the start finds them loaded.
    pool.clusters().service();
    ASSERT_TRUE(pool.start(nullptr, pool.allocatedSet, 0));
    pool.channel(5)->recue(0); // waits for its start, then trims
    pool.channel(9)->recue(0);
    pool.clusters().service();
    EngineBitSet some(kChannels);
    some.set(7);
    pool.stop(some, false); // renders a tail
    // Blocks leave the channels alone while a stop is under way; the loop needs the running state
    // to do real work.
    pool.setState(kPoolRunning);
    pool.clusters().service();

    // Set back only now, because the setup above allocates freely.
    resetRealTimeCounts();
    for (int32_t block = 0; block < 32; ++block) {
        {
            // Ends with the inner braces, so advancePosition runs outside the section.
            RealTimeSection section;
            pool.processChannels(kBlock);
            if (block == 10)
                pool.skipSamples(kBlock, 0);
            if (block == 20)
                pool.delaySamples(64);
        }
        pool.advancePosition(kBlock);
    }
    // Copied before the first check, so nothing the checks do can get into the numbers.
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    // The channel was cued again and had to wait, so this shows that the late start was reached
    // inside the guarded blocks.
    EXPECT_TRUE(pool.channel(5)->playing);
    EXPECT_EQ(strip.fades[7], 1);
    // 32 blocks and the skip at block 10 make 33; the delay at block 20 does not advance the
    // automation.
    EXPECT_EQ(automation.advances, 33);
    EXPECT_GT(strip.renders[63], 0);
}

}} // namespace
} // namespace lumetra
