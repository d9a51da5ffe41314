// Ten seconds of blocks through the whole engine with 64 channels streaming (half from
// files, half from memory) and bus strips: the block path neither allocates nor locks.

#include <gtest/gtest.h>

#include "engine/bus/tests/EngineFixture.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace {

using BusRealTime = EngineTest;

TEST_F(BusRealTime, TenSecondsOfSixtyFourStreamingChannelsNeitherAllocateNorLock)
{
    ASSERT_TRUE(realTimeGuardCounts());
    constexpr int32_t kChannels = 64;
    constexpr int32_t kRate = 48000;
    constexpr int32_t kBlock = 256;
    constexpr int32_t kFrames = 11 * kRate;
    build(kChannels, kRate, kBlock, kChannels * 8, 32768);
    ASSERT_TRUE(pool().addBusStrip(-1));
    ASSERT_TRUE(pool().addBusStrip(-1));

    testing::TempFolder folder;
    std::string bytes(size_t(kFrames) * 2, '\0');
    for (int32_t n = 0; n < kFrames; ++n) {
        bytes[size_t(2 * n)] = char(n >> 8);
        bytes[size_t(2 * n + 1)] = char(n);
    }
    const std::string path = folder / "tone.raw";
    testing::writeFile(path, bytes);
    std::vector<uint8_t> memory(bytes.begin(), bytes.end());
    for (int32_t c = 0; c < kChannels; ++c) {
        PlayRequest r;
        r.channel = c;
        r.start = 3 * c; // some start late, some wait for their start
        r.length = kFrames - 3 * c;
        r.kind = 2;
        if (c % 2)
            r.memory = memory.data();
        else
            r.path = keep(path);
        script.push_back(r);
    }
    silentBlocks(5000); // past the switch-on catch-up
    ASSERT_TRUE(pool().locate(0, all()));
    pool().clusters().service();
    ASSERT_TRUE(pool().startNow(nullptr, all()));

    resetRealTimeCounts();
    const int32_t blocks = 10 * kRate / kBlock;
    for (int32_t b = 0; b < blocks; ++b) {
        one.runBlocks(1); // the driver callback is a real-time section
        if (b % 19 == 0) { // every 100 ms: housekeeping and the disk thread's pass
            pool().housekeeping();
            pool().clusters().service();
        }
    }
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_GE(pool().rawPosition(), blocks * kBlock - kBlock);
    for (int32_t c = 0; c < kChannels; ++c)
        EXPECT_TRUE(pool().channel(c)->playing) << c;
    EXPECT_FALSE(engineTakeDiskShortage());
}

} // namespace
} // namespace lumetra
