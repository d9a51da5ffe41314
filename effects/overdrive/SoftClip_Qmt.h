#pragma once
// One clipping stage of the overdrive: a ramped drive gain into a soft saturation curve,
// clamped to -1..1.

#include <cmath>

#include "effects/framework/vdr_std/SmoothParameter.h"
#include "effects/overdrive/Transform.h"

namespace overdrive {

class SoftClip_Qmt {
public:
    static constexpr float kInputCeiling = 1.49619f;
    static constexpr float kKnee = 0.4f;
    static constexpr float kMakeUp = 1.2738854f;

    explicit SoftClip_Qmt(int numChannels);
    ~SoftClip_Qmt();

    // The drive ramps back towards 1.
    void Reset();
    // The drive ramps towards d at 0.01 per sample.
    void SetDrive(float d);
    // The drive is d from the next sample on, without a ramp.
    void SetDriveNow(float d) { drive_.setValueImmediate(d); }
    // A ramp under way ends on its target at once.
    void SettleDrive() { drive_.setValueImmediate(drive_.getTarget()); }
    // What a constant input of x gives once the drive has reached its target.
    float SettledOutput(float x) {
        const float v = x * drive_.getTarget();
        const float s = std::copysign(GetNewSaturationValue(v), v);
        return s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
    }
    // One drive step per frame, shared by every channel, so the channels stay alike while
    // the drive moves. in and out may be the same buffers.
    void ProcessSamples(float** in, float** out, int frames);
    // The curve for x > 0 (it answers the curve of |x|).
    float GetNewSaturationValue(float x) { return Saturation(transform_, x); }

    float drive() const { return drive_.getTarget(); }

private:
    // Frames from the start, as many lanes at a time as the processor has; returns how many,
    // the rest (fewer than four) for the scalar curve.
    int clipLanes(const float* x, const float* drive, float* y, int frames) const;
    static float Saturation(Transform& map, float x) {
        float a = std::fabs(x);
        a = a >= kInputCeiling ? kInputCeiling : a;
        // The stage's mapping is linear: its forward operation directly.
        const float y = map.ProcessSampleLin(a);
        // Above the knee the curve bends by the cube of the excess; below it stays straight.
        const float over = y > kKnee ? y - kKnee : 0.0f;
        return kMakeUp * (y - over * over * over);
    }

    int numChannels_;
    vdr_std::SmoothParameter<float> drive_{0.01f};
    Transform transform_;  // linear, 0..1.49619 onto 0..1
};

}  // namespace overdrive
