// Channels routed into group strips through the whole engine over the fake driver: a
// group's inputs hold its block's channels only, and the mix of many channels into groups
// (a linked pair and two single strips, fed through channel outputs and sends) comes out of
// the driver bit for bit the same split over 2, 4 and 16 processors as on one.

#include "engine/bus/tests/EngineFixture.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/threads/RenderSplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 512;

class GroupRouting : public EngineTest {
protected:
    void TearDown() override
    {
        renderSplit().setChannelSplit(false);
        renderSplit().reset();
        EngineTest::TearDown();
    }
    // The block's first output pair as the driver got it.
    std::vector<uint8_t> runBlock()
    {
        const int32_t half = int32_t(one.nextBlock() & 1);
        one.runBlocks(1);
        std::vector<uint8_t> out;
        for (int32_t c = 0; c < 2; ++c) {
            const uint8_t* p = one.buffer(false, c, half);
            out.insert(out.end(), p, p + size_t(one.blockSize() * one.bytesPerSample(false, c)));
        }
        return out;
    }
    // Bus strips 0 .. n-1, and the engine's bus index of each one's input.
    std::vector<int32_t> addGroups(int32_t n)
    {
        std::vector<int32_t> inputs;
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_TRUE(pool().addBusStrip(-1));
            inputs.push_back(bus().externalBusIndex(pool().busStripBus(k)));
            EXPECT_GE(inputs.back(), BusEngine::kFirstExternalBus);
        }
        return inputs;
    }
    void play(int32_t channel, std::vector<uint8_t>& memory, int32_t frames)
    {
        PlayRequest r;
        r.channel = channel;
        r.length = frames;
        r.kind = 2;
        r.memory = memory.data();
        script.push_back(r);
    }
    void start()
    {
        // Past the engine's switch-on, whose blocks are silent.
        one.runBlocks(200);
        ASSERT_TRUE(pool().locate(0, all()));
        pool().clusters().service();
        ASSERT_TRUE(pool().startNow(nullptr, all()));
    }
};

// A steady channel into a group pair: once the gains have ramped, every block of the
// group's output is the same, where inputs kept from block to block would add up.
TEST_F(GroupRouting, AGroupsInputsHoldTheirBlocksChannelsOnly)
{
    build(1, kRate, kBlock, 64, 32768);
    const std::vector<int32_t> inputs = addGroups(2);
    pool().linkBusStripPair(0, true);
    std::vector<uint8_t> memory(size_t(kRate) * 2);
    for (size_t i = 0; i < memory.size(); i += 2)
        memory[i] = 0x10; // 4096 of 32768 every sample, big-endian
    play(0, memory, kRate);
    pool().channel(0)->strip->setOutputs(inputs[0], inputs[1]);
    start();
    std::vector<uint8_t> steady;
    for (int32_t b = 0; b < 40; ++b) {
        const std::vector<uint8_t> out = runBlock();
        if (b == 4)
            steady = out;
        if (b > 4) {
            ASSERT_EQ(out, steady) << "block " << b << " differs from block 4";
        }
        if (b % 10 == 9) {
            pool().housekeeping();
            pool().clusters().service();
        }
    }
    bool heard = false;
    for (uint8_t v : steady)
        heard = heard || v != 0;
    EXPECT_TRUE(heard) << "the group is silent";
}

// Processors for the split render; the reference renders on one.
class GroupSplit : public GroupRouting, public ::testing::WithParamInterface<int32_t> {};

TEST_P(GroupSplit, ChannelsIntoGroupsMixTheSameSplitAsOnOneProcessor)
{
    constexpr int32_t kChannels = 64, kGroups = 4, kBlocks = 48, kSettle = 2;
    constexpr int32_t kFrames = (kBlocks + 8) * kBlock;
    std::vector<std::vector<uint8_t>> memory(kChannels);
    for (int32_t i = 0; i < kChannels; ++i) {
        memory[size_t(i)].resize(size_t(kFrames) * 2);
        for (int32_t f = 0; f < kFrames; ++f) {
            const auto v = uint16_t(int16_t(std::lround(6000.0 * std::sin((0.002 + 0.0011 * i) * f))));
            memory[size_t(i)][size_t(2 * f)] = uint8_t(v >> 8);
            memory[size_t(i)][size_t(2 * f + 1)] = uint8_t(v);
        }
    }
    // One render of the whole set-up from a new engine; the driver stays loaded between.
    auto render = [&](int32_t processors) {
        engineThreads().setProcessorCountOverride(processors);
        EXPECT_TRUE(engineCreate(kChannels, kChannels * 4, 32768));
        pool().setFeeder(&feed);
        const std::vector<int32_t> inputs = addGroups(kGroups);
        pool().linkBusStripPair(0, true);
        script.clear();
        for (int32_t i = 0; i < kChannels; ++i) {
            play(i, memory[size_t(i)], kFrames);
            // Set while silent, the gains are where the channels start (no ramp that would
            // end a few units short of its target and ramp again on every block).
            pool().channel(i)->resetStripOnStart = 0;
            ChannelStrip* s = pool().channel(i)->strip;
            s->setGains(0.1f + 0.01f * float(i % 7), 0.3f - 0.01f * float(i % 5));
            if (i % 4 == 1)
                s->setOutputs(inputs[0], inputs[1]); // the linked pair
            else if (i % 4 == 2)
                s->setOutputs(inputs[2], inputs[3]); // two single strips
            if (i % 3 == 0) {
                s->routeSend(0, inputs[2 + i % 2]); // a send into a group too
                s->setParameter(9, 0.5f, 0.0f, 0);
                s->setParameter(10, 1.0f, 0.0f, 0);
            }
            if (i % 5 == 4) {
                s->setParameter(3, 1.0f, 0.0f, 1);
                s->setParameter(5, 4.0f, 0.0f, 1);
            }
        }
        for (int32_t k = 0; k < kGroups; ++k) {
            ChannelStrip* g = pool().busStrip(k);
            // Gains a ramp of the first blocks reaches exactly (sums of a block's steps).
            g->setGains(0.875f - 0.125f * float(k), 0.5f + 0.125f * float(k));
            g->setParameter(3, 1.0f, 0.0f, k);
            g->setParameter(5, 2.0f, 0.0f, k);
        }
        start();
        // The first blocks ramp the sends and the EQ from where new strips have them, which
        // playback splits as it comes (each half ramps): they render whole, then every block
        // splits.
        uint32_t channelPasses = 0, stripPasses = 0;
        std::vector<uint8_t> mixed;
        for (int32_t b = 0; b < kBlocks; ++b) {
            if (b == kSettle && processors > 1) {
                EXPECT_TRUE(renderSplit().setChannelSplit(true));
                renderSplit().setWorkThreshold(0);
                channelPasses = renderSplit().channels.pass;
                stripPasses = renderSplit().strips.pass;
            }
            const std::vector<uint8_t> out = runBlock();
            mixed.insert(mixed.end(), out.begin(), out.end());
            if (b % 10 == 9) {
                pool().housekeeping();
                pool().clusters().service();
            }
        }
        if (processors > 1) {
            EXPECT_EQ(renderSplit().channels.pass - channelPasses, uint32_t(kBlocks - kSettle))
                << "a block went unsplit";
            EXPECT_EQ(renderSplit().strips.pass - stripPasses, uint32_t(kBlocks - kSettle))
                << "a group block went unsplit";
        }
        const int32_t parts = renderSplit().lastParts();
        renderSplit().setChannelSplit(false);
        renderSplit().reset();
        engineDestroy();
        engineThreads().setProcessorCountOverride(0);
        return std::pair{mixed, parts};
    };
    one.config().sampleRate = kRate;
    one.config().preferredBlock = kBlock;
    openOne(false);
    const auto [reference, none] = render(1);
    EXPECT_EQ(none, 0) << "one processor split the channels' blocks";
    bool heard = false;
    for (uint8_t v : reference)
        heard = heard || v != 0;
    ASSERT_TRUE(heard) << "the one-processor mix is silent";
    for (int32_t round = 0; round < 5; ++round) {
        const auto [split, parts] = render(GetParam());
        ASSERT_EQ(parts, std::min(GetParam(), int32_t(kBlock) / RenderSplit::kMinPartFrames))
            << "the blocks went in fewer parts than processors";
        ASSERT_EQ(split.size(), reference.size());
        size_t at = 0;
        while (at < split.size() && split[at] == reference[at])
            ++at;
        ASSERT_EQ(at, split.size()) << "round " << round << ": the split mix differs from byte " << at << " (block "
                                    << at / size_t(2 * kBlock * 4) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, GroupSplit, ::testing::Values(2, 4, 16),
                         [](const auto& info) { return std::to_string(info.param) + "processors"; });

}} // namespace
} // namespace lumetra
