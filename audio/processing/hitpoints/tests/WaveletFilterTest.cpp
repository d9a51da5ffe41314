#include "audio/processing/hitpoints/waveletFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(WaveletFilterTest, KnowsTheTablesOf2And4AndRefusesOthers)
{
    for (uint32_t count : {0u, 1u, 3u, 5u, 6u, 30u, 31u}) {
        waveletFilter filter(count);
        EXPECT_FALSE(filter.isValid()) << count;
        float in[8] = {}, out[8] = {};
        float* outs[1] = {out};
        EXPECT_FALSE(filter.decompose(in, outs, 8, 1)) << count;
    }
    waveletFilter four(4);
    ASSERT_TRUE(four.isValid());
    EXPECT_EQ(four.getLow(0), 0.0);
    EXPECT_DOUBLE_EQ(four.getLow(1), 0.48296291314453416);
    EXPECT_DOUBLE_EQ(four.getLow(2), 0.8365163037378079);
    // The high pass reverses the low pass with alternating signs, starting negative.
    EXPECT_DOUBLE_EQ(four.getHigh(4), -four.getLow(1));
    EXPECT_DOUBLE_EQ(four.getHigh(3), four.getLow(2));
    EXPECT_DOUBLE_EQ(four.getHigh(2), -four.getLow(3));
    EXPECT_DOUBLE_EQ(four.getHigh(1), four.getLow(4));
    double energy = 0.0;
    for (uint32_t k = 1; k <= 4; ++k)
        energy += four.getLow(k) * four.getLow(k);
    EXPECT_NEAR(energy, 1.0, 1e-12) << "orthonormal";
    waveletFilter two(2);
    EXPECT_DOUBLE_EQ(two.getHigh(1), std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(two.getHigh(2), -std::sqrt(0.5));
}

TEST(WaveletFilterTest, DecomposesTwoLevelsThroughTheSecondHalf)
{
    const float r = float(std::sqrt(0.5));
    struct Row {
        std::vector<float> input;
        std::vector<float> level1, level2;
    } rows[] = {
        // Under 4 samples the filter step leaves the zero-padded work array alone.
        {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
        // 4 samples: level 1 pairs (x0, x1) and (x2, x3)... of which only the first fits
        // n - c = 2 outputs; level 2 has no room (n - 2c = 0) and yields zeros.
        {{1, 0, 0, 0}, {r, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 1, 2, 2}, {2 * r, 4 * r, 0, 0}, {0, 0, 0, 0}},
        // 6 samples: level 2 uses x[i] and x[i + 2] over the copied high band.
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    waveletFilter filter(2);
    for (const Row& row : rows) {
        const int32_t n = int32_t(row.input.size());
        std::vector<float> a(size_t(n), -7.0f), b(size_t(n), -7.0f);
        float* outs[2] = {a.data(), b.data()};
        ASSERT_TRUE(filter.decompose(row.input.data(), outs, n, 2));
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_NEAR(a[size_t(i)], row.level1[size_t(i)], 1e-6) << "n " << n << " level 1 at " << i;
            EXPECT_NEAR(b[size_t(i)], row.level2[size_t(i)], 1e-6) << "n " << n << " level 2 at " << i;
        }
    }
}

}} // namespace
} // namespace lumetra
