/*
 * Runs two mono echo lines and mixes them with the dry signal into one or two outputs. The
 * constructor picks one of three processing forms by channel count, and ProcessSamples feeds it
 * pieces no longer than the work buffers. The forms write the echoes into those buffers first, and
 * the two-channel ones then leave panning and mixing to pan. Mix gains are smoothed sample by
 * sample, while pans, times and feedback are handed on directly.
 */
#include "effects/twindelay/Twindelay_Qmt.h"

#include <algorithm>

#include "effects/twindelay/EchoPan.h"

namespace twindelay {

Twindelay_Qmt::Twindelay_Qmt(int inputs, int sampleRate, int outputs, int blockSize)
    : sampleRate_(sampleRate),
      echo1_(std::make_unique<EchoPan>(static_cast<float>(sampleRate))),
      echo2_(std::make_unique<EchoPan>(static_cast<float>(sampleRate))),
      blockSize_(std::max(blockSize, 1)),
      outputs_(std::max(outputs, 0)) {
    echo1_->AllocateBuffers(1);
    echo2_->AllocateBuffers(1);
    SetTime1(0.2f);
    SetTime2(0.2f);
    SetPan1(0.5f);
    SetPan2(0.5f);
    SetFeedback(0.3f);
    SetMix(0.5f);
    // One input can go to one or two outputs; more inputs use the first two. The check below
    // overrides this choice.
    if (inputs == 1)
        form_ = outputs == 1 ? &Twindelay_Qmt::ProcessMono : &Twindelay_Qmt::ProcessMonoStereo;
    else
        form_ = &Twindelay_Qmt::ProcessStereo;
    // Without inputs or outputs there is nothing to run.
    if (inputs < 1 || outputs_ < 1) form_ = nullptr;
    // One buffer per echo, of blockSize_ samples, which is the most a form may be asked for at
    // once.
    for (auto& buffer : work_) buffer = std::make_unique<float[]>(blockSize_);
    Reset();
}

Twindelay_Qmt::~Twindelay_Qmt() = default;

bool Twindelay_Qmt::IsInit() const { return echo1_->hasBuffer() && echo2_->hasBuffer(); }

void Twindelay_Qmt::SetTime1(float seconds) {
    echo1_->SetDelay(seconds);
    time1_ = seconds;
}

void Twindelay_Qmt::SetTime2(float seconds) {
    echo2_->SetDelay(seconds);
    time2_ = seconds;
}

void Twindelay_Qmt::SetFeedback(float f) {
    echo1_->SetFeedback(f);
    echo2_->SetFeedback(f);
}

void Twindelay_Qmt::SetMix(float m) {
    // At m = 0.25 dry is 1 and wet 0.5, at 0.75 dry is 0.5 and wet 1, so neither gain exceeds 1
    // for m within 0 to 1.
    float dry = 1.0f, wet = 2.0f * m;
    if (m > 0.5f) {
        dry = 2.0f * (1.0f - m);
        wet = 1.0f;
    }
    if (fresh_) {
        // Before the first block the gains are there at once: a ramp up from silence would
        // make the first render after the engine was made unlike every later one.
        dry_.setValueImmediate(dry < 0.01f && m > 0.5f ? 0.0f : dry);
        wet_.setValueImmediate(wet);
        return;
    }
    dry_.setValue(dry);
    if (m > 0.5f && dry_.getValue() < 0.01f) dry_.setValueImmediate(0.0f);
    wet_.setValue(wet);
}

void Twindelay_Qmt::SetPan1(float p) { pan1_ = 1.0f - p; }
void Twindelay_Qmt::SetPan2(float p) { pan2_ = p; }

// Gains and fresh_ are left alone, so after the first block a mix change still ramps following a
// reset.
void Twindelay_Qmt::Reset() {
    echo1_->Reset();
    echo2_->Reset();
}

void Twindelay_Qmt::ProcessMono(float* const* inputs, float* const* outputs, int n,
                                int accumulate) {
    const float* x = inputs[0];
    float* e1 = work_[0].get();
    float* e2 = work_[1].get();
    echo1_->ProcessMono(x, e1, n);
    echo2_->ProcessMono(x, e2, n);
    float* out = outputs[0];
    for (int i = 0; i < n; ++i) {
        const float d = dry_.getValue();
        const float w = wet_.getValue();
        // Pans play no part with a single output: both echoes are added in full.
        const float y = (e1[i] + e2[i]) * w + x[i] * d;
        out[i] = accumulate ? out[i] + y : y;
    }
}

void Twindelay_Qmt::pan(const float* dryL, const float* dryR, float* const* outputs, int n,
                        int accumulate) {
    const float* e1 = work_[0].get();
    const float* e2 = work_[1].get();
    const float a = pan1_, b = pan2_;
    float* outL = outputs[0];
    float* outR = outputs[1];
    for (int i = 0; i < n; ++i) {
        // Each gain is read once per sample and shared by both sides, which keeps left and right
        // at the same level during a ramp.
        const float d = dry_.getValue();
        const float w = wet_.getValue();
        const float wetL = w * (a * e1[i] + (1.0f - b) * e2[i]);
        const float wetR = w * (b * e2[i] + (1.0f - a) * e1[i]);
        // Both sums are complete before either output is written, so the outputs may share memory
        // with the inputs of the same sample.
        const float left = dryL[i] * d + wetL;
        const float right = dryR[i] * d + wetR;
        if (accumulate) {
            outL[i] += left;
            if (outR) outR[i] += right;
        } else {
            outL[i] = left;
            if (outR) outR[i] = right;
        }
    }
}

void Twindelay_Qmt::ProcessMonoStereo(float* const* inputs, float* const* outputs, int n,
                                      int accumulate) {
    echo1_->ProcessMono(inputs[0], work_[0].get(), n);
    echo2_->ProcessMono(inputs[0], work_[1].get(), n);
    pan(inputs[0], inputs[0], outputs, n, accumulate);
}

void Twindelay_Qmt::ProcessStereo(float* const* inputs, float* const* outputs, int n,
                                  int accumulate) {
    echo1_->ProcessMono(inputs[0], work_[0].get(), n);
    // Each echo listens to its own input channel here, whereas the mono-to-stereo form feeds both
    // from one.
    echo2_->ProcessMono(inputs[1], work_[1].get(), n);
    pan(inputs[0], inputs[1], outputs, n, accumulate);
}

void Twindelay_Qmt::ProcessSamples(float* const* inputs, float* const* outputs, int n,
                                   int accumulate) {
    if (!form_) return;
    // From here on SetMix ramps its gains.
    fresh_ = false;
    const bool stereo = form_ == &Twindelay_Qmt::ProcessStereo;
    // A two-channel form with one output writes the left side only.
    const bool twoOut = form_ != &Twindelay_Qmt::ProcessMono && outputs_ > 1;
    for (int done = 0; done < n;) {
        // With a block size of 256, a call for 1000 samples runs as 256, 256, 256 and 232.
        const int k = std::min(blockSize_, n - done);
        // The second input pointer is read only for the stereo form, since a caller with one input
        // need not supply it.
        float* in[2] = {inputs[0] + done, stereo ? inputs[1] + done : nullptr};
        float* out[2] = {outputs[0] + done, twoOut ? outputs[1] + done : nullptr};
        (this->*form_)(in, out, k, accumulate);
        done += k;
    }
}

}  // namespace twindelay
