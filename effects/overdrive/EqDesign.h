#pragma once
// The tone-stack designs of the overdrive: bilinear transforms with prewarping of a low
// shelf (second corner a decade below), a high shelf (second corner at thirty times) and a
// peak. Each writes a = (a1, a2) and b = (b0, b1, b2) for
// y = b0 x + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], and answers 0. A gain inside the
// dead zone (|g| <= 0.3f dB for the shelves, |g| <= 0.5 dB for the peak) gives the identity.

namespace overdrive {

int EqLowPass(double period, double gain, double frequency, double* a, double* b);
int EqHighPass(double period, double gain, double frequency, double* a, double* b);
int EqBandPass(double period, double gain, double frequency, double width, double* a, double* b);

}  // namespace overdrive
