#pragma once
// Removes the constant bias that the first clipping stage adds: a one-pole low-pass estimate
// of the mean, subtracted from the signal.

#include <memory>

namespace overdrive {

class DC_Compensate {
public:
    explicit DC_Compensate(int numChannels);
    ~DC_Compensate();
    // in and out may be the same buffers.
    void Process(float* const* in, float* const* out, int frames);
    float state(int channel) const { return state_[channel]; }

private:
    int numChannels_;
    std::unique_ptr<float[]> state_;
};

}  // namespace overdrive
