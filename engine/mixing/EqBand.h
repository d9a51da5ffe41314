#pragma once
// One EQ band of a channel strip: its parameters and the second-order design they give.
//
// The band is the control side of the filter: the application's threads set its
// parameters and it recomputes its coefficients at once. The running filter (coefficient
// ramps and the sample history) is an `EqBandFilter` that belongs to the audio thread;
// the strip hands the band's design to it whole at the next block start.

#include <cstdint>

namespace lumetra {

// The filter section the mixing kernels run: y = c0·x + c1·x1 + c2·x2 − c3·y1 − c4·y2.
struct EqBandFilter {
    double coefTarget[5] = {};   // the design to filter with (b0, b1, b2, a1, a2)
    double coefPrevious[5] = {}; // the set reached by the last coefficient ramp
    double coefRunning[5] = {};  // the set in use during a ramp
    double coefStep[5] = {};     // per-sample increments of coefRunning during a ramp
    double x1 = 0, x2 = 0;       // last two inputs, newest first (single precision widened)
    double y1 = 0, y2 = 0;       // last two outputs, newest first

    void clearHistory() { x1 = x2 = y1 = y2 = 0; }
};

class EqBand {
public:
    enum Type : int32_t {
        kResonator = 0,
        kPeak = 1,
        kHighShelf = 2,
        kLowShelf = 3,
        kHighPass = 4,
        kLowPass = 5,
    };

    // Defaults: peak at 4000 Hz, width 0.25, gain 0, range 20-20000 Hz, off; at 44100 Hz.
    EqBand();

    // Switching on or off clears the history and sets both `on` and `onRemembered`.
    void setOn(bool flag);
    // Each stores a changed value and recomputes; returns the stored value.
    float setFrequency(float hz);
    float setGain(float value);
    float setWidth(float value);
    void setRange(float low, float high);
    // Stores, recomputes and clears the history; a type outside 0-5 becomes 1.
    void setType(int32_t type);
    // The engine's sample rate; recomputes when it changed.
    void setSampleRate(double fs);
    // Computes the coefficients for the current type and parameters.
    void recompute();

    // The design in the form the filter uses (b0, b1, b2, a1, a2, subtractive feedback).
    void design(double out[5]) const { out[0] = b0; out[1] = b1; out[2] = b2; out[3] = a1; out[4] = a2; }

    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // Counts the history clears the band asked for; the audio side clears its filter
    // history when it sees the count move.
    uint32_t historyClears = 0;
    float resonatorCoefs[3] = {}; // type 0: b0, feedback 1, feedback 2 (added as stored)
    float gain = 0;               // in units of 6 dB
    float coefs[5] = {1, 0, 0, 0, 0};
    float frequency = 4000.0f;
    float width = 0.25f;
    float rangeLow = 20.0f, rangeHigh = 20000.0f;
    int32_t type = kPeak;
    uint8_t on = 0;
    uint8_t onRemembered = 0;
    double sampleRate = 44100.0;

private:
    void setCoefficients(double nb0, double nb1, double nb2, double na1, double na2);
    void computeResonator();
    void computePeak(double G);
    void computeShelf(double G);
    void computePass(double G);
};

} // namespace lumetra
