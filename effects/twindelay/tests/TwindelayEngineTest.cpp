/*
 * Feeds impulses, sines and constant signals through a Twindelay_Qmt engine and checks the samples
 * that come out. The tests build an engine, set its parameters, then pass Stereo buffers through
 * the run helper, which hands them over block by block. The expected values come from arithmetic
 * on the settings, from a second engine of the same kind, or from the double-precision
 * ReferenceEngine. Each test makes its own engines, so none inherits delay lines or gains from
 * another test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effects/twindelay/EchoPan.h"
#include "effects/twindelay/Twindelay_Qmt.h"
#include "effects/twindelay/tests/TwindelayReference.h"

namespace { namespace LUMETRA_UNIT {

using twindelay::Twindelay_Qmt;

// Two channels of equal length, with value as the starting sample. The array at() returns belongs
// to the object, so a second at() on the same object overwrites the first result.
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(int n, float value = 0.0f) : l(n, value), r(n, value) {}
    float* ptr[2];
    float** at(int offset) {
        ptr[0] = l.data() + offset;
        ptr[1] = r.data() + offset;
        return ptr;
    }
};

// Sends the whole signal through in blocks, the last one cut to what is left: 60000 samples in
// blocks of 333 end with one of 60. The engine is not reset, so a second run continues the same
// sound.
void run(Twindelay_Qmt& engine, Stereo& in, Stereo& out, int accumulate = 0, int block = 512) {
    const int n = int(in.l.size());
    for (int i = 0; i < n; i += block) {
        float* o[2];
        float** ii = in.at(i);
        // The pointers are copied because at() reuses its array on the next call.
        float* inPtr[2] = {ii[0], ii[1]};
        float** oo = out.at(i);
        o[0] = oo[0];
        o[1] = oo[1];
        engine.ProcessSamples(inPtr, o, std::min(block, n - i), accumulate);
    }
}

// Half a second at 44100 Hz is 22050 samples, so the impulse at 1000 returns at 23050, 45100 and
// 67150. With feedback 0.5 the left echoes measure 1, 0.5 and 0.25, the right ones the same times
// -0.5.
TEST(Twindelay_Qmt, EchoesEvery22050SamplesAt500ms) {
    Twindelay_Qmt engine(2, 44100, 2, 512);
    engine.SetTime1(0.5f);
    engine.SetTime2(0.5f);
    engine.SetFeedback(0.5f);
    engine.SetPan1(0.0f);  // echo 1 left
    engine.SetPan2(1.0f);  // echo 2 right
    engine.SetMix(0.5f);   // dry and wet 1
    const int n = 1000 + 22050 * 3 + 100;
    Stereo in(n), out(n);
    in.l[1000] = 1.0f;  // after the gains have settled
    in.r[1000] = -0.5f;
    run(engine, in, out);
    for (int k = 1; k <= 3; ++k) {
        const int at = 1000 + k * 22050;
        EXPECT_NEAR(out.l[at], std::pow(0.5, k - 1), 1e-6) << k;
        EXPECT_NEAR(out.r[at], -0.5 * std::pow(0.5, k - 1), 1e-6) << k;
        // Silence on both neighbours shows that the echo falls on one sample and is not spread
        // over several.
        EXPECT_NEAR(out.l[at - 1], 0.0, 1e-6);
        EXPECT_NEAR(out.l[at + 1], 0.0, 1e-6);
    }
    EXPECT_FLOAT_EQ(out.l[1000], 1.0f);  // the dry part
}

// 60 / 2.0 asks for 30 seconds, or 1323000 samples, and the line stays at 441000. The tiny time
// gives about 0.04 sample, which becomes 0.
TEST(Twindelay_Qmt, SyncedLengthsAreHeldAtTenSeconds) {
    Twindelay_Qmt engine(2, 44100, 2, 512);
    engine.SetTime1(60 / 2.0f);  // 60 quarters at 120 bpm
    EXPECT_EQ(engine.echo1().delaySamples(), 441000);
    engine.SetTime2(0.000001f);  // Time 0.001 ms
    EXPECT_EQ(engine.echo2().delaySamples(), 0);
}

// With delays of 0 both echoes equal the input, so the single output is twice the input. A
// feedback of 0.9 that still took part would show as a larger sum.
TEST(Twindelay_Qmt, DelayZeroPassesTheInputWithoutFeedback) {
    Twindelay_Qmt engine(1, 44100, 1, 512);
    engine.SetTime1(0.0f);
    engine.SetTime2(0.0f);
    engine.SetFeedback(0.9f);
    engine.SetMix(1.0f);  // dry falls to 0, wet 1
    std::vector<float> x(1024), y(1024);
    for (int i = 0; i < 1024; ++i) x[i] = float(std::sin(0.1 * i));
    float* in[1] = {x.data()};
    float* out[1] = {y.data()};
    engine.ProcessSamples(in, out, 1024, 0);
    for (int i = 200; i < 1024; ++i) ASSERT_NEAR(y[i], 2 * x[i], 1e-6) << i;  // e1 + e2
}

// Each row lists the gains that its settings lead to. For mix 0.75 the dry gain is 2 * (1 - 0.75)
// = 0.5 and the wet gain 1; echo 1 goes left by 1 - pan1 and right by pan1, and echo 2 does the
// same with pan2.
TEST(Twindelay_Qmt, MixAndPanExtremes) {
    struct Row {
        float mix, pan1, pan2;
        double dry, wet;           // settled gains
        double l1, r1, l2, r2;     // shares of echo 1 and echo 2 in left and right
    };
    const Row rows[] = {
        {0.0f, 0.0f, 1.0f, 1, 0, 1, 0, 0, 1},      // Mix 0 %: dry only
        {0.5f, 0.0f, 1.0f, 1, 1, 1, 0, 0, 1},      // Pan1 -100, Pan2 100
        {1.0f, 0.5f, 0.5f, 0, 1, 0.5, 0.5, 0.5, 0.5},  // both pans at 0
        {0.75f, 1.0f, 0.0f, 0.5, 1, 0, 1, 1, 0},   // swapped sides
    };
    for (const Row& row : rows) {
        Twindelay_Qmt engine(2, 44100, 2, 512);
        engine.SetTime1(0.01f);
        engine.SetTime2(0.02f);
        // The engine is asked for its own lengths, since 0.01f lies just below 0.01: cut down in
        // double precision, 0.01f * 44100 gives 440 and not 441.
        const int at1 = 2000 + engine.echo1().delaySamples();
        const int at2 = 2000 + engine.echo2().delaySamples();
        // Without this, the first repeat of echo 1 would land about where echo 2 is expected, as
        // its delay is half as long.
        engine.SetFeedback(0.0f);
        engine.SetMix(row.mix);
        engine.SetPan1(row.pan1);
        engine.SetPan2(row.pan2);
        const int n = 4096;
        Stereo in(n), out(n);
        in.l[2000] = 1.0f;
        // Echo 2 is fed from the right input, hence the factor 0.5 in its expected values.
        in.r[2000] = 0.5f;
        run(engine, in, out);
        EXPECT_NEAR(out.l[2000], row.dry, 1e-6) << row.mix;
        EXPECT_NEAR(out.r[2000], 0.5 * row.dry, 1e-6) << row.mix;
        EXPECT_NEAR(out.l[at1], row.wet * row.l1, 1e-6) << row.mix;
        EXPECT_NEAR(out.r[at1], row.wet * row.r1, 1e-6) << row.mix;
        EXPECT_NEAR(out.l[at2], row.wet * row.l2 * 0.5, 1e-6) << row.mix;
        EXPECT_NEAR(out.r[at2], row.wet * row.r2 * 0.5, 1e-6) << row.mix;
    }
}

TEST(Twindelay_Qmt, MixRampsTheDryGainToZero) {
    // From mix 0.5 (both gains 1) to 1.0: SetMix takes one dry step (0.99), then the ramp
    // falls 0.01 a sample until the dry part is exactly gone.
    Twindelay_Qmt engine(2, 44100, 2, 512);
    engine.SetTime1(0.0f);  // echo lines pass the input
    engine.SetTime2(0.0f);
    engine.SetPan1(0.0f);
    engine.SetPan2(1.0f);
    // A constant input of 1 makes each output sample the dry gain plus the wet part, so the ramp
    // can be read straight from the output.
    Stereo in(512, 1.0f), out(512);
    run(engine, in, out);
    engine.SetMix(1.0f);
    run(engine, in, out);
    EXPECT_NEAR(out.l[0], 0.98 + 1.0, 1e-5);
    // The ramp needs about 100 samples, so by sample 200 an exact 1 proves that no small dry rest
    // stays behind.
    EXPECT_EQ(out.l[200], 1.0f);
    EXPECT_EQ(out.r[511], 1.0f);
}

TEST(Twindelay_Qmt, AFreshEngineRendersAsOneResetAfterItPlayed) {
    // The host resets the engine when processing starts: a render then is the one a new
    // engine makes, bit for bit, for every mix (each side of 0.5, and where dry is gone).
    for (const float mix : {0.0f, 0.3f, 0.5f, 0.7f, 0.996f, 1.0f}) {
        const auto made = [mix] {
            auto engine = std::make_unique<Twindelay_Qmt>(2, 44100, 2, 512);
            engine->SetTime1(0.01f);
            engine->SetTime2(0.02f);
            engine->SetFeedback(0.5f);
            engine->SetMix(mix);
            return engine;
        };
        const int n = 2048;
        Stereo in(n), played(n), fresh(n), again(n);
        for (int i = 0; i < n; ++i) {
            in.l[i] = float(0.5 * std::sin(0.05 * i));
            in.r[i] = float(0.3 * std::cos(0.07 * i));
        }
        auto first = made();
        // The first engine renders once from new; the second plays the same input, is reset and
        // renders again. Its delays are shorter than the 2048 samples, so echoes still stored at
        // the reset would change the second render.
        run(*first, in, fresh);
        auto second = made();
        run(*second, in, played);
        second->Reset();
        run(*second, in, again);
        EXPECT_EQ(fresh.l, again.l) << mix;
        EXPECT_EQ(fresh.r, again.r) << mix;
    }
}

TEST(Twindelay_Qmt, MonoInputGivesTheSameDryOnBothSides) {
    Twindelay_Qmt engine(1, 44100, 2, 512);
    engine.SetMix(0.0f);
    std::vector<float> x(1024);
    for (int i = 0; i < 1024; ++i) x[i] = float(std::sin(0.2 * i));
    Stereo out(1024);
    float* in[1] = {x.data()};
    engine.ProcessSamples(in, out.at(0), 1024, 0);
    // From the first sample: a fresh engine takes its mix at once, with no ramp up from 0.
    for (int i = 0; i < 1024; ++i) {
        // Exact equality, since both sides get the same input through the same dry gain and mix 0
        // leaves no echo.
        ASSERT_EQ(out.l[i], out.r[i]);
        ASSERT_NEAR(out.l[i], x[i], 1e-6) << i;
    }
}

TEST(Twindelay_Qmt, MatchesTheDoubleReference) {
    const int fs = 44100, n = 60000;
    Twindelay_Qmt engine(2, fs, 2, 512);
    const float t1 = 0.123f, t2 = 0.31f, fb = 0.6f, p1 = 0.2f, p2 = 0.9f, mix = 0.7f;
    engine.SetTime1(t1);
    engine.SetTime2(t2);
    engine.SetFeedback(fb);
    engine.SetPan1(p1);
    engine.SetPan2(p2);
    engine.SetMix(mix);
    Stereo in(n), out(n);
    for (int i = 0; i < n; ++i) {
        in.l[i] = float(0.6 * std::sin(0.011 * i) * std::cos(0.0003 * i));
        in.r[i] = float(0.4 * std::sin(0.17 * i));
    }
    // 333 does not divide the delay lengths or the signal, so echoes cross block borders at
    // varying places. The reference works frame by frame and has no blocks.
    run(engine, in, out, 0, 333);

    twindelaytest::ReferenceEngine ref(fs, t1, t2, fb, p1, p2, mix);
    // Keeps the largest error of both sides, so one check covers all samples.
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        double left, right;
        ref.run(in.l[i], in.r[i], left, right);
        worst = std::max({worst, std::fabs(left - out.l[i]), std::fabs(right - out.r[i])});
    }
    EXPECT_LT(worst, 1e-6);
}

}}  // namespace
