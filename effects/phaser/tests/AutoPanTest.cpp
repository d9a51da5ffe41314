/*
 * Checks the auto-pan's start state, the limit on its increment, its gains against a reference in
 * double precision, and its behaviour at frequency 0. One test also holds the two-step way,
 * factors first and panning after, to the exact bits of the one-step way, since the phaser's
 * algorithm uses both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/phaser/AutoPan.h"

namespace { namespace LUMETRA_UNIT {

using namespace phaser;

TEST(AutoPan, InitFillsTheSineTableAndStartsAtHalfAHertz) {
    auto pan = std::make_unique<AutoPan>();
    InitAutoPan(*pan, 44100.0f);
    EXPECT_EQ(pan->tableLength, 4096.0f);
    EXPECT_EQ(pan->phase, 0.0f);
    EXPECT_EQ(pan->frequency, 0.5f);
    EXPECT_FLOAT_EQ(pan->increment, 4096.0f * (0.5f / 44100.0f));
    // The points include the zero crossings and both peaks, at 1024 and 3072. The tolerance leaves
    // room for single-precision rounding.
    for (int i : {0, 512, 1024, 2048, 3072, 4000})
        EXPECT_NEAR(pan->sine[i], std::sin(2 * M_PI * i / 4096), 2e-7) << i;
}

// 50000 Hz would need a step of about 4644 table entries and is held at 4095. A step shorter than
// the table means that one subtraction of 4096 brings the phase back into range.
TEST(AutoPan, IncrementIsHeldBelowTheTableLength) {
    auto pan = std::make_unique<AutoPan>();
    InitAutoPan(*pan, 44100.0f);
    AutoPan_SetFreq(*pan, 50000.0f);
    EXPECT_EQ(pan->increment, 4095.0f);
    std::vector<float> x(64, 1.0f), left(64), right(64);
    float* outs[2] = {left.data(), right.data()};
    ProcessAutoPan(*pan, x.data(), outs, 64);
    EXPECT_GE(pan->phase, 0.0f);
    EXPECT_LT(pan->phase, 4096.0f);
}

TEST(AutoPan, PansWithTheDoubleReference) {
    auto pan = std::make_unique<AutoPan>();
    InitAutoPan(*pan, 44100.0f);
    AutoPan_SetFreq(*pan, 0.4f);
    const int n = 200000;  // several cycles, so the phase wraps
    std::vector<float> x(n), left(n), right(n);
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(0.01 * i));
    float* outs[2] = {left.data(), right.data()};
    for (int i = 0; i < n; i += 512) {
        // 200000 is not a multiple of 512, so the last block has 320 frames; the phase must carry
        // over from block to block.
        const int k = std::min(512, n - i);
        float* o[2] = {outs[0] + i, outs[1] + i};
        ProcessAutoPan(*pan, &x[i], o, k);
    }
    // The phase is a single-precision accumulator by definition; the gains are double.
    const float inc = 4096.0f * (0.4f / 44100.0f);
    float phase = 0;
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        // The phase moves before it is used, so the first frame is already one increment into the
        // table.
        phase += inc;
        if (phase >= 4096.0f) phase -= 4096.0f;
        // The left gain swings between 0.125 and 0.875 and the right gets the rest, so neither
        // side goes silent. The floor stands for a table lookup without interpolation.
        const double p = 0.5 + 0.375 * std::sin(2 * M_PI * std::floor(phase) / 4096);
        worst = std::max({worst, std::fabs(left[i] - p * x[i]), std::fabs(right[i] - (1 - p) * x[i])});
    }
    EXPECT_LT(worst, 1e-6);
}

// The factors worked out first and the frames panned by them after are ProcessAutoPan's
// frames bit for bit, and leave the phase where it does: rising and falling rates, each
// wrapping the table, in blocks of one frame, a few and many.
TEST(AutoPan, FactorsThenPanningAreProcessAutoPanBitForBit) {
    for (const float frequency : {0.4f, -0.4f, 20000.0f}) {
        SCOPED_TRACE(frequency);
        auto whole = std::make_unique<AutoPan>(), split = std::make_unique<AutoPan>();
        for (AutoPan* pan : {whole.get(), split.get()}) {
            InitAutoPan(*pan, 44100.0f);
            AutoPan_SetFreq(*pan, frequency);
        }
        const int n = 60000;
        std::vector<float> x(n), left(n), right(n), left2(n), right2(n), factors(n);
        for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(0.013 * i));
        // The block lengths run 1, 4, 13, 40, 121, 364, 393 and so on, never above 700, and the
        // last is cut to the frames left.
        for (int at = 0, k = 1; at < n; at += k, k = k * 3 % 700 + 1) {
            k = std::min(k, n - at);
            float* a[2] = {&left[at], &right[at]};
            ProcessAutoPan(*whole, &x[at], a, k);
            AutoPan_Factors(*split, &factors[at], k);
            float* b[2] = {&left2[at], &right2[at]};
            ProcessAutoPanWith(&factors[at], &x[at], b, k);
            // Compared after each block, so a failure names the place where the two phases first
            // part.
            ASSERT_EQ(whole->phase, split->phase) << "at " << at;
        }
        // Compares bytes, which also tells 0 from -0; a comparison of float values would not.
        EXPECT_EQ(0, std::memcmp(left.data(), left2.data(), n * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(right.data(), right2.data(), n * sizeof(float)));
    }
}

TEST(AutoPan, FrequencyZeroPassesTheInputToBothSides) {
    auto pan = std::make_unique<AutoPan>();
    InitAutoPan(*pan, 44100.0f);
    AutoPan_SetFreq(*pan, 0.0f);
    std::vector<float> x = {0.0f, 0.25f, -1.0f}, right(3);
    float* outs[2] = {x.data(), right.data()};  // input is the left output
    ProcessAutoPan(*pan, x.data(), outs, 3);
    EXPECT_EQ(x[1], 0.25f);
    EXPECT_EQ(right[2], -1.0f);
    // An input of exactly 0 comes out as 1e-30. The same tiny amount is too small to change 0.25
    // or -1, so the other samples pass exactly.
    EXPECT_EQ(right[0], 1e-30f);
    EXPECT_EQ(pan->phase, 0.0f);
}

}}  // namespace
