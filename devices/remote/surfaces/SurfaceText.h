#pragma once
// What the surfaces' remotes share about texts and tags.

#include <cstdint>
#include <cstdio>
#include <string>

namespace lumetra::surface {

// 7-bit printable: whatever a user typed reaches a surface as something it can show.
inline char printable(char c)
{
    const auto low = static_cast<unsigned char>(c) & 0x7F;
    return low >= 0x20 && low < 0x7F ? char(low) : ' ';
}

// A four-character code as a big-endian 32-bit number ('EQG0').
constexpr int32_t fourCharCode(const char (&text)[5])
{
    return int32_t((uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
                   (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3])));
}

inline std::string numbered(const char* format, int32_t number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, int(number));
    return text;
}

} // namespace lumetra::surface
