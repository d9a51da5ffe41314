/*
 * Runs the blocker over whole buffers, carrying each channel's estimate from one call to the next
 * in state_.
 */
#include "effects/overdrive/DC_Compensate.h"

namespace overdrive {

DC_Compensate::DC_Compensate(int numChannels)
    : numChannels_(numChannels), state_(std::make_unique<double[]>(numChannels > 0 ? numChannels : 1)) {}

DC_Compensate::~DC_Compensate() = default;

void DC_Compensate::Process(float* const* in, float* const* out, int frames) {
    if (numChannels_ == 2) {
        // Both channels in the two lanes of one register: the two recursions overlap.
        PairState p = loadPair();
        const float* xl = in[0];
        const float* xr = in[1];
        float* yl = out[0];
        float* yr = out[1];
        for (int n = 0; n < frames; ++n) {
            // Both inputs are read before either output is written, which is what lets in and out
            // share buffers.
            Pair y = {double(xl[n]), double(xr[n])};
            p.step(y);
            yl[n] = static_cast<float>(y[0]);
            yr[n] = static_cast<float>(y[1]);
        }
        storePair(p);
        return;
    }
    for (int c = 0; c < numChannels_; ++c) {
        const float* x = in[c];
        float* y = out[c];
        double s = state_[c];
        for (int n = 0; n < frames; ++n) {
            const double v = x[n];
            // As PairState::step.
            s += 0.0003 * (v - s);
            y[n] = static_cast<float>(v - s);
        }
        // Checked once per block: a NaN spoils the rest of this block, and the next starts from
        // recovery_.
        state_[c] = recovered(s);
    }
}

// Also moves the recovery level. With s equal to the input, v - s is 0, so the estimate stays put.
void DC_Compensate::SetRest(float level) {
    for (int c = 0; c < numChannels_; ++c) state_[c] = level;
    recovery_ = level;
}

}  // namespace overdrive
