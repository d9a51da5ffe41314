#include "effects/twindelay/EchoPan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace twindelay {

namespace {
constexpr float kEpsilon = 1e-30f;
}

EchoPan::EchoPan(float sampleRate)
    : sampleRate_(sampleRate), length_(10 * static_cast<int>(sampleRate)) {
    SetFeedback(0.5f);
    SetDelay(0.1f);
}

EchoPan::~EchoPan() = default;

bool EchoPan::AllocateBuffers(int make) {
    if (!make) {
        buffer_.reset();
        return true;
    }
    if (!buffer_ && length_ > 0) buffer_.reset(new (std::nothrow) float[length_]());
    return buffer_ != nullptr;
}

void EchoPan::SetDelay(float seconds) {
    const double samples = static_cast<double>(seconds) * sampleRate_;
    // Held within the buffer before the conversion, so no time can overflow the integer.
    delay_ = samples >= length_ ? length_ : samples > 0.0 ? static_cast<int>(samples) : 0;
    read_ = write_ - delay_;
    if (read_ < 0) read_ += length_;
}

void EchoPan::Reset() {
    if (buffer_) std::fill_n(buffer_.get(), length_, 0.0f);
}

void EchoPan::ProcessMono(const float* input, float* output, int n) {
    if (delay_ == 0) {
        if (input != output) std::memmove(output, input, sizeof(float) * std::max(n, 0));
        return;
    }
    if (!buffer_) {
        std::fill_n(output, std::max(n, 0), 0.0f);
        return;
    }
    float* buffer = buffer_.get();
    const float feedback = feedback_;
    int read = read_, write = write_;
    for (int done = 0; done < n;) {
        // A straight run up to where either position meets the buffer's end.
        const int run = std::min({n - done, length_ - read, length_ - write});
        for (int k = 0; k < run; ++k) {
            const float y = buffer[read + k] + kEpsilon;
            const float w = y * feedback + (input[done + k] + kEpsilon);
            // A NaN or an infinity would come round again at every pass of the feedback:
            // silence takes its place in the line.
            buffer[write + k] = std::isfinite(w) ? w : 0.0f;
            output[done + k] = y;
        }
        done += run;
        read += run;
        write += run;
        if (read == length_) read = 0;
        if (write == length_) write = 0;
    }
    read_ = read;
    write_ = write;
}

}  // namespace twindelay
