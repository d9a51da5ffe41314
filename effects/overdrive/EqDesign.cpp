/*
 * Computes second-order filter coefficients for two shelves and a peak from the sample period T,
 * the gain g in dB and the frequency f. A gain inside the dead zone gives a pass-through;
 * otherwise each function designs the boost of that size, and finish turns it into a cut for a
 * negative gain and normalises it.
 */
#include "effects/overdrive/EqDesign.h"

#include <cmath>

namespace overdrive {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A gain of 0.3f widened to double equals this bound, so it still counts as flat.
constexpr double kShelfDeadZone = 0.3f;  // single precision on purpose: 0.30000001192092896
constexpr double kPeakDeadZone = 0.5;

int identity(double* a, double* b) {
    a[0] = a[1] = 0.0;
    b[0] = 1.0;
    b[1] = b[2] = 0.0;
    return 0;
}

// The swap has to precede the divisions, since it changes den[0]. The leading 1 of the denominator
// isn't stored, so a holds two values.
void finish(double gain, double num[3], double den[3], double* a, double* b) {
    if (gain < 0) {
        // A cut is the inverse of the boost of the same size.
        for (int i = 0; i < 3; ++i) {
            const double t = num[i];
            num[i] = den[i];
            den[i] = t;
        }
    }
    b[0] = num[0] / den[0];
    b[1] = num[1] / den[0];
    b[2] = num[2] / den[0];
    a[0] = den[1] / den[0];
    a[1] = den[2] / den[0];
}

// Both -6 and +6 dB give about 1.995.
double linearGain(double gain) {
    double G = std::pow(10.0, gain / 20.0);
    if (gain < 0) G = 1.0 / G;
    return G;
}

// What both shelves compute first: the prewarped corner w, the gain G (a cut as the boost of
// the same size), and K = k^2, Q = G^2 for the gain-dependent steepness k.
struct Shelf {
    double w, G, K, Q;
    Shelf(double T, double g, double f) {
        // f has to stay below half the sample rate, where the tangent has its pole. At 1000 Hz and
        // 48 kHz, w is about 6292 instead of 6283.
        w = (2.0 / T) * std::tan(kTwoPi * f * T * 0.5);
        G = linearGain(g);
        // Keeps k between 1 and G: 1.014 against 1.035 at 0.3 dB, and 1.402 against 1.4125 at 3
        // dB.
        const double k = (g < -3 || g > 3) ? 1.402 : 0.98 * G;
        K = k * k;
        Q = G * G;
    }
    // m and s from the design's D.
    void scales(double D, double& m, double& s) const {
        m = std::sqrt(Q / ((G - 1) * (G - 1) + 1 / D));
        s = std::sqrt(D);
    }
};

}  // namespace

// A low shelf: the coefficient sums give o / p = G at 0 Hz and 1 at half the sample rate.
int EqLowPass(double T, double g, double f, double* a, double* b) {
    if (g >= -kShelfDeadZone && g <= kShelfDeadZone) return identity(a, b);
    const Shelf shelf(T, g, f);
    const double w = shelf.w, G = shelf.G, K = shelf.K, Q = shelf.Q;
    const double h = 0.1 * w;
    const double X = h * h * w * w;
    const double D = X * (K - Q) /
                     (h * h * h * h * Q * (Q - K) + X * (K * (Q - 2 * G - 1) - 2 * G * G * G) +
                      w * w * w * w * Q * (1 - K));
    double m, s;
    shelf.scales(D, m, s);
    const double t = 2 * h * T, p = T * T * h * h, o = p * G;
    double num[3] = {m * (s * (o + 4) + t), 2 * m * s * (o - 4), m * (s * (o + 4) - t)};
    double den[3] = {s * (m * (p + 4) + t), 2 * s * m * (p - 4), s * (m * (p + 4) - t)};
    finish(g, num, den, a, b);
    return 0;
}

// The mirror image: gain 1 at 0 Hz and G at half the sample rate.
int EqHighPass(double T, double g, double f, double* a, double* b) {
    if (g >= -kShelfDeadZone && g <= kShelfDeadZone) return identity(a, b);
    const Shelf shelf(T, g, f);
    const double w = shelf.w, G = shelf.G, K = shelf.K, Q = shelf.Q;
    const double H = 30.0 * w;
    const double D = H * H * w * w * (K - Q) /
                     (-H * H * H * H * Q * (K - 1) +
                      H * H * w * w * (K * (Q + 2 * G - 1) - 2 * G * G * G) +
                      w * w * w * w * Q * (Q - K));
    double m, s;
    shelf.scales(D, m, s);
    const double t = 2 * H * T, p = T * T * H * H;
    double num[3] = {m * (s * (4 * G + p) + t), 2 * m * s * (p - 4 * G), m * (s * (4 * G + p) - t)};
    double den[3] = {s * (m * (p + 4) + t), 2 * s * m * (p - 4), s * (m * (p + 4) - t)};
    finish(g, num, den, a, b);
    return 0;
}

int EqBandPass(double T, double g, double f, double W, double* a, double* b) {
    if (g >= -kPeakDeadZone && g <= kPeakDeadZone) return identity(a, b);
    // W has to be positive; a larger one brings the edge f / e closer to f and narrows the peak.
    const double e = std::sqrt(1 + 1 / W);
    const double w1 = (2.0 / T) * std::tan(kTwoPi * f * T * 0.5);
    const double w2 = (2.0 / T) * std::tan(kTwoPi * (f / e) * T * 0.5);
    double G = std::pow(10.0, 0.05 * g);
    if (g < 0) G = 1.0 / G;
    const double k = 0.95 * G;
    // Needs k above 1. At the dead zone's edge of 0.5 dB, G is 1.0593 and k 1.0063; at 0 dB the
    // root would be NaN.
    const double P = std::sqrt(k * k - 1);
    const double S = std::sqrt(G * G - k * k);
    // Chosen so that the gain is G at f and k, 95 % of it, at f / e.
    const double r = w1 * w2 * S / ((w1 * w1 - w2 * w2) * P);
    const double q = r / G;
    const double t = 2 * w1 * T, u = T * T * w1 * w1, v = u + 4;
    double num[3] = {r * (q * v + t), 2 * r * q * (u - 4), r * (q * v - t)};
    double den[3] = {q * (r * v + t), num[1], q * (r * v - t)};
    finish(g, num, den, a, b);
    return 0;
}

}  // namespace overdrive
