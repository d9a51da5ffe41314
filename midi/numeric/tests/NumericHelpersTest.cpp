/*
 * Checks the helpers at their edges: ties, the exact tolerance, zero and negative levels,
 * infinities, and the ends of the 64-bit range.
 */
#include "midi/numeric/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// 1.0, 1.125, 1.25 and 0.25 are exact in binary, so the row at the tolerance tests the strict
// comparison and not a rounding error.
TEST(NumericHelpersTest, NearlyEqualIsStrictlyInsideTheTolerance)
{
    struct Row {
        double a, b, tolerance;
        bool expected;
    } rows[] = {
        {960.0, 960.0, 0.0, true},         // equal with no tolerance
        {960.0, 960.00005, 0.0, false},    // any difference without tolerance
        {960.0, 960.00005, 0.0001, true},  // below the tolerance
        {1.0, 1.25, 0.25, false},          // exactly at the tolerance: not nearly equal
        {1.0, 1.125, 0.25, true},          // below it
        {1.0, 1.5, 0.25, false},           // above it
        {960.0, 960.5, 0.0001, false},
        {960.00005, 960.0, 0.0001, true},  // symmetric
        {-1.0, -1.00001, 0.0001, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isNearlyEqual(row.a, row.b, row.tolerance), row.expected) << row.a << " " << row.b << " " << row.tolerance;
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity minus infinity is not a number, so only the equality test can make this true.
    EXPECT_TRUE(isNearlyEqual(inf, inf, 0.0));
    EXPECT_FALSE(isNearlyEqual(std::nan(""), std::nan(""), 1.0));
}

TEST(NumericHelpersTest, RoundingDecibelsAndNearest)
{
    EXPECT_EQ(roundToNearest(2.5), 3.0);
    EXPECT_EQ(roundToNearest(-2.5), -2.0);
    EXPECT_EQ(roundToNearest(2.4999), 2.0);
    EXPECT_EQ(linearToDecibels(0.0), -1000.0);
    EXPECT_EQ(linearToDecibels(-1.0), -1000.0);
    EXPECT_DOUBLE_EQ(linearToDecibels(1.0), 0.0);
    EXPECT_NEAR(linearToDecibels(2.0), 6.0206, 1e-4);
    EXPECT_NEAR(decibelsToLinear(-6.0), 0.501, 1e-3);
    EXPECT_DOUBLE_EQ(decibelsToLinear(0.0), 1.0);
    EXPECT_EQ(nearerOf(1, 3, 2), 1);
    EXPECT_EQ(nearerOf(1, 3, 2.01), 3);
    EXPECT_EQ(nearerOf64(1, 3, 2), 1);
    EXPECT_EQ(nearerOf64(4, 3, 2), 3);
    // The distances are 2^63 and 2^63 - 1, so the maximum is nearer to 0; the first does not fit a
    // signed value. With target -1 the two distances change places.
    EXPECT_EQ(nearerOf64(INT64_MIN, INT64_MAX, 0), INT64_MAX);
    EXPECT_EQ(nearerOf64(INT64_MAX, INT64_MIN, -1), INT64_MIN);
    double slope = 0, intercept = 0;
    // Slope (7 - 3) / (3 - 1) = 2, intercept 3 - 2 * 1 = 1.
    lineFromTwoPoints(1, 3, 3, 7, slope, intercept);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(intercept, 1.0);
}

}} // namespace
} // namespace lumetra
