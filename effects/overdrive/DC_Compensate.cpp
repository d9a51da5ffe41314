#include "effects/overdrive/DC_Compensate.h"

namespace overdrive {

DC_Compensate::DC_Compensate(int numChannels)
    : numChannels_(numChannels), state_(std::make_unique<double[]>(numChannels > 0 ? numChannels : 1)) {}

DC_Compensate::~DC_Compensate() = default;

void DC_Compensate::Process(float* const* in, float* const* out, int frames) {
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
