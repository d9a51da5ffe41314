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

int OverdriveAlgo::onStartProcessing() {
    core_->Reset();
    settled_ = true;
    quietFrames_ = 0;
    return 0;
}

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

namespace {

bool silentAt(float** inputs, int channels, int n) {
    for (int c = 0; c < channels; ++c)
        if (inputs[c][n] != 0.0f) return false;
    return true;
}

}  // namespace

// Where the tail ends is a frame of its own, not the end of a host block: the host may cut a
// block in pieces (the render split does), and every cut gives the same samples and the same
// filter state. The core runs in pieces that end where the tail could settle at the earliest,
// into the own buffers, where its output is measured frame by frame.
void OverdriveAlgo::processAlgorithm(float** inputs, float** outputs, int frames) {
    if (!core_->hasRoutine() || numInputs < 1) {
        // No form for these channels: nothing plays.
        if (!accumulate_)
            for (int c = 0; c < numOutputs; ++c) std::fill_n(outputs[c], frames, 0.0f);
        return;
    }
    const int outs = std::min(numOutputs, 2);
    const int ins = std::min(numInputs, 2);
    int at = 0;
    while (at < frames) {
        if (settled_) {
            // The filters have nothing left to give: the core does not run and keeps its
            // state. Adding silence leaves an accumulating host's sum as it is; a replacing
            // call gets silence on every output.
            int next = at;
            while (next < frames && silentAt(inputs, numInputs, next)) ++next;
            if (!accumulate_)
                for (int c = 0; c < numOutputs; ++c) std::fill(outputs[c] + at, outputs[c] + next, 0.0f);
            at = next;
            if (at == frames) return;
            settled_ = false;
            quietFrames_ = 0;
        }
        const int piece = std::min(frames - at, kSettledFrames - quietFrames_);
        float* in[2] = {inputs[0] + at, inputs[ins - 1] + at};
        float* tail[2] = {tail_[0].get(), tail_[1].get()};
        core_->ProcessSamples(in, tail, piece, 0);
        // Silence in after the tail stayed below the settled level this long: the tail is over.
        for (int n = 0; n < piece; ++n) {
            float peak = 0.0f;
            for (int c = 0; c < outs; ++c) peak = std::max(peak, std::fabs(tail[c][n]));
            quietFrames_ = peak < kSettledLevel && silentAt(inputs, numInputs, at + n) ? quietFrames_ + 1 : 0;
        }
        for (int c = 0; c < outs; ++c) {
            if (accumulate_)
                for (int n = 0; n < piece; ++n) outputs[c][at + n] += tail[c][n];
            else
                std::copy_n(tail[c], piece, outputs[c] + at);
        }
        at += piece;
        settled_ = quietFrames_ >= kSettledFrames;
    }
}

}  // namespace overdrive
