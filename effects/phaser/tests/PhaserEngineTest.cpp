#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/phaser/Phaser_Qmt.h"
#include "effects/phaser/PseudoStereo.h"

namespace { namespace LUMETRA_UNIT {

using namespace phaser;

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(int n, float value = 0.0f) : l(n, value), r(n, value) {}
    float* ptr[2];
    float** io() {
        ptr[0] = l.data();
        ptr[1] = r.data();
        return ptr;
    }
};

Stereo signal(int n) {
    Stereo s(n);
    for (int i = 0; i < n; ++i) {
        s.l[i] = float(0.5 * std::sin(0.05 * i) + 0.1 * std::sin(1.3 * i));
        s.r[i] = float(0.4 * std::cos(0.021 * i));
    }
    return s;
}

// The pan's factors worked out in the engines' loops are AutoPan_Factors' over the same
// frames, and the engines' outputs are the same as without them: one frame, a block of
// the engines' size, one frame above it (two blocks), and engines of other forms.
TEST(Phaser_Qmt, ThePansFactorsComeOutOfTheLoopsAsAutoPanWorksThemOut) {
    for (const int inputs : {2, 1}) {
        for (const int n : {1, 255, 256, 257}) {
            SCOPED_TRACE(testing::Message() << inputs << " inputs, " << n << " frames");
            Phaser_Qmt plain(inputs, 44100, 2, 256), plainMono(1, 44100, 1, 256);
            Phaser_Qmt with(inputs, 44100, 2, 256), withMono(1, 44100, 1, 256);
            auto pan = std::make_unique<AutoPan>(), reference = std::make_unique<AutoPan>();
            for (AutoPan* p : {pan.get(), reference.get()}) {
                InitAutoPan(*p, 44100.0f);
                AutoPan_SetFreq(*p, 3.0f);
            }
            Stereo x = signal(n), y(n), y2(n);
            const size_t frames = static_cast<size_t>(n);
            std::vector<float> side(frames), side2(frames), factors(frames), expected(frames);
            for (int block = 0; block < 3; ++block) {
                Phaser_Qmt::ProcessTogether(plain, x.io(), y.io(), 0, plainMono, side.data(), n);
                Phaser_Qmt::ProcessTogether(with, x.io(), y2.io(), 0, withMono, side2.data(), n, pan.get(),
                                            factors.data());
                AutoPan_Factors(*reference, expected.data(), n);
                ASSERT_EQ(0, std::memcmp(factors.data(), expected.data(), frames * sizeof(float)));
                ASSERT_EQ(0, std::memcmp(side.data(), side2.data(), frames * sizeof(float)));
                ASSERT_EQ(0, std::memcmp(y.l.data(), y2.l.data(), frames * sizeof(float)));
                ASSERT_EQ(0, std::memcmp(y.r.data(), y2.r.data(), frames * sizeof(float)));
                ASSERT_EQ(pan->phase, reference->phase);
            }
        }
    }
}

// A NaN or an infinity reaching a feedback loop costs its block only, in every form, alone
// and run together with a one-channel engine: the next block is finite, and silence after it
// dies away as it does in an engine that never saw one.
TEST(Phaser_Qmt, ANonFiniteInputCostsOnlyItsBlock) {
    const struct { int inputs, outputs; bool together; } forms[] = {
        {1, 1, false}, {1, 2, false}, {2, 2, false}, {2, 2, true}};
    for (const auto& f : forms) {
        for (float bad : {std::nanf(""), INFINITY}) {
            Phaser_Qmt engine(f.inputs, 44100, f.outputs, 256), mono(1, 44100, 1, 256);
            Stereo x = signal(256), y(256);
            std::vector<float> side(256);
            auto run = [&] {
                if (f.together)
                    Phaser_Qmt::ProcessTogether(engine, x.io(), y.io(), 0, mono, side.data(), 256);
                else
                    engine.ProcessSamples(x.io(), y.io(), 256, 0);
            };
            x.l[40] = bad;
            run();
            x = Stereo(256);
            for (int block = 0; block < 40; ++block) {
                run();
                for (int i = 0; i < 256; ++i) {
                    ASSERT_TRUE(std::isfinite(y.l[i]) && std::isfinite(y.r[i]) && std::isfinite(side[i]))
                        << f.inputs << " " << f.outputs << " " << f.together << " " << bad << " at " << block;
                }
            }
            EXPECT_LT(std::fabs(y.l[255]) + std::fabs(y.r[255]) + std::fabs(side[255]), 1e-3f)
                << f.inputs << " " << f.outputs << " " << f.together << " " << bad;
        }
    }
}

TEST(Phaser_Qmt, FeedbackIsThreeQuartersCappedAtNineTenths) {
    Phaser_Qmt engine(2, 44100, 2, 512);
    EXPECT_FLOAT_EQ(engine.feedback(), 0.75f * 0.3f);
    engine.SetFeedback(1.0f);
    EXPECT_FLOAT_EQ(engine.feedback(), 0.75f);
    engine.SetFeedback(2.0f);
    EXPECT_FLOAT_EQ(engine.feedback(), 0.9f);
}

TEST(Phaser_Qmt, DelayModSetsTheCoreRate) {
    Phaser_Qmt engine(2, 44100, 2, 512);
    engine.SetDelayMod(0.2f);  // Rate 1 Hz in free mode
    EXPECT_NEAR(engine.leftCore().lfoRate, 0.00714375, 1e-8);
    engine.SetDelayMod(0.0f);
    EXPECT_NEAR(engine.leftCore().lfoRate, 0.005, 1e-9);
}

TEST(Phaser_Qmt, OutputGainZeroSilencesOrLeavesTheOutput) {
    Phaser_Qmt engine(2, 44100, 2, 512);
    engine.SetOutputGain(1.0f);
    Stereo x = signal(512);
    Stereo out(512);
    engine.ProcessSamples(x.io(), out.io(), 512, 0);
    engine.SetOutputGain(0.0f);
    engine.ProcessSamples(x.io(), out.io(), 512, 0);  // the ramp falls over 200 samples
    engine.ProcessSamples(x.io(), out.io(), 512, 0);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(out.l[i], 0.0f) << i;
    Stereo kept(512, 0.25f);
    engine.ProcessSamples(x.io(), kept.io(), 512, 1);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(kept.r[i], 0.25f) << i;
}

TEST(Phaser_Qmt, AccumulatingAddsWhatReplacingWrites) {
    Phaser_Qmt a(2, 44100, 2, 256), b(2, 44100, 2, 256);
    a.SetOutputGain(0.8f);
    b.SetOutputGain(0.8f);
    Stereo x = signal(1000);
    Stereo replaced(1000), added(1000, 0.5f);
    a.ProcessSamples(x.io(), replaced.io(), 1000, 0);  // longer than the block: in pieces
    b.ProcessSamples(x.io(), added.io(), 1000, 1);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FLOAT_EQ(added.l[i], replaced.l[i] + 0.5f) << i;
        ASSERT_FLOAT_EQ(added.r[i], replaced.r[i] + 0.5f) << i;
    }
}

// Once the output gain has settled, the output is the unity-gain engine's scaled by it, bit
// for bit, replacing or added to what the output held, on one or two outputs, in blocks of
// every length at the vector widths (one below, at and one above) and at the block size.
TEST(Phaser_Qmt, ASettledOutputGainScalesEveryFrameAsTheRampWould) {
    const int lengths[] = {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 255, 256, 257, 600};
    for (const int channels : {1, 2})
        for (const int accumulate : {0, 1}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, accumulate " + std::to_string(accumulate));
            Phaser_Qmt unity(channels, 44100, channels, 256), scaled(channels, 44100, channels, 256);
            unity.SetOutputGain(1.0f);
            scaled.SetOutputGain(0.8f);
            for (Phaser_Qmt* e : {&unity, &scaled}) {
                e->SetFeedback(0.8f);
                Stereo x = signal(1000), settle(1000);
                e->ProcessSamples(x.io(), settle.io(), 1000, 0);  // past the gains' ramps
            }
            int at = 1000;
            for (const int n : lengths) {
                Stereo x = signal(at + n), one(at + n, 0.0f), got(at + n, 0.25f);
                float* in[2] = {x.l.data() + at, x.r.data() + at};
                float* o1[2] = {one.l.data() + at, one.r.data() + at};
                float* o2[2] = {got.l.data() + at, got.r.data() + at};
                unity.ProcessSamples(in, o1, n, 0);
                scaled.ProcessSamples(in, o2, n, accumulate);
                for (int i = at; i < at + n; ++i)
                    for (int c = 0; c < channels; ++c) {
                        const float plain = (c == 0 ? one.l : one.r)[i] * 0.8f;
                        const float want = accumulate ? 0.25f + plain : plain;
                        const float have = (c == 0 ? got.l : got.r)[i];
                        ASSERT_EQ(std::memcmp(&have, &want, sizeof have), 0)
                            << "block " << n << ", frame " << i << ", channel " << c << ": " << have << " vs " << want;
                    }
                at += n;
            }
        }
}

TEST(Phaser_Qmt, WidthStageWorksOnlyWhenWet) {
    // Mono content in both channels: the width stage cannot change it, but a side signal
    // (L - R) is scaled by the width whenever the wet gain is above 0.01.
    const int n = 4096;
    Stereo x(n);
    for (int i = 0; i < n; ++i) {
        x.l[i] = float(std::sin(0.03 * i));
        x.r[i] = -x.l[i];
    }
    auto run = [&](float mix, float stereo) {
        Phaser_Qmt engine(2, 44100, 2, 512);
        engine.SetOutputGain(1.0f);
        engine.SetMix(mix);
        engine.SetStereoBasis(stereo);
        Stereo out(n);
        for (int i = 0; i < n; i += 512) {
            float* in[2] = {x.l.data() + i, x.r.data() + i};
            float* o[2] = {out.l.data() + i, out.r.data() + i};
            engine.ProcessSamples(in, o, 512, 0);
        }
        return out;
    };
    // Width 1 (Stereo 50 %) is the identity; width 0 with a wet signal collapses the side.
    const Stereo unchanged = run(0.5f, 0.5f), noWidth = run(0.5f, 1.0f), mono = run(0.5f, 0.0f);
    double diff = 0, monoSide = 0;
    for (int i = 2048; i < n; ++i) {
        diff = std::max(diff, std::fabs(double(unchanged.l[i]) * 2 - noWidth.l[i]));
        monoSide = std::max(monoSide, std::fabs(double(mono.l[i]) - mono.r[i]));
    }
    EXPECT_LT(monoSide, 1e-6);
    EXPECT_LT(diff, 1e-5);  // width 2 doubles a pure side signal
    // Fully dry: the wet gain has fallen to 0, the width stage is skipped.
    const Stereo dry = run(0.0f, 0.0f);
    for (int i = 2048; i < n; ++i) ASSERT_NEAR(dry.l[i], x.l[i], 1e-6) << i;
}

TEST(Phaser_Qmt, LoopGateRemovesEpsilonSignals) {
    Phaser_Qmt engine(1, 44100, 1, 512);
    engine.SetOutputGain(1.0f);
    std::vector<float> zeros(512, 0.0f), out(512);
    float* in[1] = {zeros.data()};
    float* o[1] = {out.data()};
    for (int k = 0; k < 20; ++k) engine.ProcessSamples(in, o, 512, 0);
    for (float v : out) ASSERT_LT(std::fabs(v), 1e-20f);
}

TEST(Phaser_Qmt, MonoToStereoFeedsBothChannelsFromOneInput) {
    Phaser_Qmt engine(1, 44100, 2, 512);
    engine.SetOutputGain(1.0f);
    engine.SetMix(1.0f);
    std::vector<float> x(2048);
    for (int i = 0; i < 2048; ++i) x[i] = float(std::sin(0.07 * i));
    Stereo out(2048);
    float* in[1] = {x.data()};
    for (int i = 0; i < 2048; i += 512) {
        float* ii[1] = {in[0] + i};
        float* o[2] = {out.l.data() + i, out.r.data() + i};
        engine.ProcessSamples(ii, o, 512, 0);
    }
    // The cross-coupled loops make the two channels differ.
    double side = 0;
    for (int i = 1024; i < 2048; ++i) side = std::max(side, std::fabs(double(out.l[i]) - out.r[i]));
    EXPECT_GT(side, 1e-3);
}

// The mono-to-stereo loops are coupled: left is fed c vL + vR, right vL - c vR. Copies of the
// cores run with each candidate c against the engine's wet output tell which c it uses.
TEST(Phaser_Qmt, MonoToStereoCouplesTheLoopsByOneFifth) {
    const int n = 4096, settled = 1024;
    Phaser_Qmt engine(1, 44100, 2, 512);
    engine.SetOutputGain(1.0f);
    engine.SetMix(1.0f);          // wet only once the ramps are done
    engine.SetFeedback(1.0f);     // loop gain 0.75
    engine.SetStereoBasis(0.5f);  // width 1
    const PhaserCore start = engine.leftCore();  // both cores start alike
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = float(0.6 * std::sin(0.07 * i) + 0.3 * std::sin(0.9 * i));
    Stereo out(n);
    for (int i = 0; i < n; i += 512) {
        float* in[1] = {x.data() + i};
        float* o[2] = {out.l.data() + i, out.r.data() + i};
        engine.ProcessSamples(in, o, 512, 0);
    }
    auto gate = [](float v) { return std::fabs(v) < Phaser_Qmt::kLoopGate ? 0.0f : v; };
    auto mismatch = [&](float c) {
        PhaserCore left = start, right = start;
        float memoryL = 0.0f, memoryR = 0.0f;
        double worst = 0.0;
        for (int i = 0; i < n; ++i) {
            const float xi = x[i] + Phaser_Qmt::EPSILON;
            const float vL = Phaser_ProcessSample(left, gate(memoryL));
            const float vR = Phaser_ProcessSample(right, gate(memoryR));
            memoryL = gate(engine.feedback() * (c * vL + vR) + xi);
            memoryR = gate(engine.feedback() * (vL - c * vR) + xi);
            if (i >= settled) worst = std::max({worst, std::fabs(double(vL) - out.l[i]), std::fabs(double(vR) - out.r[i])});
        }
        return worst;
    };
    const float candidates[] = {0.0f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.5f};
    for (float c : candidates) {
        if (c == 0.2f)
            EXPECT_LT(mismatch(c), 1e-5) << c;
        else
            EXPECT_GT(mismatch(c), 1e-3) << c;
    }
}

// A stereo and a one-channel engine run together must each give exactly what they give alone,
// replacing and adding, out of place and in place (the one-channel engine must still get the
// dry input), over blocks shorter and longer than the engines' block, with the mix ramping;
// engines of other forms run one after the other. The loops of the two engines run side by
// side, so they must also keep apart where they differ: sweeps of their own rates turning at
// either end (the plug-in runs the one-channel engine at a quarter of the stereo's rate), a
// one-channel engine a frame ahead of the stereo (its memories in the other slots) and a NaN
// in the input (a NaN matching a NaN: they need not carry the same bits).
TEST(Phaser_Qmt, TogetherEachGivesWhatItGivesAloneBitForBit) {
    const struct {
        int stereoInputs;
        int block;
        bool inPlace;
        int accumulate;
        float stereoRate = 0.7f, monoRate = 0.7f;
        int lead = 0;  // frames the one-channel engines run alone first
        bool nan = false;
    } rows[] = {{2, 256, false, 0},
                {2, 256, true, 0},
                {2, 256, true, 1},
                {2, 100, false, 1},
                {1, 256, true, 0},
                {2, 256, false, 0, 4.0f, 1.0f},
                {2, 256, false, 0, 1.0f, 4.0f, 1},
                {2, 100, true, 1, 4.0f, 1.0f, 3, true}};
    const int lengths[] = {1, 2, 255, 256, 257, 600, 3};
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); };
    for (const auto& r : rows) {
        Phaser_Qmt stereo(r.stereoInputs, 44100, 2, r.block), mono(1, 44100, 1, r.block);
        Phaser_Qmt stereoAlone(r.stereoInputs, 44100, 2, r.block), monoAlone(1, 44100, 1, r.block);
        for (Phaser_Qmt* e : {&stereo, &mono, &stereoAlone, &monoAlone}) {
            e->SetFeedback(0.8f);
            e->SetOutputGain(0.8f);
        }
        for (Phaser_Qmt* e : {&stereo, &stereoAlone}) e->SetDelayMod(r.stereoRate);
        for (Phaser_Qmt* e : {&mono, &monoAlone}) e->SetDelayMod(r.monoRate);
        if (r.lead > 0) {
            Stereo lead = signal(r.lead);
            std::vector<float> a(size_t(r.lead)), b(size_t(r.lead));
            float* in[1] = {lead.l.data()};
            float* oa[1] = {a.data()};
            float* ob[1] = {b.data()};
            mono.ProcessSamples(in, oa, r.lead, 0);
            monoAlone.ProcessSamples(in, ob, r.lead, 0);
        }
        const std::string row = std::to_string(r.stereoInputs) + " " + std::to_string(r.block) + " " +
                                std::to_string(r.stereoRate) + " " + std::to_string(r.lead);
        int at = 0, blocks = 0;
        float level = 0.0f, sideLevel = 0.0f;
        for (const int n : lengths) {
            if (++blocks == 3)
                for (Phaser_Qmt* e : {&stereo, &stereoAlone}) e->SetMix(0.9f);  // ramps
            Stereo in = signal(at + n), out(at + n, 0.25f), alone(at + n, 0.25f);
            if (r.nan && blocks == 4) in.r[at + 10] = std::nanf("");
            Stereo inAlone = in;
            std::vector<float> side(size_t(at + n), 7.0f), sideAlone(size_t(at + n), 7.0f);
            float* i1[2] = {in.l.data() + at, in.r.data() + at};
            float* o1[2] = {out.l.data() + at, out.r.data() + at};
            float* i2[2] = {inAlone.l.data() + at, inAlone.r.data() + at};
            float* o2[2] = {alone.l.data() + at, alone.r.data() + at};
            float* s2[1] = {sideAlone.data() + at};
            Phaser_Qmt::ProcessTogether(stereo, i1, r.inPlace ? i1 : o1, r.accumulate, mono, side.data() + at, n);
            monoAlone.ProcessSamples(i2, s2, n, 0);
            stereoAlone.ProcessSamples(i2, r.inPlace ? i2 : o2, n, r.accumulate);
            const Stereo& got = r.inPlace ? in : out;
            const Stereo& want = r.inPlace ? inAlone : alone;
            for (int i = at; i < at + n; ++i) {
                ASSERT_TRUE(same(got.l[i], want.l[i])) << row << ": block " << n << " at " << i;
                ASSERT_TRUE(same(got.r[i], want.r[i])) << row << ": block " << n << " at " << i;
                ASSERT_TRUE(same(side[i], sideAlone[i])) << row << ": block " << n << " at " << i;
                // Only the block with the NaN may hold one.
                if (blocks != 4) {
                    ASSERT_TRUE(std::isfinite(got.l[i]) && std::isfinite(got.r[i]) && std::isfinite(side[i]))
                        << row << ": block " << n << " at " << i;
                }
                if (std::isfinite(got.l[i] + got.r[i] + side[i])) {
                    level = std::max({level, std::fabs(got.l[i]), std::fabs(got.r[i])});
                    sideLevel = std::max(sideLevel, std::fabs(side[i]));
                }
            }
            at += n;
        }
        EXPECT_GT(level, 0.3f) << row;
        EXPECT_GT(sideLevel, 0.3f) << row;
    }
}

}}  // namespace
