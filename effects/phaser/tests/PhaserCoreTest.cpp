#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "effects/phaser/PhaserCore.h"

namespace {

using namespace phaser;

// A test signal with content across the band.
std::vector<float> testSignal(int n) {
    std::vector<float> x(n);
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<int32_t>(seed) / 2147483648.0) * 0.25;
        x[i] = static_cast<float>(0.5 * std::sin(0.031 * i) + 0.2 * std::sin(0.4 * i) + noise);
    }
    return x;
}

// The core in double precision. The LFO and the coefficient ramps it drives are kept in
// single precision, as the sweep is defined that way (a fourfold pole near 0.98 turns the
// last bit of a coefficient into audible differences); the signal path is double.
struct ReferenceCore {
    struct HighPass {
        double x1 = 0, y1 = 0;
        double run(double x) {
            const double y = 0.9947 * x - 0.9947 * x1 + 0.9894 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };
    struct AllPass {  // two sections, coefficients ramping from the previous target
        float target[4] = {0, 0, 0, 0}, current[4] = {0, 0, 0, 0}, inc[4] = {0, 0, 0, 0};
        double x[2][2] = {}, y[2][2] = {};  // [section][n-1, n-2]
        void change(float a) {
            const float next[4] = {-2.0f * a, a * a, -2.0f / a, 1.0f / (a * a)};
            for (int k = 0; k < 4; ++k) {
                current[k] = target[k];
                inc[k] = (next[k] - target[k]) * (1.0f / 32);
                target[k] = next[k];
            }
        }
        double run(double in) {
            const double a1 = current[0], a2 = current[1], b1 = current[2], b2 = current[3];
            double u = in;
            for (int s = 0; s < 2; ++s) {
                const double w = u + b1 * x[s][0] + b2 * x[s][1] - a1 * y[s][0] - a2 * y[s][1];
                x[s][1] = x[s][0];
                x[s][0] = u;
                y[s][1] = y[s][0];
                y[s][0] = w;
                u = a2 * w;
            }
            for (int k = 0; k < 4; ++k) current[k] += inc[k];
            return u;
        }
    };
    float p = 2.18f;
    bool rising = false;
    double rate = 0;
    HighPass hp1, hp2;
    AllPass ap1, ap2;

    void setRate(double r) {
        const double v = static_cast<float>(0.7 * r);
        rate = 1.75 * v * v + 0.005;
    }
    void step() {
        const float a = -0.2069999f * p * p + (0.95538777f * p - 0.12158788f);
        ap1.change(a);
        ap2.change(a);
        const float delta = 0.010012684f * static_cast<float>(rate);
        if (rising) {
            p += delta;
            if (p > 2.18f) p = 2.18f, rising = false;
        } else {
            p -= delta;
            if (p < 1.0f) p = 1.0f, rising = true;
        }
    }
    // One block of n (at most 32 per coefficient step), as the core is called.
    void run(const float* in, float* out, int n) {
        std::vector<double> A(n);
        for (int k = 0; k < n; ++k) A[k] = hp1.run(in[k]);
        const int chunk = std::min(n, 32);
        for (int s = 0; s < n; s += chunk) {
            step();
            for (int k = s; k < s + chunk; ++k) {
                const double mixed = 0.5 * in[k] + 0.5 * ap1.run(A[k]);
                const double b = ap2.run(hp2.run(mixed));
                out[k] = static_cast<float>(1.2 * (0.5 * mixed + 0.5 * b));
            }
        }
    }
};

TEST(PhaserCore, MatchesTheDoubleReferenceSampleBySampleAndInBlocks) {
    const std::vector<float> x = testSignal(30720);
    for (int block : {1, 32, 256}) {
        PhaserCore core;
        InitPhaser(core, 44100);
        Phaser_SetRate(core, 0.8f);
        ReferenceCore ref;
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
    while (core.rising == 0 && samples < 100000) {
        Phaser_ProcessMono(core, &sample, &sample, 1);
        ++samples;
    }
    EXPECT_NEAR(samples, 1.18 / (0.010012684 * 0.005), 3);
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

}  // namespace
