#pragma once
// The twin-tap delay's engine: two echo lines panned across the outputs and mixed with the
// dry signal through two smoothed gains.

#include <memory>

#include "effects/framework/vdr_std/SmoothParameter.h"

namespace twindelay {

class EchoPan;

class Twindelay_Qmt {
public:
    // Both echo buffers (ten seconds each) and the work buffers are made here.
    Twindelay_Qmt(int inputs, int sampleRate, int outputs, int blockSize);
    ~Twindelay_Qmt();
    Twindelay_Qmt(const Twindelay_Qmt&) = delete;
    Twindelay_Qmt& operator=(const Twindelay_Qmt&) = delete;

    // False when an echo buffer could not be allocated.
    bool IsInit() const;

    void SetTime1(float seconds);
    void SetTime2(float seconds);
    void SetFeedback(float f);
    // 0.5 gives dry and wet 1; above it the dry part falls to 0, below it the wet part does.
    // The gains ramp, except before the first block, when a fresh engine takes them at once.
    void SetMix(float m);
    void SetPan1(float p);  // 0 left .. 1 right
    void SetPan2(float p);
    void Reset();
    // accumulate 1 adds into the outputs, 0 replaces them.
    void ProcessSamples(float* const* inputs, float* const* outputs, int n, int accumulate);

    const EchoPan& echo1() const { return *echo1_; }
    const EchoPan& echo2() const { return *echo2_; }
    int sampleRate() const { return sampleRate_; }
    float time1() const { return time1_; }
    float time2() const { return time2_; }

private:
    using Form = void (Twindelay_Qmt::*)(float* const*, float* const*, int, int);
    void ProcessMono(float* const* inputs, float* const* outputs, int n, int accumulate);
    void ProcessMonoStereo(float* const* inputs, float* const* outputs, int n, int accumulate);
    void ProcessStereo(float* const* inputs, float* const* outputs, int n, int accumulate);
    void pan(const float* dryL, const float* dryR, float* const* outputs, int n, int accumulate);

    int sampleRate_;
    float pan1_ = 0.5f;  // 1 - pan position 1: echo 1's share in the left output
    float pan2_ = 0.5f;  // pan position 2: echo 2's share in the right output
    float time1_ = 0.0f, time2_ = 0.0f;
    std::unique_ptr<EchoPan> echo1_, echo2_;
    int blockSize_;
    vdr_std::SmoothParameter<float> dry_{0.01f};
    vdr_std::SmoothParameter<float> wet_{0.01f};
    std::unique_ptr<float[]> work_[2];
    Form form_ = nullptr;
    int outputs_ = 0;
    // No block processed yet: a mix set now takes its gains at once.
    bool fresh_ = true;
};

}  // namespace twindelay
