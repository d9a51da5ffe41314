/*
 * Drives one mono delay line directly and compares its output with values worked out by hand or by
 * a double-precision loop. Sample rate, buffer, delay and feedback are set in that order, then
 * blocks go through ProcessMono, whose stored echoes carry on from call to call. The output holds
 * the echoes alone, except at delay zero, where the input passes unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/twindelay/EchoPan.h"

namespace { namespace LUMETRA_UNIT {

using twindelay::EchoPan;

TEST(EchoPan, EchoesEveryDelayWithTheFeedbackGain) {
    EchoPan line(44100.0f);
    ASSERT_TRUE(line.AllocateBuffers(1));
    line.SetDelay(0.5f);
    line.SetFeedback(0.5f);
    EXPECT_EQ(line.delaySamples(), 22050);
    const int n = 22050 * 4 + 10;
    std::vector<float> x(n, 0.0f), y(n);
    x[0] = 1.0f;
    for (int i = 0; i < n; i += 512) line.ProcessMono(&x[i], &y[i], std::min(512, n - i));
    for (int i = 0; i < n; ++i) {
        // Sample 0 must be silent, as the impulse itself is not passed on. The first echo has gain
        // 1 and feedback acts from the second: 22050 gives 1, 44100 gives 0.5, 88200 gives 0.125.
        if (i > 0 && i % 22050 == 0)
            EXPECT_NEAR(y[i], std::pow(0.5, i / 22050 - 1), 1e-7) << i;
        else
            EXPECT_NEAR(y[i], 0.0f, 1e-20) << i;
    }
}

TEST(EchoPan, MatchesTheDoubleReferenceAcrossTheBufferEnd) {
    const float fs = 8000.0f;  // a short buffer (80000 samples), so the run wraps many times
    EchoPan line(fs);
    ASSERT_TRUE(line.AllocateBuffers(1));
    line.SetDelay(0.37f);
    line.SetFeedback(0.7f);
    const int delay = line.delaySamples();
    EXPECT_EQ(delay, static_cast<int>(0.37f * fs));
    const int n = 300000;
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) x[i] = float(0.5 * std::sin(0.013 * i) * std::sin(0.0007 * i));
    for (int i = 0; i < n; i += 333) line.ProcessMono(&x[i], &y[i], std::min(333, n - i));
    std::vector<double> loop(n, 0.0);
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        // The reference reads before it writes and stores the echo times 0.7 plus the input, so
        // the feedback gain touches returning echoes and not the first one.
        const double out = i >= delay ? loop[i - delay] : 0.0;
        loop[i] = out * 0.7 + x[i];
        worst = std::max(worst, std::fabs(out - y[i]));
    }
    EXPECT_LT(worst, 1e-6);
}

TEST(EchoPan, DelayZeroPassesTheInputAndLongDelaysAreHeldAtTenSeconds) {
    EchoPan line(44100.0f);
    ASSERT_TRUE(line.AllocateBuffers(1));
    EXPECT_EQ(line.length(), 441000);
    // 1e30 seconds is far more samples than an int can hold, so the ten-second limit has to apply
    // before the conversion to an integer.
    const struct { float seconds; int samples; } rows[] = {
        {0.000001f, 0}, {0.0f, 0}, {-1.0f, 0}, {0.2f, 8820}, {10.0f, 441000}, {30.0f, 441000},
        {1e30f, 441000}};
    for (const auto& r : rows) {
        line.SetDelay(r.seconds);
        EXPECT_EQ(line.delaySamples(), r.samples) << r.seconds;
    }
    line.SetDelay(0.0f);
    std::vector<float> x = {0.5f, -0.25f, 1.0f}, y(3);
    line.ProcessMono(x.data(), y.data(), 3);
    EXPECT_EQ(y, x);

    // The full ten seconds: the first echo comes after exactly the buffer length.
    line.Reset();
    line.SetDelay(30.0f);
    std::vector<float> in(441001, 0.0f), out(441001);
    in[0] = 1.0f;
    line.ProcessMono(in.data(), out.data(), 441001);
    EXPECT_NEAR(out[441000], 1.0f, 1e-7);
    EXPECT_NEAR(out[440999], 0.0f, 1e-20);
}

TEST(EchoPan, WithoutABufferOnlyThroughIsPossible) {
    EchoPan line(44100.0f);
    EXPECT_FALSE(line.hasBuffer());
    std::vector<float> x = {0.5f, 0.5f}, y = {9.0f, 9.0f};
    line.ProcessMono(x.data(), y.data(), 2);
    EXPECT_EQ(y, (std::vector<float>{0.0f, 0.0f}));
    ASSERT_TRUE(line.AllocateBuffers(1));
    line.AllocateBuffers(0);
    EXPECT_FALSE(line.hasBuffer());
}

}}  // namespace
