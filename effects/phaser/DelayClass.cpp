/*
 * Delays each channel by a fixed number of samples, carrying the end of one block over to the
 * start of the next. SetDelay allocates the buffers and zeroes the held part; a failed allocation
 * leaves a null pointer, which IsInit detects and which turns Reset and ProcessSamples into
 * no-ops.
 */
#include "effects/phaser/DelayClass.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace phaser {

DelayClass::DelayClass(int channels, int delay, int largestBlock)
    : channels_(std::max(channels, 0)), delay_(0), largestBlock_(std::max(largestBlock, 1)) {
    // The buffers are sized from the channel count and largest block, so those members must be set
    // first.
    SetDelay(delay);
}

DelayClass::~DelayClass() = default;

bool DelayClass::IsInit() const {
    if (!buffers_) return false;
    for (int c = 0; c < channels_; ++c)
        if (!buffers_[c]) return false;
    return true;
}

void DelayClass::SetDelay(int delay) {
    delay_ = std::max(delay, 0);
    buffers_.reset(new (std::nothrow) std::unique_ptr<float[]>[channels_]);
    if (!buffers_) return;
    const size_t length = static_cast<size_t>(largestBlock_) + static_cast<size_t>(delay_);
    for (int c = 0; c < channels_; ++c) {
        buffers_[c].reset(new (std::nothrow) float[length]);
        if (!buffers_[c]) return;
        // Only the held part needs zeros; the space behind it is written before it is read.
        std::fill_n(buffers_[c].get(), delay_, 0.0f);
    }
}

void DelayClass::Reset() {
    if (!IsInit()) return;
    for (int c = 0; c < channels_; ++c) std::fill_n(buffers_[c].get(), delay_, 0.0f);
}

void DelayClass::ProcessSamples(float* const* inputs, int inputOffset, float* const* outputs,
                                int outputOffset, int frames) {
    if (!IsInit() || frames <= 0) return;
    const int D = delay_;
    for (int c = 0; c < channels_; ++c) {
        const float* src = inputs[c] + inputOffset;
        float* dst = outputs[c] + outputOffset;
        float* buffer = buffers_[c].get();
        // In place, the direct copy would overwrite input still to be saved; with fewer frames
        // than D, the held samples cannot all come out.
        if (src == dst || frames < D) {
            // Through the buffer, one largest block at a time.
            for (int done = 0; done < frames;) {
                const int k = std::min(largestBlock_, frames - done);
                std::memcpy(buffer + D, src + done, sizeof(float) * k);
                std::memcpy(dst + done, buffer, sizeof(float) * k);
                // The regions overlap when k < D, hence memmove.
                std::memmove(buffer, buffer + k, sizeof(float) * D);
                done += k;
            }
        } else {
            // With D = 3 and 8 frames, 3 held samples come out, then 5 inputs, and the last 3
            // inputs are held.
            std::memcpy(dst, buffer, sizeof(float) * D);
            std::memcpy(dst + D, src, sizeof(float) * (frames - D));
            std::memcpy(buffer, src + frames - D, sizeof(float) * D);
        }
    }
}

}  // namespace phaser
