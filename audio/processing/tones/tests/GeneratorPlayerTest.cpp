// The tone generator on the real stream player over the root graph: what reaches the
// master frame by frame, the fade bounds at one chunk and around it, the pitch, the voice
// mix, and the cases that play nothing.
#include "audio/editing/PConvert.h"
#include "audio/processing/tones/PGeneratorPlayer.h"
#include "devices/audio/ANode.h"
#include "foundation/object/FClassRegistry.h"
#include "zovhost/player/tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class GeneratorPlayer : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        manual.onSleep = [this] { runBlocks(80); };
    }
    // Plays and hands back the left channel of what reached the master; the right one
    // must equal it.
    std::vector<float> played(PGeneratorPlayer& g, int32_t milliseconds)
    {
        capture.channel[0].clear();
        capture.channel[1].clear();
        EXPECT_TRUE(g.play(milliseconds));
        EXPECT_EQ(capture.channel[0], capture.channel[1]) << "both sides carry the tone";
        return capture.channel[0];
    }
};

TEST_F(GeneratorPlayer, TheTableIsOneCosinePeriod)
{
    PGeneratorPlayer g(44100.0);
    const float* table = g.getWavetable();
    EXPECT_EQ(table[0], 1.0f);
    double worst = 0.0;
    for (int32_t i = 0; i < PGeneratorPlayer::kTableSize; ++i)
        worst = std::max(worst, std::abs(double(table[i]) - std::cos(2.0 * std::numbers::pi * i / 8192.0)));
    EXPECT_LT(worst, 2e-6);
    EXPECT_NEAR(table[4096], -1.0f, 1e-6f);
}

TEST_F(GeneratorPlayer, LevelIsClampedToTheUnitRange)
{
    PGeneratorPlayer g(44100.0);
    EXPECT_EQ(g.getLevel(), 0.5f);
    const struct {
        float in, out;
    } cases[] = {{-1.0f, 0.0f}, {-0.0001f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f},
                 {1.0001f, 1.0f}, {1.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        g.setLevel(c.in);
        EXPECT_EQ(g.getLevel(), c.out) << c.in;
    }
}

// Cents move a voice by hundredths of the key converter's semitone, either way.
TEST_F(GeneratorPlayer, VoicesTakeTheKeysFrequencyMovedByCents)
{
    PGeneratorPlayer g(44100.0);
    const PConvert& keys = PConvert::instance();
    const int8_t key[] = {69, 69, 69, 69, 69, 0};
    const int32_t cents[] = {0, 100, -100, 1200, 50, -1};
    const float levels[] = {1.0f, 0.5f, 0.25f, 1.0f, 1.0f, 1.0f};
    g.setVoices(key, cents, levels, 6);
    ASSERT_EQ(g.getVoiceCount(), 6);
    const float perHz = 8192.0f / 44100.0f;
    EXPECT_NEAR(g.getIncrement(0), 440.0f * perHz, 1e-3f);
    EXPECT_NEAR(g.getIncrement(1), keys.frequency(70) * perHz, 1e-3f);
    EXPECT_NEAR(g.getIncrement(2), keys.frequency(68) * perHz, 1e-3f);
    EXPECT_NEAR(g.getIncrement(3), 880.0f * perHz, 1e-3f);
    EXPECT_NEAR(g.getIncrement(4), 440.0f * std::sqrt(std::pow(2.0f, 1.0f / 12.0f)) * perHz, 1e-3f);
    EXPECT_NEAR(g.getIncrement(5), keys.frequency(0) / std::pow(2.0f, 1.0f / 1200.0f) * perHz, 1e-6f);

    g.setVoices(key, cents, levels, 1);
    EXPECT_EQ(g.getVoiceCount(), 1) << "the arrays are replaced";
    g.setVoices(key, cents, levels, 0);
    EXPECT_EQ(g.getVoiceCount(), 0);
    g.setVoices(key, nullptr, levels, 2);
    EXPECT_EQ(g.getVoiceCount(), 0) << "a missing array gives no voices";
    EXPECT_FALSE(g.play(100)) << "nothing to play";

    // A frequency beyond any table step wraps like the phase would; one out of range stays
    // silent instead of hanging the wrap.
    PGeneratorPlayer slow(1.0);
    const int8_t high[] = {127, 60};
    const int32_t far[] = {0, std::numeric_limits<int32_t>::max()};
    slow.setVoices(high, far, levels, 2);
    ASSERT_EQ(slow.getVoiceCount(), 2);
    EXPECT_LT(slow.getIncrement(0), 8191.0f);
    EXPECT_EQ(slow.getIncrement(1), 0.0f);
}

// A voice so low that its phase hardly moves shows the gain itself: the first chunk rises
// from 0 by level / n a frame, the last (when it is not also the first) falls by
// level / remaining, the chunks between hold. Chunks are 1024 frames; 125 ms at these rates
// is exact in single precision.
TEST_F(GeneratorPlayer, TheFadeFollowsTheChunksAtEveryBound)
{
    struct Case {
        double rate;
        int32_t frames;
        std::vector<std::pair<int32_t, float>> gains; // frame, expected gain / level
    };
    const Case cases[] = {
        {8184.0, 1023, {{0, 0.0f}, {511, 511.0f / 1023.0f}, {1022, 1022.0f / 1023.0f}}},
        {8192.0, 1024, {{0, 0.0f}, {1023, 1023.0f / 1024.0f}}},
        {8200.0, 1025, {{1023, 1023.0f / 1024.0f}, {1024, 1.0f}}},
        {16384.0, 2048, {{1024, 1.0f}, {1536, 0.5f}, {2047, 1.0f / 1024.0f}}},
        {16392.0, 2049, {{1024, 1.0f}, {2047, 1.0f}, {2048, 1.0f}}},
        {16400.0, 2050, {{2047, 1.0f}, {2048, 1.0f}, {2049, 0.5f}}},
    };
    for (const Case& c : cases) {
        PGeneratorPlayer g(c.rate);
        ASSERT_TRUE(g.hasPlayer());
        g.setLevel(0.8f);
        const int8_t key[] = {-128};
        const int32_t cents[] = {0};
        const float levels[] = {1.0f};
        g.setVoices(key, cents, levels, 1);
        const std::vector<float> out = played(g, 125);
        ASSERT_GE(out.size(), size_t(c.frames)) << c.frames;
        for (const auto& [frame, gain] : c.gains)
            EXPECT_NEAR(out[size_t(frame)], 0.8f * gain, 2e-4f) << c.frames << " frames, frame " << frame;
        for (size_t k = size_t(c.frames); k < out.size(); ++k)
            ASSERT_EQ(out[k], 0.0f) << "padding after " << c.frames << " frames";
    }
}

// 250 ms at 44100 Hz: 11025 frames, a 1024-frame rise, nine held chunks and a 785-frame
// fall, at the pitch of key 69 (the wrap at 8191.0 sharpens it by 8192 / 8191).
TEST_F(GeneratorPlayer, AQuarterSecondTonePlaysAtItsPitchWithinItsEnvelope)
{
    PGeneratorPlayer g(44100.0);
    const int8_t key[] = {69};
    const int32_t cents[] = {0};
    const float levels[] = {0.5f};
    g.setVoices(key, cents, levels, 1);
    const std::vector<float> out = played(g, 250);
    ASSERT_GE(out.size(), size_t(11025));
    const float peak = 0.5f * 0.5f;
    auto envelope = [&](size_t k) {
        if (k < 1024)
            return peak * float(k) / 1024.0f;
        if (k >= 10240)
            return peak * float(11025 - k) / 785.0f;
        return peak;
    };
    float held = 0.0f;
    for (size_t k = 0; k < 11025; ++k) {
        ASSERT_LE(std::abs(out[k]), envelope(k) + 1e-5f) << k;
        if (k >= 1024 && k < 10240)
            held = std::max(held, std::abs(out[k]));
    }
    EXPECT_GT(held, peak * 0.999f);
    for (size_t k = 11025; k < out.size(); ++k)
        ASSERT_EQ(out[k], 0.0f) << k;

    // The pitch from the rising zero crossings of the held part.
    std::vector<double> crossings;
    for (size_t k = 1025; k < 10240; ++k)
        if (out[k - 1] < 0.0f && out[k] >= 0.0f)
            crossings.push_back(double(k - 1) + double(-out[k - 1]) / double(out[k] - out[k - 1]));
    ASSERT_GT(crossings.size(), size_t(50));
    const double hz = double(crossings.size() - 1) * 44100.0 / (crossings.back() - crossings.front());
    EXPECT_NEAR(hz, 440.0 * 8192.0 / 8191.0, 0.02);
}

// Voices add: a chord of three is the sum of its voices played alone.
TEST_F(GeneratorPlayer, AChordIsTheSumOfItsVoices)
{
    const int8_t keys[] = {60, 64, 67};
    const int32_t cents[] = {0, -14, 2};
    const float levels[] = {1.0f, 0.5f, 0.25f};
    PGeneratorPlayer g(48000.0);
    g.setLevel(0.6f);
    std::vector<float> sum;
    for (int32_t v = 0; v < 3; ++v) {
        g.setVoices(keys + v, cents + v, levels + v, 1);
        const std::vector<float> alone = played(g, 150);
        sum.resize(std::max(sum.size(), alone.size()), 0.0f);
        for (size_t k = 0; k < alone.size(); ++k)
            sum[k] += alone[k];
    }
    g.setVoices(keys, cents, levels, 3);
    const std::vector<float> chord = played(g, 150);
    ASSERT_GE(chord.size(), size_t(7200));
    for (size_t k = 0; k < 7200; ++k)
        ASSERT_NEAR(chord[k], sum[k], 1e-6f) << k;
}

TEST_F(GeneratorPlayer, WithoutAPlayerOrADurationNothingPlays)
{
    const int8_t key[] = {69};
    const int32_t cents[] = {0};
    const float levels[] = {1.0f};
    for (double rate : {0.0, -44100.0, 0.5, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        PGeneratorPlayer g(rate);
        EXPECT_FALSE(g.hasPlayer()) << rate;
        g.setVoices(key, cents, levels, 1);
        EXPECT_FALSE(g.play(100)) << rate;
    }
    PGeneratorPlayer g(44100.0);
    g.setVoices(key, cents, levels, 1);
    capture.channel[0].clear();
    for (int32_t ms : {0, -5})
        EXPECT_FALSE(g.play(ms)) << ms;
    EXPECT_TRUE(capture.channel[0].empty());
    // One frame is the shortest tone: 1 ms at 1000 Hz.
    PGeneratorPlayer one(1000.0);
    one.setVoices(key, cents, levels, 1);
    EXPECT_TRUE(one.play(1));
}

// With no "Master Gain" in the graph the player cannot open: the generator keeps none
// rather than one that would swallow its tones.
TEST_F(GeneratorPlayer, APlayerThatCannotOpenIsDropped)
{
    ASSERT_TRUE(rootContainer()->removeOperator(rootContainer()->findOperator("Master Gain")));
    PGeneratorPlayer g(44100.0);
    EXPECT_FALSE(g.hasPlayer());
    const int8_t key[] = {69};
    const int32_t cents[] = {0};
    const float levels[] = {1.0f};
    g.setVoices(key, cents, levels, 1);
    EXPECT_FALSE(g.play(100));
}

TEST_F(GeneratorPlayer, IsMadeByNameAndLeavesTheGraphWhenDestroyed)
{
    {
        std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("PGeneratorPlayer"));
        ASSERT_NE(made, nullptr);
        auto* g = dynamic_cast<PGeneratorPlayer*>(made.get());
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->hasPlayer());
        EXPECT_EQ(g->getPlayer()->getSampleRate(), 44100.0);
        EXPECT_EQ(g->getPlayer()->getNumChannels(), 2);
        EXPECT_NE(rootContainer()->findOperator("Previewer"), nullptr);
    }
    EXPECT_EQ(rootContainer()->findOperator("Previewer"), nullptr);
}

}} // namespace
} // namespace lumetra::testing
