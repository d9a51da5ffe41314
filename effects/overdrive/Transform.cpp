/*
 * Maps values with an offset and a slope. The constructor chooses the linear or the logarithmic
 * set of functions once, and later calls go through the stored pointers without testing the mode.
 */
#include "effects/overdrive/Transform.h"

#include <cmath>

namespace overdrive {

Transform::Transform(float inMin, float inMax, float outMin, float outMax, int mode) {
    if (mode == 0) {
        forward_ = &Transform::ProcessSampleLin;
        reverse_ = &Transform::RevProcessSampleLin;
        setScaling_ = &Transform::ChangeScaling;
    } else {
        forward_ = &Transform::ProcessSampleLog;
        reverse_ = &Transform::RevProcessSampleLog;
        setScaling_ = &Transform::ChangeScalingLog;
    }
    // Must follow the pointer assignments, because SetScaling calls through setScaling_.
    SetScaling(inMin, inMax, outMin, outMax);
}

Transform::~Transform() = default;

float Transform::ProcessSample(const float& x) { return (this->*forward_)(x); }
float Transform::RevProcessSample(const float& y) { return (this->*reverse_)(y); }

void Transform::SetScaling(float inMin, float inMax, float outMin, float outMax) {
    (this->*setScaling_)(inMin, inMax, outMin, outMax);
}

// With 0..1 mapped onto 1..100 the slope is 2 decades, so 0.5 gives 10^1 = 10.
float Transform::ProcessSampleLog(const float& x) {
    return std::pow(10.0f, slope_ * (x - inMin_) + outMin_);
}

float Transform::RevProcessSampleLin(const float& y) { return inMin_ + (y - outMin_) / slope_; }

float Transform::RevProcessSampleLog(const float& y) {
    return inMin_ + (std::log10(y) - outMin_) / slope_;
}

void Transform::ChangeScaling(float inMin, float inMax, float outMin, float outMax) {
    inMin_ = inMin;
    inMax_ = inMax;
    outMin_ = outMin;
    outMax_ = outMax;
    // inMin and inMax must differ, and the reverse mapping also needs a slope other than 0.
    // 0..1.49619 onto 0..1 gives about 0.668.
    slope_ = (outMax - outMin) / (inMax - inMin);
}

void Transform::ChangeScalingLog(float inMin, float inMax, float outMin, float outMax) {
    inMin_ = inMin;
    inMax_ = inMax;
    // Both output limits must be above 0 for the logarithm to be finite.
    outMin_ = std::log10(outMin);
    outMax_ = std::log10(outMax);
    slope_ = (outMax_ - outMin_) / (inMax - inMin);
}

}  // namespace overdrive
