/*
 * Reads and writes integers and floating-point values as bytes in a chosen order, the same on
 * every host. The 64-bit functions are built from two 32-bit ones, and the floating-point ones
 * pass their bit pattern through the integer of equal width. Memory is accessed one byte at a
 * time, so pointers need no alignment, but the caller must supply enough bytes because neither
 * length nor null is checked.
 */
#pragma once
// Stored byte order is a property of each format, never of the host: values are assembled
// with shifts, floats through std::bit_cast.

#include <bit>
#include <cstdint>

namespace lumetra {

// Four-character code with the first character in the most significant byte.
constexpr uint32_t fourcc(const char (&code)[5])
{
    // The step through uint8_t stops a negative char from spreading its sign over the higher
    // bytes. "RIFF" gives 0x52494646.
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

inline uint16_t loadBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t loadBE32(const uint8_t* p)
{
    // Each byte is widened to unsigned first: as a plain int, a first byte of 0x80 or more would
    // be shifted into the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// The high half must be 64 bits wide before the shift, since shifting a 32-bit value by 32 is
// undefined.
inline uint64_t loadBE64(const uint8_t* p) { return (uint64_t(loadBE32(p)) << 32) | loadBE32(p + 4); }

inline uint16_t loadLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t loadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t loadLE64(const uint8_t* p) { return uint64_t(loadLE32(p)) | (uint64_t(loadLE32(p + 4)) << 32); }

inline void storeBE16(uint8_t* p, uint16_t v)
{
    // 0x1234 is stored as 0x12, 0x34; the narrowing cast drops the higher bits.
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void storeBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void storeBE64(uint8_t* p, uint64_t v)
{
    storeBE32(p, uint32_t(v >> 32));
    storeBE32(p + 4, uint32_t(v));
}

inline void storeLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void storeLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void storeLE64(uint8_t* p, uint64_t v)
{
    storeLE32(p, uint32_t(v));
    // The high half follows the low one here, the reverse of storeBE64.
    storeLE32(p + 4, uint32_t(v >> 32));
}

// The bits are reinterpreted, not converted as a number: 3F 80 00 00 reads as 1.0f.
inline float loadBEFloat(const uint8_t* p) { return std::bit_cast<float>(loadBE32(p)); }
inline double loadBEDouble(const uint8_t* p) { return std::bit_cast<double>(loadBE64(p)); }
inline float loadLEFloat(const uint8_t* p) { return std::bit_cast<float>(loadLE32(p)); }
inline double loadLEDouble(const uint8_t* p) { return std::bit_cast<double>(loadLE64(p)); }
inline void storeBEFloat(uint8_t* p, float v) { storeBE32(p, std::bit_cast<uint32_t>(v)); }
inline void storeBEDouble(uint8_t* p, double v) { storeBE64(p, std::bit_cast<uint64_t>(v)); }
inline void storeLEFloat(uint8_t* p, float v) { storeLE32(p, std::bit_cast<uint32_t>(v)); }
inline void storeLEDouble(uint8_t* p, double v) { storeLE64(p, std::bit_cast<uint64_t>(v)); }

} // namespace lumetra
