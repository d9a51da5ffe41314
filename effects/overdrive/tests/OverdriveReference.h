#pragma once
// A double-precision reference of the overdrive core, for the tests and the benchmarks.

#include <algorithm>
#include <cmath>

#include "effects/framework/vdr_std/SmoothParameter.h"
#include "effects/overdrive/EqDesign.h"

namespace overdrivetest {

using namespace overdrive;

// The clip curve of |x|.
inline double curve(double x) {
    double a = std::fabs(x);
    if (a >= 1.49619f) a = 1.49619f;
    double y = a / 1.49619f;
    if (y > 0.4f) y -= std::pow(y - 0.4f, 3);
    return 1.2738854f * y;
}

// The whole core in double precision: gains, bias, clip curve, DC blocker and the
// second-order sections (coefficients from the same designs). The drive ramps are the
// single-precision ramps the core is defined with. A fresh core starts at its drive and
// with the DC blocker at rest on the first stage's output for silence (startAt).
struct ReferenceCore {
    struct Biquad {
        double a[2], b[3];
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double run(double x) {
            const double y = b[0] * x + b[1] * x1 + b[2] * x2 - a[0] * y1 - a[1] * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    static Biquad shelf(bool high, double f, double g) {
        Biquad q;
        const double T = 1.0f / 44100.0f;
        high ? EqHighPass(T, g, f, q.a, q.b) : EqLowPass(T, g, f, q.a, q.b);
        return q;
    }
    static Biquad peak(double f, double g, double w) {
        Biquad q;
        EqBandPass(1.0f / 44100.0f, g, f, w, q.a, q.b);
        return q;
    }
    struct Clip {
        vdr_std::SmoothParameter<float> drive{0.01f};
        Clip() { drive.setValueImmediate(1.0f); }
        double run(double x, double g) {
            double v = x * g;
            v = v > 0 ? curve(v) : v < 0 ? -curve(v) : 0.0;
            return std::clamp(v, -1.0, 1.0);
        }
    };
    Biquad bass = shelf(false, 600, 4), mid = peak(1200, -5, 5.33f), treble = shelf(true, 2500, 3);
    Biquad shelf400 = shelf(false, 400, -15), peak1069 = peak(1069, -8.6f, 4.33f);
    Biquad speakerA = shelf(true, 4000, -15), speakerB = shelf(true, 4000, -15);
    Clip clips[3];
    double dc = 0;
    double input = std::pow(10.0, 0.05 * 2), output = std::pow(10.0, 0.05 * -3);

    void startAt(float drive) {
        for (auto& c : clips) c.drive.setValueImmediate(drive);
        dc = clips[0].run(0.053f, drive);
    }

    // Style 2 ("magic OD") with the speaker on: every stage of the chain but the style-3..5
    // sections.
    double run(double x) {
        double g[3];
        for (int k = 0; k < 3; ++k) g[k] = clips[k].drive.getValue();
        double v = float(x * float(input)) + 0.053f;
        v = clips[0].run(v, g[0]);
        dc += 0.0003 * (v - dc);
        v -= dc;
        v = treble.run(mid.run(bass.run(v)));
        v = clips[1].run(v, g[1]);
        v = clips[2].run(v, g[2]);
        v = peak1069.run(shelf400.run(v));
        v = speakerB.run(speakerA.run(v));
        return v * float(output);
    }
};

// The shelf and peak designs written out again from their formulas, so that a reference built
// on them checks the core's own design functions instead of repeating them.
namespace design {

inline void normalise(double g, double num[3], double den[3], double* a, double* b) {
    if (g < 0) std::swap_ranges(num, num + 3, den);
    for (int i = 0; i < 3; ++i) b[i] = num[i] / den[0];
    a[0] = den[1] / den[0];
    a[1] = den[2] / den[0];
}
inline bool flat(double g, double zone, double* a, double* b) {
    if (g < -zone || g > zone) return false;
    a[0] = a[1] = b[1] = b[2] = 0;
    b[0] = 1;
    return true;
}
inline void shelf(bool high, double T, double g, double f, double* a, double* b) {
    if (flat(g, double(0.3f), a, b)) return;
    const double w = 2 / T * std::tan(M_PI * f * T);
    const double G = std::pow(10.0, std::fabs(g) / 20);
    const double k = std::fabs(g) > 3 ? 1.402 : 0.98 * G;
    const double K = k * k, Q = G * G, w2 = w * w, w4 = w2 * w2;
    double D, c;  // c: the corner of the section's own pole pair
    if (high) {
        c = 30 * w;
        const double c2 = c * c;
        D = c2 * w2 * (K - Q) / (-c2 * c2 * Q * (K - 1) + c2 * w2 * (K * (Q + 2 * G - 1) - 2 * G * G * G) + w4 * Q * (Q - K));
    } else {
        c = 0.1 * w;
        const double c2 = c * c;
        D = c2 * w2 * (K - Q) / (c2 * c2 * Q * (Q - K) + c2 * w2 * (K * (Q - 2 * G - 1) - 2 * G * G * G) + w4 * Q * (1 - K));
    }
    const double m = std::sqrt(Q / ((G - 1) * (G - 1) + 1 / D)), s = std::sqrt(D);
    const double t = 2 * c * T, p = T * T * c * c;
    double num[3], den[3] = {s * (m * (p + 4) + t), 2 * s * m * (p - 4), s * (m * (p + 4) - t)};
    if (high) {
        num[0] = m * (s * (4 * G + p) + t);
        num[1] = 2 * m * s * (p - 4 * G);
        num[2] = m * (s * (4 * G + p) - t);
    } else {
        const double o = p * G;
        num[0] = m * (s * (o + 4) + t);
        num[1] = 2 * m * s * (o - 4);
        num[2] = m * (s * (o + 4) - t);
    }
    normalise(g, num, den, a, b);
}
inline void peak(double T, double g, double f, double W, double* a, double* b) {
    if (flat(g, 0.5, a, b)) return;
    const double e = std::sqrt(1 + 1 / W);
    const double w1 = 2 / T * std::tan(M_PI * f * T), w2 = 2 / T * std::tan(M_PI * f / e * T);
    const double G = std::pow(10.0, std::fabs(g) / 20), k = 0.95 * G;
    const double r = w1 * w2 * std::sqrt(G * G - k * k) / ((w1 * w1 - w2 * w2) * std::sqrt(k * k - 1)), q = r / G;
    const double t = 2 * w1 * T, u = T * T * w1 * w1, v = u + 4;
    double num[3] = {r * (q * v + t), 2 * r * q * (u - 4), r * (q * v - t)};
    double den[3] = {q * (r * v + t), num[1], q * (r * v - t)};
    normalise(g, num, den, a, b);
}

}  // namespace design

// The core's chain for any style, in double precision, on the designs above.
struct StyleReference {
    using Biquad = ReferenceCore::Biquad;
    static Biquad shelf(bool high, double f, double g) {
        Biquad q;
        design::shelf(high, 1.0f / 44100.0f, g, f, q.a, q.b);
        return q;
    }
    static Biquad peak(double f, double g, double w) {
        Biquad q;
        design::peak(1.0f / 44100.0f, g, f, w, q.a, q.b);
        return q;
    }
    explicit StyleReference(int style, double bass, double mid, double hi) : style(style) {
        bassShelf = shelf(false, 600, bass);
        midPeak = peak(1200, mid, 5.33f);
        trebleShelf = shelf(true, 2500, hi);
    }
    int style;
    Biquad bassShelf, midPeak, trebleShelf;
    Biquad shelf500 = shelf(false, 500, -10), peak500 = peak(500, -6, 5.33f), peak120 = peak(120, 6, 5.33f);
    Biquad shelf400 = shelf(false, 400, -15), peak1069 = peak(1069, -8.6f, 4.33f);
    ReferenceCore::Clip clips[3];
    double dc = 0;

    void startAt(float drive) {
        for (auto& c : clips) c.drive.setValueImmediate(drive);
        dc = clips[0].run(0.053f, drive);
    }

    double run(double x) {
        double g[3];
        for (int k = 0; k < 3; ++k) g[k] = clips[k].drive.getValue();
        double v = clips[0].run(x + 0.053f, g[0]);
        dc += 0.0003 * (v - dc);
        v -= dc;
        v = trebleShelf.run(midPeak.run(bassShelf.run(v)));
        if (style == 4) v = shelf500.run(v);
        if (style == 5) v = peak500.run(v);
        if (style >= 1) v = clips[1].run(v, g[1]);
        if (style == 3) v = peak120.run(v);
        if (style >= 2) v = clips[2].run(v, g[2]);
        if (style != 3) v = shelf400.run(v);
        if (style == 2) v = peak1069.run(v);
        return v;
    }
};

}  // namespace overdrivetest
