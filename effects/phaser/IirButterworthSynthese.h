#pragma once
// Butterworth filter designer and processor: low-pass, high-pass, band-pass and band-stop
// designed from the analogue prototype by the bilinear transform with prewarping, run as a
// cascade of direct-form-I sections in double precision.

#include <vector>

namespace phaser {

// Filter types.
enum ButterworthType { kButterLowPass = 1, kButterHighPass = 2, kButterBandPass = 3, kButterBandStop = 4 };

// Section k (1-based) of an order-N prototype: s^2 - 2 cos(pi (2k + N - 1) / (2N)) s + 1,
// written as {1, b, 1} for s^0, s^1, s^2.
void Butterworth_Analog(int order, int k, double prototype[3]);
// The falling factorial n (n - 1) ... (n - k + 1): Binom(n, n) is n!.
double Binom(int n, int k);
// Maps an s polynomial of the given degree (coefficients of s^0..s^degree) through
// s = (1 - z^-1) / (1 + z^-1) and multiplies by (1 + z^-1)^degree: the result holds the
// coefficients of z^0 .. z^-degree.
void BilinearTrans(const double* sPoly, int degree, double* zPoly);
// One prototype section turned into a digital section of the given type; writes
// coefficients per section numerator and denominator values (normalised by den[0]).
void AtoDButter(const double prototype[3], int type, double edge1, double edge2, double* num,
                double* den);

class IirButterworthSynthese {
public:
    IirButterworthSynthese(int channels, float sampleRate, int type, float f1, float f2,
                           int order);
    virtual ~IirButterworthSynthese();
    virtual void ProcessSamples(float* const* inputs, float* const* outputs, int frames);

    // Redesigns in place (no allocation).
    void ChangeCoefficients(int type, float f1, float f2);
    void Reset();

    // 0 when the last design took its arguments as given, else the last correction made:
    // -1 order below 1, -2 odd order, -3 band edges swapped, -4 unknown type,
    // -5 upper edge above half the sample rate, -6 negative lower edge.
    int status() const { return status_; }
    int order() const { return order_; }
    int sections() const { return sections_; }
    int coefficientsPerSection() const { return coefficients_; }
    const double* numerator(int section) const { return &num_[section * 5]; }
    const double* denominator(int section) const { return &den_[section * 5]; }

private:
    int channels_;
    float sampleRate_, halfRate_;
    std::vector<double> num_, den_;            // 5 per section (3 used by types 1-2)
    std::vector<double> inMemory_, outMemory_;  // per channel and section, 4 each
    int order_ = 2;
    int sections_ = 1;
    int coefficients_ = 3;
    int status_ = 0;
};

}  // namespace phaser
