#include "effects/overdrive/DC_Compensate.h"

namespace overdrive {

DC_Compensate::DC_Compensate(int numChannels)
    : numChannels_(numChannels), state_(std::make_unique<float[]>(numChannels > 0 ? numChannels : 1)) {}

DC_Compensate::~DC_Compensate() = default;

void DC_Compensate::Process(float* const* in, float* const* out, int frames) {
    for (int c = 0; c < numChannels_; ++c) {
        const float* x = in[c];
        float* y = out[c];
        float s = state_[c];
        for (int n = 0; n < frames; ++n) {
            const float v = x[n];
            s = 0.0003f * v + 0.9997f * s;
            y[n] = v - s;
        }
        state_[c] = s;
    }
}

}  // namespace overdrive
