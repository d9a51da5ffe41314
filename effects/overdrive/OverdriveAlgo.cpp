#include "effects/overdrive/OverdriveAlgo.h"

#include <algorithm>

#include "effects/framework/params/COpcodesBasis.h"
#include "effects/overdrive/OverdriveOpcodes.h"
#include "effects/overdrive/Overdrive_Qmt.h"

namespace overdrive {

OverdriveAlgo::OverdriveAlgo(int numInputs, int sampleRate, int numOutputs, int maxFrames)
    : vdr_std::CLimitSamples<float>(numInputs, maxFrames, numOutputs ? numOutputs : numInputs),
      sampleRate_(sampleRate),
      core_(std::make_unique<Overdrive_Qmt>(numInputs, numOutputs ? numOutputs : numInputs,
                                            sampleRate, getMaxFrames())) {}

OverdriveAlgo::~OverdriveAlgo() = default;

void OverdriveAlgo::setParameter(COpcodesBasis* table) {
    if (!table || table->getCount() < 1) return;
    Overdrive_Qmt& core = *core_;
    for (int i = 0; i < kNumParams; ++i) {
        if (!table->isParamModified(i)) continue;
        const float v = table->getParamValue(i);
        switch (i) {
        case kBass: core.SetBass(v); break;
        case kMid: core.SetMid(v); break;
        case kHi: core.SetHi(v); break;
        case kDrive: core.SetDrive(v); break;
        case kInput: core.SetInput(v); break;
        case kOutput: core.SetOutput(v); break;
        case kSpeaker: core.SetSpeaker(v); break;
        case kStyle: core.SetStyle(v); break;
        }
    }
}

void OverdriveAlgo::processSamples(float** inputs, float** outputs, int frames, int accumulate) {
    accumulate_ = accumulate;
    vdr_std::CLimitSamples<float>::processSamples(inputs, outputs, frames);
}

void OverdriveAlgo::processAlgorithm(float** inputs, float** outputs, int frames) {
    bool silent = true;
    for (int c = 0; c < numInputs && silent; ++c) {
        const float* in = inputs[c];
        for (int n = 0; n < frames; ++n)
            if (in[n] != 0.0f) {
                silent = false;
                break;
            }
    }
    if (silent) {
        // The core does not run, so its filters keep their state. Adding silence leaves an
        // accumulating host's sum as it is; a replacing call gets silence on every output.
        if (!accumulate_)
            for (int c = 0; c < numOutputs; ++c) std::fill_n(outputs[c], frames, 0.0f);
        return;
    }
    core_->ProcessSamples(inputs, outputs, frames, accumulate_);
}

}  // namespace overdrive
