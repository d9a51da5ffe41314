#pragma once
// One echo line of the twin-tap delay: a circular buffer of ten seconds with feedback.

#include <memory>

namespace twindelay {

class EchoPan {
public:
    explicit EchoPan(float sampleRate);
    ~EchoPan();

    // make != 0: allocates a zeroed buffer when there is none; make == 0 frees it.
    // Answers false when the buffer could not be made.
    bool AllocateBuffers(int make);
    // Delay in samples = seconds * rate, truncated and held within 0 .. buffer length.
    void SetDelay(float seconds);
    void SetFeedback(float feedback) { feedback_ = feedback; }
    void Reset();
    // Input and output may be the same buffer. Without a buffer only a delay of 0 passes
    // anything (the input); otherwise the output is silence.
    void ProcessMono(const float* input, float* output, int n);

    int delaySamples() const { return delay_; }
    int length() const { return length_; }
    float feedback() const { return feedback_; }
    bool hasBuffer() const { return buffer_ != nullptr; }

private:
    std::unique_ptr<float[]> buffer_;
    float sampleRate_;
    float feedback_ = 0.5f;
    int write_ = 0;
    int read_ = 0;
    int delay_ = 0;
    int length_;
};

}  // namespace twindelay
