#pragma once
// Numbers at the start of a text as the C library's formatted input reads them, whatever
// the process's locale: white space first, then the number.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lumetra {

inline const char* skipFormattedSpace(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return text;
}

// A signed decimal: white space, a sign, digits. False when no digit follows; a number
// that does not fit gives the nearest limit, with outOfRange set.
inline bool scanInt64(const char* text, int64_t& out, bool& outOfRange)
{
    text = skipFormattedSpace(text);
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint64_t magnitude = 0;
    const auto [rest, error] = std::from_chars(text, text + std::strlen(text), magnitude);
    if (rest == text)
        return false;
    constexpr uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    outOfRange = error == std::errc::result_out_of_range || magnitude > limit + (negative ? 1 : 0);
    if (outOfRange)
        out = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    else
        out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// A single-precision number as "%f" reads one: white space, a sign, then a decimal number
// with an optional exponent, or "inf" or "nan". False (and out untouched) when none is there.
inline bool scanFloat(const char* text, float& out)
{
    text = skipFormattedSpace(text);
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text == '+' || *text == '-')
        return false;
    float value = 0.0f;
    const auto [rest, error] = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    if (rest == text)
        return false;
    if (error == std::errc::result_out_of_range) {
        // Past the range reads as the infinity or zero "%f" gives.
        const bool tiny = std::strpbrk(text, "eE") && std::strchr(text, '-');
        value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    }
    out = negative ? -value : value;
    return true;
}

} // namespace lumetra
