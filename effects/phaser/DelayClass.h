#pragma once
// A block delay line: one buffer per channel of (largest block + delay) floats whose first
// `delay` entries hold the samples still to come out.

#include <memory>

namespace phaser {

class DelayClass {
public:
    DelayClass(int channels, int delay, int largestBlock);
    virtual ~DelayClass();

    // True when every channel has its buffer.
    virtual bool IsInit() const;
    // Makes new buffers for d samples of delay (allocates: call outside processing).
    virtual void SetDelay(int delay);
    virtual void ProcessSamples(float* const* inputs, int inputOffset, float* const* outputs,
                                int outputOffset, int frames);
    // Clears the held samples.
    virtual void Reset();

    int channels() const { return channels_; }
    int delay() const { return delay_; }
    int largestBlock() const { return largestBlock_; }

private:
    int channels_;
    int delay_;
    int largestBlock_;
    std::unique_ptr<std::unique_ptr<float[]>[]> buffers_;
};

}  // namespace phaser
