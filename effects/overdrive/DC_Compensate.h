#pragma once
// Removes the constant bias that the first clipping stage adds: a one-pole low-pass estimate
// of the mean, subtracted from the signal. The estimate is kept in double precision: in
// single precision it stalls about 1e-5 away from a constant input, and that offset is what
// the blocker would play for ever.

#include <cmath>
#include <memory>

namespace overdrive {

class DC_Compensate {
public:
    explicit DC_Compensate(int numChannels);
    ~DC_Compensate();
    // in and out may be the same buffers.
    void Process(float* const* in, float* const* out, int frames);
    // At rest on a constant input of level on every channel: that input gives exactly 0.
    void SetRest(float level);
    // Where a channel starts again when a NaN or an infinity reached its estimate (which would
    // otherwise keep it for ever): at rest on level. The state stays as it is.
    void SetRecovery(float level) { recovery_ = level; }
    double state(int channel) const { return state_[channel]; }

    // Two channels' estimates in the two lanes of a register, for running the blocker sample by
    // sample with the sections after it: each lane is exactly the one-channel loop.
    using Pair = double __attribute__((vector_size(16)));
    struct PairState {
        Pair s;
        // v: the input, then the output.
        __attribute__((always_inline)) void step(Pair& v)
        {
            // The pole is 0.9997; written as a step towards the input, the gain at DC is
            // exactly 1, so a constant input at rest gives exactly 0.
            const Pair pole = {0.0003, 0.0003};
            s += pole * (v - s);
            v -= s;
        }
    };
    // For a blocker of two channels.
    PairState loadPair() const { return PairState{{state_[0], state_[1]}}; }
    void storePair(const PairState& p)
    {
        state_[0] = recovered(p.s[0]);
        state_[1] = recovered(p.s[1]);
    }

private:
    double recovered(double s) const { return std::isfinite(s) ? s : recovery_; }

    int numChannels_;
    double recovery_ = 0.0;
    std::unique_ptr<double[]> state_;
};

}  // namespace overdrive
