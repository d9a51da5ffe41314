#pragma once
// The overdrive's equaliser sections: a second-order section whose coefficients come from the
// low-shelf, high-shelf or peak design. A gain inside the design's dead zone bypasses it.

#include <memory>

class Iir2nd;

namespace overdrive {

class EqSection {
public:
    virtual ~EqSection();
    // Nothing when gain is the stored one; otherwise designs again (no allocation).
    void SetGain(float gain);
    // in and out may be the same buffers.
    void ProcessSamples(float** in, float** out, int frames);
    // The section's memory back to silence; its design stays.
    void Reset();

    float gain() const { return gain_; }
    float frequency() const { return frequency_; }
    bool isBypassed() const;
    const Iir2nd& section() const { return *iir_; }
    Iir2nd& section() { return *iir_; }

protected:
    EqSection(int numChannels, int sampleRate, float frequency, float gain);
    void apply();
    virtual void design(double* a, double* b) const = 0;

    std::unique_ptr<Iir2nd> iir_;
    float period_;
    float frequency_;
    float gain_;
};

// Low shelf.
class Lowpass : public EqSection {
public:
    Lowpass(int numChannels, int sampleRate, float frequency, float gain);

private:
    void design(double* a, double* b) const override;
};

// High shelf.
class Highpass : public EqSection {
public:
    Highpass(int numChannels, int sampleRate, float frequency, float gain);

private:
    void design(double* a, double* b) const override;
};

// Peak; width is the design's relative bandwidth parameter.
class Bandpass : public EqSection {
public:
    Bandpass(int numChannels, int sampleRate, float frequency, float gain, float width);

private:
    void design(double* a, double* b) const override;
    float width_;
};

}  // namespace overdrive
