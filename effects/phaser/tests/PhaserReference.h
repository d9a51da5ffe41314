#pragma once
// A double-precision reference of the phaser core, for the tests and the benchmarks.

#include <algorithm>
#include <vector>

namespace phasertest {

// The core in double precision. The LFO and the coefficient ramps it drives are kept in
// single precision, as the sweep is defined that way (a fourfold pole near 0.98 turns the
// last bit of a coefficient into audible differences); the signal path is double.
struct ReferenceCore {
    struct HighPass {
        double x1 = 0, y1 = 0;
        double run(double x) {
            const double y = 0.9947 * x - 0.9947 * x1 + 0.9894 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };
    struct AllPass {  // two sections, coefficients ramping from the previous target
        float target[4] = {0, 0, 0, 0}, current[4] = {0, 0, 0, 0}, inc[4] = {0, 0, 0, 0};
        double x[2][2] = {}, y[2][2] = {};  // [section][n-1, n-2]
        void change(float a) {
            const float next[4] = {-2.0f * a, a * a, -2.0f / a, 1.0f / (a * a)};
            for (int k = 0; k < 4; ++k) {
                current[k] = target[k];
                inc[k] = (next[k] - target[k]) * (1.0f / 32);
                target[k] = next[k];
            }
        }
        double run(double in) {
            const double a1 = current[0], a2 = current[1], b1 = current[2], b2 = current[3];
            double u = in;
            for (int s = 0; s < 2; ++s) {
                const double w = u + b1 * x[s][0] + b2 * x[s][1] - a1 * y[s][0] - a2 * y[s][1];
                x[s][1] = x[s][0];
                x[s][0] = u;
                y[s][1] = y[s][0];
                y[s][0] = w;
                u = a2 * w;
            }
            for (int k = 0; k < 4; ++k) current[k] += inc[k];
            return u;
        }
    };
    float p = 2.18f;
    bool rising = false;
    double rate = 0;
    HighPass hp1, hp2;
    AllPass ap1, ap2;
    std::vector<double> A;

    void setRate(double r) {
        const double v = static_cast<float>(0.7 * r);
        rate = 1.75 * v * v + 0.005;
    }
    void step() {
        const float a = -0.2069999f * p * p + (0.95538777f * p - 0.12158788f);
        ap1.change(a);
        ap2.change(a);
        const float delta = 0.010012684f * static_cast<float>(rate);
        if (rising) {
            p += delta;
            if (p > 2.18f) p = 2.18f, rising = false;
        } else {
            p -= delta;
            if (p < 1.0f) p = 1.0f, rising = true;
        }
    }
    // One block of n (at most 32 per coefficient step), as the core is called.
    void run(const float* in, float* out, int n) {
        A.assign(n, 0.0);
        for (int k = 0; k < n; ++k) A[k] = hp1.run(in[k]);
        const int chunk = std::min(n, 32);
        for (int s = 0; s < n; s += chunk) {
            step();
            for (int k = s; k < s + chunk; ++k) {
                const double mixed = 0.5 * in[k] + 0.5 * ap1.run(A[k]);
                const double b = ap2.run(hp2.run(mixed));
                out[k] = static_cast<float>(1.2 * (0.5 * mixed + 0.5 * b));
            }
        }
    }
};

}  // namespace phasertest
