#pragma once
// The 80-bit extended-precision numbers of AIFF sample rates: a sign bit and 15-bit
// exponent, then a 64-bit mantissa with an explicit integer bit, most significant byte
// first.
#include <cmath>
#include <cstdint>

namespace lumetra {

inline void toExtended(double value, uint8_t out[10])
{
    for (int i = 0; i < 10; ++i)
        out[i] = 0;
    if (value == 0.0 || !std::isfinite(value))
        return;
    const bool negative = value < 0;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    // 53 significant bits fit the 64-bit mantissa exactly.
    const auto mantissa = uint64_t(std::ldexp(fraction, 64));
    const int biased = exponent - 1 + 16383;
    out[0] = uint8_t((negative ? 0x80 : 0) | ((biased >> 8) & 0x7F));
    out[1] = uint8_t(biased);
    for (int i = 0; i < 8; ++i)
        out[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

// Not a number for infinities and NaNs.
inline double fromExtended(const uint8_t in[10])
{
    const int biased = (in[0] & 0x7F) << 8 | in[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | in[2 + i];
    if (biased == 0x7FFF)
        return std::nan("");
    if (mantissa == 0)
        return 0.0;
    const double value = std::ldexp(double(mantissa), biased - 16383 - 63);
    return (in[0] & 0x80) ? -value : value;
}

} // namespace lumetra
