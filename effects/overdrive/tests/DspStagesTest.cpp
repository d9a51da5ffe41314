#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/overdrive/DC_Compensate.h"
#include "effects/overdrive/Transform.h"

namespace { namespace LUMETRA_UNIT {

using namespace overdrive;

TEST(DC_Compensate, StepResponseHalvesInAbout2310Samples) {
    DC_Compensate blocker(2);
    std::vector<float> left(5000, 1.0f), right(5000, -0.5f);
    float* io[2] = {left.data(), right.data()};
    blocker.Process(io, io, 5000);
    int half = 0;
    while (half < 5000 && left[half] > 0.5f) ++half;
    EXPECT_NEAR(half, std::log(0.5) / std::log(0.9997), 3);  // 2310
    EXPECT_NEAR(right[half], -0.25f, 1e-3);
}

// Two channels run together; each comes out exactly as a one-channel blocker gives it.
TEST(DC_Compensate, PairMatchesOneChannelBlockersBitForBit) {
    DC_Compensate pair(2), left(1), right(1);
    pair.SetRest(0.05f);
    left.SetRest(0.05f);
    right.SetRest(0.05f);
    const int n = 3000;
    std::vector<float> l(n), r(n), pl(n), pr(n);
    for (int i = 0; i < n; ++i) {
        l[i] = float(0.053 + 0.7 * std::sin(0.02 * i));
        r[i] = float(-0.3 + 0.5 * std::sin(0.031 * i));
    }
    for (int i = 0, len = 1; i < n; i += len, len = len * 2 + 1) {
        const int k = std::min(len, n - i);
        float* in[2] = {l.data() + i, r.data() + i};
        float* out[2] = {pl.data() + i, pr.data() + i};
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
    for (int i = 0; i < n; i += 512) {
        float* pi[1] = {in[0] + i};
        float* po[1] = {out[0] + i};
        blocker.Process(pi, po, std::min(512, n - i));
    }
    double s = 0, worst = 0;
    for (int i = 0; i < n; ++i) {
        s += 0.0003 * (x[i] - s);
        worst = std::max(worst, std::fabs(x[i] - s - y[i]));
    }
    // The state is the reference's own double; only the output is rounded to single precision.
    EXPECT_LT(worst, 1e-7);
}

TEST(Transform, LinearAndLogarithmicMappings) {
    Transform lin(0.0f, 1.49619f, 0.0f, 1.0f, 0);
    EXPECT_FLOAT_EQ(lin.ProcessSample(1.49619f), 1.0f);
    EXPECT_FLOAT_EQ(lin.ProcessSample(0.748095f), 0.5f);
    EXPECT_FLOAT_EQ(lin.RevProcessSample(0.5f), 0.748095f);
    Transform log(0.0f, 1.0f, 20.0f, 20000.0f, 1);
    EXPECT_NEAR(log.ProcessSample(0.0f), 20.0f, 1e-3);
    EXPECT_NEAR(log.ProcessSample(1.0f / 3), 200.0f, 1e-2);
    EXPECT_NEAR(log.RevProcessSample(2000.0f), 2.0f / 3, 1e-6);
    log.SetScaling(0.0f, 2.0f, 1.0f, 100.0f);
    EXPECT_NEAR(log.ProcessSample(1.0f), 10.0f, 1e-4);
    lin.SetScaling(-1.0f, 1.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(lin.ProcessSample(0.0f), 5.0f);
}

}}  // namespace
