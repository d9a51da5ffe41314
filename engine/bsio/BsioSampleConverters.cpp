#include "engine/bsio/BsioSampleConverters.h"

#include <bit>
#include <cstring>

namespace lumetra {

namespace {

template <typename T> inline T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> inline void store(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

inline uint8_t* bytes(void* buffer) { return static_cast<uint8_t*>(buffer); }

inline int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

int32_t engineFormatBytes(int32_t format)
{
    switch (format) {
    case kEngineFormatInt32:
    case kEngineFormatFloat:
        return 4;
    case kEngineFormatInt24:
        return 3;
    case kEngineFormatInt16:
        return 2;
    default:
        return 0;
    }
}

void alignContainer(void* buffer, int32_t shift, int32_t bytesPerSample, bool foreign, int32_t count)
{
    uint8_t* p = bytes(buffer);
    const uint32_t s = uint32_t(shift) & 31;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t w = load<uint32_t>(p + 4 * i);
        if (foreign)
            w = __builtin_bswap32(w);
        w <<= s;
        switch (bytesPerSample) {
        case 2:
            store<int16_t>(p + 2 * i, int16_t(w >> 16));
            break;
        case 3:
            storeInt24(p + 3 * i, int32_t(w) >> 8);
            break;
        default:
            store<uint32_t>(p + 4 * i, w);
            break;
        }
    }
}

void swapSampleBytes(void* buffer, int32_t bytesPerSample, int32_t count)
{
    uint8_t* p = bytes(buffer);
    switch (bytesPerSample) {
    case 2:
        for (int32_t i = 0; i < count; ++i)
            store<uint16_t>(p + 2 * i, __builtin_bswap16(load<uint16_t>(p + 2 * i)));
        break;
    case 3:
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* s = p + 3 * i;
            const uint8_t t = s[0];
            s[0] = s[2];
            s[2] = t;
        }
        break;
    case 4:
        for (int32_t i = 0; i < count; ++i)
            store<uint32_t>(p + 4 * i, __builtin_bswap32(load<uint32_t>(p + 4 * i)));
        break;
    default:
        break;
    }
}

void int32ToInt16(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = 0; i < count; ++i)
        store<int16_t>(p + 2 * i, int16_t(load<int32_t>(p + 4 * i) >> 16));
}

void int24ToInt16(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = 0; i < count; ++i)
        store<int16_t>(p + 2 * i, int16_t(loadInt24(p + 3 * i) >> 8));
}

void int32ToInt24(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = 0; i < count; ++i)
        storeInt24(p + 3 * i, load<int32_t>(p + 4 * i) >> 8);
}

void int16ToInt24(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = count - 1; i >= 0; --i)
        storeInt24(p + 3 * i, int32_t(load<int16_t>(p + 2 * i)) * 256);
}

void int24ToInt32(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = count - 1; i >= 0; --i)
        store<int32_t>(p + 4 * i, int32_t(uint32_t(loadInt24(p + 3 * i)) << 8));
}

void int16ToInt32(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = count - 1; i >= 0; --i)
        store<int32_t>(p + 4 * i, int32_t(load<int16_t>(p + 2 * i)) * 65536);
}

// Beyond full scale the 16- and 24-bit results saturate instead of keeping only the low
// bits of the 32-bit product (which would wrap a loud input to the opposite sign).
void floatToInt16(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = saturateToInt32(double(load<float>(p + 4 * i)) * kFloatToInt16Scale);
        store<int16_t>(p + 2 * i, int16_t(clampTo(v, -32768, 32767)));
    }
}

void floatToInt24(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = saturateToInt32(double(load<float>(p + 4 * i)) * kFloatToInt24Scale);
        storeInt24(p + 3 * i, clampTo(v, -8388608, 8388607));
    }
}

void floatToInt32(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = 0; i < count; ++i)
        store<int32_t>(p + 4 * i, saturateToInt32(double(load<float>(p + 4 * i)) * kFloatToInt32Scale));
}

void int16ToFloat(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = count - 1; i >= 0; --i)
        store<float>(p + 4 * i, float(double(load<int16_t>(p + 2 * i)) * kInt16ToFloatScale));
}

void int24ToFloat(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = count - 1; i >= 0; --i)
        store<float>(p + 4 * i, float(double(loadInt24(p + 3 * i)) * kInt24ToFloatScale));
}

void int32ToFloat(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    for (int32_t i = 0; i < count; ++i)
        store<float>(p + 4 * i, float(double(load<int32_t>(p + 4 * i)) * kInt32ToFloatScale));
}

void floatToInt32Rounded(const float* source, int32_t* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const double x = source[i];
        int32_t v = 0;
        if (x > 0)
            v = saturateToInt32(kFloatToInt32Scale * x + 0.5);
        else if (x < 0)
            v = saturateToInt32(kFloatToInt32Scale * x - 0.5);
        destination[i] = v;
    }
}

void int32ToFloatCopy(const int32_t* source, float* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = float(double(source[i]) * kInt32ToFloatScale);
}

bool convertDriverBlock(void* buffer, int32_t containerBits, int32_t sampleBits, int32_t shift, bool foreign,
                        int32_t engineFormat, int32_t count)
{
    if (engineFormatBytes(engineFormat) == 0)
        return false;
    if (shift != 0)
        alignContainer(buffer, shift, sampleBits == 16 ? 2 : (sampleBits == 24 ? 3 : 4), foreign, count);
    else if (foreign)
        swapSampleBytes(buffer, containerBits / 8, count);

    switch (engineFormat) {
    case kEngineFormatInt16:
        switch (sampleBits) {
        case 16: return true;
        case 24: int24ToInt16(buffer, count); return true;
        case 32: int32ToInt16(buffer, count); return true;
        case 33: floatToInt16(buffer, count); return true;
        }
        break;
    case kEngineFormatInt24:
        switch (sampleBits) {
        case 16: int16ToInt24(buffer, count); return true;
        case 24: return true;
        case 32: int32ToInt24(buffer, count); return true;
        case 33: floatToInt24(buffer, count); return true;
        }
        break;
    case kEngineFormatInt32:
        switch (sampleBits) {
        case 16: int16ToInt32(buffer, count); return true;
        case 24: int24ToInt32(buffer, count); return true;
        case 32: return true;
        case 33: floatToInt32(buffer, count); return true;
        }
        break;
    case kEngineFormatFloat:
        switch (sampleBits) {
        case 16: int16ToFloat(buffer, count); return true;
        case 24: int24ToFloat(buffer, count); return true;
        case 32: int32ToFloat(buffer, count); return true;
        case 33: return true;
        }
        break;
    }
    return false;
}

} // namespace lumetra
