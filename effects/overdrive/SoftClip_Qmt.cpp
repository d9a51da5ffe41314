#include "effects/overdrive/SoftClip_Qmt.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace overdrive {

SoftClip_Qmt::SoftClip_Qmt(int numChannels)
    : numChannels_(numChannels),
      transform_(0.0f, kInputCeiling, 0.0f, 1.0f, 0) {
    SetDriveNow(1.0f);
}

SoftClip_Qmt::~SoftClip_Qmt() = default;

void SoftClip_Qmt::Reset() { drive_.setValue(1.0f); }

void SoftClip_Qmt::SetDrive(float d) { drive_.setValue(d); }

// Four samples at a time, each lane the operations of the scalar curve in its order (the
// branches become selects), so the samples are the same bit for bit.
void SoftClip_Qmt::clipFour(const float* x, const float* drive, float* y, int frames) const {
    using Four = float __attribute__((vector_size(16)));
    using Bits = int __attribute__((vector_size(16)));
    auto splat = [](float v) { return Four{v, v, v, v}; };
    const Four ceiling = splat(kInputCeiling), knee = splat(kKnee), makeUp = splat(kMakeUp);
    const Four slope = splat(transform_.slope()), inMin = splat(transform_.inMin()),
               outMin = splat(transform_.outMin());
    const Four one = splat(1.0f), minusOne = splat(-1.0f), zero = splat(0.0f);
    const Bits sign = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    for (int k = 0; k < frames; k += 4) {
        Four v, d;
        std::memcpy(&v, x + k, sizeof v);
        std::memcpy(&d, drive + k, sizeof d);
        v = v * d;
        Four a = Four(Bits(v) & ~sign);
        a = a >= ceiling ? ceiling : a;
        const Four t = slope * (a - inMin) + outMin;
        const Four over = t > knee ? t - knee : zero;
        const Four r = makeUp * (t - over * over * over);
        Four c = Four((Bits(r) & ~sign) | (Bits(v) & sign));
        c = c > one ? one : c < minusOne ? minusOne : c;
        std::memcpy(y + k, &c, sizeof c);
    }
}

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
            const int wide = n - n % 4;
            clipFour(x, drive, y, wide);
            Transform map = transform_;
            for (int k = wide; k < n; ++k) {
                const float v = x[k] * drive[k];
                // The curve of |v| with the sign of v; 0 stays 0.
                const float s = std::copysign(Saturation(map, v), v);
                y[k] = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
            }
        }
    }
}

}  // namespace overdrive
