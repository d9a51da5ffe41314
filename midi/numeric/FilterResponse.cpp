/*
 * Designs a second-order section from a band's settings and evaluates it around the unit circle.
 * configure stores the settings and picks one design method, which reads sampleRate and the public
 * ranges and leaves its result in entries 0 to 2 of b_ and a_. computeCurve reads only those
 * arrays, so a changed sampleRate or range has no effect until the next configure. Peaks and
 * shelves are designed as boosts and turned into cuts by exchanging numerator and denominator.
 */
#include "midi/numeric/FilterResponse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumetra {

namespace {

constexpr double kPi = std::numbers::pi;

} // namespace

// An order above 2 adds entries that the designs leave at zero but computeCurve still sums, so a
// value put there through the accessors outlives every configure.
FilterResponse::FilterResponse(int32_t numeratorOrder, int32_t denominatorOrder)
    : b_(size_t(std::max(numeratorOrder, 2) + 1), 0.0), a_(size_t(std::max(denominatorOrder, 2) + 1), 0.0)
{
}

void FilterResponse::setFlat()
{
    b_[0] = 1.0;
    b_[1] = 0.0;
    b_[2] = 0.0;
    a_[0] = 1.0;
    a_[1] = 0.0;
    a_[2] = 0.0;
}

// A cut arrives here designed as the boost of the same size. Exchanging the two polynomials
// inverts the response, so -12 dB mirrors +12 dB exactly. The divisor is the m0 left after the
// exchange and must not be zero.
void FilterResponse::setNormalised(double n0, double n1, double n2, double m0, double m1, double m2, bool cut)
{
    if (cut) {
        std::swap(n0, m0);
        std::swap(n1, m1);
        std::swap(n2, m2);
    }
    b_[0] = n0 / m0;
    b_[1] = n1 / m0;
    b_[2] = n2 / m0;
    a_[0] = 1.0;
    a_[1] = m1 / m0;
    a_[2] = m2 / m0;
}

void FilterResponse::configure(int32_t type, float frequency, float gain, float quality)
{
    type_ = type;
    frequency_ = frequency;
    gain_ = gain;
    quality_ = quality;
    switch (type) {
    case kResonator:
        designResonator();
        break;
    case kPeak:
        designPeak();
        break;
    case kHighShelf:
        designHighShelf();
        break;
    case kLowShelf:
        designLowShelf();
        break;
    case kHighPass:
    case kLowPass: {
        const double fs = sampleRate;
        // Stays 50 Hz below half the sample rate, where the sine that designPass divides by would
        // vanish: 44100 gives 22000, 16000 gives 7950.
        const double nyquistLimit = fs * 0.5 - 50.0;
        double f = frequency;
        // Only the low pass has the 12000 Hz ceiling. The limited f is local, so getFrequency
        // still answers the value asked for.
        if (type == kLowPass) {
            f = std::clamp(f, 50.0, 12000.0);
            if (f > nyquistLimit)
                f = float(nyquistLimit);
        } else if (f < 50.0) {
            f = 50.0;
        } else if (f > nyquistLimit) {
            f = float(nyquistLimit);
        }
        // Gain sets the width of a pass band: with the default range 0 dB gives n = 0.5, and at
        // 44100 Hz w is 7600. At +24 dB w is 6100, at -24 dB 9100.
        const double n = (getGainDb() - gainMinDb) / (gainMaxDb - gainMinDb);
        const double w = 7600.0 * (1.0 + 0.8 * (fs - 44100.0) / 44100.0) - 3000.0 * (n - 0.5);
        // The lower edge may be negative (1000 - 7600 = -6600); designPass uses only the sum and
        // the difference of the edges, so the centre is still f.
        designPass(f - w, f + w, fs, type == kHighPass);
        break;
    }
    default:
        break;
    }
}

void FilterResponse::designPeak()
{
    const double fs = sampleRate;
    const double T = 1.0 / fs;
    const double f = frequency_;
    const double gDb = getGainDb();
    // Quality 0.1 gives 3.6 with the default scale; 0.005 would give 0.18 and is raised to the
    // floor of 0.33.
    double q = quality_ * qualityScale;
    if (q < qualityFloor)
        q = qualityFloor;
    // Below about 0.45 dB, 0.95 G is no longer above 1 and the root in D would be taken of a
    // negative number. The flat zone keeps the design clear of that.
    if (gDb > -0.8 && gDb < 0.8) {
        setFlat();
        return;
    }
    const double s = std::sqrt(1.0 + 1.0 / q);
    // The tangent prewarps the frequency for the bilinear transform. wU belongs to the band
    // frequency itself and wL to a point below it: q = 3.6 gives s = 1.13, so 1000 Hz pairs with
    // about 885 Hz.
    const double wU = 2.0 * fs * std::tan(kPi * f * T);
    const double wL = 2.0 * fs * std::tan(kPi * (f / s) * T);
    double G = std::pow(10.0, 0.05 * gDb);
    if (gDb < 0.0)
        G = 1.0 / G;
    const double Gb2 = (0.95 * G) * (0.95 * G);
    const double D = (wU * wU - wL * wL) * std::sqrt(Gb2 - 1.0);
    const double P = wU * wL * std::sqrt(G * G - Gb2) / D;
    const double R = P / G;
    const double c = T * T * wU * wU;
    const double e = 4.0 + c;
    const double h = 2.0 * wU * T;
    setNormalised(P * (h + R * e), (c - 4.0) * 2.0 * P * R, P * (R * e - h), R * (h + P * e), (c - 4.0) * 2.0 * P * R,
                  R * (P * e - h), gDb < 0.0);
}

void FilterResponse::designHighShelf()
{
    const double fs = sampleRate;
    const double T = 1.0 / fs;
    const double f = std::max(double(frequency_), 50.0);
    const double gDb = getGainDb();
    // At 0 dB G is 1 and x comes out negative, so its root would not be a number; gains this small
    // are drawn flat instead.
    if (gDb > -0.3 && gDb < 0.3) {
        setFlat();
        return;
    }
    const double W = 2.0 * fs * std::tan(kPi * f * T);
    const double Wc = 30.0 * W;
    double G = std::pow(10.0, gDb / 20.0);
    if (gDb < 0.0)
        G = 1.0 / G;
    // The reference gain must stay between 1 and G. Beyond 3 dB, G is over 1.412, so the fixed
    // 1.402 fits; within 3 dB it is 98% of G, for example 1.234 at 2 dB.
    const double Gb = (gDb < -3.0 || gDb > 3.0) ? 1.402 : 0.98 * G;
    const double Gb2 = Gb * Gb, G2 = G * G;
    const double X = Wc * Wc * W * W;
    const double den = X * (Gb2 * (2.0 * G + G2 - 1.0) - 2.0 * G2 * G) + W * W * W * W * G2 * (G2 - Gb2) -
                       Wc * Wc * Wc * Wc * G2 * (Gb2 - 1.0);
    const double x = X * (Gb2 - G2) / den;
    const double M = std::sqrt(x);
    const double N = std::sqrt(G2 / ((G - 1.0) * (G - 1.0) + 1.0 / x));
    const double k = Wc * Wc * T * T;
    const double h = 2.0 * Wc * T;
    const double u = 4.0 * G + k;
    const double v = N * (4.0 + k);
    setNormalised(N * (h + M * u), 2.0 * N * M * (k - 4.0 * G), N * (M * u - h), M * (h + v), (k - 4.0) * 2.0 * M * N,
                  M * (v - h), gDb < 0.0);
}

void FilterResponse::designLowShelf()
{
    const double fs = sampleRate;
    const double T = 1.0 / fs;
    const double f = frequency_;
    const double gDb = getGainDb();
    if (gDb > -0.3 && gDb < 0.3) {
        setFlat();
        return;
    }
    const double W = 2.0 * fs * std::tan(kPi * f * T);
    // The same scheme as the high shelf, but with the second frequency at a tenth of W instead of
    // thirty times it.
    const double Wc = 0.1 * W;
    double G = std::pow(10.0, gDb / 20.0);
    if (gDb < 0.0)
        G = 1.0 / G;
    const double Gb = (gDb < -3.0 || gDb > 3.0) ? 1.402 : 0.98 * G;
    const double Gb2 = Gb * Gb, G2 = G * G;
    const double X = Wc * Wc * W * W;
    const double den = Wc * Wc * Wc * Wc * G2 * (G2 - Gb2) + X * (Gb2 * (G2 - 2.0 * G - 1.0) - 2.0 * G2 * G) +
                       W * W * W * W * G2 * (1.0 - Gb2);
    const double x = X * (Gb2 - G2) / den;
    const double M = std::sqrt(x);
    const double N = std::sqrt(G2 / ((G - 1.0) * (G - 1.0) + 1.0 / x));
    const double k = Wc * Wc * T * T;
    const double h = 2.0 * Wc * T;
    const double u = G * k;
    const double m = M * (4.0 + u);
    const double v = N * (4.0 + k);
    setNormalised(N * (h + m), 2.0 * N * M * (u - 4.0), N * (m - h), M * (h + v), (k - 4.0) * 2.0 * M * N, M * (v - h),
                  gDb < 0.0);
}

void FilterResponse::designPass(double lower, double upper, double fs, bool highPass)
{
    // Needs a centre strictly between 0 and half the sample rate, because alpha divides by sinW0.
    const double w0 = 2.0 * kPi * (lower + upper) / 2.0 / fs;
    const double B = 2.0 * kPi * (upper - lower) / fs;
    const double sinW0 = std::sin(w0);
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * B * w0 / sinW0);
    const double c = std::cos(w0);
    if (highPass) {
        b_[0] = (1.0 + c) / 2.0;
        b_[1] = -(1.0 + c);
        b_[2] = (1.0 + c) / 2.0;
    } else {
        b_[0] = (1.0 - c) / 2.0;
        b_[1] = 1.0 - c;
        b_[2] = (1.0 - c) / 2.0;
    }
    // a_[0] is not 1 here, unlike in the other designs. At frequency 0 the low pass numerator and
    // denominator both sum to 2 (1 - c), which gives magnitude 1, while the high pass numerator
    // sums to 0.
    a_[0] = 1.0 + alpha;
    a_[1] = -2.0 * c;
    a_[2] = 1.0 - alpha;
}

void FilterResponse::designResonator()
{
    const double fs = sampleRate;
    // A negative bandUpper stands for half the sample rate and is resolved at design time, so it
    // follows sampleRate.
    const double upper = bandUpper < 0.0 ? fs * 0.5 : bandUpper;
    // Quality 0 takes half the band as width and quality 1 only 0.0075 of it: 11025 Hz and about
    // 165 Hz for a band of 22050 Hz.
    const double B = (upper - bandLower) * (0.5 - 0.4925 * quality_);
    const double r2 = std::exp(-2.0 * kPi * B / fs);
    const double c = std::cos(2.0 * kPi * frequency_ / fs);
    const double k = -4.0 * r2 / (1.0 + r2) * c;
    // The root is never negative for a positive r2: k * k / (4 r2) equals 4 r2 c * c / (1 + r2)^2,
    // which is at most 1.
    const double g = (1.0 - r2) * std::sqrt(1.0 - k * k / (4.0 * r2));
    // Poles inside the unit circle, in the sign convention of the other designs.
    b_[0] = g;
    b_[1] = 0.0;
    // Opposite outer coefficients cancel at frequency 0 and at half the sample rate, so the
    // response is zero at both.
    b_[2] = -g;
    a_[0] = 1.0;
    a_[1] = k;
    a_[2] = r2;
}

void FilterResponse::computeCurve(Complex* out, double low, double high, int32_t count, double& minimum,
                                  double& maximum) const
{
    // Set before the early return, so a call with too few points or no buffer answers a minimum
    // above the maximum.
    minimum = Complex::kOverflow;
    maximum = -Complex::kOverflow;
    if (count < 2 || !out)
        return;
    const double step = (high - low) / double(count - 1);
    for (int32_t i = 0; i < count; ++i) {
        const double omega = 2.0 * kPi * (low + step * double(i));
        Complex z;
        z.setPolar(omega);
        Complex numerator, denominator;
        // Horner's scheme from the highest coefficient down. The test comes before the decrement,
        // so the unsigned k runs 2, 1, 0 and stops.
        for (size_t k = b_.size(); k-- > 0;)
            numerator = numerator * z + Complex(b_[k], 0.0);
        // The negated coefficients turn the sign of the quotient but leave its magnitude as it is.
        for (size_t k = a_.size(); k-- > 0;)
            denominator = denominator * z + Complex(-a_[k], 0.0);
        out[i] = numerator / denominator;
        const double magnitude = out[i].magnitude();
        if (magnitude > maximum)
            maximum = magnitude;
        if (magnitude < minimum)
            minimum = magnitude;
    }
}

} // namespace lumetra
