#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/framework/dsp/Iir2nd.h"
#include "effects/overdrive/EqDesign.h"
#include "effects/overdrive/EqSections.h"
#include "effects/overdrive/Overdrive_Qmt.h"
#include "effects/overdrive/SoftClip_Qmt.h"
#include "effects/overdrive/tests/OverdriveReference.h"

namespace { namespace LUMETRA_UNIT {

using namespace overdrive;
using overdrivetest::curve;


TEST(SoftClip_Qmt, CurveTable) {
    SoftClip_Qmt clip(1);
    const struct { float x; double y; } rows[] = {
        {0.1f, 0.1 / 1.49619 * 1.2738854},
        {0.5984f, curve(0.5984f)},  // just above the knee
        {1.49619f, 1.2738854 * 0.784},
        {3.0f, 1.2738854 * 0.784},
        {-0.7f, curve(0.7f)},  // the curve of |x|
    };
    for (const auto& r : rows) EXPECT_NEAR(clip.GetNewSaturationValue(r.x), r.y, 2e-7) << r.x;
    EXPECT_NEAR(clip.GetNewSaturationValue(1.49619f), 0.9987, 1e-4);
}

TEST(SoftClip_Qmt, StaysWithinOneAndRampsTheDriveOncePerFrame) {
    SoftClip_Qmt clip(2);
    clip.SetDrive(7.943f);
    const int n = 2000;
    std::vector<float> l(n), r(n);
    for (int i = 0; i < n; ++i) l[i] = r[i] = float(std::sin(0.01 * i));
    float* io[2] = {l.data(), r.data()};
    clip.ProcessSamples(io, io, n);
    for (int i = 0; i < n; ++i) {
        ASSERT_LE(std::fabs(l[i]), 1.0f);
        ASSERT_EQ(l[i], r[i]) << i;  // both channels see the same drive while it ramps
    }
    // A fresh stage is at a drive of 1 and climbs 0.01 a sample towards a new one: sample 10
    // is driven by 1.11. A drive set at once applies from the next sample.
    SoftClip_Qmt fresh(1);
    fresh.SetDrive(2.0f);
    std::vector<float> ones(20, 0.1f);
    float* one[1] = {ones.data()};
    fresh.ProcessSamples(one, one, 20);
    EXPECT_NEAR(ones[10], curve(0.1f * 1.11f), 1e-6);
    fresh.SetDriveNow(3.0f);
    std::fill(ones.begin(), ones.end(), 0.1f);
    fresh.ProcessSamples(one, one, 1);
    EXPECT_NEAR(ones[0], curve(0.3f), 1e-6);
    EXPECT_FLOAT_EQ(fresh.SettledOutput(0.1f), ones[0]);
}

// The stage runs eight or four samples at a time with a scalar tail; every sample must be the scalar
// curve's, bit for bit, at the knee and the ceiling, for signed zeros, infinities and NaN,
// and while the drive ramps.
TEST(SoftClip_Qmt, BlocksGiveTheScalarCurveBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> x = {0.0f, -0.0f, inf, -inf, std::nanf(""), -std::nanf(""), 1e-40f, -1e-40f,
                            SoftClip_Qmt::kInputCeiling, std::nextafter(SoftClip_Qmt::kInputCeiling, 0.0f),
                            std::nextafter(SoftClip_Qmt::kInputCeiling, 2.0f), 0.4f * 1.49619f, 3.0f, -3.0f};
    for (int i = 0; i < 2000; ++i) x.push_back(float(2.5 * std::sin(0.0137 * i)));
    for (float drive : {1.0f, 7.943f}) {
        SoftClip_Qmt block(1), scalar(1);
        block.SetDrive(drive);
        scalar.SetDrive(drive);
        std::vector<float> y(x.size()), z(x.size());
        float* in[1] = {x.data()};
        float* out[1] = {y.data()};
        block.ProcessSamples(in, out, int(x.size()));
        for (size_t i = 0; i < x.size(); ++i) {
            float* one[1] = {&x[i]};
            float* res[1] = {&z[i]};
            scalar.ProcessSamples(one, res, 1);
        }
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(std::memcmp(&y[i], &z[i], sizeof(float)), 0) << drive << " " << i << " " << x[i];
    }
}

TEST(EqSections, DeadZoneBypassesAndOppositeShelvesCancel) {
    const struct { const char* what; float gain; bool bypassed; } rows[] = {
        {"0.3", 0.3f, true}, {"0.31", 0.31f, false}, {"-0.3", -0.3f, true}};
    for (const auto& r : rows) EXPECT_EQ(Lowpass(1, 44100, 600, r.gain).isBypassed(), r.bypassed) << r.what;
    EXPECT_TRUE(Bandpass(1, 44100, 1200, 0.5f, 5.33f).isBypassed());
    EXPECT_TRUE(Bandpass(1, 44100, 1200, -0.5f, 5.33f).isBypassed());
    EXPECT_FALSE(Bandpass(1, 44100, 1200, 0.6f, 5.33f).isBypassed());

    Lowpass boost(1, 44100, 600, 9.0f), cut(1, 44100, 600, -9.0f);
    Highpass hBoost(1, 44100, 2500, 7.0f), hCut(1, 44100, 2500, -7.0f);
    const int n = 4096;
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) x[i] = float(0.5 * std::sin(0.013 * i) + 0.3 * std::sin(0.9 * i));
    y = x;
    float* io[1] = {y.data()};
    boost.ProcessSamples(io, io, n);
    cut.ProcessSamples(io, io, n);
    hBoost.ProcessSamples(io, io, n);
    hCut.ProcessSamples(io, io, n);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(y[i], x[i], 2e-6) << i;
}

TEST(EqSections, SetGainRedesignsAndKeepsTheHistory) {
    Lowpass shelf(1, 44100, 600, 0.0f);
    EXPECT_TRUE(shelf.isBypassed());
    std::vector<float> x(64, 0.25f);
    float* io[1] = {x.data()};
    shelf.ProcessSamples(io, io, 64);
    shelf.SetGain(6.0f);
    EXPECT_FALSE(shelf.isBypassed());
    // The bypassed block left a history of a constant 0.25: no jump at the switch.
    std::vector<float> next(1, 0.25f);
    float* io2[1] = {next.data()};
    shelf.ProcessSamples(io2, io2, 1);
    EXPECT_NEAR(next[0], 0.25f, 0.02f);
}


TEST(Overdrive_Qmt, MatchesTheDoubleReference) {
    const int n = 40000;
    Overdrive_Qmt core(2, 2, 44100, 512);
    core.SetBass(4);
    core.SetMid(-5);
    core.SetHi(3);
    core.SetInput(2);
    core.SetOutput(-3);
    core.SetDrive(60);
    core.SetStyle(2.6f);  // acts as 2
    core.SetSpeaker(1);
    EXPECT_EQ(core.style(), 2);
    overdrivetest::ReferenceCore ref;
    const float d = float(std::pow(10.0, 0.05 * 0.18 * 60));
    ref.startAt(d);
    std::vector<float> l(n), r(n);
    for (int i = 0; i < n; ++i) {
        l[i] = r[i] = float(0.3 * std::sin(2 * M_PI * 220 * i / 44100) + 0.1 * std::sin(2 * M_PI * 3100 * i / 44100));
    }
    std::vector<float> outL(n), outR(n);
    for (int i = 0; i < n; i += 512) {
        float* in[2] = {l.data() + i, r.data() + i};
        float* out[2] = {outL.data() + i, outR.data() + i};
        core.ProcessSamples(in, out, std::min(512, n - i), 0);
    }
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        const double y = ref.run(l[i]);
        worst = std::max({worst, std::fabs(y - outL[i]), std::fabs(y - outR[i])});
    }
    EXPECT_LT(worst, 3e-6);
}

TEST(Overdrive_Qmt, FullScaleAtFullDriveStaysWithinOneUntilTheOutputGain) {
    for (int style = 0; style <= 5; ++style) {
        Overdrive_Qmt core(1, 1, 44100, 256);
        core.SetDrive(100);
        core.SetInput(15);
        core.SetStyle(float(style));
        std::vector<float> x(4096), y(4096);
        for (int i = 0; i < 4096; ++i) x[i] = i % 2 ? 1.0f : -1.0f;
        float peak = 0;
        for (int i = 0; i < 4096; i += 256) {
            float* in[1] = {x.data() + i};
            float* out[1] = {y.data() + i};
            core.ProcessSamples(in, out, 256, 0);
        }
        for (int i = 2048; i < 4096; ++i) peak = std::max(peak, std::fabs(y[i]));
        EXPECT_GT(peak, 0.0f) << style;
        EXPECT_LT(peak, 4.0f) << style;  // the shelves after the last clip may lift it
    }
}

TEST(Overdrive_Qmt, RoutinesByChannelCounts) {
    const struct { int in, out; bool runs; int channels; } rows[] = {
        {1, 1, true, 1}, {1, 2, true, 1}, {2, 2, true, 2}, {2, 1, true, 1}, {1, 3, false, 1},
        {0, 2, false, 1}};
    for (const auto& r : rows) {
        Overdrive_Qmt core(r.in, r.out, 44100, 64);
        EXPECT_EQ(core.hasRoutine(), r.runs) << r.in << " " << r.out;
        EXPECT_EQ(core.numChannels(), r.channels) << r.in << " " << r.out;
    }
    // Mono to stereo writes the same signal to both outputs.
    Overdrive_Qmt core(1, 2, 44100, 64);
    std::vector<float> x(64, 0.2f), a(64, 7.0f), b(64, 7.0f);
    float* in[1] = {x.data()};
    float* out[2] = {a.data(), b.data()};
    core.ProcessSamples(in, out, 64, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a[63], 7.0f);
}

// A NaN reaching the DC blocker costs its block only: on its channel the block after is
// silence again for silence in, the blocker back at rest on the bias of the drive set last
// (not of the drive the core started with, which would play a decaying step).
TEST(Overdrive_Qmt, ANanInputLeavesTheBlockAfterSilentForSilence) {
    const struct { int in, out; } routines[] = {{1, 1}, {1, 2}, {2, 2}};
    for (const auto& r : routines) {
        Overdrive_Qmt core(r.in, r.out, 44100, 512);
        std::vector<float> x[2], y[2];
        for (int c = 0; c < 2; ++c) {
            x[c].assign(512, 0.0f);
            y[c].assign(512, 7.0f);
        }
        float* in[2] = {x[0].data(), x[1].data()};
        float* out[2] = {y[0].data(), y[1].data()};
        core.ProcessSamples(in, out, 512, 0);  // at rest at the drive it started with
        core.SetDrive(60);                       // ramps for about 250 frames
        x[0][500] = std::nanf("");
        core.ProcessSamples(in, out, 512, 0);
        EXPECT_TRUE(std::isnan(y[0][511])) << r.in << " " << r.out;
        x[0][500] = 0.0f;
        core.ProcessSamples(in, out, 512, 0);
        // The channel the NaN reached (both outputs of one input); the other plays on the
        // decaying step of the drive's change.
        const int spoilt = r.in == 1 ? r.out : 1;
        for (int c = 0; c < spoilt; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_LE(std::fabs(y[c][i]), 1e-6f) << r.in << " " << r.out << " channel " << c << " frame " << i;
    }
}

TEST(Overdrive_Qmt, DriveAndGainsFromTheirUnits) {
    Overdrive_Qmt core(2, 2, 44100, 64);
    core.SetInput(-15);
    core.SetOutput(15);
    EXPECT_NEAR(core.inputGain(), std::pow(10.0, -0.75), 1e-7);
    EXPECT_NEAR(core.outputGain(), std::pow(10.0, 0.75), 1e-6);
    const struct { float value; int style; } styles[] = {{2.6f, 2}, {5.0f, 5}, {9.0f, 5}, {-1.0f, 0}, {NAN, 0}};
    for (const auto& s : styles) {
        core.SetStyle(s.value);
        EXPECT_EQ(core.style(), s.style) << s.value;
    }
}

TEST(Overdrive_Qmt, EveryStyleRoutesItsStagesAsTheReference) {
    const int n = 8192;
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = float(0.4 * std::sin(2 * M_PI * 110 * i / 44100) + 0.2 * std::sin(2 * M_PI * 1900 * i / 44100));
    const float d = float(std::pow(10.0, 0.05 * 0.18 * 55));
    for (int style = 0; style < 6; ++style) {
        Overdrive_Qmt core(1, 1, 44100, 512);
        core.SetBass(5);
        core.SetMid(-4);
        core.SetHi(6);
        core.SetDrive(55);
        core.SetStyle(float(style));
        overdrivetest::StyleReference ref(style, 5, -4, 6);
        ref.startAt(d);
        std::vector<float> out(n);
        for (int i = 0; i < n; i += 512) {
            float* in[1] = {x.data() + i};
            float* o[1] = {out.data() + i};
            core.ProcessSamples(in, o, 512, 0);
        }
        double worst = 0, level = 0;
        for (int i = 0; i < n; ++i) {
            const double y = ref.run(x[i]);
            worst = std::max(worst, std::fabs(y - out[i]));
            level = std::max(level, std::fabs(y));
        }
        EXPECT_LT(worst, 1e-5) << "style " << style;
        EXPECT_GT(level, 0.05) << "style " << style;
    }
}

// A stereo core runs its filters on both channels together and several of them in one
// pipeline; each channel must come out exactly as a one-channel core gives it, for every
// style, with the speaker on and off, with bypassed sections (0 dB) breaking the pipelines,
// with the drive ramping, and over blocks of 1 to the largest frames.
TEST(Overdrive_Qmt, StereoGivesWhatTwoOneChannelCoresGiveBitForBit) {
    const struct { int style; int speaker; float bass, mid, hi; } rows[] = {
        {0, 0, 5, -4, 6},  {0, 1, 0, 0, 0},  {1, 1, 3, 0, -2}, {2, 1, 4, -5, 3}, {2, 0, 0, -5, 0},
        {3, 1, -6, 2, 5},  {3, 0, 0, 0, 0},  {4, 1, 2, 6, -3}, {5, 1, -3, -2, 4}, {5, 0, 0, 3, 0}};
    constexpr int kMax = 512;
    const int lengths[] = {1, 2, 3, 4, 5, 7, 64, 511, kMax, 100, 1, 6};
    for (const auto& r : rows) {
        Overdrive_Qmt stereo(2, 2, 44100, kMax), left(1, 1, 44100, kMax), right(1, 1, 44100, kMax);
        for (Overdrive_Qmt* core : {&stereo, &left, &right}) {
            core->SetStyle(float(r.style));
            core->SetSpeaker(float(r.speaker));
            core->SetBass(r.bass);
            core->SetMid(r.mid);
            core->SetHi(r.hi);
            core->SetDrive(40);
        }
        int at = 0, block = 0;
        std::vector<float> l(kMax), rr(kMax), sl(kMax), sr(kMax), ol(kMax), orr(kMax);
        for (int len : lengths) {
            if (++block == 6)
                for (Overdrive_Qmt* core : {&stereo, &left, &right}) core->SetDrive(90);  // ramps
            for (int i = 0; i < len; ++i, ++at) {
                l[i] = float(0.6 * std::sin(2 * M_PI * 180 * at / 44100) + 0.2 * std::sin(0.9 * at));
                rr[i] = float(-0.4 * std::sin(2 * M_PI * 260 * at / 44100) + 0.3 * std::sin(1.7 * at));
            }
            float* in[2] = {l.data(), rr.data()};
            float* out[2] = {sl.data(), sr.data()};
            stereo.ProcessSamples(in, out, len, 0);
            float* oneIn[1] = {l.data()};
            float* oneOut[1] = {ol.data()};
            left.ProcessSamples(oneIn, oneOut, len, 0);
            oneIn[0] = rr.data();
            oneOut[0] = orr.data();
            right.ProcessSamples(oneIn, oneOut, len, 0);
            for (int i = 0; i < len; ++i) {
                ASSERT_EQ(std::memcmp(&sl[i], &ol[i], sizeof(float)), 0)
                    << "style " << r.style << " speaker " << r.speaker << " block " << len << " at " << i;
                ASSERT_EQ(std::memcmp(&sr[i], &orr[i], sizeof(float)), 0)
                    << "style " << r.style << " speaker " << r.speaker << " block " << len << " at " << i;
            }
        }
        EXPECT_GT(at, 1000);
    }
}

}}  // namespace
