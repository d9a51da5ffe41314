/*
 * Turns one EQ band's parameters into five second-order filter coefficients. Each parameter setter
 * stores its value and ends in recompute(), which picks a formula by type; the formula hands its
 * result to setCoefficients(), with the feedback terms in subtractive form. No samples are
 * filtered here: a switch of state or type only raises historyClears. The setters for frequency,
 * gain, width, range and rate skip the work when the value is unchanged.
 */
#include "engine/mixing/EqBand.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumetra {

namespace {
constexpr double kPi = std::numbers::pi;
}

// The member defaults are in place before this runs. They select a peak at gain 0, so the band
// starts as a pass-through.
EqBand::EqBand() { recompute(); }

// The coefficients do not depend on the on state, so nothing is recomputed. Setting the current
// state again returns early and leaves onRemembered and the clear count alone.
void EqBand::setOn(bool flag)
{
    const uint8_t value = flag ? 1 : 0;
    if (value == on)
        return;
    ++historyClears;
    on = value;
    onRemembered = value;
}

float EqBand::setFrequency(float hz)
{
    if (hz != frequency) {
        frequency = hz;
        recompute();
    }
    return frequency;
}

float EqBand::setGain(float value)
{
    if (value != gain) {
        gain = value;
        recompute();
    }
    return gain;
}

float EqBand::setWidth(float value)
{
    if (value != width) {
        width = value;
        recompute();
    }
    return width;
}

void EqBand::setRange(float low, float high)
{
    if (low == rangeLow && high == rangeHigh)
        return;
    rangeLow = low;
    rangeHigh = high;
    recompute();
}

// Unlike the other setters this has no early return: setting the same type again still counts a
// history clear.
void EqBand::setType(int32_t newType)
{
    type = newType;
    recompute();
    ++historyClears;
}

void EqBand::setSampleRate(double fs)
{
    if (fs == sampleRate)
        return;
    sampleRate = fs;
    recompute();
}

void EqBand::recompute()
{
    // The replacement is written back to the member, so later reads of type see the peak too.
    if (type < kResonator || type > kLowPass)
        type = kPeak;
    const double G = 6.0 * double(gain);
    switch (type) {
    case kResonator: computeResonator(); break;
    case kPeak: computePeak(G); break;
    case kHighShelf:
    case kLowShelf: computeShelf(G); break;
    default: computePass(G); break;
    }
}

// Takes coefficients already divided by a0. The double and float copies are written together so
// that both describe the same filter.
void EqBand::setCoefficients(double nb0, double nb1, double nb2, double na1, double na2)
{
    b0 = nb0;
    b1 = nb1;
    b2 = nb2;
    a1 = na1;
    a2 = na2;
    coefs[0] = float(nb0);
    coefs[1] = float(nb1);
    coefs[2] = float(nb2);
    coefs[3] = float(na1);
    coefs[4] = float(na2);
}

// Band-pass with zeros at 0 and half the rate: y = b0 (x - x2) - p y1 - r y2. The
// feedback terms are stored as added coefficients (-p, -r); in the subtractive form the
// filter runs they are p and r.
void EqBand::computeResonator()
{
    const double fs = sampleRate;
    // A larger width narrows the band: the factor on the range is 0.5 at width 0 and 0.0075 at
    // width 1, which moves r towards 1.
    const double x = -2.0 * kPi * (double(rangeHigh) - double(rangeLow)) *
                     (1.0 - (0.4925 * double(width) + 0.5)) / fs;
    const double r = std::exp(x);
    const double c = std::cos(2.0 * kPi * double(frequency) / fs);
    const double p = -4.0 * r * c / (1.0 + r);
    const double g = std::sqrt(1.0 - p * p / (4.0 * r));
    const double nb0 = (1.0 - r) * g;
    setCoefficients(nb0, 0.0, -nb0, p, r);
    resonatorCoefs[0] = float(nb0);
    resonatorCoefs[1] = float(-p);
    resonatorCoefs[2] = float(-r);
}

void EqBand::computePeak(double G)
{
    // Below 0.8 dB the band passes its input unchanged. This also keeps B2 above 1 for the square
    // root in D: at 0.8 dB, A is about 1.096 and B2 about 1.085.
    if (G > -0.8 && G < 0.8) {
        setCoefficients(1, 0, 0, 0, 0);
        return;
    }
    const double fs = sampleRate;
    const double f = frequency;
    const double Q = std::max(36.0 * double(width), 0.33);
    const double T = 1.0 / fs;
    // k places the lower edge wl below the centre. Width 0.25 gives Q = 9 and k of about 1.054, so
    // a 4000 Hz peak has its edge near 3795 Hz.
    const double k = std::sqrt(1.0 + 1.0 / Q);
    const double wc = (2.0 / T) * std::tan(kPi * f * T);
    const double wl = (2.0 / T) * std::tan(kPi * (f / k) * T);
    const bool cut = G < 0;
    double A = std::pow(10.0, G / 20.0);
    if (cut)
        A = 1.0 / A;
    const double B2 = (0.95 * A) * (0.95 * A);
    const double D = -(wl * wl - wc * wc) * std::sqrt(B2 - 1.0);
    const double E = std::sqrt(A * A - B2);
    const double g1 = wc * wl * E / D;
    const double g0 = g1 / A;
    const double P = T * T * wc * wc;
    const double S = 2.0 * wc * T;
    double m[3] = {g1 * (S + g0 * (4.0 + P)), (P - 4.0) * 2.0 * g1 * g0, g1 * (g0 * (4.0 + P) - S)};
    double d[3] = {g0 * (S + g1 * (4.0 + P)), (P - 4.0) * 2.0 * g1 * g0, g0 * (g1 * (4.0 + P) - S)};
    // A cut is designed as the boost of the same size and then inverted, so -12 dB exactly mirrors
    // +12 dB. The swap must come before the division, which normalises by the new d[0].
    if (cut)
        std::swap(m, d);
    setCoefficients(m[0] / d[0], m[1] / d[0], m[2] / d[0], d[1] / d[0], d[2] / d[0]);
}

void EqBand::computeShelf(double G)
{
    if (G > -0.3 && G < 0.3) {
        setCoefficients(1, 0, 0, 0, 0);
        return;
    }
    const bool high = type == kHighShelf;
    const double fs = sampleRate;
    double f = frequency;
    if (!high)
        f = std::max(f, 50.0);
    const double T = 1.0 / fs;
    const double wf = (2.0 / T) * std::tan(kPi * f * T);
    const double W = high ? 30.0 * wf : 0.1 * wf;
    const bool cut = G < 0;
    double A = std::pow(10.0, G / 20.0);
    if (cut)
        A = 1.0 / A;
    // K stays between 1 and A in both cases: just above 3 dB, A is about 1.413 against 1.402, and
    // at 0.3 dB, 0.98 * A is about 1.014. The differences K2 - 1 and A2 - K2 below rely on that.
    const double K = std::fabs(G) > 3.0 ? 1.402 : 0.98 * A;
    const double K2 = K * K, A2 = A * A, F = wf * wf, V = W * W, M = V * F;
    const double A3 = A2 * A;
    const double D = high ? -(V * V * A2 * (K2 - 1.0) -
                              (M * (K2 * (2.0 * A + A2 - 1.0) - 2.0 * A3) + F * F * A2 * (A2 - K2)))
                          : V * V * A2 * (A2 - K2) + M * (K2 * (A2 - 2.0 * A - 1.0) - 2.0 * A3) +
                                F * F * A2 * (1.0 - K2);
    const double s = M * (K2 - A2) / D;
    const double g1 = std::sqrt(A2 / ((A - 1.0) * (A - 1.0) + 1.0 / s));
    const double g2 = std::sqrt(s);
    const double P = T * T * V;
    const double S = 2.0 * W * T;
    double m[3];
    // A scales the constant 4 for a high shelf, giving gain A at half the rate and 1 at zero
    // frequency. For a low shelf it scales P, which swaps the two ends.
    if (high) {
        m[0] = g1 * (S + g2 * (4.0 * A + P));
        m[1] = 2.0 * g1 * g2 * (P - 4.0 * A);
        m[2] = g1 * (g2 * (4.0 * A + P) - S);
    } else {
        m[0] = g1 * (S + g2 * (4.0 + A * P));
        m[1] = 2.0 * g1 * g2 * (A * P - 4.0);
        m[2] = g1 * (g2 * (4.0 + A * P) - S);
    }
    double d[3] = {g2 * (S + g1 * (4.0 + P)), (P - 4.0) * 2.0 * g2 * g1, g2 * (g1 * (4.0 + P) - S)};
    if (cut)
        std::swap(m, d);
    setCoefficients(m[0] / d[0], m[1] / d[0], m[2] / d[0], d[1] / d[0], d[2] / d[0]);
}

// High-pass (type 4) and low-pass (type 5); the gain parameter sets the bandwidth.
void EqBand::computePass(double G)
{
    const double fs = sampleRate;
    double f = std::max(double(frequency), 50.0);
    if (type == kLowPass)
        f = std::min(f, 12000.0);
    // This limit comes last so that it wins over the 50 Hz floor. It keeps u below pi, where
    // sin(u), a divisor in alpha, is still positive.
    f = std::min(f, fs / 2.0 - 50.0);
    // At 44100 Hz the span is 7600 Hz for G = 0, 6100 for +24 and 9100 for -24, so more gain means
    // a smaller alpha and a sharper resonance. f1 may go negative, but only the sum and difference
    // of f1 and f2 are used.
    const double span = 7600.0 + 0.1378684807 * (fs - 44100.0) - 3000.0 * ((G + 24.0) / 48.0 - 0.5);
    const double f1 = f - span, f2 = f + span;
    const double w0 = 2.0 * kPi / fs;
    const double u = w0 * (f1 + f2) / 2.0;
    const double alpha = std::sin(u) * std::sinh(std::log(2.0) * w0 * (f2 - f1) * u / (2.0 * std::sin(u)));
    const double c = std::cos(u);
    const double a0 = 1.0 + alpha;
    if (type == kHighPass)
        setCoefficients((1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                        (1.0 - alpha) / a0);
    else
        setCoefficients((1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0,
                        (1.0 - alpha) / a0);
}

} // namespace lumetra
