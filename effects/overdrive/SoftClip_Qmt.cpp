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

namespace {

// The curve on every lane of F, each lane the operations of the scalar curve in its order (the
// branches become selects), so the samples are the same bit for bit. frames is a multiple of
// the lanes. Always inlined: in the wide function below it becomes AVX2 code.
template <class F, class Bits>
__attribute__((always_inline)) inline void clipLanes(const float* x, const float* drive, float* y, int frames,
                                                     float slope, float inMin, float outMin) {
    constexpr int kLanes = int(sizeof(F) / sizeof(float));
    const F zero = {};
    const F ceiling = zero + SoftClip_Qmt::kInputCeiling, knee = zero + SoftClip_Qmt::kKnee,
            makeUp = zero + SoftClip_Qmt::kMakeUp;
    const F slopes = zero + slope, inMins = zero + inMin, outMins = zero + outMin;
    const F one = zero + 1.0f, minusOne = zero - 1.0f;
    const Bits sign = Bits{} + INT32_MIN;
    for (int k = 0; k < frames; k += kLanes) {
        F v, d;
        std::memcpy(&v, x + k, sizeof v);
        std::memcpy(&d, drive + k, sizeof d);
        v = v * d;
        F a = F(Bits(v) & ~sign);
        a = a >= ceiling ? ceiling : a;
        const F t = slopes * (a - inMins) + outMins;
        const F over = t > knee ? t - knee : zero;
        const F r = makeUp * (t - over * over * over);
        F c = F((Bits(r) & ~sign) | (Bits(v) & sign));
        c = c > one ? one : c < minusOne ? minusOne : c;
        std::memcpy(y + k, &c, sizeof c);
    }
}

using Four = float __attribute__((vector_size(16)));
using FourBits = int __attribute__((vector_size(16)));
using Eight = float __attribute__((vector_size(32)));
using EightBits = int __attribute__((vector_size(32)));

// Returns the frames done, a multiple of four.
int clipNarrow(const float* x, const float* drive, float* y, int frames, float slope, float inMin, float outMin) {
    const int done = frames - frames % 4;
    clipLanes<Four, FourBits>(x, drive, y, done, slope, inMin, outMin);
    return done;
}

#if defined(__x86_64__)
// Eight at a time, then four; a multiple of four.
__attribute__((target("avx2"))) int clipWide(const float* x, const float* drive, float* y, int frames,
                                             float slope, float inMin, float outMin) {
    const int eights = frames - frames % 8;
    clipLanes<Eight, EightBits>(x, drive, y, eights, slope, inMin, outMin);
    const int done = frames - frames % 4;
    clipLanes<Four, FourBits>(x + eights, drive + eights, y + eights, done - eights, slope, inMin, outMin);
    return done;
}
#endif

}  // namespace

int SoftClip_Qmt::clipLanes(const float* x, const float* drive, float* y, int frames) const {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return clipWide(x, drive, y, frames, transform_.slope(), transform_.inMin(), transform_.outMin());
#endif
    return clipNarrow(x, drive, y, frames, transform_.slope(), transform_.inMin(), transform_.outMin());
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
            const int done = clipLanes(x, drive, y, n);
            Transform map = transform_;
            for (int k = done; k < n; ++k) {
                const float v = x[k] * drive[k];
                // The curve of |v| with the sign of v; 0 stays 0.
                const float s = std::copysign(Saturation(map, v), v);
                y[k] = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
            }
        }
    }
}

}  // namespace overdrive
