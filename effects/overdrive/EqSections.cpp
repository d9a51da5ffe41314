/*
 * Second-order equaliser sections that share their filter, gain changes and audio path in one base
 * class, while each derived class supplies just the coefficient design. Construction and a changed
 * gain both go through apply(), which designs, loads the filter and then rechecks the bypass.
 */
#include "effects/overdrive/EqSections.h"

#include "effects/framework/dsp/Iir2nd.h"
#include "effects/overdrive/EqDesign.h"

namespace overdrive {

EqSection::EqSection(int numChannels, int sampleRate, float frequency, float gain)
    : iir_(std::make_unique<Iir2nd>(numChannels)),
      period_(1.0f / static_cast<float>(sampleRate)),
      frequency_(frequency),
      gain_(gain) {}

EqSection::~EqSection() = default;

void EqSection::apply() {
    double a[2], b[3];
    design(a, b);
    iir_->SetCoeffA(a);
    iir_->SetCoeffB(b);
    // Comes after both coefficient sets, so that the bypass is judged on the complete new design.
    iir_->checkBypass();
}

void EqSection::Reset() { iir_->clearHistory(); }

void EqSection::SetGain(float gain) {
    if (gain == gain_) return;
    gain_ = gain;
    apply();
}

void EqSection::ProcessSamples(float** in, float** out, int frames) {
    iir_->ProcessSamples(in, out, frames);
}

bool EqSection::isBypassed() const { return iir_->isBypassed(); }

Lowpass::Lowpass(int numChannels, int sampleRate, float frequency, float gain)
    : EqSection(numChannels, sampleRate, frequency, gain) {
    // Called here and not in the base constructor, where design() is still pure virtual.
    apply();
}

void Lowpass::design(double* a, double* b) const { EqLowPass(period_, gain_, frequency_, a, b); }

Highpass::Highpass(int numChannels, int sampleRate, float frequency, float gain)
    : EqSection(numChannels, sampleRate, frequency, gain) {
    apply();
}

void Highpass::design(double* a, double* b) const { EqHighPass(period_, gain_, frequency_, a, b); }

Bandpass::Bandpass(int numChannels, int sampleRate, float frequency, float gain, float width)
    : EqSection(numChannels, sampleRate, frequency, gain), width_(width) {
    apply();
}

void Bandpass::design(double* a, double* b) const {
    EqBandPass(period_, gain_, frequency_, width_, a, b);
}

}  // namespace overdrive
