#include "effects/overdrive/SoftClip_Qmt.h"

#include <algorithm>
#include <cmath>

namespace overdrive {

SoftClip_Qmt::SoftClip_Qmt(int numChannels)
    : numChannels_(numChannels),
      transform_(0.0f, kInputCeiling, 0.0f, 1.0f, 0) {
    SetDriveNow(1.0f);
}

SoftClip_Qmt::~SoftClip_Qmt() = default;

void SoftClip_Qmt::Reset() { drive_.setValue(1.0f); }

void SoftClip_Qmt::SetDrive(float d) { drive_.setValue(d); }

void SoftClip_Qmt::ProcessSamples(float** in, float** out, int frames) {
    // The drive steps once per frame; its values for a stretch of frames come first so that
    // each channel's loop is straight.
    constexpr int kStretch = 64;
    float drive[kStretch];
    for (int start = 0; start < frames; start += kStretch) {
        const int n = std::min(kStretch, frames - start);
        for (int k = 0; k < n; ++k) drive[k] = drive_.getValue();
        for (int c = 0; c < numChannels_; ++c) {
            const float* x = in[c] + start;
            float* y = out[c] + start;
            for (int k = 0; k < n; ++k) {
                const float v = x[k] * drive[k];
                // The curve of |v| with the sign of v; 0 stays 0.
                const float s = std::copysign(GetNewSaturationValue(v), v);
                y[k] = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
            }
        }
    }
}

}  // namespace overdrive
