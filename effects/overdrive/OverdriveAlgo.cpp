#include "effects/overdrive/OverdriveAlgo.h"

#include <algorithm>
#include <cmath>

#include "effects/framework/params/COpcodesBasis.h"
#include "effects/overdrive/OverdriveOpcodes.h"
#include "effects/overdrive/Overdrive_Qmt.h"

namespace overdrive {

OverdriveAlgo::OverdriveAlgo(int numInputs, int sampleRate, int numOutputs, int maxFrames)
    : vdr_std::CLimitSamples<float>(numInputs, maxFrames, numOutputs ? numOutputs : numInputs),
      sampleRate_(sampleRate),
      core_(std::make_unique<Overdrive_Qmt>(numInputs, numOutputs ? numOutputs : numInputs,
                                            sampleRate, getMaxFrames())) {
    for (auto& buffer : tail_) buffer = std::make_unique<float[]>(size_t(getMaxFrames()));
}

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
    if (silent && settled_) {
        // The filters have nothing left to give: the core does not run and keeps its state.
        // Adding silence leaves an accumulating host's sum as it is; a replacing call gets
        // silence on every output.
        if (!accumulate_)
            for (int c = 0; c < numOutputs; ++c) std::fill_n(outputs[c], frames, 0.0f);
        return;
    }
    if (!silent) {
        settled_ = false;
        quietFrames_ = 0;
        core_->ProcessSamples(inputs, outputs, frames, accumulate_);
        return;
    }
    // Silence after sound: the filters' tail plays on (into the own buffers, to be measured)
    // until it has stayed below the settled level for a while.
    float* tail[2] = {tail_[0].get(), tail_[1].get()};
    const int outs = std::min(numOutputs, 2);
    core_->ProcessSamples(inputs, tail, frames, 0);
    for (int n = 0; n < frames; ++n) {
        float peak = 0.0f;
        for (int c = 0; c < outs; ++c) peak = std::max(peak, std::fabs(tail[c][n]));
        quietFrames_ = peak < kSettledLevel ? quietFrames_ + 1 : 0;
    }
    settled_ = quietFrames_ >= kSettledFrames;
    for (int c = 0; c < outs; ++c) {
        if (accumulate_)
            for (int n = 0; n < frames; ++n) outputs[c][n] += tail[c][n];
        else
            std::copy_n(tail[c], frames, outputs[c]);
    }
}

}  // namespace overdrive
