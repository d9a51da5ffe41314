// Holding a value between two bounds, at each bound and just inside and outside it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/misc/ClampValue.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(ClampValue, TheBoundsHoldAndValuesBetweenThemStay)
{
    const double below = std::nextafter(-1.0, -2.0), above = std::nextafter(2.0, 3.0);
    const double inLow = std::nextafter(-1.0, 0.0), inHigh = std::nextafter(2.0, 0.0);
    struct Case {
        double value, expected;
    } cases[] = {
        {-5.0, -1.0}, {below, -1.0}, {-1.0, -1.0}, {inLow, inLow}, {0.5, 0.5},
        {inHigh, inHigh}, {2.0, 2.0}, {above, 2.0}, {1e300, 2.0},
        {-std::numeric_limits<double>::infinity(), -1.0}, {std::numeric_limits<double>::infinity(), 2.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampValue(-1.0, 2.0, c.value), c.expected) << c.value;
    // Bounds the wrong way round: below the minimum gives it, else above the maximum
    // gives that.
    EXPECT_EQ(clampValue(2.0, -1.0, 0.0), 2.0);
    EXPECT_EQ(clampValue(2.0, -1.0, 5.0), -1.0);
}

}} // namespace
} // namespace lumetra::testing
