#pragma once
// Stereo width stage: scales the side (difference) part of a stereo pair; a mono-source mode
// makes a pair from one channel with a delayed, band-passed copy.

#include <memory>

namespace phaser {

class DelayClass;
class IirButterworthSynthese;

class PseudoStereo {
public:
    static constexpr int kWorkLength = 8192;
    static constexpr int kMonoSource = 1;

    explicit PseudoStereo(float sampleRate);
    ~PseudoStereo();

    // width = 2 * s: 0.5 leaves a pair unchanged, 0 makes it mono.
    void SetParameter(float s);
    float width() const { return width_; }
    float sampleRate() const { return sampleRate_; }
    // mode kMonoSource reads inputs[0] only; any other mode is the two-channel mode.
    // Inputs and outputs may be the same buffers.
    void ProcessSamples(float* const* inputs, float* const* outputs, int frames, int mode);

    const DelayClass& delayLine() const { return *delay_; }
    const IirButterworthSynthese& filter() const { return *filter_; }

private:
    float width_ = 2.0f;
    float sampleRate_;
    std::unique_ptr<DelayClass> delay_;
    std::unique_ptr<IirButterworthSynthese> filter_;
    std::unique_ptr<float[]> work_;
};

}  // namespace phaser
