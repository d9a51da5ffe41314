/*
 * Runs the linear stages of the overdrive on synthetic signals and compares them with a reference:
 * a closed formula, a double-precision loop, or the same stages on one channel at a time. The
 * stages keep state between calls, so the longer signals go through in blocks and a stage has to
 * carry its state over the block borders. The blocker and pipeline tests that work on two channels
 * also compare the state left at the end, because a wrong history might not show until the next
 * block. Transform keeps no signal history and is checked at single points, forwards and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/framework/dsp/Iir2nd.h"
#include "effects/overdrive/DC_Compensate.h"
#include "effects/overdrive/EqSections.h"
#include "effects/overdrive/FilterPipeline.h"
#include "effects/overdrive/Transform.h"

namespace { namespace LUMETRA_UNIT {

using namespace overdrive;

// The blocker subtracts a running mean that closes 0.0003 of the gap per sample, so a step decays
// by 0.9997 each time and 0.9997^n reaches 0.5 at n = 2310. Input and output are the same buffers,
// so this also exercises in-place use.
TEST(DC_Compensate, StepResponseHalvesInAbout2310Samples) {
    DC_Compensate blocker(2);
    std::vector<float> left(5000, 1.0f), right(5000, -0.5f);
    float* io[2] = {left.data(), right.data()};
    blocker.Process(io, io, 5000);
    int half = 0;
    while (half < 5000 && left[half] > 0.5f) ++half;
    EXPECT_NEAR(half, std::log(0.5) / std::log(0.9997), 3);  // 2310
    // The decay does not depend on the level or sign of the step, so the right channel has halved
    // at the same index, from -0.5 to -0.25.
    EXPECT_NEAR(right[half], -0.25f, 1e-3);
}

// Two channels run together; each comes out exactly as a one-channel blocker gives it.
TEST(DC_Compensate, PairMatchesOneChannelBlockersBitForBit) {
    DC_Compensate pair(2), left(1), right(1);
    // The three blockers get the same rest value; different starting states would make the outputs
    // differ from the first sample.
    pair.SetRest(0.05f);
    left.SetRest(0.05f);
    right.SetRest(0.05f);
    const int n = 3000;
    std::vector<float> l(n), r(n), pl(n), pr(n);
    for (int i = 0; i < n; ++i) {
        l[i] = float(0.053 + 0.7 * std::sin(0.02 * i));
        r[i] = float(-0.3 + 0.5 * std::sin(0.031 * i));
    }
    // i advances by the old length before len grows, so the blocks are 1, 3, 7, 15 and so on,
    // starting at 0, 1, 4, 11. The last one starts at 2036 and is cut from 2047 to 964 samples by
    // the min below.
    for (int i = 0, len = 1; i < n; i += len, len = len * 2 + 1) {
        const int k = std::min(len, n - i);
        float* in[2] = {l.data() + i, r.data() + i};
        float* out[2] = {pl.data() + i, pr.data() + i};
        // The pair has to run first. It writes to pl and pr and leaves its input alone, while the
        // one-channel blockers overwrite l and r in place.
        pair.Process(in, out, k);
        left.Process(in, in, k);
        right.Process(in + 1, in + 1, k);
    }
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(pl[i], l[i]) << i;
        ASSERT_EQ(pr[i], r[i]) << i;
    }
    EXPECT_EQ(pair.state(0), left.state(0));
    EXPECT_EQ(pair.state(1), right.state(0));
}

TEST(DC_Compensate, MatchesTheDoubleReference) {
    DC_Compensate blocker(1);
    const int n = 100000;
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) x[i] = float(0.053 + 0.7 * std::sin(0.02 * i));
    float* in[1] = {x.data()};
    float* out[1] = {y.data()};
    // 100000 is not a multiple of 512, so the last block starts at 99840 and holds 160 samples.
    for (int i = 0; i < n; i += 512) {
        float* pi[1] = {in[0] + i};
        float* po[1] = {out[0] + i};
        blocker.Process(pi, po, std::min(512, n - i));
    }
    double s = 0, worst = 0;
    for (int i = 0; i < n; ++i) {
        // The mean moves first and the output then uses the moved mean. Subtracting the old one
        // would shift the output by 0.0003 of the gap, far more than the 1e-7 allowed below.
        s += 0.0003 * (x[i] - s);
        worst = std::max(worst, std::fabs(x[i] - s - y[i]));
    }
    // The state is the reference's own double; only the output is rounded to single precision.
    EXPECT_LT(worst, 1e-7);
}

// The linear stages of a stereo block run as one pipeline, narrow and (where the processor has
// it) wide; each channel must come out exactly as one-channel stages give it one after another,
// with the same histories, over blocks around the pipeline's chunks of 8 frames (shorter than
// its fill, one frame past a chunk, a whole piece and more), with bypassed sections between
// and more sections than one pipeline takes.
TEST(LinearRun, StereoPipelineGivesWhatOneChannelStagesGiveBitForBit) {
    // Gains per section; 0 dB bypasses.
    const struct { bool blocker; std::vector<float> gains; } rows[] = {
        {true, {4, -5, 3}},         {false, {-15, -8.6f, -15, -15}}, {true, {4, -5, 3, -10}},
        {true, {}},                 {false, {6}},                    {true, {4, 0, 3, 5, -2, 1}},
        {false, {0, 0}},            {true, {2, -3, 4, -5, 6}},       {false, {-6, 6, 0, -4, 3}}};
    // The blocks form one continuous signal of 2835 frames per row. The 3 at the end puts a block
    // shorter than a chunk straight after the longest one, with full histories behind it.
    const int lengths[] = {1, 2, 7, 8, 9, 23, 24, 25, 33, 64, 511, 512, 513, 1100, 3};
    std::vector<bool> widths = {false};
    // The narrow path is tested on every machine; the wide one joins only where the processor can
    // run it.
    if (pipelineRunsWide()) widths.push_back(true);
    for (const bool wide : widths) {
        for (const auto& r : rows) {
            // Sections of every design kind at different frequencies.
            auto make = [&](int channels, size_t k, float gain) -> std::unique_ptr<EqSection> {
                // k sets both frequency and kind: section 0 is a Lowpass at 200 Hz, 1 a Bandpass
                // at 900 Hz, 2 a Highpass at 1600 Hz, and 3 a Lowpass again at 2300 Hz.
                const float f = 200.0f + 700.0f * float(k);
                if (k % 3 == 0) return std::make_unique<Lowpass>(channels, 44100, f, gain);
                if (k % 3 == 1) return std::make_unique<Bandpass>(channels, 44100, f, gain, 4.33f);
                return std::make_unique<Highpass>(channels, 44100, f, gain);
            };
            std::vector<std::unique_ptr<EqSection>> stereo, left, right;
            for (size_t k = 0; k < r.gains.size(); ++k) {
                stereo.push_back(make(2, k, r.gains[k]));
                left.push_back(make(1, k, r.gains[k]));
                right.push_back(make(1, k, r.gains[k]));
            }
            // Blockers and sections are made anew for each row and width, so stereo and mono sides
            // start from equal states.
            DC_Compensate pairBlocker(2), leftBlocker(1), rightBlocker(1);
            pairBlocker.SetRest(0.05f);
            leftBlocker.SetRest(0.05f);
            rightBlocker.SetRest(0.05f);
            int at = 0;
            for (const int len : lengths) {
                std::vector<float> l(len), rr(len);
                for (int i = 0; i < len; ++i, ++at) {
                    l[i] = float(0.053 + 0.6 * std::sin(0.013 * at) + 0.2 * std::sin(1.3 * at));
                    rr[i] = float(-0.2 + 0.4 * std::sin(0.021 * at) + 0.3 * std::sin(2.1 * at));
                }
                // These copies have to be taken before the pipeline runs, since it overwrites l
                // and rr in place and the one-channel stages need the same untouched input.
                std::vector<float> ol = l, orr = rr;
                float* io[2] = {l.data(), rr.data()};
                // Stages are added in signal order, blocker first, matching the order of the
                // one-channel calls below. The samples are compared after run() returns.
                LinearRun run(io, len, 2, wide);
                if (r.blocker) run.add(pairBlocker);
                for (auto& section : stereo) run.add(*section);
                run.run();
                float* one[2][1] = {{ol.data()}, {orr.data()}};
                for (int c = 0; c < 2; ++c) {
                    if (r.blocker) (c ? rightBlocker : leftBlocker).Process(one[c], one[c], len);
                    for (auto& section : c ? right : left) section->ProcessSamples(one[c], one[c], len);
                }
                for (int i = 0; i < len; ++i) {
                    // Comparing bytes is stricter than comparing floats: it tells 0.0 from -0.0.
                    ASSERT_EQ(std::memcmp(&l[i], &ol[i], sizeof(float)), 0)
                        << "wide " << wide << " sections " << r.gains.size() << " block " << len << " at " << i;
                    ASSERT_EQ(std::memcmp(&rr[i], &orr[i], sizeof(float)), 0)
                        << "wide " << wide << " sections " << r.gains.size() << " block " << len << " at " << i;
                }
            }
            EXPECT_EQ(pairBlocker.state(0), leftBlocker.state(0));
            EXPECT_EQ(pairBlocker.state(1), rightBlocker.state(0));
            for (size_t k = 0; k < stereo.size(); ++k)
                for (int c = 0; c < 2; ++c) {
                    // Bypassed sections are compared as well, so a 0 dB section has to keep the
                    // same histories in the pipeline as it does alone. The mono sections hold
                    // their one channel at index 0.
                    const Iir2nd& mono = (c ? right : left)[k]->section();
                    const Iir2nd& pair = stereo[k]->section();
                    for (int h = 0; h < 3; ++h) EXPECT_EQ(pair.inputHistory(c)[h], mono.inputHistory(0)[h]) << k;
                    for (int h = 0; h < 2; ++h) EXPECT_EQ(pair.outputHistory(c)[h], mono.outputHistory(0)[h]) << k;
                }
        }
    }
}

TEST(Transform, LinearAndLogarithmicMappings) {
    Transform lin(0.0f, 1.49619f, 0.0f, 1.0f, 0);
    EXPECT_FLOAT_EQ(lin.ProcessSample(1.49619f), 1.0f);
    EXPECT_FLOAT_EQ(lin.ProcessSample(0.748095f), 0.5f);
    EXPECT_FLOAT_EQ(lin.RevProcessSample(0.5f), 0.748095f);
    // The last argument 1 selects the logarithmic mapping, here 20 * 1000^x: one third gives 200,
    // and 2000 maps back to ln 100 / ln 1000 = 2/3.
    Transform log(0.0f, 1.0f, 20.0f, 20000.0f, 1);
    EXPECT_NEAR(log.ProcessSample(0.0f), 20.0f, 1e-3);
    EXPECT_NEAR(log.ProcessSample(1.0f / 3), 200.0f, 1e-2);
    EXPECT_NEAR(log.RevProcessSample(2000.0f), 2.0f / 3, 1e-6);
    // New limits keep the mapping's kind: halfway from 1 to 100 is 100^0.5 = 10 here, where a
    // linear mapping would give 50.5.
    log.SetScaling(0.0f, 2.0f, 1.0f, 100.0f);
    EXPECT_NEAR(log.ProcessSample(1.0f), 10.0f, 1e-4);
    lin.SetScaling(-1.0f, 1.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(lin.ProcessSample(0.0f), 5.0f);
}

}}  // namespace
