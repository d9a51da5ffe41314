// The stream player on the real root graph: opening and closing around "Master Gain", the
// master inserts, the write paths and their waits, stop, drain and what reaches the master.
#include "zovhost/player/tests/PlayerTestSupport.h"

#include "devices/audio/ANode.h"
#include "zovhost/player/AOpProcess.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using StreamPlayer = PlayerFixture;

struct PlayerRef {
    ZOVAudioStreamPlayer* player;
    explicit PlayerRef(int32_t channels, int32_t rate = 48000)
        : player(static_cast<ZOVAudioStreamPlayer*>(createStreamPlayer(rate, channels)))
    {
    }
    ~PlayerRef() { player->release(); }
    ZOVAudioStreamPlayer* operator->() const { return player; }
};

float ramp(int32_t c, int32_t k) { return float(c + 1) * 0.25f + float(k % 1000) * 1e-4f; }

TEST_F(StreamPlayer, OpensAheadOfMasterGainFeedingItAndLeavesNothingBehind)
{
    PlayerRef p(2);
    EXPECT_TRUE(p->close()) << "closing an unopened player does nothing";
    EXPECT_FALSE(p->openInMode(kAudioOpenRead));
    EXPECT_EQ(rootContainer()->findOperator("Previewer"), nullptr);
    const std::string before = chainOf(*rootContainer());

    ASSERT_TRUE(p->openInMode(kAudioOpenReadWrite));
    AOperator* previewer = rootContainer()->findOperator("Previewer");
    ASSERT_NE(previewer, nullptr);
    EXPECT_EQ(previewer, p->getGraphInstance());
    EXPECT_TRUE(previewer->isFedExternally());
    EXPECT_TRUE(previewer->isActive());
    EXPECT_EQ(previewer->getNumInputs(), 0);
    EXPECT_EQ(wiring(previewer), "Master Gain:0, Master Gain:1");
    const std::string chain = chainOf(*rootContainer());
    EXPECT_LT(chain.find("Previewer"), chain.find("Master Gain")) << chain;
    EXPECT_TRUE(p->openInMode(kAudioOpenReadWrite)) << "open again: counters cleared, nothing added";

    // The reported format: 32-bit host floats, two channels.
    EXPECT_EQ(p->getFormatTag(), 1);
    EXPECT_EQ(p->getSampleType(), kSampleFloat);
    EXPECT_EQ(p->getBitsPerSample(), 32);
    EXPECT_EQ(p->getBytesPerFrame(), 8);
    EXPECT_EQ(p->isBigEndian(), std::endian::native == std::endian::big ? 1 : 0);
    EXPECT_EQ(p->getSampleRate(), 48000.0);
    int16_t dummy = 0;
    EXPECT_EQ(p->readFrames(1, &dummy), 0);
    EXPECT_FALSE(p->setLength(10));

    EXPECT_TRUE(p->close());
    EXPECT_EQ(rootContainer()->findOperator("Previewer"), nullptr);
    EXPECT_EQ(chainOf(*rootContainer()), before);
    EXPECT_TRUE(p->close()) << "twice";
}

TEST_F(StreamPlayer, WithoutMasterGainOpeningFailsAndLeavesTheInsertsAlone)
{
    FakeProcessor processor(2, 2);
    FakeEffect insert(processor);
    manager.slots[4] = &insert;
    ASSERT_TRUE(rootContainer()->removeOperator(rootContainer()->findOperator("Master Gain")));
    PlayerRef p(2);
    EXPECT_FALSE(p->openInMode(kAudioOpenReadWrite));
    EXPECT_FALSE(p->isOpen());
    EXPECT_EQ(insert.on, 1);
    EXPECT_TRUE(insert.log.empty());
    float frame[2] = {1, 1};
    EXPECT_EQ(p->writeFrames(1, frame), 1) << "a closed player takes writes as done";
    EXPECT_EQ(p->getLength(), 0);
}

TEST_F(StreamPlayer, TheMasterInsertsThatWereOnComeBackOn)
{
    struct Case {
        uint8_t first, second;
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{1, 0}, Case{0, 1}}) {
        SCOPED_TRACE(::testing::Message() << int(c.first) << int(c.second));
        FakeProcessor p0(2, 2), p1(2, 2);
        FakeEffect first(p0), second(p1);
        first.on = c.first;
        second.on = c.second;
        manager.slots[4] = &first;
        manager.slots[5] = &second;
        PlayerRef p(2);
        ASSERT_TRUE(p->openInMode(kAudioOpenReadWrite));
        EXPECT_EQ(first.on, 0);
        EXPECT_EQ(second.on, 0);
        p->close();
        EXPECT_EQ(first.on, c.first);
        EXPECT_EQ(second.on, c.second);
        manager.slots[4] = manager.slots[5] = nullptr;
    }
}

// Mono is heard on both outputs at the pan law's level; more than two channels get one
// output each.
TEST_F(StreamPlayer, MonoFollowsThePanLawAndEveryChannelGetsAnOutput)
{
    for (const auto& [law, gain] : {std::pair{0, 0.5f}, std::pair{1, 0.707945f}, std::pair{2, 1.0f}, std::pair{7, 0.5f}}) {
        SCOPED_TRACE(law);
        ChannelGainTable::instance().setPanLaw(law); // out of range is stored as 0
        PlayerRef p(1);
        ASSERT_TRUE(p->openInMode(kAudioOpenReadWrite));
        EXPECT_FLOAT_EQ(p->getMonoGain(), gain);
        EXPECT_EQ(p->getGraphInstance()->getNumOutputs(), 2);
        const std::vector<float> v = planar(1, kBlock, ramp);
        capture.channel[0].clear();
        capture.channel[1].clear();
        ASSERT_EQ(p->writeFrames(kBlock, v.data()), kBlock);
        runBlocks(1);
        ASSERT_EQ(capture.channel[0].size(), size_t(kBlock));
        for (int32_t k = 0; k < kBlock; ++k) {
            EXPECT_FLOAT_EQ(capture.channel[0][size_t(k)], v[size_t(k)] * gain);
            EXPECT_FLOAT_EQ(capture.channel[1][size_t(k)], v[size_t(k)] * gain);
        }
        EXPECT_EQ(p->getPosition(), kBlock);
        p->stop();
        p->close();
    }
    PlayerRef three(3);
    ASSERT_TRUE(three->openInMode(kAudioOpenReadWrite));
    EXPECT_EQ(three->getGraphInstance()->getNumOutputs(), 3);
    PlayerRef stereo(2);
    ASSERT_TRUE(stereo->openInMode(kAudioOpenReadWrite));
    EXPECT_EQ(stereo->getGraphInstance()->getNumOutputs(), 2);
    const std::vector<float> v = planar(2, kBlock, ramp);
    capture.channel[0].clear();
    ASSERT_EQ(stereo->writeFrames(kBlock, v.data()), kBlock);
    runBlocks(1);
    EXPECT_FLOAT_EQ(capture.channel[0][5], ramp(0, 5)) << "stereo is passed unscaled";
}

// A write of the ring's capacity goes in chunks of 32768 and 4096 frames; one frame less is
// written whole and needs a ring with that room: 22 waits of 50 ms, then -1.
TEST_F(StreamPlayer, TheCapacityIsChunkedAndOneLessNeedsTheRoom)
{
    constexpr int32_t cap = ZOVAudioStreamPlayer::kRingCapacity;
    PlayerRef p(2);
    ASSERT_TRUE(p->openInMode(kAudioOpenReadWrite));
    const std::vector<float> whole = planar(2, cap, ramp);
    manual.onSleep = [&] { runBlocks(80); }; // 50 ms of audio at 48 kHz, in 64-frame blocks
    ASSERT_EQ(p->writeFrames(cap, whole.data()), cap);
    EXPECT_EQ(p->getLength(), cap);
    EXPECT_GE(manual.sleeps, 1) << "the second chunk waited for room";
    // Everything played in order on both channels.
    manual.onSleep = [&] { runBlocks(80); };
    p->drain();
    ASSERT_GE(capture.channel[1].size(), size_t(cap));
    for (int32_t k = 0; k < cap; k += 997) {
        ASSERT_FLOAT_EQ(capture.channel[0][size_t(k)], ramp(0, k)) << k;
        ASSERT_FLOAT_EQ(capture.channel[1][size_t(k)], ramp(1, k)) << k;
    }

    // The direct path: with an empty ring it goes at once; with a slice queued it cannot.
    PlayerRef q(2);
    ASSERT_TRUE(q->openInMode(kAudioOpenReadWrite));
    manual.onSleep = nullptr;
    manual.sleeps = 0;
    const std::vector<float> less = planar(2, cap - 1, ramp);
    ASSERT_EQ(q->writeFrames(cap - 1, less.data()), cap - 1);
    EXPECT_EQ(manual.sleeps, 0) << "the ring was empty: no wait, no half-full pause";
    manual.sleeps = 0;
    EXPECT_EQ(q->writeFrames(cap - 1, less.data()), -1);
    EXPECT_EQ(manual.sleeps, ZOVAudioStreamPlayer::kMaxWaits);
    EXPECT_EQ(q->getLength(), cap - 1) << "a failed write queues nothing";
    q->stop();
}

TEST_F(StreamPlayer, AfterStopTheSliceIsSilentAndWritesReturnAtOnce)
{
    PlayerRef p(2);
    ASSERT_TRUE(p->openInMode(kAudioOpenReadWrite));
    const std::vector<float> v = planar(2, kBlock * 4, ramp);
    ASSERT_EQ(p->writeFrames(kBlock * 4, v.data()), kBlock * 4);
    EXPECT_TRUE(p->isPlaying());
    p->stop();
    EXPECT_FALSE(p->isPlaying());
    capture.channel[0].clear();
    runBlocks(1);
    ASSERT_EQ(capture.channel[0].size(), size_t(kBlock));
    for (float s : capture.channel[0])
        ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(p->getPosition(), 0);
    manual.sleeps = 0;
    const std::vector<float> big = planar(2, 100000, ramp);
    EXPECT_EQ(p->writeFrames(100000, big.data()), 100000);
    EXPECT_EQ(p->writeFrames(10, v.data()), 10);
    EXPECT_EQ(manual.sleeps, 0);
    EXPECT_TRUE(p->close());
    EXPECT_EQ(manual.sleeps, 0) << "a stopped player closes without flushing";
}

// Draining counts whole silent slices, so a player with nothing written still waits for the
// output latency; without any audio it gives up after 5 s.
TEST_F(StreamPlayer, DrainWaitsForTheLatencyAndAtMostFiveSeconds)
{
    engine.outputLatency = 512;
    PlayerRef p(2);
    ASSERT_TRUE(p->openInMode(kAudioOpenReadWrite));
    EXPECT_EQ(p->getLatency(), 512);
    manual.onSleep = [&] { runBlocks(1); };
    p->drain();
    EXPECT_GE(p->getPosition(), 512);
    EXPECT_EQ(manual.sleeps, 512 / kBlock);
    EXPECT_EQ(manual.updates, manual.sleeps) << "the interface is kept alive between waits";
    EXPECT_FALSE(p->isDraining());

    // A partial slice is played out while draining.
    const std::vector<float> v = planar(2, 10, ramp);
    ASSERT_EQ(p->openInMode(kAudioOpenReadWrite), true);
    ASSERT_EQ(p->writeFrames(10, v.data()), 10);
    capture.channel[0].clear();
    p->drain();
    ASSERT_GE(capture.channel[0].size(), size_t(10));
    EXPECT_FLOAT_EQ(capture.channel[0][9], ramp(0, 9));

    manual.onSleep = nullptr; // no audio runs
    manual.sleeps = 0;
    const int32_t start = manual.now;
    p->openInMode(kAudioOpenReadWrite);
    p->drain();
    EXPECT_EQ(manual.now - start, ZOVAudioStreamPlayer::kDrainLimitMilliseconds);
    p->stop();
}

// Closing pads the queue to a whole slice, so the tail that is less than a slice is heard.
TEST_F(StreamPlayer, CloseFlushesThePartialTail)
{
    PlayerRef p(1);
    ChannelGainTable::instance().setPanLaw(2);
    ASSERT_TRUE(p->openInMode(kAudioOpenReadWrite));
    const std::vector<float> v = planar(1, kBlock * 3 + 5, ramp);
    ASSERT_EQ(p->writeFrames(int64_t(v.size()), v.data()), int64_t(v.size()));
    manual.onSleep = [&] { runBlocks(1); };
    capture.channel[0].clear();
    EXPECT_TRUE(p->close());
    ASSERT_GE(capture.channel[0].size(), v.size());
    EXPECT_FLOAT_EQ(capture.channel[0][v.size() - 1], v.back());
    EXPECT_EQ(capture.channel[0][v.size()], 0.0f) << "padded with silence";
}

}} // namespace
} // namespace lumetra::testing
