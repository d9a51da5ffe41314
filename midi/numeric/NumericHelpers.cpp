/*
 * Stateless rounding, decibel, comparison and line helpers.
 */
#include "midi/numeric/NumericHelpers.h"

#include <cmath>

namespace lumetra {

// Halves go up, also below zero: -2.5 gives -2.
double roundToNearest(double x) { return std::floor(x + 0.5); }

// Not a number fails the comparison and also gives -1000.
double linearToDecibels(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -1000.0; }

double decibelsToLinear(double decibels) { return std::pow(10.0, 0.05 * decibels); }

double nearerOf(double a, double b, double target) { return std::fabs(a - target) <= std::fabs(b - target) ? a : b; }

int64_t nearerOf64(int64_t a, int64_t b, int64_t target)
{
    // Distances as unsigned values, so that the extremes of the range do not overflow.
    auto distance = [](int64_t x, int64_t y) { return x >= y ? uint64_t(x) - uint64_t(y) : uint64_t(y) - uint64_t(x); };
    return distance(a, target) <= distance(b, target) ? a : b;
}

// The equality test catches equal infinities, whose difference is not a number.
bool isNearlyEqual(double a, double b, double tolerance) { return a == b || std::fabs(a - b) < tolerance; }

void lineFromTwoPoints(double x0, double y0, double x1, double y1, double& slope, double& intercept)
{
    // The points need different x; (1, 3) and (3, 7) give slope 2, intercept 1.
    slope = (y1 - y0) / (x1 - x0);
    intercept = y0 - slope * x0;
}

} // namespace lumetra
