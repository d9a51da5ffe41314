/*
 * Checks the mono phaser core from the outside in: whole signals against a double-precision
 * reference, then the sweep, the all-pass chain and the filter memories by themselves. A core has
 * to go through InitPhaser before a rate is set or samples are processed, and it carries its sweep
 * position and filter history from call to call. Tests that compare runs therefore build a fresh
 * core for each run and feed both sides from the same deterministic signal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "effects/phaser/PhaserCore.h"
#include "effects/phaser/tests/PhaserReference.h"

namespace { namespace LUMETRA_UNIT {

using namespace phaser;

// A test signal with content across the band.
std::vector<float> testSignal(int n) {
    std::vector<float> x(n);
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The generator relies on unsigned wrap-around, so the fixed seed gives the same noise on
        // each run. Read as signed and divided by 2^31 it lies in [-1, 1), and the scaling leaves
        // at most 0.25 in size.
        const double noise = (static_cast<int32_t>(seed) / 2147483648.0) * 0.25;
        x[i] = static_cast<float>(0.5 * std::sin(0.031 * i) + 0.2 * std::sin(0.4 * i) + noise);
    }
    return x;
}


TEST(PhaserCore, MatchesTheDoubleReferenceSampleBySampleAndInBlocks) {
    const std::vector<float> x = testSignal(30720);
    // The signal length must be a multiple of each block size, since the loop below handles no
    // shorter last block: 30720 is 120 blocks of 256.
    for (int block : {1, 32, 256}) {
        PhaserCore core;
        InitPhaser(core, 44100);
        Phaser_SetRate(core, 0.8f);
        phasertest::ReferenceCore ref;
        ref.setRate(0.8f);
        std::vector<float> y(x.size()), r(x.size());
        for (size_t i = 0; i < x.size(); i += block) {
            Phaser_ProcessMono(core, &x[i], &y[i], block);
            ref.run(&x[i], &r[i], block);
        }
        double worst = 0, error = 0, power = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double d = double(y[i]) - r[i];
            worst = std::max(worst, std::fabs(d));
            error += d * d;
            power += double(r[i]) * r[i];
        }
        // Float rounding inside a fourfold pole near 0.98 is amplified by the chain's noise
        // gain: a few parts in a million is what single precision allows here.
        EXPECT_LT(worst, 2e-5) << "block " << block;
        EXPECT_LT(std::sqrt(error / power), 1e-5) << "block " << block;
    }
}

TEST(PhaserCore, RunsInPlace) {
    const std::vector<float> x = testSignal(512);
    PhaserCore a, b;
    InitPhaser(a, 44100);
    InitPhaser(b, 44100);
    std::vector<float> separate(512), inPlace = x;
    for (int i = 0; i < 512; i += 64) {
        Phaser_ProcessMono(a, &x[i], &separate[i], 64);
        Phaser_ProcessMono(b, &inPlace[i], &inPlace[i], 64);
    }
    EXPECT_EQ(separate, inPlace);
}

TEST(PhaserCore, InitialStateAndConstants) {
    PhaserCore core;
    InitPhaser(core, 48000);
    EXPECT_FLOAT_EQ(core.p, 2.18f);
    EXPECT_EQ(core.rising, 0);
    EXPECT_FLOAT_EQ(core.dry, 0.5f);
    EXPECT_FLOAT_EQ(core.wet, 0.5f);
    EXPECT_FLOAT_EQ(core.stage2Gain, 1.2f);
    EXPECT_FLOAT_EQ(core.highPass1.b0, 0.9947f);
    EXPECT_FLOAT_EQ(core.highPass1.a1, -0.9894f);
    // The core is set up for 48000 here, while RateFigures counts on the same step at 44100: the
    // sweep step per sample does not follow the sample rate.
    EXPECT_FLOAT_EQ(core.stepUnit, 0.010012684f);
    // The all-pass coefficient over the sweep: 0.6268 at p = 1, about 0.9774 at p = 2.18.
    for (auto [p, a] : {std::pair{1.0f, 0.6268f}, std::pair{2.18f, 0.9774f}}) {
        core.p = p;
        Phaser_CoeffUpdate(core);
        EXPECT_NEAR(core.a, a, 1e-4) << p;
    }
}

TEST(PhaserCore, RateFigures) {
    PhaserCore core;
    InitPhaser(core, 44100);
    // Rate 1 Hz reaches the main engine's core as 0.2 * 0.25 = 0.05.
    const struct { float r; double rate; } rows[] = {
        {0.05f, 0.00714375}, {0.0f, 0.005}, {0.23f, 1.75 * std::pow(double(float(0.7 * 0.23f)), 2) + 0.005}};
    for (const auto& row : rows) {
        Phaser_SetRate(core, row.r);
        EXPECT_NEAR(core.lfoRate, row.rate, 1e-8) << row.r;
    }
    // The slowest sweep from 2.18 down to 1.0 takes about 23,570 samples.
    Phaser_SetRate(core, 0.0f);
    float sample = 0;
    int samples = 0;
    // The cap ends the test with a failure instead of a hang if the sweep never turns.
    while (core.rising == 0 && samples < 100000) {
        Phaser_ProcessMono(core, &sample, &sample, 1);
        ++samples;
    }
    EXPECT_NEAR(samples, 1.18 / (0.010012684 * 0.005), 3);
    // One step is about 0.00005, far more than this comparison tolerates, so p has to be held at
    // the bound when it turns and may not overshoot it.
    EXPECT_FLOAT_EQ(core.p, 1.0f);
}

TEST(PhaserCore, OneSamplePerCallUsesThePreviousTargets) {
    MiniIIR r;
    InitMiniIIR(r, 0, 0, 0, 0, 0, 32, 2);
    MiniIIR_ChangeCoeff(r, -1.0f, 0.25f, 0.25f, -4.0f, 4.0f);
    EXPECT_EQ(r.a1, 0.0f);  // ramp starts at the old target
    float x = 1.0f;
    MiniIIR_ProcessSamples2(r, &x, &x, 1);
    MiniIIR_ChangeCoeff(r, -1.2f, 0.36f, 0.36f, -3.3f, 2.7f);
    // Only one of the 32 ramp samples has run, yet the new ramp starts from the full old target of
    // -1.0. The increment is then (-1.2 + 1.0) / 32 = -0.00625 per sample.
    EXPECT_FLOAT_EQ(r.a1, -1.0f);
    EXPECT_FLOAT_EQ(r.a2, 0.25f);
    EXPECT_FLOAT_EQ(r.b1, -4.0f);
    EXPECT_FLOAT_EQ(r.b2, 4.0f);
    EXPECT_FLOAT_EQ(r.incA1, -0.2f / 32);
}

TEST(PhaserCore, AllPassChainKeepsEveryFrequency) {
    // Fixed coefficient a = 0.8: (a^2 - 2a z^-1 + z^-2) / (1 - a z^-1)^2 per section.
    MiniIIR r;
    const float a = 0.8f;
    // The last two numerator coefficients are given relative to the first: 0.64 * -2.5 = -1.6 is
    // -2a, and 0.64 * 1.5625 = 1.
    InitMiniIIR(r, -2 * a, a * a, a * a, -2 / a, 1 / (a * a), 32, 2);
    std::vector<float> h(4096, 0.0f);
    h[0] = 1.0f;
    MiniIIR_ProcessSamples2(r, h.data(), h.data(), int(h.size()));
    for (double w : {0.01, 0.3, 1.0, 2.0, 3.0}) {
        std::complex<double> H = 0;
        for (size_t n = 0; n < h.size(); ++n) H += double(h[n]) * std::polar(1.0, -w * n);
        EXPECT_NEAR(std::abs(H), 1.0, 1e-4) << w;
    }
}

TEST(PhaserCore, ConstantInputSettlesAtThreeTenths) {
    PhaserCore core;
    InitPhaser(core, 44100);
    const float c = 0.4f;
    float y = 0;
    // The first high-pass has its pole at 0.9894, a time constant of roughly 94 samples, so its
    // start-up transient is long gone after 20000.
    for (int i = 0; i < 20000; ++i) {
        float x = c;
        Phaser_ProcessMono(core, &x, &x, 1);
        y = x;
    }
    EXPECT_NEAR(y, 0.3f * c, 1e-5);
}

TEST(PhaserCore, MemoriesBelowTheFlushLimitBecomeZero) {
    MatlabIIR hp;
    MatlabIIR_Constr(hp, acoeffHP, bcoeffHP, 1);
    // This is still a normal float, above the smallest one of about 1.18e-38, so the flush has to
    // act before values become denormal.
    const float tiny[2] = {5e-38f, 5e-38f};
    float out[2];
    MatlabIIR_ProcessSamples(hp, tiny, out, 2);
    EXPECT_EQ(hp.x1, 0.0f);
    EXPECT_EQ(hp.y1, 0.0f);

    MiniIIR ap;
    InitMiniIIR(ap, -1.6f, 0.64f, 0.64f, -2.5f, 1.5625f, 32, 2);
    float one = 1.0f;
    MiniIIR_ProcessSamples2(ap, &one, &one, 1);
    std::vector<float> zeros(20000, 0.0f);
    MiniIIR_ProcessSamples2(ap, zeros.data(), zeros.data(), int(zeros.size()));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ap.x[k], 0.0f);
        EXPECT_EQ(ap.y[k], 0.0f) << k;
    }

    // Stage-2 memories are cleared by the mode; stage 1 keeps its history.
    PhaserCore core;
    InitPhaser(core, 44100);
    float s = 0.5f;
    Phaser_ProcessMono(core, &s, &s, 1);
    Phaser_SetMode(core, 1.0f);
    EXPECT_EQ(core.highPass2.x1, 0.0f);
    EXPECT_NE(core.highPass1.x1, 0.0f);
}

}}  // namespace
