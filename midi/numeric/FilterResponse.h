#pragma once
// The frequency response of one equaliser band, for drawing the channel EQ curve: the
// owner sets the sample rate and parameter ranges, configures a band (type, frequency,
// gain, quality), which designs a second-order digital filter, and asks for the complex
// response at evenly spaced frequencies. It processes no audio.

#include "midi/numeric/Complex.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FilterResponse {
public:
    enum Type : int32_t {
        kResonator = 0,
        kPeak = 1,
        kHighShelf = 2,
        kLowShelf = 3,
        kHighPass = 4,
        kLowPass = 5,
    };

    // Every design writes coefficients 0..2, so each array holds at least three, cleared.
    FilterResponse(int32_t numeratorOrder, int32_t denominatorOrder);

    double sampleRate = 44100.0;
    // The band bounds the resonator reads: 0 and half the sample rate until set.
    double bandLower = 0.0;
    double bandUpper = -1.0;
    double qualityFloor = 0.33;
    double qualityScale = 36.0;
    double gainMinDb = -24.0;
    double gainMaxDb = 24.0;

    // Stores the values and designs the coefficients of the type (sampleRate set first);
    // an unknown type changes only the stored values.
    void configure(int32_t type, float frequency, float gain, float quality);
    // out[i] for frequencies low + (high - low) i / (count - 1), as fractions of the sample
    // rate, with the smallest and largest magnitude. Fewer than two points write nothing.
    void computeCurve(Complex* out, double low, double high, int32_t count, double& minimum, double& maximum) const;
    double getGainDb() const { return 6.0 * gain_; }

    int32_t getType() const { return type_; }
    float getFrequency() const { return frequency_; }
    float getGain() const { return gain_; }
    float getQuality() const { return quality_; }
    const std::vector<double>& numerator() const { return b_; }
    const std::vector<double>& denominator() const { return a_; }
    std::vector<double>& numerator() { return b_; }
    std::vector<double>& denominator() { return a_; }

    void designPeak();
    void designHighShelf();
    void designLowShelf();
    // The band-pass-shaped high or low pass between the edges (not normalised).
    void designPass(double lower, double upper, double fs, bool highPass);

private:
    void designResonator();
    void setFlat();
    // Numerator n and denominator m, exchanged for a cut, divided by m0.
    void setNormalised(double n0, double n1, double n2, double m0, double m1, double m2, bool cut);

    std::vector<double> b_;
    std::vector<double> a_;
    int32_t type_ = -1;
    float frequency_ = 0.0f;
    float gain_ = 0.0f;
    float quality_ = 0.0f;
};

} // namespace lumetra
