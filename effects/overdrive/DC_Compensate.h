#pragma once
// Removes the constant bias that the first clipping stage adds: a one-pole low-pass estimate
// of the mean, subtracted from the signal. The estimate is kept in double precision: in
// single precision it stalls about 1e-5 away from a constant input, and that offset is what
// the blocker would play for ever.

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
    double state(int channel) const { return state_[channel]; }

private:
    int numChannels_;
    std::unique_ptr<double[]> state_;
};

}  // namespace overdrive
