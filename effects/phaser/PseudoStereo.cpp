/*
 * Widens a signal in one of two ways, chosen per call by mode. A two-channel source is split into
 * mid and side and the side is scaled; a mono source gets a delayed, band-passed copy of itself,
 * added left and subtracted right. Both scale by the width last set.
 */
#include "effects/phaser/PseudoStereo.h"

#include <algorithm>

#include "effects/phaser/DelayClass.h"
#include "effects/phaser/IirButterworthSynthese.h"

namespace phaser {

PseudoStereo::PseudoStereo(float sampleRate)
    : sampleRate_(sampleRate),
      delay_(std::make_unique<DelayClass>(1, 1024, 2048)),
      filter_(std::make_unique<IirButterworthSynthese>(1, sampleRate, kButterBandPass, 1000.0f,
                                                       3000.0f, 4)),
      work_(std::make_unique<float[]>(kWorkLength)) {
    // The cast drops the fraction: at 44100 Hz, 308.7 becomes 308 samples.
    delay_->SetDelay(static_cast<int>(0.007f * sampleRate));
}

PseudoStereo::~PseudoStereo() = default;

void PseudoStereo::SetParameter(float s) { width_ = 2.0f * s; }

void PseudoStereo::ProcessSamples(float* const* inputs, float* const* outputs, int frames,
                                  int mode) {
    constexpr float kHalfRoot = 0.70710677f;
    const float w = width_;
    if (mode != kMonoSource) {
        const float* inL = inputs[0];
        const float* inR = inputs[1];
        float* outL = outputs[0];
        float* outR = outputs[1];
        for (int i = 0; i < frames; ++i) {
            // Both inputs are read before either output is written, so processing in place works.
            const float L = inL[i], R = inR[i];
            const float m = (L + R) * kHalfRoot;
            // With w = 2, L = 1 and R = 0 come out as 1.5 and -0.5; w = 1 returns the input, up to
            // rounding.
            const float s = (L - R) * kHalfRoot * w;
            outL[i] = (m + s) * kHalfRoot;
            outR[i] = (m - s) * kHalfRoot;
        }
        return;
    }
    constexpr float kMonoGain = 0.9988149f;
    float* work = work_.get();
    float* workList[1] = {work};
    for (int done = 0; done < frames;) {
        // work_ holds kWorkLength samples, so longer calls run in pieces.
        const int k = std::min(kWorkLength, frames - done);
        float* source[1] = {inputs[0] + done};
        delay_->ProcessSamples(source, 0, workList, 0, k);
        filter_->ProcessSamples(workList, workList, k);
        const float* x = inputs[0] + done;
        float* outL = outputs[0] + done;
        float* outR = outputs[1] + done;
        for (int i = 0; i < k; ++i) {
            const float xi = x[i], d = work[i];
            outL[i] = (xi + w * d) * kMonoGain;
            // The opposite sign cancels the copy when left and right are summed.
            outR[i] = (xi - w * d) * kMonoGain;
        }
        done += k;
    }
}

}  // namespace phaser
