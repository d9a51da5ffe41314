#pragma once
// Small numeric helpers that editors, time displays and audio code share.

#include <cstdint>

namespace lumetra {

// floor(x + 0.5).
double roundToNearest(double x);
// 20 log10(x); -1000 dB for 0 and below.
double linearToDecibels(double x);
// 10^(dB / 20).
double decibelsToLinear(double decibels);
// a when it is at least as near the target as b (a tie gives a), else b.
double nearerOf(double a, double b, double target);
int64_t nearerOf64(int64_t a, int64_t b, int64_t target);
// True when the two values are equal or differ by less than the tolerance (so a
// tolerance of 0 asks for equality).
bool isNearlyEqual(double a, double b, double tolerance);
// The line through (x0, y0) and (x1, y1).
void lineFromTwoPoints(double x0, double y0, double x1, double y1, double& slope, double& intercept);

} // namespace lumetra
