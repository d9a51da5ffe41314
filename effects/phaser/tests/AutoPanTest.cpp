#include <gtest/gtest.h>

#include <cmath>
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
    for (int i : {0, 512, 1024, 2048, 3072, 4000})
        EXPECT_NEAR(pan->sine[i], std::sin(2 * M_PI * i / 4096), 2e-7) << i;
}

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
        const int k = std::min(512, n - i);
        float* o[2] = {outs[0] + i, outs[1] + i};
        ProcessAutoPan(*pan, &x[i], o, k);
    }
    // The phase is a single-precision accumulator by definition; the gains are double.
    const float inc = 4096.0f * (0.4f / 44100.0f);
    float phase = 0;
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        phase += inc;
        if (phase >= 4096.0f) phase -= 4096.0f;
        const double p = 0.5 + 0.375 * std::sin(2 * M_PI * std::floor(phase) / 4096);
        worst = std::max({worst, std::fabs(left[i] - p * x[i]), std::fabs(right[i] - (1 - p) * x[i])});
    }
    EXPECT_LT(worst, 1e-6);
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
    EXPECT_EQ(right[0], 1e-30f);
    EXPECT_EQ(pan->phase, 0.0f);
}

}}  // namespace
