#include "midi/numeric/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumetra {
namespace {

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
    EXPECT_TRUE(isNearlyEqual(inf, inf, 0.0));
    EXPECT_FALSE(isNearlyEqual(std::nan(""), std::nan(""), 1.0));
}

} // namespace
} // namespace lumetra
