#pragma once
// Conversions of one channel block between the driver's sample layouts and the engine's
// four working formats (32-bit integer, 24-bit packed integer, 16-bit integer, 32-bit
// float). Working samples are in host byte order; "foreign" means the other order.
// Every operation works in place on one buffer sized for the wider of its two layouts:
// widening conversions run from the end of the block, narrowing ones from the start.

#include "engine/runtime/VectorLevel.h"

#include <bit>
#include <cstdint>

namespace lumetra {

// Working formats, as the engine's sample-format setting numbers them.
enum : int32_t {
    kEngineFormatInt32 = 1,
    kEngineFormatInt24 = 2,
    kEngineFormatInt16 = 3,
    kEngineFormatFloat = 4,
};
// Bytes one sample of a working format occupies; 0 for an unknown format.
int32_t engineFormatBytes(int32_t format);

// Scale constants of the float conversions: an integer sample of b bits is its float value
// times 2^(b - 1), rounded half away from zero and clipped, so that every integer sample
// read as float comes back exactly.
constexpr double kFloatToInt16Scale = 32768.0;
constexpr double kFloatToInt24Scale = 8388608.0;
constexpr double kFloatToInt32Scale = 2147483648.0;
constexpr double kInt16ToFloatScale = 1.0 / 32768.0;
constexpr double kInt24ToFloatScale = 1.0 / 8388608.0;
constexpr double kInt32ToFloatScale = 1.0 / 2147483648.0;

// Truncates toward zero and saturates at the 32-bit limits; not-a-number gives INT32_MIN.
inline int32_t saturateToInt32(double v)
{
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v > -2147483649.0)
        return int32_t(v);
    return INT32_MIN;
}

// Each 32-bit container (byte-reversed first when `foreign`) is shifted left by `shift`
// bits and its top `bytesPerSample` (2, 3 or 4) bytes are stored packed.
void alignContainer(void* buffer, int32_t shift, int32_t bytesPerSample, bool foreign, int32_t count);
// Reverses the byte order of each sample of 2, 3 or 4 bytes.
void swapSampleBytes(void* buffer, int32_t bytesPerSample, int32_t count);

void int32ToInt16(void* buffer, int32_t count);
void int24ToInt16(void* buffer, int32_t count);
void int32ToInt24(void* buffer, int32_t count);
void int16ToInt24(void* buffer, int32_t count);
void int24ToInt32(void* buffer, int32_t count);
void int16ToInt32(void* buffer, int32_t count);
// x * scale rounded half away from zero; values beyond full scale saturate at the
// format's limits.
void floatToInt16(void* buffer, int32_t count);
void floatToInt24(void* buffer, int32_t count);
void floatToInt32(void* buffer, int32_t count);
void int16ToFloat(void* buffer, int32_t count);
void int24ToFloat(void* buffer, int32_t count);
void int32ToFloat(void* buffer, int32_t count);
// Rounds half away from zero and saturates.
void floatToInt32Rounded(const float* source, int32_t* destination, int32_t count);
void int32ToFloatCopy(const int32_t* source, float* destination, int32_t count);

// Every converter above, built for one vector level. The functions above run the set of the
// processor's widest level, chosen once; a level the processor cannot run gives that set too.
struct SampleConverterSet {
    void (*alignContainer)(void* buffer, int32_t shift, int32_t bytesPerSample, bool foreign, int32_t count);
    void (*swapSampleBytes)(void* buffer, int32_t bytesPerSample, int32_t count);
    void (*int32ToInt16)(void*, int32_t);
    void (*int24ToInt16)(void*, int32_t);
    void (*int32ToInt24)(void*, int32_t);
    void (*int16ToInt24)(void*, int32_t);
    void (*int24ToInt32)(void*, int32_t);
    void (*int16ToInt32)(void*, int32_t);
    void (*floatToInt16)(void*, int32_t);
    void (*floatToInt24)(void*, int32_t);
    void (*floatToInt32)(void*, int32_t);
    void (*int16ToFloat)(void*, int32_t);
    void (*int24ToFloat)(void*, int32_t);
    void (*int32ToFloat)(void*, int32_t);
};
const SampleConverterSet& sampleConverters(VectorLevel level);

// Brings one driver block into a working format: aligns a justified container or swaps a
// foreign byte order, then converts the valid bits (16, 24, 32, or 33 for float) into
// `engineFormat`. False for a working format outside 1-4 or sample bits it cannot take.
bool convertDriverBlock(void* buffer, int32_t containerBits, int32_t sampleBits, int32_t shift, bool foreign,
                        int32_t engineFormat, int32_t count);

// Host-order packed 24-bit samples.
inline int32_t loadInt24(const uint8_t* p)
{
    int32_t v;
    if constexpr (std::endian::native == std::endian::little)
        v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
    else
        v = int32_t((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]));
    return (v ^ 0x800000) - 0x800000; // sign-extend
}
inline void storeInt24(uint8_t* p, int32_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    } else {
        p[0] = uint8_t(v >> 16);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v);
    }
}

} // namespace lumetra
