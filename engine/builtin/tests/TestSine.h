#pragma once
// The engine tests' sine: 441 Hz at 44.1 kHz that starts away from zero, so its first sample
// is found in an output, kept as the 16-bit big-endian mono words of a memory play request.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/EngineCalls.h"

namespace lumetra::testing {

inline int16_t sineAt(int32_t n)
{
    return static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * std::numbers::pi * 441.0 * n / 44100.0 + 0.7)));
}

inline std::vector<uint8_t> sineWords(int32_t frames)
{
    std::vector<uint8_t> words(2 * size_t(frames));
    for (int32_t n = 0; n < frames; ++n) {
        const auto v = static_cast<uint16_t>(sineAt(n));
        words[2 * size_t(n)] = static_cast<uint8_t>(v >> 8);
        words[2 * size_t(n) + 1] = static_cast<uint8_t>(v);
    }
    return words;
}

// The request that plays `words` (sineWords) on channel 0 from `start`.
inline EnginePlayRequest sineRequest(std::vector<uint8_t>& words, int32_t start)
{
    EnginePlayRequest r;
    r.channel = 0;
    r.start = start;
    r.length = int32_t(words.size() / 2);
    r.kind = 2;  // 16-bit mono
    r.bits = 16;
    r.memory = words.data();
    return r;
}

} // namespace lumetra::testing
