/*
 * Checks the phaser's pseudo-stereo stage, its delay line and its Butterworth filter against
 * results worked out in the tests themselves. The stage is compared with the mid/side formula for
 * pairs and, for a mono source, with a delayed and band-passed copy. The delay line is fed
 * numbered ramps, so a misplaced sample shows exactly. Filter designs are measured by the response
 * computed from their coefficients, and the same response then predicts the amplitude of processed
 * sines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "effects/phaser/DelayClass.h"
#include "effects/phaser/IirButterworthSynthese.h"
#include "effects/phaser/PseudoStereo.h"

namespace { namespace LUMETRA_UNIT {

using namespace phaser;

// Whole numbers up to 5999 are exact in float, so the delay tests can compare with equality, and
// no value repeats within a ramp.
std::vector<float> ramp(int n, float start = 1.0f) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = start + i;
    return v;
}

TEST(PseudoStereo, WidthOneKeepsThePairAndZeroMakesMono) {
    PseudoStereo stage(44100.0f);
    const int n = 256;
    std::vector<float> L(n), R(n);
    for (int i = 0; i < n; ++i) {
        L[i] = static_cast<float>(std::sin(0.1 * i));
        R[i] = static_cast<float>(0.3 * std::cos(0.07 * i));
    }
    struct Row { float s; double side; };
    // The side signal is scaled by the width, twice the parameter: 0.5 gives 1 and the pair
    // returns as it was, 0 leaves the mid on both channels, and 1 doubles the side.
    for (const Row row : {Row{0.5f, 1.0}, Row{0.0f, 0.0}, Row{1.0f, 2.0}}) {
        stage.SetParameter(row.s);
        EXPECT_FLOAT_EQ(stage.width(), 2 * row.s);
        std::vector<float> outL = L, outR = R;
        float* io[2] = {outL.data(), outR.data()};
        stage.ProcessSamples(io, io, n, 2);  // in place
        for (int i = 0; i < n; ++i) {
            const double m = (double(L[i]) + R[i]) / 2, s = (double(L[i]) - R[i]) / 2 * row.side;
            EXPECT_NEAR(outL[i], m + s, 3e-7) << row.s << " " << i;
            EXPECT_NEAR(outR[i], m - s, 3e-7) << row.s << " " << i;
        }
    }
}

TEST(PseudoStereo, MonoSourceAddsAndSubtractsTheFilteredDelayedCopy) {
    const float fs = 44100.0f;
    PseudoStereo stage(fs);
    EXPECT_EQ(stage.delayLine().delay(), 308);
    stage.SetParameter(0.5f);
    const int n = 3000;
    std::vector<float> x(n), left(n), right(n);
    // 1700 Hz lies inside the 1000 to 3000 Hz band, so the filtered copy is strong enough for its
    // sign to matter in both outputs.
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(2 * M_PI * 1700 * i / fs));
    float* in[1] = {x.data()};
    float* out[2] = {left.data(), right.data()};
    stage.ProcessSamples(in, out, n, PseudoStereo::kMonoSource);
    // Delayed copy, band-passed by a separate filter of the same design.
    IirButterworthSynthese filter(1, fs, kButterBandPass, 1000, 3000, 4);
    std::vector<float> d(n, 0.0f);
    for (int i = 308; i < n; ++i) d[i] = x[i - 308];
    float* io[1] = {d.data()};
    filter.ProcessSamples(io, io, n);
    for (int i = 0; i < n; ++i) {
        // The copy enters left and right with opposite signs, so the sum of both outputs is 2 *
        // 0.9988149 * x and the copy cancels in it.
        EXPECT_NEAR(left[i], (x[i] + d[i]) * 0.9988149, 1e-6) << i;
        EXPECT_NEAR(right[i], (x[i] - d[i]) * 0.9988149, 1e-6) << i;
    }
}

TEST(DelayClass, DelaysAcrossBlocksInPlaceAndOutOfPlace) {
    for (bool inPlace : {false, true}) {
        DelayClass line(2, 308, 2048);
        ASSERT_TRUE(line.IsInit());
        const int total = 5000;
        std::vector<float> a = ramp(total), b = ramp(total, 1000.0f);
        std::vector<float> oa(total), ob(total);
        for (int done = 0; done < total;) {
            // The size follows the remainder of done by 3, which runs 0, 1, 2; after four rounds
            // 4800 samples are done and the last block is 200. Blocks both longer and shorter than
            // the delay of 308 thus follow each other.
            const int k = std::min(700 - (done % 3) * 300, total - done);  // 700, 400, 100 ...
            float* ins[2] = {a.data(), b.data()};
            float* outs[2] = {oa.data(), ob.data()};
            if (inPlace) {
                // Only the coming block is copied into the output, which then serves as input too;
                // a and b stay unchanged for the comparison below.
                std::copy_n(a.data() + done, k, oa.data() + done);
                std::copy_n(b.data() + done, k, ob.data() + done);
                line.ProcessSamples(outs, done, outs, done, k);
            } else {
                line.ProcessSamples(ins, done, outs, done, k);
            }
            done += k;
        }
        for (int i = 0; i < total; ++i) {
            ASSERT_EQ(oa[i], i < 308 ? 0.0f : a[i - 308]) << inPlace << " " << i;
            ASSERT_EQ(ob[i], i < 308 ? 0.0f : b[i - 308]) << inPlace << " " << i;
        }
    }
}

TEST(DelayClass, ShortBlockGivesHeldSamplesAndShiftsThem) {
    DelayClass line(1, 308, 2048);
    std::vector<float> first = ramp(308), out(308);
    float* in[1] = {first.data()};
    float* o[1] = {out.data()};
    line.ProcessSamples(in, 0, o, 0, 308);  // now holds 1 .. 308
    std::vector<float> next = ramp(100, 5000.0f), out2(100);
    float* in2[1] = {next.data()};
    float* o2[1] = {out2.data()};
    line.ProcessSamples(in2, 0, o2, 0, 100);
    // The oldest 100 samples leave, 1 to 100; 101 to 308 remain held, ahead of the new 5000 to
    // 5099.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(out2[i], first[i]);
    std::vector<float> out3(308), zeros(308, 0.0f);
    float* in3[1] = {zeros.data()};
    float* o3[1] = {out3.data()};
    line.ProcessSamples(in3, 0, o3, 0, 308);
    for (int i = 0; i < 208; ++i) EXPECT_EQ(out3[i], first[100 + i]);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(out3[208 + i], next[i]);
    line.Reset();
    line.ProcessSamples(in3, 0, o3, 0, 308);
    EXPECT_EQ(out3, zeros);
}

// The response of the cascade at frequency f, from its coefficients.
double magnitude(const IirButterworthSynthese& filter, double f, double fs) {
    // z stands for a delay of one sample, so coefficient k is weighted with z to the power k; at
    // half the sample rate z is -1 and the weights alternate in sign.
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * f / fs);
    std::complex<double> h = 1;
    for (int s = 0; s < filter.sections(); ++s) {
        std::complex<double> num = 0, den = 0, zk = 1;
        for (int k = 0; k < filter.coefficientsPerSection(); ++k, zk *= z) {
            num += filter.numerator(s)[k] * zk;
            den += filter.denominator(s)[k] * zk;
        }
        h *= num / den;
    }
    return std::abs(h);
}

TEST(IirButterworthSynthese, DesignsMeetTheButterworthEdges) {
    const double fs = 44100, halfPower = std::sqrt(0.5);
    // A low pass takes its edge from f1 and a high pass from f2; the unused one is 0 and must
    // still leave status 0.
    struct Row { int type; float f1, f2; int order; std::vector<std::pair<double, double>> points; };
    const Row rows[] = {
        {kButterLowPass, 2000, 0, 4, {{0.001, 1.0}, {2000, halfPower}, {22049, 0.0}}},
        {kButterHighPass, 0, 3000, 2, {{22050, 1.0}, {3000, halfPower}, {0.001, 0.0}}},
        {kButterBandPass, 1000, 3000, 4,
         {{1000, halfPower}, {3000, halfPower}, {0.01, 0.0}, {22049, 0.0}}},
        {kButterBandStop, 1000, 3000, 4, {{1000, halfPower}, {3000, halfPower}, {0.01, 1.0}}},
    };
    for (const Row& r : rows) {
        IirButterworthSynthese filter(1, float(fs), r.type, r.f1, r.f2, r.order);
        EXPECT_EQ(filter.status(), 0);
        for (auto [f, expected] : r.points)
            EXPECT_NEAR(magnitude(filter, f, fs), expected, 1e-3) << r.type << " at " << f;
    }
    // The band-pass peaks at the prewarped centre with unit gain.
    IirButterworthSynthese bp(1, float(fs), kButterBandPass, 1000, 3000, 4);
    // The edges are prewarped with the tangent, so the centre is the geometric mean of the two
    // tangents taken back through the arctangent: about 1738 Hz here, where the plain geometric
    // mean would be 1732.
    const double centre = fs / std::numbers::pi *
                          std::atan(std::sqrt(std::tan(std::numbers::pi * 1000 / fs) *
                                              std::tan(std::numbers::pi * 3000 / fs)));
    EXPECT_NEAR(magnitude(bp, centre, fs), 1.0, 1e-9);
}

TEST(IirButterworthSynthese, CorrectsArgumentsAndRecordsIt) {
    IirButterworthSynthese straight(1, 44100, kButterBandPass, 1000, 3000, 4);
    IirButterworthSynthese swapped(1, 44100, kButterBandPass, 3000, 1000, 4);
    EXPECT_EQ(swapped.status(), -3);
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(swapped.numerator(s)[k], straight.numerator(s)[k]);
            EXPECT_EQ(swapped.denominator(s)[k], straight.denominator(s)[k]);
        }
    // Each row spoils one argument and expects its own status: order 0 becomes 2, odd order 3
    // becomes 4, type 7 is unknown, 30000 Hz lies above half the sample rate of 22050, and -5 Hz
    // is below zero. In the last three the order stays as given.
    const struct { int type; float f1, f2; int order; int status; int order2; } rows[] = {
        {kButterLowPass, 1000, 0, 0, -1, 2},   {kButterLowPass, 1000, 0, 3, -2, 4},
        {7, 1000, 0, 2, -4, 2},                {kButterBandPass, 1000, 30000, 4, -5, 4},
        {kButterLowPass, -5, 0, 2, -6, 2},
    };
    for (const auto& r : rows) {
        IirButterworthSynthese f(1, 44100, r.type, r.f1, r.f2, r.order);
        EXPECT_EQ(f.status(), r.status) << r.type << " " << r.order;
        EXPECT_EQ(f.order(), r.order2);
    }
}

TEST(IirButterworthSynthese, ProcessesTheCascadeInDoublePrecision) {
    const double fs = 44100;
    IirButterworthSynthese filter(2, float(fs), kButterBandPass, 1000, 3000, 4);
    const int n = 8192;
    std::vector<float> a(n), b(n);
    for (int i = 0; i < n; ++i) {
        // The channels carry different tones, one near the centre of the band and one well below
        // it, so filter state mixed between channels would show.
        a[i] = float(std::sin(2 * M_PI * 1732 * i / fs));
        b[i] = float(std::sin(2 * M_PI * 300 * i / fs));
    }
    float* io[2] = {a.data(), b.data()};
    filter.ProcessSamples(io, io, n);
    // Settled amplitude follows the design's magnitude.
    auto peak = [&](const std::vector<float>& v) {
        float m = 0;
        // The first 4096 samples are left out to let the filter's transient die away.
        for (int i = n / 2; i < n; ++i) m = std::max(m, std::fabs(v[i]));
        return m;
    };
    EXPECT_NEAR(peak(a), magnitude(filter, 1732, fs), 2e-3);
    EXPECT_NEAR(peak(b), magnitude(filter, 300, fs), 2e-3);
}

}}  // namespace
