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
// single-precision ramps the core is defined with.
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
        Clip() { drive.setValue(1.0f); }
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

    // Style 2 ("magic OD") with the speaker on: every stage of the chain but the style-3..5
    // sections.
    double run(double x) {
        double g[3];
        for (int k = 0; k < 3; ++k) g[k] = clips[k].drive.getValue();
        double v = float(x * float(input)) + 0.053f;
        v = clips[0].run(v, g[0]);
        dc = 0.0003f * v + 0.9997f * dc;
        v -= dc;
        v = treble.run(mid.run(bass.run(v)));
        v = clips[1].run(v, g[1]);
        v = clips[2].run(v, g[2]);
        v = peak1069.run(shelf400.run(v));
        v = speakerB.run(speakerA.run(v));
        return v * float(output);
    }
};

}  // namespace overdrivetest
