/*
 * Offers each mapping in two ways: ProcessSample follows the mode chosen at construction, while
 * ProcessSampleLin is inline for callers that know their mapping is linear, as SoftClip_Qmt does.
 */
#pragma once
// A mapping of one range onto another, linear or logarithmic (the output side in decades).

namespace overdrive {

class Transform {
public:
    // mode 0 linear, anything else logarithmic.
    Transform(float inMin, float inMax, float outMin, float outMax, int mode);
    virtual ~Transform();

    virtual float ProcessSample(const float& x);
    float RevProcessSample(const float& y);
    void SetScaling(float inMin, float inMax, float outMin, float outMax);

    float ProcessSampleLin(const float& x) { return slope_ * (x - inMin_) + outMin_; }
    float ProcessSampleLog(const float& x);
    float RevProcessSampleLin(const float& y);
    float RevProcessSampleLog(const float& y);
    void ChangeScaling(float inMin, float inMax, float outMin, float outMax);
    void ChangeScalingLog(float inMin, float inMax, float outMin, float outMax);

    // SoftClip_Qmt hands these three to its vector code, which repeats the formula of
    // ProcessSampleLin; the two must stay in step.
    float slope() const { return slope_; }
    float inMin() const { return inMin_; }
    // In logarithmic mode this is the log10 of the limit, not the limit itself.
    float outMin() const { return outMin_; }

private:
    float inMin_ = 0.0f, inMax_ = 1.0f, outMin_ = 0.0f, outMax_ = 1.0f;
    float slope_ = 1.0f;
    // All three pointers must belong to the same mode, since the slope and output limits mean
    // different things in each.
    float (Transform::*forward_)(const float&);
    float (Transform::*reverse_)(const float&);
    void (Transform::*setScaling_)(float, float, float, float);
};

}  // namespace overdrive
