#include "effects/phaser/Phaser_Qmt.h"

#include <algorithm>
#include <cmath>

#include "effects/phaser/PseudoStereo.h"

namespace phaser {

Phaser_Qmt::Phaser_Qmt(int inputs, int sampleRate, int outputs, int blockSize)
    : sampleRate_(sampleRate), blockSize_(std::max(blockSize, 1)), outputs_(std::max(outputs, 0)) {
    InitPhaser(left_, static_cast<float>(sampleRate));
    InitPhaser(right_, static_cast<float>(sampleRate));
    SetFeedback(0.3f);
    SetMix(0.5f);
    if (inputs == 1) {
        form_ = outputs == 1 ? &Phaser_Qmt::ProcessMono : &Phaser_Qmt::ProcessMonoStereo;
        channels_ = outputs == 1 ? 1 : 2;
    } else {
        form_ = &Phaser_Qmt::ProcessStereo;
        channels_ = 2;
    }
    // Without inputs or outputs there is nothing to run.
    if (inputs < 1 || outputs_ < 1) form_ = nullptr;
    for (auto& buffer : work_) buffer = std::make_unique<float[]>(blockSize_);
    widened_ = std::make_unique<bool[]>(blockSize_);
    width_ = std::make_unique<PseudoStereo>(static_cast<float>(sampleRate));
    width_->SetParameter(1.0f);
    Reset();
}

Phaser_Qmt::~Phaser_Qmt() = default;

void Phaser_Qmt::SetFeedback(float f) { feedback_ = std::min(0.75f * f, 0.9f); }

void Phaser_Qmt::SetMix(float m) {
    wet_.setValue(m);
    dry_.setValue(1.0f - m);
}

void Phaser_Qmt::SetOutputGain(float g) { outputGain_.setValue(g); }

void Phaser_Qmt::SetStereoBasis(float s) { width_->SetParameter(s); }

void Phaser_Qmt::SetDelayMod(float r) {
    Phaser_SetRate(left_, 0.25f * r);
    Phaser_SetRate(right_, 0.25f * r);
}

void Phaser_Qmt::SetLF(float v) {
    for (PhaserCore* core : {&left_, &right_}) {
        Phaser_SetLF(*core, v);
        const_by_sampfreq(*core);
        Phaser_SetMode(*core, 1.0f);
    }
}

void Phaser_Qmt::SetHF(float v) {
    for (PhaserCore* core : {&left_, &right_}) {
        Phaser_SetHF(*core, v);
        const_by_sampfreq(*core);
        Phaser_SetMode(*core, 1.0f);
    }
}

void Phaser_Qmt::Reset() {
    memoryL_ = 0.0f;
    memoryR_ = 0.0f;
}

namespace {
inline float gate(float v) { return std::fabs(v) < Phaser_Qmt::kLoopGate ? 0.0f : v; }
}  // namespace

// One sample through a core's all-pass chains, from the gated loop memory.
inline float Phaser_Qmt::loop(PhaserCore& core, float memory) {
    return Phaser_ProcessSample(core, gate(memory));
}

inline void Phaser_Qmt::monoFrame(const float* in, int i) {
    const float x = in[i] + EPSILON;
    const float v = loop(left_, memoryL_);
    memoryL_ = gate(v * feedback_ + x);
    const float dry = dry_.getValue();
    const float wet = wet_.getValue();
    work_[0][i] = v * wet + x * dry;
}

void Phaser_Qmt::ProcessMono(float* const* inputs, int n) {
    for (int i = 0; i < n; ++i) monoFrame(inputs[0], i);
}

void Phaser_Qmt::ProcessMonoStereo(float* const* inputs, int n) {
    const float* in = inputs[0];
    float* workL = work_[0].get();
    float* workR = work_[1].get();
    for (int i = 0; i < n; ++i) {
        const float x = in[i] + EPSILON;
        const float vL = loop(left_, memoryL_);
        const float vR = loop(right_, memoryR_);
        memoryL_ = gate(feedback_ * (0.2f * vL + vR) + x);
        memoryR_ = gate(feedback_ * (vL - 0.2f * vR) + x);
        const float wet = wet_.getValue();
        const float dry = dry_.getValue();
        workL[i] = vL * wet + x * dry;
        workR[i] = vR * wet + x * dry;
        widened_[i] = wet > 0.01f;
    }
    widenWetFrames(n);
}

inline void Phaser_Qmt::stereoFrame(const float* inL, const float* inR, int i) {
    // One wet and one dry step per frame, shared by both channels.
    const float wet = wet_.getValue();
    const float dry = dry_.getValue();
    const float xL = inL[i] + EPSILON;
    const float vL = loop(left_, memoryL_);
    memoryL_ = gate(vL * feedback_ + xL);
    work_[0][i] = vL * wet + xL * dry;
    const float xR = inR[i] + EPSILON;
    const float vR = loop(right_, memoryR_);
    memoryR_ = gate(vR * feedback_ + xR);
    work_[1][i] = vR * wet + xR * dry;
    widened_[i] = wet > 0.01f;
}

void Phaser_Qmt::ProcessStereo(float* const* inputs, int n) {
    for (int i = 0; i < n; ++i) stereoFrame(inputs[0], inputs[1], i);
    widenWetFrames(n);
}

void Phaser_Qmt::widenWetFrames(int n) {
    for (int start = 0; start < n;) {
        if (!widened_[start]) {
            ++start;
            continue;
        }
        int end = start + 1;
        while (end < n && widened_[end]) ++end;
        float* work[2] = {work_[0].get() + start, work_[1].get() + start};
        width_->ProcessSamples(work, work, end - start, 2);
        start = end;
    }
}

void Phaser_Qmt::restartNonFinite() {
    auto restart = [](PhaserCore& core, float& memory) {
        if (std::isfinite(memory) && Phaser_IsFinite(core)) return;
        Phaser_ResetMemories(core);
        memory = 0.0f;
    };
    restart(left_, memoryL_);
    if (form_ != &Phaser_Qmt::ProcessMono) restart(right_, memoryR_);
}

void Phaser_Qmt::outputStage(float* const* outputs, int channels, int n, int accumulate) {
    // Silence only once the gain has settled at next to nothing: a ramp runs frame by frame,
    // so where the host cuts its blocks changes nothing, and the first step of a fade-in from
    // 0 is no reason to drop the whole block it starts in.
    if (!outputGain_.isTransient() && outputGain_.getValue() <= 0.005f) {
        for (int c = 0; c < channels; ++c) std::fill_n(work_[c].get(), n, 0.0f);
    } else {
        // The gain on the way out, one step per frame.
        float* out[2] = {outputs[0], channels > 1 ? outputs[1] : nullptr};
        const float* work[2] = {work_[0].get(), work_[1].get()};
        for (int i = 0; i < n; ++i) {
            const float gi = outputGain_.getValue();
            for (int c = 0; c < channels; ++c) {
                if (accumulate)
                    out[c][i] += work[c][i] * gi;
                else
                    out[c][i] = work[c][i] * gi;
            }
        }
        return;
    }
    for (int c = 0; c < channels; ++c) {
        const float* work = work_[c].get();
        float* out = outputs[c];
        if (accumulate)
            for (int i = 0; i < n; ++i) out[i] += work[i];
        else
            std::copy_n(work, n, out);
    }
}

void Phaser_Qmt::ProcessSamples(float* const* inputs, float* const* outputs, int n,
                                int accumulate) {
    if (!form_) return;
    const int channels = std::min(channels_, outputs_);
    for (int done = 0; done < n;) {
        const int k = std::min(blockSize_, n - done);
        float* in[2] = {inputs[0] + done, nullptr};
        if (form_ == &Phaser_Qmt::ProcessStereo) in[1] = inputs[1] + done;
        float* out[2] = {outputs[0] + done, channels > 1 ? outputs[1] + done : nullptr};
        (this->*form_)(in, k);
        restartNonFinite();
        outputStage(out, channels, k, accumulate);
        done += k;
    }
}

void Phaser_Qmt::ProcessTogether(Phaser_Qmt& stereo, float* const* inputs, float* const* outputs, int accumulate,
                                 Phaser_Qmt& mono, float* monoOutput, int n) {
    float* side[2] = {monoOutput, nullptr};  // the second is never read: one channel
    if (stereo.form_ != &Phaser_Qmt::ProcessStereo || mono.form_ != &Phaser_Qmt::ProcessMono ||
        stereo.blockSize_ != mono.blockSize_ || mono.outputs_ < 1) {
        mono.ProcessSamples(inputs, side, n, 0);
        stereo.ProcessSamples(inputs, outputs, n, accumulate);
        return;
    }
    const int channels = std::min(stereo.channels_, stereo.outputs_);
    for (int done = 0; done < n;) {
        const int k = std::min(stereo.blockSize_, n - done);
        const float* inL = inputs[0] + done;
        const float* inR = inputs[1] + done;
        for (int i = 0; i < k; ++i) {
            mono.monoFrame(inL, i);
            stereo.stereoFrame(inL, inR, i);
        }
        stereo.widenWetFrames(k);
        mono.restartNonFinite();
        stereo.restartNonFinite();
        side[0] = monoOutput + done;
        mono.outputStage(side, 1, k, 0);
        float* out[2] = {outputs[0] + done, channels > 1 ? outputs[1] + done : nullptr};
        stereo.outputStage(out, channels, k, accumulate);
        done += k;
    }
}

}  // namespace phaser
