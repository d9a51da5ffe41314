#include "effects/overdrive/SoftClip_Qmt.h"

#include <cmath>

namespace overdrive {

SoftClip_Qmt::SoftClip_Qmt(int numChannels)
    : numChannels_(numChannels),
      transform_(0.0f, kInputCeiling, 0.0f, 1.0f, 0) {
    Reset();
}

SoftClip_Qmt::~SoftClip_Qmt() = default;

void SoftClip_Qmt::Reset() { drive_.setValue(1.0f); }

void SoftClip_Qmt::SetDrive(float d) { drive_.setValue(d); }

float SoftClip_Qmt::GetNewSaturationValue(float x) {
    float a = std::fabs(x);
    if (a >= kInputCeiling) a = kInputCeiling;
    // The stage's mapping is linear: its forward operation directly.
    float y = transform_.ProcessSampleLin(a);
    if (y > kKnee) {
        const float over = y - kKnee;
        y = y - over * over * over;
    }
    return kMakeUp * y;
}

void SoftClip_Qmt::ProcessSamples(float** in, float** out, int frames) {
    for (int n = 0; n < frames; ++n) {
        const float g = drive_.getValue();
        for (int c = 0; c < numChannels_; ++c) {
            float v = in[c][n] * g;
            if (v > 0.0f)
                v = GetNewSaturationValue(v);
            else if (v < 0.0f)
                v = -GetNewSaturationValue(v);
            if (v > 1.0f) v = 1.0f;
            if (v < -1.0f) v = -1.0f;
            out[c][n] = v;
        }
    }
}

}  // namespace overdrive
