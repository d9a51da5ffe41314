/*
 * Designs Butterworth filters as second- or fourth-order digital sections and runs them in series.
 * ChangeCoefficients corrects its arguments, prewarps the edges and, for each section, passes an
 * analogue prototype through the frequency transform and the bilinear map. ProcessSamples then
 * reads those coefficients together with histories kept per channel and section. A redesign leaves
 * the histories alone; Reset clears them.
 */
#include "effects/phaser/IirButterworthSynthese.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace phaser {

// For k from 1 to N / 2 the angle lies between pi/2 and pi, so the middle coefficient is positive
// and the poles sit in the left half-plane. Order 2 gives 1.4142; order 4 gives 0.7654 and 1.8478.
void Butterworth_Analog(int order, int k, double prototype[3]) {
    const double N = order;
    prototype[0] = 1.0;
    prototype[1] = -2.0 * std::cos(std::numbers::pi * (2.0 * k + N - 1.0) / (2.0 * N));
    prototype[2] = 1.0;
}

double Binom(int n, int k) {
    // The falling factorial n (n - 1) ... (n - k + 1); Binom(n, n) is n!.
    double f = 1.0;
    // With k = 0 the loop does not run and the result is 1, which choose relies on.
    for (int i = 0; i < k; ++i) f *= n - i;
    return f;
}

namespace {
// Dividing by k! turns the falling factorial into the binomial coefficient: choose(4, 2) = 12 / 2
// = 6.
double choose(int n, int k) { return Binom(n, k) / Binom(k, k); }
}  // namespace

// zPoly needs degree + 1 entries and must not overlap sPoly, since it is cleared before sPoly is
// read. For degree 1, {1, 0} becomes {1, 1} and {0, 1} becomes {1, -1}.
void BilinearTrans(const double* sPoly, int degree, double* zPoly) {
    // s^i (1 + z)^(degree - i) with s = (1 - z): sum over the product of the binomial
    // expansions of (1 - z)^i and (1 + z)^(degree - i).
    for (int m = 0; m <= degree; ++m) zPoly[m] = 0.0;
    for (int i = 0; i <= degree; ++i) {
        if (sPoly[i] == 0.0) continue;
        const int j = degree - i;
        for (int a = 0; a <= i; ++a) {
            // The odd powers in the expansion of (1 - z)^i are negative.
            const double ca = choose(i, a) * ((a & 1) ? -1.0 : 1.0);
            for (int b = 0; b <= j; ++b) zPoly[a + b] += sPoly[i] * ca * choose(j, b);
        }
    }
}

// The edges are prewarped tangents, not Hz. For a low-pass with c = 1.4142 and edge1 = 1, the
// bilinear step gives num {1, 2, 1} and den {3.4142, 0, 0.5858}, normalised to {0.2929, 0.5858,
// 0.2929} and {1, 0, 0.1716}.
void AtoDButter(const double prototype[3], int type, double edge1, double edge2, double* num,
                double* den) {
    // Prototype section 1 / (s^2 + c s + 1).
    const double c = prototype[1];
    double sNum[5] = {}, sDen[5] = {};
    int degree = 2;
    switch (type) {
    case kButterLowPass: {  // s -> s / w
        const double w = edge1;
        sNum[0] = w * w;
        sDen[0] = w * w;
        sDen[1] = c * w;
        sDen[2] = 1.0;
        break;
    }
    case kButterHighPass: {  // s -> w / s: the polynomials reversed
        const double w = edge1;
        sNum[2] = 1.0;
        sDen[0] = w * w;
        sDen[1] = c * w;
        sDen[2] = 1.0;
        break;
    }
    default: {
        // Band-pass s -> (s^2 + w0^2) / (B s) and band-stop s -> B s / (s^2 + w0^2) share the
        // denominator (s^2 + w0^2)^2 + c B s (s^2 + w0^2) + B^2 s^2.
        const double B = edge2 - edge1, w02 = edge1 * edge2;
        // The band transforms double the degree, so a prototype section of order 2 becomes one of
        // order 4 with five coefficients.
        degree = 4;
        if (type == kButterBandPass) {
            sNum[2] = B * B;
        } else {
            sNum[0] = w02 * w02;
            sNum[2] = 2.0 * w02;
            sNum[4] = 1.0;
        }
        sDen[0] = w02 * w02;
        sDen[1] = c * B * w02;
        sDen[2] = 2.0 * w02 + B * B;
        sDen[3] = c * B;
        sDen[4] = 1.0;
        break;
    }
    }
    BilinearTrans(sNum, degree, num);
    BilinearTrans(sDen, degree, den);
    // Kept in a local because the loop's first pass overwrites den[0] with 1.
    const double d0 = den[0];
    for (int m = 0; m <= degree; ++m) {
        num[m] /= d0;
        den[m] /= d0;
    }
}

IirButterworthSynthese::IirButterworthSynthese(int channels, float sampleRate, int type, float f1,
                                               float f2, int order)
    : channels_(std::max(channels, 0)),
      sampleRate_(sampleRate),
      halfRate_(0.5f * sampleRate) {
    int orderStatus = 0;
    // The order is settled before anything is sized from it, since each section takes two orders:
    // 3 becomes 4 with two sections, and 0 becomes 2 with one.
    if (order <= 0) {
        order = 2;
        orderStatus = -1;
    } else if (order & 1) {
        order += 1;
        orderStatus = -2;
    }
    order_ = order;
    sections_ = order / 2;
    num_.assign(static_cast<size_t>(sections_) * 5, 0.0);
    den_.assign(static_cast<size_t>(sections_) * 5, 0.0);
    inMemory_.assign(static_cast<size_t>(channels_) * sections_ * 4, 0.0);
    outMemory_.assign(static_cast<size_t>(channels_) * sections_ * 4, 0.0);
    ChangeCoefficients(type, f1, f2);
    // A correction made by the design takes precedence over one made to the order.
    if (status_ == 0) status_ = orderStatus;
}

IirButterworthSynthese::~IirButterworthSynthese() = default;

void IirButterworthSynthese::ChangeCoefficients(int type, float f1, float f2) {
    status_ = 0;
    // AtoDButter reads only edge1 for a high-pass, whose corner arrives as f2.
    if (type == kButterHighPass) f1 = f2;
    if ((type == kButterBandPass || type == kButterBandStop) && f2 < f1) {
        std::swap(f1, f2);
        status_ = -3;
    }
    if (type < kButterLowPass || type > kButterBandStop) {
        type = kButterLowPass;
        status_ = -4;
    }
    if (f2 > halfRate_) {
        f2 = 0.99f * halfRate_;
        status_ = -5;
    }
    if (f1 < 0.0f) {
        f1 = 1.0f;
        status_ = -6;
    }
    coefficients_ = (type == kButterLowPass || type == kButterHighPass) ? 3 : 5;
    // The tangent cancels the bilinear map's frequency warping, so the digital edge lands on the
    // requested frequency. A quarter of the sample rate gives tan(pi/4) = 1; towards half the rate
    // the value grows without bound.
    const double w1 = std::tan(std::numbers::pi * f1 / sampleRate_);
    const double w2 = std::tan(std::numbers::pi * f2 / sampleRate_);
    for (int k = 1; k <= sections_; ++k) {
        double prototype[3];
        Butterworth_Analog(order_, k, prototype);
        double* num = &num_[(k - 1) * 5];
        double* den = &den_[(k - 1) * 5];
        // A three-coefficient design fills only the first three slots, so zeros replace what an
        // earlier band design left in the other two.
        std::fill_n(num, 5, 0.0);
        std::fill_n(den, 5, 0.0);
        AtoDButter(prototype, type, w1, w2, num, den);
    }
}

void IirButterworthSynthese::Reset() {
    std::fill(inMemory_.begin(), inMemory_.end(), 0.0);
    std::fill(outMemory_.begin(), outMemory_.end(), 0.0);
}

void IirButterworthSynthese::ProcessSamples(float* const* inputs, float* const* outputs,
                                            int frames) {
    const int taps = coefficients_ - 1;  // history length per section
    for (int ch = 0; ch < channels_; ++ch) {
        const float* in = inputs[ch];
        float* out = outputs[ch];
        for (int i = 0; i < frames; ++i) {
            // Each section's output becomes the next one's input through x. The sample is read
            // before out[i] is written, so a channel can be filtered in place.
            double x = in[i];
            for (int s = 0; s < sections_; ++s) {
                const double* b = &num_[s * 5];
                const double* a = &den_[s * 5];
                double* xm = &inMemory_[(ch * sections_ + s) * 4];
                double* ym = &outMemory_[(ch * sections_ + s) * 4];
                double y = b[0] * x;
                for (int t = 0; t < taps; ++t) y += b[t + 1] * xm[t] - a[t + 1] * ym[t];
                // Shifts from the oldest entry down, so each value is copied before it is
                // overwritten; index 0 is the newest.
                for (int t = taps - 1; t > 0; --t) {
                    xm[t] = xm[t - 1];
                    ym[t] = ym[t - 1];
                }
                xm[0] = x;
                ym[0] = y;
                x = y;
            }
            out[i] = static_cast<float>(x);
        }
    }
}

}  // namespace phaser
