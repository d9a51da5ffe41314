#include "effects/overdrive/DC_Compensate.h"

namespace overdrive {

DC_Compensate::DC_Compensate(int numChannels)
    : numChannels_(numChannels), state_(std::make_unique<double[]>(numChannels > 0 ? numChannels : 1)) {}

DC_Compensate::~DC_Compensate() = default;

void DC_Compensate::Process(float* const* in, float* const* out, int frames) {
    if (numChannels_ == 2) {
        // Both channels in the two lanes of one register, each lane the loop below step for
        // step (the same samples bit for bit): the two recursions overlap.
        using Pair = double __attribute__((vector_size(16)));
        const Pair pole = {0.0003, 0.0003};
        Pair s = {state_[0], state_[1]};
        const float* xl = in[0];
        const float* xr = in[1];
        float* yl = out[0];
        float* yr = out[1];
        for (int n = 0; n < frames; ++n) {
            const Pair v = {double(xl[n]), double(xr[n])};
            s += pole * (v - s);
            const Pair y = v - s;
            yl[n] = static_cast<float>(y[0]);
            yr[n] = static_cast<float>(y[1]);
        }
        state_[0] = s[0];
        state_[1] = s[1];
        return;
    }
    for (int c = 0; c < numChannels_; ++c) {
        const float* x = in[c];
        float* y = out[c];
        double s = state_[c];
        for (int n = 0; n < frames; ++n) {
            const double v = x[n];
            // The pole is 0.9997; written as a step towards the input, the gain at DC is exactly
            // 1, so a constant input at rest gives exactly 0.
            s += 0.0003 * (v - s);
            y[n] = static_cast<float>(v - s);
        }
        state_[c] = s;
    }
}

void DC_Compensate::SetRest(float level) {
    for (int c = 0; c < numChannels_; ++c) state_[c] = level;
}

}  // namespace overdrive
