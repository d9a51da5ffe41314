#include "engine/bus/tests/EngineFixture.h"
#include "engine/channels/InputMonitor.h"
#include "engine/channels/PlaybackChannel.h"
#include "engine/channels/Recorder.h"
#include "engine/streaming/Cluster.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kBlock = 256;
constexpr int32_t kHeader = 44;

// Input channel c, frame n of block k: a 24-bit value with three distinct bytes.
uint32_t sample24(int32_t c, int64_t k, int32_t n)
{
    return ((uint32_t(c + 1) << 20) ^ (uint32_t(k * kBlock + n) * 0x10101u + 0x123456u)) & 0xffffff;
}

class Recording : public EngineTest {
protected:
    void start(BsioSampleType type, int32_t engineFormat, int32_t buffers = 64, int32_t bufferSize = 4096)
    {
        one.config().inputs = 2;
        one.config().inputType = type;
        host().setSampleFormat(engineFormat);
        build(2, 48000, kBlock, buffers, bufferSize);
        // Blocks run without the bus engine: each test steps the recorder itself.
        bus().setOn(false);
        ASSERT_TRUE(host().started());
        recorder = audioRecorder();
        ASSERT_NE(recorder, nullptr);
    }
    std::string makeFile(const std::string& name)
    {
        const std::string path = folder / name;
        testing::writeFile(path, std::string(size_t(kHeader), 'H'));
        return path;
    }
    // One driver block with known input, then the recorder's block.
    void block()
    {
        const int64_t k = blocks++;
        one.runBlocks(1, [&](FakeBsioDriver& d, int32_t half, int64_t) {
            for (int32_t c = 0; c < 2; ++c) {
                uint8_t* in = d.buffer(true, c, half);
                const int32_t b = d.bytesPerSample(true, c);
                for (int32_t n = 0; n < kBlock; ++n) {
                    const uint32_t v = sample24(c, k, n);
                    if (b == 3) {
                        in[3 * n] = uint8_t(v);
                        in[3 * n + 1] = uint8_t(v >> 8);
                        in[3 * n + 2] = uint8_t(v >> 16);
                    } else { // 16-bit little-endian: the top two bytes
                        in[2 * n] = uint8_t(v >> 8);
                        in[2 * n + 1] = uint8_t(v >> 16);
                    }
                }
            }
        });
        recorder->processBlock();
        recorder->serviceDisk();
        pool().clusters().service();
    }
    void run()
    {
        pool().setState(kPoolRunning);
    }

    testing::TempFolder folder;
    Recorder* recorder = nullptr;
    int64_t blocks = 0;
};

TEST_F(Recording, TwentyFourBitWordsAreWrittenInTheFileFormatsByteOrder)
{
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        start(kBsioInt24LSB, 2);
        const std::string path = makeFile(little ? "le.raw" : "be.raw");
        recorder->setByteSwap(little);
        ASSERT_TRUE(recorder->setFile(path.c_str(), kHeader, 0));
        ASSERT_EQ(recorder->armChannel(0, false), 1);
        ASSERT_EQ(recorder->startChannel(0), 1);
        recorder->newTake();
        run();
        blocks = 0;
        for (int32_t i = 0; i < 20; ++i) // several clusters of 1365 frames, and a partial one
            block();
        ASSERT_EQ(recorder->stopChannel(0, true, true), 1);
        EXPECT_FALSE(recorder->armed(0));
        EXPECT_FALSE(recorder->shortage());

        const std::string bytes = testing::readFile(path);
        ASSERT_EQ(bytes.size(), size_t(kHeader + 20 * kBlock * 3));
        EXPECT_EQ(bytes.substr(0, kHeader), std::string(size_t(kHeader), 'H')) << "the header is the host's";
        int32_t wrong = 0;
        for (int64_t f = 0; f < 20 * kBlock; ++f) {
            const uint32_t v = sample24(0, f / kBlock, int32_t(f % kBlock));
            const auto* w = reinterpret_cast<const uint8_t*>(bytes.data()) + kHeader + 3 * f;
            const uint32_t read = little ? (w[0] | w[1] << 8 | w[2] << 16) : (w[2] | w[1] << 8 | w[0] << 16);
            wrong += read != v;
        }
        EXPECT_EQ(wrong, 0);
        engineDestroy();
        bsioHostReset();
        list.add(&one);
        list.add(&two);
        host().setDriver(&list.ops(), &list.list());
        host().setInputsWanted(true);
    }
}

TEST_F(Recording, AStereoPairInterleavesItsInputsAndStopsThroughItsMaster)
{
    start(kBsioInt16LSB, 3);
    const std::string path = makeFile("stereo.raw");
    recorder->setByteSwap(true);
    ASSERT_TRUE(recorder->setFile(path.c_str(), kHeader, 0));
    EXPECT_EQ(recorder->armChannel(1, true), 0) << "a pair starts at an even channel";
    ASSERT_EQ(recorder->armChannel(0, true), 1);
    ASSERT_EQ(recorder->startChannel(0), 1);
    recorder->newTake();
    run();
    for (int32_t i = 0; i < 3; ++i)
        block();
    // The odd member stops the pair.
    ASSERT_EQ(recorder->stopChannel(1, true, true), 1);
    EXPECT_FALSE(recorder->isRecording(0));
    EXPECT_FALSE(recorder->armed(0));

    const std::string bytes = testing::readFile(path);
    ASSERT_EQ(bytes.size(), size_t(kHeader + 3 * kBlock * 4));
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.data()) + kHeader;
    int32_t wrong = 0;
    for (int64_t f = 0; f < 3 * kBlock; ++f)
        for (int32_t c = 0; c < 2; ++c) {
            const uint16_t expected = uint16_t(sample24(c, f / kBlock, int32_t(f % kBlock)) >> 8);
            const uint16_t read = uint16_t(d[4 * f + 2 * c] | d[4 * f + 2 * c + 1] << 8);
            wrong += read != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Recording, TheTakeStartsEarlierByTheBlocksWaitedTheInputLatencyAndTheInputPlugin)
{
    start(kBsioInt16LSB, 3);
    const std::string path = makeFile("start.raw");
    ASSERT_TRUE(recorder->setFile(path.c_str(), kHeader, 0));
    ASSERT_EQ(recorder->armChannel(0, false), 1);
    ASSERT_EQ(recorder->startChannel(0), 1);
    host().setInputPluginDelay(32);
    recorder->newTake();
    pool().setPosition(96000);
    // Two blocks pass before the transport runs: they count as waited.
    block();
    block();
    EXPECT_EQ(recorder->blocksWaited(), 2);
    run();
    block();
    const int64_t expected = pool().playPosition() - host().inputLatency() - 2 * kBlock - 32;
    EXPECT_EQ(recorder->takeStart(), expected);
    EXPECT_EQ(recorder->startPosOf(0), expected);
    EXPECT_EQ(recorder->startPosOf(7), 0);
    recorder->stopChannel(0, true, true);
    host().setInputPluginDelay(0);
}

// A block that finds the pool running but its start not yet aligned (the start came while the
// block was under way) records as one before the start: the take's place comes from the block
// that aligns the position.
TEST_F(Recording, ABlockBeforeTheStartIsAlignedCountsAsWaited)
{
    start(kBsioInt16LSB, 3);
    const std::string path = makeFile("aligned.raw");
    ASSERT_TRUE(recorder->setFile(path.c_str(), kHeader, 0));
    ASSERT_EQ(recorder->armChannel(0, false), 1);
    ASSERT_EQ(recorder->startChannel(0), 1);
    recorder->newTake();
    pool().setPosition(96000);
    bus().setStartTime(1e9);
    run();
    block();
    EXPECT_EQ(recorder->blocksWaited(), 1);
    // The aligning block takes the start and moves the position to where the start time puts it.
    bus().setStartTime(0);
    pool().setPosition(90000);
    block();
    const int64_t expected = 90000 - host().inputLatency() - kBlock;
    EXPECT_EQ(recorder->startPosOf(0), expected);
    recorder->stopChannel(0, true, true);
    const std::string bytes = testing::readFile(path);
    EXPECT_EQ(bytes.size(), size_t(kHeader + 2 * kBlock * 2)) << "both blocks are in the take";
}

TEST_F(Recording, RunningOutOfBuffersStopsTheTakeWithTheShortageBit)
{
    // Sixteen buffers in all: the recorder's three are soon in flight when nobody posts.
    start(kBsioInt16LSB, 3, 16, 4096);
    const std::string path = makeFile("short.raw");
    ASSERT_TRUE(recorder->setFile(path.c_str(), kHeader, 0));
    ASSERT_EQ(recorder->armChannel(0, false), 1);
    ASSERT_EQ(recorder->startChannel(0), 1);
    recorder->newTake();
    run();
    engineErrorFlags().clear();
    // Blocks without the disk side: 4096 / 2 = 2048 frames a buffer, eight blocks each.
    for (int32_t i = 0; i < 40 && !recorder->shortage(); ++i) {
        one.runBlocks(1);
        recorder->processBlock();
    }
    EXPECT_TRUE(recorder->shortage());
    EXPECT_NE(engineErrorFlags().peek() & kEngineErrorDroppedData, 0u);
    EXPECT_EQ(kEngineErrorDroppedData, 0x400u);
    // Starting again clears the halt.
    recorder->stopChannel(0, true, false);
    ASSERT_EQ(recorder->startChannel(0), 1);
    EXPECT_FALSE(recorder->shortage());
    recorder->stopChannel(0, true, true);
}

TEST_F(Recording, ArmingNeedsAFileAndAValidChannel)
{
    start(kBsioInt16LSB, 3);
    EXPECT_EQ(recorder->armChannel(0, false), 0) << "no file";
    EXPECT_FALSE(recorder->setFile("/x", 0, 2)) << "channel 2 does not exist";
    const std::string path = makeFile("arm.raw");
    ASSERT_TRUE(recorder->setFile(path.c_str(), 0, 0));
    EXPECT_TRUE(recorder->hasFile(0));
    ASSERT_EQ(recorder->armChannel(0, false), 1);
    EXPECT_EQ(recorder->armChannel(0, false), 1) << "already armed";
    EXPECT_EQ(recorder->startChannel(1), 0) << "not armed";
    ASSERT_TRUE(recorder->setFile(nullptr, 0, 0));
    EXPECT_FALSE(recorder->armed(0));
    EXPECT_FALSE(recorder->hasFile(0));
}

// ---------------------------------------------------------------- input monitor

class Monitoring : public EngineTest {
protected:
    void start(BsioSampleType type, int32_t engineFormat)
    {
        one.config().inputs = 2;
        one.config().inputType = type;
        host().setSampleFormat(engineFormat);
        build(2, 48000, kBlock);
        bus().setOn(false);
        monitor = inputMonitor();
        ASSERT_NE(monitor, nullptr);
    }
    // One block whose input 0 holds `words` (24-bit, little-endian) and then zeros.
    void block24(std::initializer_list<int32_t> words)
    {
        one.runBlocks(1, [&](FakeBsioDriver& d, int32_t half, int64_t) {
            uint8_t* in = d.buffer(true, 0, half);
            std::memset(in, 0, size_t(kBlock) * 3);
            int32_t n = 0;
            for (int32_t w : words) {
                in[3 * n] = uint8_t(w);
                in[3 * n + 1] = uint8_t(w >> 8);
                in[3 * n + 2] = uint8_t(w >> 16);
                ++n;
            }
        });
        monitor->processBlock();
    }
    InputMonitor* monitor = nullptr;
};

TEST_F(Monitoring, PeaksAreMagnitudesOfTheTopSixteenBits)
{
    start(kBsioInt24LSB, 2);
    monitor->setInputMetering(0, true);
    const struct {
        std::initializer_list<int32_t> words;
        float peak;
    } cases[] = {
        {{0x7FFF00}, 1.0f},
        {{0x7FFEFF}, 32766.0f / 32767.0f},
        {{0x400000}, 16384.0f / 32767.0f},
        {{int32_t(0xC00000)}, 16384.0f / 32767.0f}, // -0x400000: a negative excursion counts
        {{int32_t(0x800000)}, 1.0f},                // the most negative word is clamped to full scale
        {{0x0000FF}, 0.0f},                          // below the top 16 bits
    };
    for (const auto& c : cases) {
        monitor->clearAllPeaks();
        block24(c.words);
        EXPECT_FLOAT_EQ(monitor->inputPeakOf(0), c.peak) << std::hex << *c.words.begin();
    }
    // Peaks are held until cleared.
    monitor->clearAllPeaks();
    block24({0x400000});
    block24({0x100000});
    EXPECT_FLOAT_EQ(monitor->inputPeakOf(0), 16384.0f / 32767.0f);
    monitor->clearInputPeakOf(0);
    EXPECT_EQ(monitor->inputPeakOf(0), 0.0f);
}

TEST_F(Monitoring, TwoChannelsOnOneInputMeasureItOnceAndUnmeteredInputsStayAtZero)
{
    start(kBsioInt24LSB, 2);
    ASSERT_TRUE(host().setChannelInput(1, 0));
    monitor->setInputMetering(0, true);
    monitor->setInputMetering(1, true);
    EXPECT_TRUE(monitor->inputMetered(0));
    EXPECT_FALSE(monitor->inputMetered(1));
    block24({0x400000});
    EXPECT_FLOAT_EQ(monitor->inputPeakOf(1), monitor->inputPeakOf(0));
    EXPECT_EQ(monitor->inputPeak(1), 0.0f);
    monitor->setInputMetering(0, false);
    monitor->setInputMetering(1, false);
    EXPECT_FALSE(monitor->inputMetered(0));
}

TEST_F(Monitoring, AMonitoredChannelPlaysItsInputThroughItsClusterUnlessTheDriverMonitors)
{
    start(kBsioInt24LSB, 2);
    ASSERT_EQ(monitor->startMonitoring(1), 1);
    EXPECT_EQ(monitor->startMonitoring(1), 1);
    Cluster* before = pool().current(1);
    block24({0x123456});
    Cluster* c = monitor->monitorCluster(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool().current(1), c);
    EXPECT_EQ(c->readPtr, host().inputBuffer(1));
    EXPECT_EQ(c->bytesPerSample, 3);
    EXPECT_EQ(c->framesLeft, kBlock);
    EXPECT_EQ(c->bytesLeft, kBlock * 3);
    EXPECT_EQ(c->format, 2);
    // Its block played, the channel hears silence until the next block points it again.
    EXPECT_EQ(c->next, &silenceCluster());
    EXPECT_EQ(c->buffer, nullptr);
    EXPECT_NE(before, c);
    // With the driver monitoring directly, the channel gets no input cluster.
    pool().setCurrent(1, before);
    if (host().canDirectMonitor()) {
        host().setDirectMonitoring(true, true);
        block24({0x123456});
        EXPECT_EQ(pool().current(1), before);
        host().setDirectMonitoring(false, true);
    }
    EXPECT_EQ(monitor->stopMonitoring(1), 0);
    EXPECT_FALSE(monitor->monitored(1));
}

// A block in which a monitored channel gets no input (the inputs are closed, or the monitor
// was just switched off while the channel still monitors) plays silence and ends: the last
// input block's cluster leads to the silence cluster, not back to itself, where the audio
// thread went round it forever and a device stop waited for it.
TEST_F(Monitoring, ABlockWithoutInputForAMonitoredChannelPlaysSilenceAndEnds)
{
    start(kBsioInt24LSB, 2);
    bus().setOn(true);
    pool().setState(kPoolRunning);
    ASSERT_TRUE(host().inputsOpen());
    PlaybackChannel* channel = pool().channel(1);
    ASSERT_EQ(channel->setMonitor(true), 1);
    ASSERT_EQ(channel->inputMode.load(), kInputMonitor);
    // Blocks of a quarter of full scale on both inputs until one is heard (the first 1.5 s after
    // a switch-on or a reopen are the engine's catch-up, which plays nothing).
    const auto quarterScale = [](FakeBsioDriver& d, int32_t half, int64_t) {
        for (int32_t c = 0; c < 2; ++c) {
            uint8_t* in = d.buffer(true, c, half);
            for (int32_t n = 0; n < kBlock; ++n) {
                in[3 * n] = 0;
                in[3 * n + 1] = 0;
                in[3 * n + 2] = 0x20;
            }
        }
    };
    const auto heard = [&] {
        for (int32_t k = 0; k < 1000; ++k)
            if (!blockSilent(quarterScale))
                return true;
        return false;
    };
    ASSERT_TRUE(heard());
    ASSERT_EQ(pool().current(1), &silenceCluster()) << "the input block's chain ends in silence";

    for (const std::string how : {"the inputs closed", "the monitor's bit off"}) {
        if (how == "the inputs closed") {
            ASSERT_TRUE(host().setInputsWanted(false));
            ASSERT_FALSE(host().inputsOpen());
        } else {
            ASSERT_TRUE(host().setInputsWanted(true));
            ASSERT_TRUE(heard()) << how;
            ASSERT_EQ(pool().current(1), &silenceCluster()) << how;
            // What setMonitor(false) does first, before the channel leaves its input mode.
            monitor->setMonitorBit(1, false);
        }
        ASSERT_EQ(channel->inputMode.load(), kInputMonitor) << how;
        EXPECT_EQ(silentBlocks(4), 4) << how;
        EXPECT_EQ(pool().current(1), &silenceCluster()) << how;
    }
}

}} // namespace
} // namespace lumetra
