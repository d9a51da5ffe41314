// Ten seconds of blocks through the whole engine with 64 channels streaming (half from
// files, half from memory), bus strips, the metronome and automation: the block path
// neither allocates nor locks.

#include <gtest/gtest.h>

#include "engine/automation/AutomationQueue.h"
#include "engine/bus/tests/EngineFixture.h"
#include "engine/click/ClickPlayer.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using BusRealTime = EngineTest;

// Counts the automation it is handed, as the engine's setters would apply it.
class CountingTarget : public AutomationTarget {
public:
    void setChannelParameter(int32_t, int32_t, int32_t, int32_t, int32_t) override { ++applied; }
    void setChannelParameterFloat(int32_t, int32_t, float, float, int32_t) override { ++applied; }
    void setBusStripParameter(int32_t, int32_t, int32_t, int32_t, int32_t) override { ++applied; }
    void setBusStripParameterFloat(int32_t, int32_t, float, float, int32_t) override { ++applied; }
    std::atomic<int32_t> applied{0};
};

// A volume change on channel 0 every 1000 samples of the window asked for.
int32_t feedAutomation(int32_t from, int32_t to, void*)
{
    for (int32_t t = (from + 999) / 1000 * 1000; t < to; t += 1000)
        automationQueue()->queue(1, t, 0, 0, 16384, 16384);
    return 1;
}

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
    // The metronome clicks and the automation queue applies volume changes meanwhile.
    ASSERT_TRUE(createClickPlayer({}, {}));
    for (int32_t i = 0; i < 60; ++i)
        ASSERT_TRUE(scheduleClick(i % 4 == 0, 8000 * i, ClickPlayer::kPlay));
    CountingTarget automation;
    ASSERT_NE(automationQueue(), nullptr);
    automationQueue()->setTarget(&automation);
    automationQueue()->setFeeder(&feedAutomation, nullptr);
    automationQueue()->flush(0);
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
    // Every volume change up to the queue's time was applied, the clicks all played.
    EXPECT_GE(automation.applied.load(), blocks * kBlock / 1000 - 1);
    EXPECT_EQ(clickPlayer()->queued(ClickPlayer::kPlay), 0);
    automationQueue()->setTarget(nullptr);
}

}} // namespace
} // namespace lumetra
