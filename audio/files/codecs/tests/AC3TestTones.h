#pragma once
// The AC-3 encoder tests' samples: a different tone and level on each channel, so that a
// swapped channel shows.
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumetra::testing {

inline std::vector<std::vector<float>> ac3Tones(int32_t channels, int32_t rate, int64_t frames)
{
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int32_t c = 0; c < channels; ++c)
        for (int64_t i = 0; i < frames; ++i)
            planes[size_t(c)][size_t(i)]
                = float((0.1 + 0.12 * c) * std::sin(2.0 * M_PI * (110.0 * (c + 1)) * double(i) / rate));
    return planes;
}

} // namespace lumetra::testing
