#include "engine/EngineCalls.h"
#include "engine/automation/AutomationQueue.h"
#include "engine/builtin/TimeCodeTracker.h"
#include "engine/click/ClickPlayer.h"
#include "engine/bus/BusEngine.h"
#include "engine/bus/tests/EngineFixture.h"
#include "engine/channels/InputMonitor.h"
#include "engine/channels/Recorder.h"
#include "include/zov2/zov2.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class Calls : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engineCallsReset();
        one.config().sampleRate = 48000;
        one.config().preferredBlock = 256;
        one.config().outputs = 4;
        openOne(false);
    }
    void TearDown() override
    {
        engineSetAutomationWriter(nullptr);
        engineCallsReset();
        EngineTest::TearDown();
    }
    // A settings record with the given channel count, buffer count and size.
    static std::vector<uint8_t> record(int16_t channels, int16_t buffers, uint32_t size)
    {
        EngineSettings s;
        s.channels = channels;
        s.bufferCount = buffers;
        s.bufferSize = size;
        s.driverWord = 0x01020304;
        s.kept14[0] = 0xAB;
        s.kept62 = 0x7788;
        std::vector<uint8_t> bytes(EngineSettings::kSize);
        writeEngineSettings(s, bytes.data());
        return bytes;
    }
    static ChannelStrip& stripOf(int32_t channel) { return *pool().channel(channel)->strip; }
};

TEST_F(Calls, TheSettingsRecordIsBigEndianAtItsOffsets)
{
    const std::vector<uint8_t> bytes = record(0x0102, 0x0304, 0x05060708);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x02);
    EXPECT_EQ(bytes[4], 0x03);
    EXPECT_EQ(bytes[5], 0x04);
    EXPECT_EQ(bytes[6], 0x05);
    EXPECT_EQ(bytes[9], 0x08);
    EXPECT_EQ(bytes[10], 0x01);
    EXPECT_EQ(bytes[13], 0x04);
    EXPECT_EQ(bytes[14], 0xAB);
    EXPECT_EQ(bytes[62], 0x77);
    EXPECT_EQ(bytes[63], 0x88);
    EngineSettings back;
    EXPECT_FALSE(readEngineSettings(bytes.data(), 63, back)) << "a short record is refused";
    ASSERT_TRUE(readEngineSettings(bytes.data(), 64, back));
    EXPECT_EQ(back.channels, 0x0102);
    EXPECT_EQ(back.bufferCount, 0x0304);
    EXPECT_EQ(back.bufferSize, 0x05060708u);
    EXPECT_EQ(back.driverWord, 0x01020304u);
    EXPECT_EQ(back.kept62, 0x7788);
}

TEST_F(Calls, TheRecordInUseKeepsBuffersAndTheCacheWithinBounds)
{
    const struct {
        int16_t channels, buffers;
        uint32_t size;
        int16_t usedChannels, usedBuffers;
        uint32_t usedSize;
    } cases[] = {
        // At least 6 buffers.
        {3, 5, 4096, 3, 6, 4096},
        {3, 6, 4096, 3, 6, 4096},
        {3, 7, 4096, 3, 7, 4096},
        {0, 0, 0, 0, 64, 32768},           // no channels: 64 buffers of 32 KiB
        {2, -1, 0, 2, 16, 32768},          // a negative count takes 8 per channel
        {-5, -1, 512, 0, 64, 512},
        // At most 1 MiB per buffer, in multiples of 512.
        {2, 8, 1048575, 2, 8, 1048064},
        {2, 8, 1048576, 2, 8, 1048576},
        {2, 8, 1048577, 2, 8, 1048576},
        {2, 8, 0x7fffffffu, 2, 8, 1048576},
        {2, 8, 0xffffffffu, 2, 8, 1048576},
        // At most 256 MiB of cache: 256 buffers of 1 MiB, 32767 of 8 KiB.
        {2, 255, 1048576, 2, 255, 1048576},
        {2, 256, 1048576, 2, 256, 1048576},
        {2, 257, 1048576, 2, 256, 1048576},
        {2, 32767, 1048576, 2, 256, 1048576},
        {2, 32767, 8192, 2, 32767, 8192},
        {2, 32767, 8704, 2, 30840, 8704},
        {502, 0, 65536, 502, 4016, 65536}, // the most channels at 64 KiB: 251 MiB fits
        {502, 0, 69632, 502, 3855, 69632}, // at 68 KiB it would not
        // The pool holds 3 buffers per channel: with many channels the buffers shrink.
        {502, 0, 1048576, 502, 256, 178176},
        {200, 16, 1048576, 200, 16, 446976},
        {85, 16, 1048576, 85, 16, 1048576},  // 255 held buffers of 1 MiB fit
        {86, 16, 1048576, 86, 16, 1040384},  // 258 do not
    };
    for (const auto& c : cases) {
        EngineSettings stored;
        stored.channels = c.channels;
        stored.bufferCount = c.buffers;
        stored.bufferSize = c.size;
        stored.driverWord = 0x01020304;
        stored.kept62 = 0x7788;
        const EngineSettings used = engineSettingsInUse(stored);
        EXPECT_EQ(used.channels, c.usedChannels) << c.channels << " " << c.buffers << " " << c.size;
        EXPECT_EQ(used.bufferCount, c.usedBuffers) << c.channels << " " << c.buffers << " " << c.size;
        EXPECT_EQ(used.bufferSize, c.usedSize) << c.channels << " " << c.buffers << " " << c.size;
        EXPECT_LE(int64_t(engineCacheBuffersHeld(used.channels, used.bufferCount)) * used.bufferSize,
                  EngineSettings::kMaxCacheBytes);
        EXPECT_EQ(used.driverWord, 0x01020304u);
        EXPECT_EQ(used.kept62, 0x7788);
    }
}

TEST_F(Calls, OpeningTakesItsValuesFromTheRecordAndWritesThemBack)
{
    const struct {
        int16_t channels, buffers;
        uint32_t size;
        int16_t openChannels, writtenBuffers;
        uint32_t writtenSize;
    } cases[] = {
        {600, 0, 0, 4, 32, 32768},        // above 502 channels: 4, buffers 8 x 4
        {503, 40, 40000, 4, 40, 39936},   // one above the limit; sizes round down to 512
        {502, 0, 40960, 502, 4016, 40960}, // at the limit
        {501, 0, 512, 501, 4008, 512},
        {8, 0, 511, 8, 64, 32768},        // below 512 would round to nothing: the default
        {3, 5, 4096, 3, 6, 4096},         // at least 6 buffers are used, and written back
        {2, 8, 0xffffffffu, 2, 8, 1048576}, // at most 1 MiB per buffer
        {2, 30000, 65536, 2, 4096, 65536}, // at most 256 MiB of cache
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        std::vector<uint8_t> bytes = record(c.channels, c.buffers, c.size);
        ASSERT_EQ(engineOpen(bytes.data()), 1) << std::hex << engineTakeErrorFlags(nullptr);
        EXPECT_EQ(engineGetChannelCount(), c.openChannels);
        EngineSettings back;
        ASSERT_TRUE(readEngineSettings(bytes.data(), 64, back));
        EXPECT_EQ(back.channels, c.openChannels);
        EXPECT_EQ(back.bufferCount, c.writtenBuffers);
        EXPECT_EQ(back.bufferSize, c.writtenSize);
        EXPECT_EQ(back.driverWord, 0x01020304u) << "kept with the record";
        EXPECT_EQ(back.kept62, 0x7788);
        EXPECT_GE(pool().clusters().bufferedCount(), 6);
        engineClose();
        EXPECT_FALSE(engineRunning());
        EXPECT_EQ(engineGetChannelCount(), 0);
    }
    // Without a record: 8 channels.
    ASSERT_EQ(engineOpen(nullptr), 1);
    EXPECT_EQ(engineGetChannelCount(), 8);
    EXPECT_EQ(pool().clusters().bufferSize(), 32768);
}

TEST_F(Calls, TransportCallsActOnlyWhenOutermost)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    EXPECT_EQ(engineStart(), -1) << "nothing was cued";
    EXPECT_EQ(engineLocate(48000), 1);
    EXPECT_EQ(engineStart(), 48000);
    EXPECT_EQ(enginePositionRecord().words[6].load(), 48000);
    EXPECT_TRUE(pool().isRunning());
    EXPECT_EQ(engineStop(), 1);
    EXPECT_FALSE(pool().isRunning());

    // A stop from inside a locate (the feeder runs within it) does nothing.
    static int32_t nestedAnswer = -1;
    engineSetChannelFeeder([](int32_t, int32_t, uint32_t) -> int32_t {
        nestedAnswer = engineStop();
        return 1;
    });
    EXPECT_EQ(engineLocate(0), 1);
    EXPECT_EQ(nestedAnswer, 0);
    EXPECT_EQ(pool().state(), kPoolCued);
    engineSetChannelFeeder(nullptr);
    engineClose();
    EXPECT_EQ(engineStart(), 0) << "not running";
    EXPECT_EQ(engineLocate(0), 0);
}

TEST_F(Calls, PriorityAndProcessingOptions)
{
    EXPECT_EQ(engineSetAudioPriorityLevel(5), 0);
    EXPECT_EQ(engineSetAudioPriorityLevel(-1), 0);
    EXPECT_EQ(engineThreads().audioPriority(), 1);
    EXPECT_EQ(engineSetAudioPriorityLevel(4), 1);
    EXPECT_EQ(engineSetAudioPriorityLevel(0), 1);
    engineThreads().setProcessorCountOverride(1);
    EXPECT_EQ(engineSetChannelMultiProcessing(1), -1);
    EXPECT_EQ(engineSetMultiProcessing(-1), -1);
    ASSERT_EQ(engineOpen(nullptr), 1);
    engineThreads().setProcessorCountOverride(2);
    EXPECT_EQ(engineSetChannelMultiProcessing(-1), 0) << "asking changes nothing";
    EXPECT_EQ(engineSetChannelMultiProcessing(1), 1);
    EXPECT_EQ(pool().twoProcessor.load(), 1);
    EXPECT_EQ(engineSetChannelMultiProcessing(0), 0);
    EXPECT_EQ(pool().twoProcessor.load(), 0);

    // Pausing nests: only the outermost pair suspends and resumes.
    enginePauseProcessing(1);
    enginePauseProcessing(1);
    EXPECT_TRUE(bus().suspended());
    enginePauseProcessing(0);
    EXPECT_TRUE(bus().suspended());
    enginePauseProcessing(0);
    EXPECT_FALSE(bus().suspended());
    enginePauseProcessing(0); // never below zero
    enginePauseProcessing(1);
    EXPECT_TRUE(bus().suspended());
    enginePauseProcessing(0);
}

TEST_F(Calls, LoadReportsAndThePeriodOfOneDriverBuffer)
{
    float processing = -1, shortfall = -1;
    EXPECT_EQ(engineGetLoad(&processing, &shortfall), 0);
    EXPECT_EQ(processing, 0.0f);
    EXPECT_EQ(shortfall, 0.0f);
    std::vector<uint8_t> none = record(0, 16, 4096);
    ASSERT_EQ(engineOpen(none.data()), 1);
    EXPECT_EQ(engineGetChannelCount(), 0);
    EXPECT_EQ(engineLoadPeriod(), int32_t(1000000.0 / 48000 * 256));
    engineGetLoad(&processing, &shortfall);
    EXPECT_EQ(shortfall, 0.0f) << "no channels, no shortfall";
    engineRaiseDiskShortage();
    engineRaisePendingReport();
    EXPECT_EQ(engineGetLoad(&processing, &shortfall), 3);
    EXPECT_EQ(engineGetLoad(&processing, &shortfall), 0) << "both reports are taken";
}

TEST_F(Calls, GainWordsAndEqRangesAreScaled)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    const struct {
        int32_t word;
        float gain;
    } gains[] = {{16384, 1.0f}, {32767, 2.0f}, {8192, 8192 * 2.0f / 32767}, {0, 0.0f}, {16383, 16383 * 2.0f / 32767}};
    for (const auto& g : gains) {
        engineSetChannelParameter(3, 1, g.word, g.word, 0);
        EXPECT_FLOAT_EQ(stripOf(3).setup().targetGainL, g.gain) << g.word;
        EXPECT_FLOAT_EQ(stripOf(3).setup().targetGainR, g.gain);
    }
    EXPECT_NEAR(gainFromWord(8192), 0.50002f, 0.00001f);
    EXPECT_EQ(gainFromWord(16384), 1.0f);

    // The requested lower bound lies above the upper one: it becomes upper - 20.
    engineSetChannelParameter(2, 8, 20000, 10000, 1);
    EXPECT_NEAR(stripOf(2).bands[1].rangeHigh, 6117.6f, 0.05f);
    EXPECT_NEAR(stripOf(2).bands[1].rangeLow, 6097.6f, 0.05f);
    // -1 keeps a bound.
    engineSetChannelParameter(2, 8, -1, 32767, 1);
    EXPECT_NEAR(stripOf(2).bands[1].rangeLow, 6097.6f, 0.05f);
    EXPECT_FLOAT_EQ(stripOf(2).bands[1].rangeHigh, 20000.0f);

    // EQ gain 8 x (a / 32767 - 0.5), type a x 5 / 32767 + 0.4999.
    engineSetChannelParameter(2, 5, 32767, 0, 0);
    EXPECT_FLOAT_EQ(stripOf(2).bands[0].gain, 4.0f);
    engineSetChannelParameter(2, 20, 32767, 1, 2);
    EXPECT_EQ(stripOf(2).bands[2].type, 5);
    engineSetChannelParameter(2, 20, 0, 1, 2);
    EXPECT_EQ(stripOf(2).bands[2].type, 1) << "a single band never gets type 0";

    // Out of range: nothing happens.
    engineSetChannelParameter(8, 1, 0, 0, 0);
    engineSetChannelParameter(-1, 1, 0, 0, 0);
    EXPECT_EQ(engineSetBusOutput(8, 0), 0);
    EXPECT_EQ(engineSetBusOutput(7, 1), 1);
    EXPECT_EQ(engineSetBusOutput(-1, 1), 0);
    EXPECT_EQ(engineSetBusOutput(0, bus().activeOutputs()), 0);
}

struct QueueingWriter : EngineAutomationWriter {
    bool applying() const override { return applyingNow; }
    void append(int32_t id, int32_t target, int32_t index, int32_t slot, int32_t a, int32_t b) override
    {
        entries.push_back({id, target, index, slot, float(a), float(b)});
    }
    void appendFloat(int32_t id, int32_t target, int32_t index, int32_t slot, float a, float b) override
    {
        entries.push_back({id, target, index, slot, a, b});
    }
    struct Entry {
        int32_t id, target, index, slot;
        float a, b;
    };
    bool applyingNow = false;
    std::vector<Entry> entries;
};

TEST_F(Calls, WhileAutomationIsWrittenChangesGoToTheQueue)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    QueueingWriter writer;
    engineSetAutomationWriter(&writer);
    engineSetAutomationTarget(2);
    engineSetChannelParameter(3, 1, 8192, 8192, 0);
    EXPECT_FLOAT_EQ(stripOf(3).setup().targetGainL, 0.5f) << "the strip is unchanged";
    ASSERT_EQ(writer.entries.size(), 1u);
    EXPECT_EQ(writer.entries[0].id, 1);
    EXPECT_EQ(writer.entries[0].target, 2);
    EXPECT_EQ(writer.entries[0].index, 3);
    EXPECT_EQ(writer.entries[0].a, 8192.0f);
    // The queue applying its own change reaches the strip.
    writer.applyingNow = true;
    engineSetChannelParameter(3, 1, 8192, 8192, 0);
    EXPECT_NEAR(stripOf(3).setup().targetGainL, 0.50002f, 0.00001f);
    EXPECT_EQ(writer.entries.size(), 1u);
    writer.applyingNow = false;
    // Bus strips queue as 502 + strip.
    ASSERT_EQ(engineAddBusStrip(-1), 1);
    engineSetBusStripParameter(0, 1, 100, 100, 0);
    ASSERT_EQ(writer.entries.size(), 2u);
    EXPECT_EQ(writer.entries[1].index, 502);
    engineSetAutomationTarget(-1);
    engineSetChannelParameter(3, 1, 16384, 16384, 0);
    EXPECT_EQ(stripOf(3).setup().targetGainL, 1.0f);
    EXPECT_EQ(writer.entries.size(), 2u);
}

TEST_F(Calls, TheAutomationQueueTakesTheChangesWrittenIntoIt)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    AutomationQueue* queue = automationQueue();
    ASSERT_NE(queue, nullptr);
    engineSetAutomationTarget(0);
    engineSetChannelParameter(3, 1, 8192, 8192, 0);
    engineSetChannelParameter(3, 9, 32767, 0, 2); // a send level
    EXPECT_FLOAT_EQ(stripOf(3).setup().targetGainL, 0.5f) << "written, not applied";
    EXPECT_EQ(queue->queuedVolumeEvents(), 1);
    EXPECT_EQ(queue->queuedOtherEvents(), 1);
    engineStopAutomationWrite();
    engineSetChannelParameter(3, 1, 16384, 16384, 0);
    EXPECT_EQ(stripOf(3).setup().targetGainL, 1.0f) << "not written any more: applied";
    EXPECT_EQ(queue->queuedVolumeEvents(), 1);
    // Queued for later, and skipped.
    EXPECT_EQ(engineQueueChannelParameter(48000, 3, 1, 16384, 16384, 0), 1);
    EXPECT_EQ(engineQueueChannelParameter(48000, 99, 1, 16384, 16384, 0), 0) << "no channel 99";
    engineSkipQueuedParameter(1, 1, 3, 0);
}

TEST_F(Calls, AddingABusStripAtTheFrontRenumbersTheOthers)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    ASSERT_EQ(engineAddBusStrip(-1), 1);
    ASSERT_EQ(engineAddBusStrip(-1), 1);
    EXPECT_EQ(engineAddBusStrip(5), 0) << "beyond the count";
    ASSERT_EQ(engineAddBusStrip(0), 1);
    ASSERT_EQ(pool().busStripCount(), 3);
    EXPECT_EQ(pool().busStrip(0)->index, 502);
    EXPECT_EQ(pool().busStrip(1)->index, 503);
    EXPECT_EQ(pool().busStrip(2)->index, 504);
    ASSERT_EQ(engineRemoveBusStrip(0), 1);
    EXPECT_EQ(pool().busStrip(0)->index, 502);
    EXPECT_EQ(pool().busStrip(1)->index, 503);
}

TEST_F(Calls, PlayRequestsGetTheirKindNormalised)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    EnginePlayRequest request;
    request.channel = 2;
    request.kind = 9;
    request.length = 1000;
    ASSERT_EQ(engineQueuePlayRequest(request), 1);
    request.channel = 8;
    EXPECT_EQ(engineQueuePlayRequest(request), 0) << "no channel 8";
    ASSERT_EQ(pool().channel(2)->events.count(), 1);
    const PlayEvent* e = pool().channel(2)->events.first();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, 0) << "an unknown kind is silence";
}

TEST_F(Calls, InsertsMustBePlugInsWithAFewInputsAndOutputs)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    const struct {
        int32_t magic, inputs, outputs;
        int32_t accepted;
    } cases[] = {
        {kEffectMagic, 0, 1, 1}, {kEffectMagic, 7, 7, 1}, {kEffectMagic, 8, 2, 0}, {kEffectMagic, -1, 2, 0},
        {kEffectMagic, 2, 0, 0}, {kEffectMagic, 2, 8, 0}, {int32_t(fourcc("ZovQ")), 2, 2, 0}, // one letter off the magic
    };
    for (const auto& c : cases) {
        ZovEffectRecord effect{};
        effect.magic = c.magic;
        effect.numInputs = c.inputs;
        effect.numOutputs = c.outputs;
        // Refused ones are never installed; accepted ones are checked, not run (slot 8 is
        // out of range, so nothing is installed either way).
        EXPECT_EQ(engineSetChannelInsert(0, 8, &effect), 0);
        if (!c.accepted) {
            EXPECT_EQ(engineSetChannelInsert(0, 0, &effect), 0) << c.inputs << " " << c.outputs;
        }
    }
    EXPECT_EQ(engineSetChannelInsert(0, 0, nullptr), 1) << "null removes";
    EXPECT_EQ(engineSetChannelInsert(9, 0, nullptr), 0);
    EXPECT_EQ(engineSetBusStripInsert(0, 0, nullptr), 0) << "no bus strip yet";
}

TEST_F(Calls, DriverAndRoutingEntriesCheckTheirNumbers)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    const struct {
        int32_t resolution, isFloat, code;
    } formats[] = {{4, 0, 1}, {3, 0, 2}, {2, 0, 3}, {0, 1, 4}, {5, 0, 0}, {1, 0, 0}};
    for (const auto& f : formats) {
        const int32_t answer = engineSetSampleFormat(f.resolution, f.isFloat);
        EXPECT_EQ(answer, f.code ? 1 : 0) << f.resolution;
        if (f.code) {
            EXPECT_EQ(host().engineSampleFormat(), f.code);
        }
    }
    EXPECT_EQ(engineSetChannelOutputPair(0, 1), 0) << "odd";
    EXPECT_EQ(engineSetChannelOutputPair(0, 0), 1);
    EXPECT_EQ(engineSetChannelOutputPair(0, host().activeOutputs()), 0);
    EXPECT_EQ(engineRouteChannelSend(0, 8, 0), 0);
    EXPECT_EQ(engineRouteChannelSend(0, 0, -9), 0);
    EXPECT_EQ(engineRouteChannelSend(0, 0, -8), 1);
    EXPECT_EQ(engineLinkChannelPair(9, 1), 0) << "no channel 9";
    EXPECT_EQ(engineLinkChannelPair(3, 1), 1);
    EXPECT_TRUE(pool().channel(2)->stereoPair);
    ASSERT_EQ(engineAddBusStrip(-1), 1);
    EXPECT_EQ(engineLinkBusStripPair(0, 1), 0) << "needs both strips";
    EXPECT_EQ(engineSetBusStripOutputPair(0, 1), 0);
    EXPECT_EQ(engineSetBusStripOutputPair(0, 0), 1);
    char title[32] = {};
    engineGetErrorTitle(title, sizeof title);
    EXPECT_STREQ(title, "BSIO Driver Error");
    int32_t in = 0, out = 0;
    engineGetLatencies(&in, &out);
    EXPECT_GE(in, 1);
    EXPECT_GE(out, 1);
    EXPECT_EQ(engineGetBlockSize(), 256);
    EXPECT_EQ(engineGetSongPosition(), 0);
    EXPECT_EQ(engineLocate(4800), 1);
    EXPECT_EQ(engineGetSongPosition(), 4800) << "the cue position while stopped";
}

// A group pair's inputs are two external busses: a channel's output pair and its sends reach
// them as they reach the driver's outputs, and nothing past the busses the engine holds.
TEST_F(Calls, ChannelsRouteToTheInputsOfAGroupPairWhileItStands)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    ASSERT_EQ(engineAddBusStrip(-1), 1);
    ASSERT_EQ(engineAddBusStrip(-1), 1);
    const int32_t left = engineGetBusStripBusIndex(0);
    ASSERT_GE(left, 128);
    ASSERT_EQ(left % 2, 0);
    ASSERT_EQ(engineGetBusStripBusIndex(1), left + 1);
    const int32_t outputs = host().activeOutputs();
    ASSERT_GE(outputs, 2);
    const struct {
        int32_t target;
        int32_t pair, send;
    } cases[] = {
        {outputs - 2, 1, 1}, // the driver's last pair
        {outputs - 1, 0, 1}, // odd: no pair, but an output
        {outputs, 0, 0},     // one past the driver's outputs
        {126, 0, 0},         // between the outputs and the busses
        {left, 1, 1},        // the group's inputs
        {left + 1, 0, 1},    // its right input
        {left + 2, 0, 0},    // one past the last bus
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engineSetChannelOutputPair(0, c.target), c.pair) << c.target;
        EXPECT_EQ(engineRouteChannelSend(0, 0, c.target), c.send) << c.target;
    }
    ASSERT_EQ(engineSetChannelOutputPair(0, left), 1);
    EXPECT_EQ(engineGetChannelOutput(0), left);
    // The group goes: the channel falls back to the first pair, and its inputs are refused.
    ASSERT_EQ(engineRemoveBusStrip(1), 1);
    ASSERT_EQ(engineRemoveBusStrip(0), 1);
    EXPECT_EQ(engineGetChannelOutput(0), 0);
    EXPECT_EQ(engineSetChannelOutputPair(0, left), 0);
    EXPECT_EQ(engineRouteChannelSend(0, 0, left), 0);
}

// Each route is tried in turn on the routes before it; a refused one leaves the strip's
// route as it was.
TEST_F(Calls, ABusStripNeverFeedsItselfStraightOrAroundALoopOfStrips)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    int32_t bus[4];
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(engineAddBusStrip(-1), 1);
        bus[i] = engineGetBusStripBusIndex(i);
        ASSERT_GE(bus[i], 128);
    }
    ASSERT_EQ(bus[0] % 2, 0);
    ASSERT_EQ(bus[2] % 2, 0);
    enum Kind { Send, Pair, Link };
    const struct {
        Kind kind;
        int32_t strip, slot, target; // a strip's bus; below 0 a send bus, or output pair -1 - n
        int32_t accepted;
        const char* why;
    } steps[] = {
        {Send, 0, 0, 0, 0, "its own bus"},
        {Send, 0, 0, 1, 1, "the next strip"},
        {Send, 1, 0, 0, 0, "back to the strip that feeds it"},
        {Send, 1, 0, 2, 1, "on down the chain"},
        {Send, 2, 1, 0, 0, "around a loop of three"},
        {Send, 2, 1, 3, 1, "past the chain's start"},
        {Pair, 3, 0, 0, 0, "its output pair into the chain's start (and the next strip)"},
        {Pair, 3, 0, -1, 1, "its output pair to the driver"},
        {Send, 3, 7, 0, 0, "the last slot around a loop of four"},
        {Send, 1, 0, -8, 1, "a send bus, which feeds no strip"},
        {Send, 2, 1, 0, 1, "the loop broken above: strip 1 no longer reaches strip 2"},
        {Send, 1, 1, 2, 0, "strip 2 feeds strip 0, which feeds strip 1"},
        {Link, 0, 0, 0, 1, "strips 0 and 1 render as one pair"},
        {Send, 1, 2, 0, 0, "the pair's odd strip into the even one's bus"},
        {Send, 0, 2, 1, 0, "the pair's even strip into the odd one's bus"},
        {Send, 3, 2, 0, 1, "a strip nothing of the pair reaches"},
    };
    for (const auto& s : steps) {
        ChannelStrip* strip = pool().busStrip(s.strip);
        ASSERT_NE(strip, nullptr);
        const int32_t target = s.target >= 0 ? bus[s.target] : s.kind == Pair ? 2 * (-1 - s.target) : s.target;
        if (s.kind == Link) {
            EXPECT_EQ(engineLinkBusStripPair(s.strip, 1), s.accepted) << s.why;
        } else if (s.kind == Pair) {
            const int32_t before = strip->outputIndexL;
            EXPECT_EQ(engineSetBusStripOutputPair(s.strip, target), s.accepted) << s.why;
            EXPECT_EQ(strip->outputIndexL, s.accepted ? target : before) << s.why;
        } else {
            const int32_t before = strip->sendDestination[s.slot];
            EXPECT_EQ(engineRouteBusStripSend(s.strip, s.slot, target), s.accepted) << s.why;
            EXPECT_EQ(strip->sendDestination[s.slot], s.accepted ? target : before) << s.why;
        }
    }
}

TEST_F(Calls, RecordingNeedsArmedChannelsWithFiles)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    testing::TempFolder folder;
    const std::string path = folder / "take.raw";
    testing::writeFile(path, std::string(44, 'H'));
    ASSERT_EQ(engineSetRecordFile(path.c_str(), 44, 1), 1);
    // Not armed by the host: the mask asks in vain.
    EXPECT_EQ(engineSetRecording(1, 0x2), 0u);
    EXPECT_EQ(engineSetChannelRecordArmed(1, 1), 1);
    EXPECT_EQ(engineSetRecording(1, 0x6), 0x2u) << "channel 2 has no file";
    EXPECT_EQ(engineGetChannelRecordStart(9), 0);
    // Off for an empty set changes nothing; for channel 1 it ends its recording.
    uint32_t masks[2] = {0, 0};
    engineSetRecordingMask(0, masks, 2);
    EXPECT_EQ(masks[0], 0x2u);
    masks[0] = 0x2;
    engineSetRecordingMask(0, masks, 2);
    EXPECT_EQ(masks[0], 0u);
    EXPECT_FALSE(audioRecorder()->armed(1));
    EXPECT_EQ(engineSetRecordFile(nullptr, 0, 1), 1);
}

// A feeder that holds whoever calls it while the gate is shut, and counts them.
struct GatedSilence {
    static int32_t feed(int32_t from, int32_t to, uint32_t channel)
    {
        if (!open.load()) {
            inside.fetch_add(1);
            while (!open.load())
                std::this_thread::yield();
        }
        EnginePlayRequest silence{};
        silence.sampleRate = 48000;
        silence.channel = int32_t(channel);
        silence.start = from;
        silence.length = to - from;
        engineQueuePlayRequest(silence);
        return 1;
    }
    static inline std::atomic<bool> open{true};
    static inline std::atomic<int32_t> inside{0};
};

void disarmChannelOne()
{
    uint32_t masks[2] = {0x2, 0};
    engineSetRecordingMask(0, masks, 2);
}

// Calls that stop, cue or feed a channel from the application thread meet a housekeeping
// step that is inside the feeder, filling a channel's event list: each call waits for the
// step to end, and no record of the shared pool is lost or given out twice.
TEST_F(Calls, ChannelChangesWaitForTheHousekeepingStepUnderWay)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    testing::TempFolder folder;
    const std::string take = folder / "take.raw";
    testing::writeFile(take, std::string(44, 'H'));
    ASSERT_EQ(engineSetRecordFile(take.c_str(), 44, 1), 1);
    ASSERT_EQ(engineSetChannelRecordArmed(1, 1), 1);
    static ZovEffectRecord latent{};
    latent.magic = kEffectMagic;
    latent.numInputs = latent.numOutputs = 2;
    latent.initialDelay = 64;
    engineSetChannelFeeder(&GatedSilence::feed);
    struct Case {
        const char* name;
        void (*prepare)(); // after the locate, before the step
        void (*change)();
        void (*undo)();
    } cases[] = {
        {"an insert with latency cues again", nullptr, [] { engineSetChannelInsert(1, 0, &latent); },
         [] { engineSetChannelInsert(1, 0, nullptr); }},
        {"a pair stops both channels", nullptr, [] { engineLinkChannelPair(2, 1); },
         [] { engineLinkChannelPair(2, 0); }},
        {"arming for recording stops the channel", nullptr, [] { engineSetRecording(1, 0x2); }, disarmChannelOne},
        // A request appended beside the step's own would cut the list the step walks.
        {"a play request from the application", nullptr,
         [] {
             EnginePlayRequest silence{};
             silence.sampleRate = 48000;
             silence.channel = 0;
             silence.length = 100;
             engineQueuePlayRequest(silence);
         },
         nullptr},
        // A new input re-arms an armed channel, which cues it and asks the feeder.
        {"a new input for an armed channel",
         [] {
             engineSetRecording(1, 0x2);
             pool().clusters().service(); // the take's open: the queue is idle again
         },
         [] { engineSetChannelInput(1, 0); },
         [] {
             EXPECT_EQ(bsioHost().channelInput(1), 0) << "the new input was not taken";
             engineSetChannelInput(1, 1);
             disarmChannelOne();
         }},
    };
    const auto bound = [](const auto& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return done();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatedSilence::open = true;
        ASSERT_EQ(engineLocate(0), 1);
        if (c.prepare)
            c.prepare();
        ASSERT_TRUE(pool().serviceSet.any()) << "the step would have nothing to fetch";
        GatedSilence::inside = 0;
        GatedSilence::open = false;
        // A horizon past what the cue fetched: the step asks the feeder for more.
        std::thread housekeeper([] { pool().housekeeping(30 * 48000); });
        ASSERT_TRUE(bound([] { return GatedSilence::inside.load() == 1; })) << "the step never asked the feeder";
        std::atomic<bool> returned{false};
        std::thread changer([&] {
            c.change();
            returned = true;
        });
        // While the step is held in the feeder, the call must neither end nor reach the
        // feeder itself (it would be filling the list the step fills).
        bool overlapped = false;
        const auto window = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (!overlapped && std::chrono::steady_clock::now() < window)
            overlapped = returned.load() || GatedSilence::inside.load() > 1;
        GatedSilence::open = true;
        housekeeper.join();
        changer.join();
        EXPECT_FALSE(overlapped) << "the call went on beside the step";
        EXPECT_EQ(pool().holdCount(), 0);
        int32_t listed = 0;
        for (int32_t i = 0; i < pool().channelCount(); ++i)
            listed += pool().channel(i)->events.count();
        EXPECT_EQ(listed + eventRecordPool()->freeCount(), eventRecordPool()->capacity());
        if (c.undo)
            c.undo();
    }
    engineStop();
    engineSetChannelFeeder(nullptr);
    EXPECT_EQ(engineSetRecordFile(nullptr, 0, 1), 1);
}

// Hands out a tenth of a second of silence per call: a cued channel then takes many steps
// to fetch its preload, and each step takes the ended events off its list.
int32_t shortSilence(int32_t from, int32_t, uint32_t channel)
{
    EnginePlayRequest silence{};
    silence.sampleRate = 48000;
    silence.channel = int32_t(channel);
    silence.start = from;
    silence.length = 4800;
    engineQueuePlayRequest(silence);
    return 1;
}

// The application queues play requests as fast as it can while housekeeping steps run on
// their own thread, taking the requests that ended off the same list: the list stays whole
// and every record of the shared pool is either listed or free.
TEST_F(Calls, PlayRequestsQueuedBesideHousekeepingStepsKeepTheEventListWhole)
{
    ASSERT_EQ(engineOpen(record(1, 64, 4096).data()), 1);
    engineSetChannelFeeder(&shortSilence);
    std::atomic<bool> done{false};
    std::thread housekeeper([&] {
        while (!done.load())
            pool().housekeeping(30 * 48000);
    });
    // Requests that end at frame 1, behind every position a step fetches from; their
    // offsets do not continue one another, so each takes a record of its own.
    EnginePlayRequest early{};
    early.sampleRate = 48000;
    early.channel = 0;
    early.length = 1;
    early.offset = 7;
    for (int32_t round = 0; round < 150; ++round) {
        // A cue empties the list and has the steps fetch again.
        ASSERT_EQ(engineLocate(0), 1);
        for (int32_t k = 0; k < 64; ++k)
            ASSERT_EQ(engineQueuePlayRequest(early), 1);
    }
    done = true;
    housekeeper.join();
    EXPECT_EQ(pool().holdCount(), 0);
    const ChannelEventList& list = pool().channel(0)->events;
    int32_t listed = 0;
    for (const PlayEvent* e = list.head(); e != list.tail(); e = e->next, ++listed) {
        ASSERT_NE(e->next, nullptr) << "the list is cut after " << listed << " events";
        ASSERT_EQ(e->next->previous, e) << "the links disagree after " << listed << " events";
        if (e != list.head() && e->next != list.tail()) {
            EXPECT_LE(e->start, e->next->start) << "out of order after " << listed << " events";
        }
    }
    EXPECT_EQ(list.count() + eventRecordPool()->freeCount(), eventRecordPool()->capacity());
    engineStop();
    engineSetChannelFeeder(nullptr);
}

TEST_F(Calls, DriversAreListedLoadedAndFoundWhenNoneIsLoaded)
{
    char names[4][33] = {};
    ASSERT_EQ(engineGetDriverNames(names, 4), 2);
    EXPECT_STREQ(names[0], "Fake One");
    EXPECT_STREQ(names[1], "Fake Two");
    EXPECT_EQ(engineGetDriverNames(names, 1), 1);
    char current[33] = {};
    ASSERT_EQ(engineGetCurrentDriverName(current), 1);
    EXPECT_STREQ(current, "Fake One");
    EXPECT_EQ(engineLoadDriver("Fake One", 0), 1) << "already loaded";
    EXPECT_EQ(engineLoadDriver("No Such Driver", 0), 0);
    ASSERT_EQ(engineGetCurrentDriverName(current), 1);
    EXPECT_STREQ(current, "Fake One") << "the previous driver serves again";
    EXPECT_EQ(engineLoadDriver("Fake Two", 0), 1);
    ASSERT_EQ(engineGetCurrentDriverName(current), 1);
    EXPECT_STREQ(current, "Fake Two");

    // With nothing loaded, opening loads the remembered driver.
    host().exit();
    ASSERT_FALSE(host().loaded());
    ASSERT_EQ(engineOpen(nullptr), 1);
    ASSERT_EQ(engineGetCurrentDriverName(current), 1);
    EXPECT_STREQ(current, "Fake Two");
    engineClose();
    // No driver at all: 0x4300.
    host().exit();
    host().setDriver(&list.ops(), nullptr);
    EXPECT_EQ(engineOpen(nullptr), 0);
    EXPECT_EQ(engineTakeErrorFlags(nullptr), 0x4300u);
}

TEST_F(Calls, EachClientHasOneExternalBus)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    int a = 0, b = 0;
    void* busA = engineCreateExternalBus(&a);
    ASSERT_NE(busA, nullptr);
    EXPECT_EQ(engineCreateExternalBus(&a), busA);
    void* busB = engineCreateExternalBus(&b);
    ASSERT_NE(busB, nullptr);
    EXPECT_NE(busA, busB);
    EXPECT_GE(engineGetExternalBusIndex(busA), 128);
    EXPECT_EQ(engineGetExternalBusIndex(nullptr), -1);
    engineDeleteExternalBus(&a);
    EXPECT_EQ(bus().externalBusCount(), 1);
    EXPECT_EQ(engineCreateExternalBus(nullptr), nullptr);
}

TEST_F(Calls, ChannelMetersShowTheInputOfMeteredChannels)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    engineSetInputMetering(1, 1);
    EXPECT_TRUE(inputMonitor()->inputMetering(1));
    engineClose();
    // Remembered for the next open.
    ASSERT_EQ(engineOpen(nullptr), 1);
    EXPECT_TRUE(inputMonitor()->inputMetering(1));
    EXPECT_EQ(engineGetChannelMeter(1), 0.0f);
    engineClearMeters();
}

// A negative meter index -(k + 1) takes output k's peak, as the output conversion raised it:
// read once, then gone; outputs past the last and a closed engine read nothing.
TEST_F(Calls, OutputMetersTakeTheOutputConversionsPeaks)
{
    ASSERT_EQ(engineOpen(nullptr), 1);
    BusEngine* engine = busEngine();
    ASSERT_NE(engine, nullptr);
    for (int32_t output : {0, 1, 3, BusEngine::kOutputs - 1}) {
        SCOPED_TRACE(output);
        engine->gains().peaks[output].store(0.5f * 32768.0f);
        const float shown = engineGetChannelMeter(int16_t(-(output + 1)));
        engine->gains().peaks[output].store(0.5f * 32768.0f);
        EXPECT_EQ(shown, engine->takePeak(output)) << "the output's own peak, on its own scale";
        EXPECT_GT(shown, 0.0f);
        EXPECT_EQ(engineGetChannelMeter(int16_t(-(output + 1))), 0.0f) << "taken by the first read";
    }
    engine->gains().peaks[0].store(16384.0f);
    EXPECT_EQ(engineGetChannelMeter(int16_t(-(BusEngine::kOutputs + 1))), 0.0f) << "past the last output";
    EXPECT_GT(engine->gains().peaks[0].load(), 0.0f) << "another output's read leaves it";
    engineClose();
    EXPECT_EQ(engineGetChannelMeter(-1), 0.0f) << "a closed engine";
}

TEST_F(Calls, TimeCodeReadingGoesThroughTheDriverAndLocksOnThe47thContinuingBuffer)
{
    host().exit();
    one.config().preferredBlock = 512;
    ASSERT_EQ(engineOpen(nullptr), 1);
    ASSERT_TRUE(host().started());
    EXPECT_EQ(engineSetTimeCodeRead(0, 1), 0) << "the driver refuses the time-code call";
    EXPECT_EQ(engineGetTimeCodePosition(), 0) << "reading off, no valid time code";
    one.config().otherFutureAnswer = kBsioSuccess;
    ASSERT_EQ(engineSetTimeCodeRead(100, 1), 1);
    engineTakeErrorFlags(nullptr);
    uint64_t samples = 48000;
    int32_t lockedAt = 0;
    for (int32_t buffer = 1; buffer <= 60; ++buffer) {
        one.setTimeCode(samples, kBsioTcValid | kBsioTcRunning);
        one.runBlocks(1);
        samples += 512;
        if (engineTakeErrorFlags(nullptr) & kEngineErrorTimeCodeLocked) {
            EXPECT_EQ(lockedAt, 0) << "reported once";
            lockedAt = buffer;
        }
    }
    EXPECT_EQ(lockedAt, 48) << "the first buffer only sets the expectation";
    EXPECT_EQ(engineGetTimeCodePosition(), int32_t(samples - 512 - 100)) << "less the offset";
    EXPECT_EQ(engineSetTimeCodeRead(0, 0), 1);
    EXPECT_FALSE(TimeCodeTracker::instance().locked()) << "switching off unlocks";
}

TEST_F(Calls, ClickTriggersQueueOnTheirSchedulesAndNegativeSoundsClear)
{
    EXPECT_EQ(engineTriggerClick(0, 1000), 0) << "nothing is queued while the engine is closed";
    ASSERT_EQ(engineOpen(nullptr), 1);
    ASSERT_EQ(engineSetupClick(nullptr, nullptr, 32767, 32767), 1);
    ClickPlayer* player = clickPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(engineTriggerClick(0, 1000), 1);
    EXPECT_EQ(engineTriggerClick(1, 2000), 1);
    EXPECT_EQ(engineTriggerAccentClick(0, 500), 1);
    EXPECT_EQ(engineTriggerCountInClick(1, 700), 1);
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 2);
    EXPECT_EQ(player->queued(ClickPlayer::kCountIn), 2);
    EXPECT_EQ(player->countInClicks(), 2);
    EXPECT_EQ(player->countInInterval(), 200);
    // A negative sound on the play schedule clears that schedule (and stops the player)...
    EXPECT_EQ(engineTriggerClick(-1, 0), 1);
    EXPECT_FALSE(player->active());
    EXPECT_EQ(player->countInClicks(), 2) << "the count-in schedule stays";
    // ...and on the count-in schedule clears both.
    EXPECT_EQ(engineTriggerClick(1, 3000), 1);
    EXPECT_TRUE(player->active());
    EXPECT_EQ(engineTriggerAccentClick(-1, 0), 1);
    EXPECT_EQ(player->countInClicks(), 0);
    EXPECT_EQ(player->countInInterval(), 0);
    engineClose();
}

}} // namespace
} // namespace lumetra
