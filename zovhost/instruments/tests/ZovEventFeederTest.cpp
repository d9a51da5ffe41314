// The instrument MIDI feeder: ordering, the block limits, the event records' bytes, the
// flush, the requests that the next delivery carries out, and producers racing a delivery.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "zovhost/instruments/ZovEventFeeder.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"
#include "zovhost/plugins/tests/ScriptedEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ScriptedEffect;

class ZovEventFeederTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        effect.attachEffect(&plugIn.record);
        effect.setKind(kInstrumentKind);
        effect.setActive(true);
        feeder.setInstance(&effect);
    }
    // Every event delivered so far, in order.
    std::vector<ZovMidiEvent> delivered() const
    {
        std::vector<ZovMidiEvent> all;
        for (const auto& block : plugIn.eventBlocks)
            all.insert(all.end(), block.begin(), block.end());
        return all;
    }
    static ZovMessage note(uint8_t status, uint8_t key, uint8_t velocity, uint8_t extra = 0)
    {
        return {status, key, velocity, extra};
    }

    testing::RecordingEngine engine;
    ScriptedEffect plugIn{1, 0};
    ANEffect effect{"Synth Of A Rather Long Name That Goes On Past Sixty Three Characters Of Text"};
    ZovEventFeeder feeder;
};

TEST_F(ZovEventFeederTest, TheInstanceNameIsCutTo63Characters)
{
    EXPECT_EQ(std::string(feeder.getInstanceName()), effect.getInstanceName().substr(0, 63));
    ANEffect exact(std::string(63, 'n').c_str());
    ANEffect over(std::string(64, 'o').c_str());
    ZovEventFeeder other;
    other.setInstance(&exact);
    EXPECT_EQ(std::string(other.getInstanceName()), std::string(63, 'n'));
    other.setInstance(&over);
    EXPECT_EQ(std::string(other.getInstanceName()), std::string(63, 'o'));
    other.setInstance(nullptr);
    EXPECT_EQ(other.getInstance(), nullptr);
}

TEST_F(ZovEventFeederTest, RecordsOfOneBlock)
{
    // Each message at time 1000 + offset in a block starting at 1000 of 64 frames.
    const struct {
        const char* what;
        ZovMessage message;
        int32_t time;
        int32_t delta;
        uint8_t bytes[4];
        int8_t detune;
    } cases[] = {
        {"before the block", note(0x90, 60, 100), 990, 0, {0x90, 60, 100, 0}, 0},
        {"first frame", note(0x91, 61, 90), 1000, 0, {0x91, 61, 90, 0}, 0},
        {"last frame", note(0x92, 62, 80), 1063, 63, {0x92, 62, 80, 0}, 0},
        {"detuned note-on", note(0x90, 64, 100, 5), 1010, 10, {0x90, 64, 100, 0}, 5},
        {"detune needs a velocity", note(0x90, 65, 0, 0x25), 1011, 11, {0x90, 65, 0, 5}, 0},
        {"controller extra", note(0xB0, 7, 100, 0x25), 1012, 12, {0xB0, 7, 100, 5}, 0},
        {"program change repeats", note(0xC3, 7, 99), 1013, 13, {0xC3, 7, 7, 0}, 0},
    };
    for (const auto& c : cases)
        feeder.add(c.message, c.time, 1);
    feeder.add(note(0x80, 60, 0), 1064, 1); // the next block's first frame
    feeder.deliver(1000, 64);
    ASSERT_EQ(plugIn.eventBlocks.size(), 1u);
    const auto& block = plugIn.eventBlocks[0];
    ASSERT_EQ(block.size(), std::size(cases));
    // Sorted by time: the table is in time order except the detune rows.
    std::vector<int32_t> order = {0, 1, 3, 4, 5, 6, 2};
    for (size_t i = 0; i < block.size(); ++i) {
        const auto& c = cases[order[i]];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(block[i].type, kZovMidiType);
        EXPECT_EQ(block[i].byteSize, 24);
        EXPECT_EQ(block[i].deltaFrames, c.delta);
        for (int32_t b = 0; b < 4; ++b)
            EXPECT_EQ(uint8_t(block[i].midiData[b]), c.bytes[b]) << b;
        EXPECT_EQ(block[i].detune, c.detune);
    }
    feeder.deliver(1064, 64);
    ASSERT_EQ(plugIn.eventBlocks.size(), 2u);
    EXPECT_EQ(plugIn.eventBlocks[1].at(0).deltaFrames, 0);
    EXPECT_EQ(uint8_t(plugIn.eventBlocks[1].at(0).midiData[0]), 0x80);
}

// The song's line and the device's frame line in one block: each by its own start, the
// block's events in the order of their frames, the song's first at an equal frame.
TEST_F(ZovEventFeederTest, TheSongsAndTheDevicesLinesMeetInOneBlockInFrameOrder)
{
    constexpr uint8_t kLive = ZovEventQueue::kLiveSource;
    // Song block at 1000, device block at 50000, 64 frames each.
    feeder.add(note(0x90, 1, 1), 1005, 1);
    feeder.add(note(0x90, 2, 1), 50004, kLive);
    feeder.add(note(0x90, 3, 1), 1020, 1);
    feeder.add(note(0x90, 4, 1), 50020, kLive);
    feeder.add(note(0x90, 5, 1), 50063, kLive);  // the block's last frame
    feeder.add(note(0x90, 6, 1), 50064, kLive);  // the next block's first
    feeder.add(note(0x90, 7, 1), 49999, kLive);  // late: at once
    feeder.add(note(0x90, 8, 1), 1063, 1);
    // A live message whose frame is below the song block's limit stays for its own line.
    feeder.add(note(0x90, 9, 1), 1001, kLive);
    feeder.deliver(1000, 64, 50000);
    ASSERT_EQ(plugIn.eventBlocks.size(), 1u);
    const auto& block = plugIn.eventBlocks[0];
    const std::vector<std::pair<int, int32_t>> expected = {{9, 0},  {7, 0},  {2, 4},  {1, 5},
                                                           {3, 20}, {4, 20}, {8, 63}, {5, 63}};
    ASSERT_EQ(block.size(), expected.size());
    for (size_t i = 0; i < block.size(); ++i) {
        EXPECT_EQ(block[i].midiData[1], expected[i].first) << i;
        EXPECT_EQ(block[i].deltaFrames, expected[i].second) << i;
    }
    feeder.deliver(1064, 64, 50064);
    ASSERT_EQ(plugIn.eventBlocks.size(), 2u);
    ASSERT_EQ(plugIn.eventBlocks[1].size(), 1u);
    EXPECT_EQ(plugIn.eventBlocks[1][0].midiData[1], 6);
    EXPECT_EQ(plugIn.eventBlocks[1][0].deltaFrames, 0);
}

TEST_F(ZovEventFeederTest, EqualTimesKeepTheirArrivalOrderAndTakeFilters)
{
    feeder.add(note(0x90, 1, 1), 50, 2);
    feeder.add(note(0x90, 2, 1), 40, 1);
    feeder.add(note(0x90, 3, 1), 50, 1);
    feeder.add(note(0x90, 4, 1), 50, 2);
    ZovMessage message;
    int32_t time = 0;
    ASSERT_TRUE(feeder.take(100, message, time, 2));
    EXPECT_EQ(message.data1, 1);
    ASSERT_TRUE(feeder.take(100, message, time, 2));
    EXPECT_EQ(message.data1, 4);
    EXPECT_FALSE(feeder.take(100, message, time, 2));
    EXPECT_FALSE(feeder.take(40, message, time, 0)); // the limit is exclusive
    ASSERT_TRUE(feeder.take(41, message, time, 0));
    EXPECT_EQ(message.data1, 2);
    EXPECT_EQ(time, 40);
    ASSERT_TRUE(feeder.take(51, message, time, 0));
    EXPECT_EQ(message.data1, 3);
    EXPECT_EQ(feeder.pooledCount(), 0);
}

TEST_F(ZovEventFeederTest, AtMost1024MessagesABlockAndTheRestWaits)
{
    ZovMessage message;
    int32_t time = 0;
    for (int32_t count : {1023, 1024, 1025}) {
        SCOPED_TRACE(count);
        plugIn.eventBlocks.clear();
        // Fill in two rounds: the ring holds 1024 between deliveries.
        for (int32_t i = 0; i < count; ++i) {
            if (i == 1000) {
                EXPECT_FALSE(feeder.take(INT32_MIN, message, time, 0)); // moves the ring into the pool
            }
            ASSERT_TRUE(feeder.add(note(0x90, uint8_t(i & 127), 1), 10, 0));
        }
        feeder.deliver(0, 64);
        ASSERT_EQ(plugIn.eventBlocks.size(), 1u);
        EXPECT_EQ(int32_t(plugIn.eventBlocks[0].size()), count > 1024 ? 1024 : count);
        feeder.deliver(64, 64);
        EXPECT_EQ(plugIn.eventBlocks.size(), count > 1024 ? 2u : 1u);
        if (count > 1024) {
            EXPECT_EQ(plugIn.eventBlocks[1].size(), 1u);
        }
    }
    EXPECT_EQ(feeder.takeOverflowCount(), 0);
}

TEST_F(ZovEventFeederTest, AFullQueueDropsAndCountsTheMessage)
{
    ZovMessage message;
    int32_t time = 0;
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int32_t i = 0; i < ZovEventQueue::kRingSize; ++i)
            ASSERT_TRUE(feeder.add(note(0x90, 60, 1), i, 0));
        EXPECT_FALSE(feeder.add(note(0x90, 61, 1), 5, 0));
        EXPECT_EQ(feeder.idle(), 1);
        EXPECT_EQ(feeder.idle(), 0);
        // The first round moves into the pool; the second finds it full and waits in the ring.
        EXPECT_FALSE(feeder.take(INT32_MIN, message, time, 0));
        EXPECT_EQ(feeder.pooledCount(), 1024);
    }
    // Nothing waiting was lost: two blocks deliver all 2048.
    feeder.deliver(0, 4096);
    feeder.deliver(0, 4096);
    EXPECT_EQ(delivered().size(), 2048u);
    EXPECT_EQ(feeder.takeOverflowCount(), 0);
}

TEST_F(ZovEventFeederTest, BlocksAlternate)
{
    feeder.add(note(0x90, 60, 1), 0, 0);
    feeder.deliver(0, 64);
    const ZovEventFeeder::EventBlock* first = &feeder.lastBlock();
    feeder.add(note(0x90, 61, 1), 64, 0);
    feeder.deliver(64, 64);
    const ZovEventFeeder::EventBlock* second = &feeder.lastBlock();
    EXPECT_NE(first, second);
    EXPECT_EQ(second->numEvents, 1);
    feeder.deliver(128, 64); // nothing due: no call, no flip
    EXPECT_EQ(&feeder.lastBlock(), second);
    EXPECT_EQ(plugIn.eventBlocks.size(), 2u);
}

TEST_F(ZovEventFeederTest, NothingReachesAnInactiveOrMissingInstance)
{
    feeder.add(note(0x90, 60, 1), 0, 0);
    effect.setActive(false);
    feeder.deliver(0, 64);
    feeder.flush();
    EXPECT_TRUE(plugIn.eventBlocks.empty());
    effect.setActive(true);
    feeder.deliver(0, 64); // the flush asked while off was not kept
    ASSERT_EQ(plugIn.eventBlocks.size(), 1u);
    EXPECT_EQ(plugIn.eventBlocks[0].size(), 1u);
    ZovEventFeeder none;
    none.add(note(0x90, 60, 1), 0, 0);
    none.deliver(0, 64);
    none.flush();
}

TEST_F(ZovEventFeederTest, AFlushReleasesByKeyThenChannelAndActsOnce)
{
    feeder.add(note(0x91, 70, 0), 500, 0);   // release: note-on with velocity 0
    feeder.add(note(0x83, 40, 64), 400, 0);  // release: note-off
    feeder.add(note(0x80, 70, 0), 300, 0);   // key 70 on channel 0 too
    feeder.add(note(0x90, 50, 100), 200, 0); // a note-on: dropped
    feeder.add(note(0xB0, 1, 5), 100, 0);    // a controller: dropped
    feeder.add(note(0x83, 40, 0), 600, 0);   // the same key and channel again: once
    feeder.flush();
    feeder.flush();
    feeder.deliver(1000, 64);
    const std::vector<ZovMidiEvent> events = delivered();
    ASSERT_EQ(events.size(), 3u + 16u);
    const uint8_t releases[3][2] = {{0x93, 40}, {0x90, 70}, {0x91, 70}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(uint8_t(events[i].midiData[0]), releases[i][0]) << i;
        EXPECT_EQ(uint8_t(events[i].midiData[1]), releases[i][1]) << i;
        EXPECT_EQ(events[i].midiData[2], 0);
    }
    for (int32_t channel = 0; channel < 16; ++channel) {
        const ZovMidiEvent& event = events[size_t(3 + channel)];
        EXPECT_EQ(uint8_t(event.midiData[0]), 0xB0 + channel);
        EXPECT_EQ(event.midiData[1], 123);
        EXPECT_EQ(event.deltaFrames, 0);
    }
    feeder.deliver(1064, 64);
    EXPECT_EQ(delivered().size(), events.size()); // the second flush did not act again
}

// A stop while no block runs leaves its flush for the next delivery; the notes a start queued
// meanwhile (ahead, at their frames) are the start's and stay, whether they wait in the ring
// or were collected into the pool before the flush was asked for.
TEST_F(ZovEventFeederTest, AFlushTakesOnlyWhatWasQueuedBeforeIt)
{
    feeder.add(note(0x90, 60, 100), 10, 0);  // before: dropped
    feeder.add(note(0x80, 60, 0), 20, 0);    // before: released
    ZovMessage message;
    int32_t time = 0;
    feeder.take(INT32_MIN, message, time, 0); // both in the pool
    feeder.add(note(0x80, 61, 0), 30, 0);     // before, still in the ring: released
    feeder.flush();
    feeder.add(note(0x90, 69, 100), 100, 0);  // after: at its frame
    feeder.add(note(0x80, 69, 0), 200, 0);
    feeder.deliver(64, 256);
    const std::vector<ZovMidiEvent> events = delivered();
    ASSERT_EQ(events.size(), 2u + 16u + 2u);
    EXPECT_EQ(uint8_t(events[0].midiData[0]), 0x90);
    EXPECT_EQ(events[0].midiData[1], 60);
    EXPECT_EQ(events[0].midiData[2], 0);
    EXPECT_EQ(events[1].midiData[1], 61);
    EXPECT_EQ(events[1].midiData[2], 0);
    for (int32_t channel = 0; channel < 16; ++channel)
        EXPECT_EQ(events[size_t(2 + channel)].midiData[1], 123) << channel;
    const ZovMidiEvent& on = events[18];
    const ZovMidiEvent& off = events[19];
    EXPECT_EQ(uint8_t(on.midiData[0]), 0x90);
    EXPECT_EQ(on.midiData[1], 69);
    EXPECT_EQ(on.midiData[2], 100);
    EXPECT_EQ(on.deltaFrames, 36);
    EXPECT_EQ(uint8_t(off.midiData[0]), 0x80);
    EXPECT_EQ(off.deltaFrames, 136);
}

TEST_F(ZovEventFeederTest, AResetDropsWhatWasQueuedBeforeIt)
{
    feeder.add(note(0x90, 1, 1), 0, 0);
    ZovMessage message;
    int32_t time = 0;
    feeder.take(INT32_MIN, message, time, 0); // one in the pool
    feeder.add(note(0x90, 2, 1), 0, 0);       // one in the ring
    feeder.reset();
    feeder.add(note(0x90, 3, 1), 0, 0);
    feeder.deliver(0, 64);
    const std::vector<ZovMidiEvent> events = delivered();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].midiData[1], 3);
}

// Four producers add while one thread delivers: every message is delivered or counted.
TEST_F(ZovEventFeederTest, RacingProducersLoseNothingUncounted)
{
    constexpr int32_t kThreads = 4;
    constexpr int32_t kEach = 5000;
    std::atomic<int32_t> running{kThreads};
    std::vector<std::thread> producers;
    for (int32_t t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int32_t i = 0; i < kEach; ++i)
                feeder.add(note(uint8_t(0x90 + t), uint8_t(i & 127), 1), i, uint8_t(t + 1));
            running.fetch_sub(1);
        });
    int32_t block = 0;
    while (running.load() > 0) {
        feeder.deliver(block * 64, 1 << 20);
        ++block;
    }
    for (std::thread& producer : producers)
        producer.join();
    for (int32_t i = 0; i < 8; ++i)
        feeder.deliver(0, INT32_MAX);
    const int64_t lost = feeder.takeOverflowCount();
    EXPECT_EQ(int64_t(delivered().size()) + lost, int64_t(kThreads) * kEach);
    EXPECT_EQ(feeder.pooledCount(), 0);
}

}} // namespace
} // namespace lumetra
