#include "engine/bsio/BsioHost.h"
#include "engine/bsio/BsioSampleConverters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

template <typename T> std::vector<uint8_t> bytesOf(std::initializer_list<T> values, size_t room = 4)
{
    std::vector<uint8_t> b(values.size() * room, 0);
    size_t i = 0;
    for (T v : values)
        std::memcpy(b.data() + sizeof(T) * i++, &v, sizeof(T));
    return b;
}
template <typename T> T at(const std::vector<uint8_t>& b, size_t i)
{
    T v;
    std::memcpy(&v, b.data() + sizeof(T) * i, sizeof(T));
    return v;
}
int32_t at24(const std::vector<uint8_t>& b, size_t i) { return loadInt24(b.data() + 3 * i); }

// A float times 2^(bits - 1), rounded half away from zero and clipped: 1.0 clips to the top,
// -1.0 is the bottom, halves of a step round away.
TEST(SampleConverters, FloatToIntegerScalesRoundAndSaturate)
{
    struct Case {
        float x;
        int32_t i16, i24, i32, rounded;
    };
    const Case cases[] = {
        {1.0f, 32767, 8388607, INT32_MAX, INT32_MAX},
        {-1.0f, -32768, -8388608, INT32_MIN, INT32_MIN},
        {32767.0f / 32768.0f, 32767, 8388352, 2147418112, 2147418112},
        {-32767.0f / 32768.0f, -32767, -8388352, -2147418112, -2147418112},
        {0.99999f, 32767, 8388524, 2147462144, 2147462144},
        {0.5f, 16384, 4194304, 1073741824, 1073741824},
        {-0.5f, -16384, -4194304, -1073741824, -1073741824},
        {0.5f / 32768.0f, 1, 128, 32768, 32768},
        {-0.5f / 32768.0f, -1, -128, -32768, -32768},
        {0.49f / 32768.0f, 0, 125, 32113, 32113},
        {0.0f, 0, 0, 0, 0},
        // Beyond full scale every width saturates (the 16- and 24-bit results do not wrap).
        {2.0f, 32767, 8388607, INT32_MAX, INT32_MAX},
        {-3.0f, -32768, -8388608, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto b16 = bytesOf<float>({c.x});
        floatToInt16(b16.data(), 1);
        EXPECT_EQ(at<int16_t>(b16, 0), c.i16);
        auto b24 = bytesOf<float>({c.x});
        floatToInt24(b24.data(), 1);
        EXPECT_EQ(at24(b24, 0), c.i24);
        auto b32 = bytesOf<float>({c.x});
        floatToInt32(b32.data(), 1);
        EXPECT_EQ(at<int32_t>(b32, 0), c.i32);
        int32_t r = 0;
        floatToInt32Rounded(&c.x, &r, 1);
        EXPECT_EQ(r, c.rounded);
    }
}

// An integer sample over 2^(bits - 1): the bottom is exactly -1, the top one step below 1.
TEST(SampleConverters, IntegerToFloatDividesByTheFullScale)
{
    auto b16 = bytesOf<int16_t>({32767, -32768, 1}, 4);
    int16ToFloat(b16.data(), 3);
    EXPECT_EQ(at<float>(b16, 0), 32767.0f / 32768.0f);
    EXPECT_EQ(at<float>(b16, 1), -1.0f);
    EXPECT_EQ(at<float>(b16, 2), 1.0f / 32768.0f);

    std::vector<uint8_t> b24(12, 0);
    storeInt24(b24.data(), 8388607);
    storeInt24(b24.data() + 3, -8388608);
    int24ToFloat(b24.data(), 2);
    EXPECT_EQ(at<float>(b24, 0), 8388607.0f / 8388608.0f);
    EXPECT_EQ(at<float>(b24, 1), -1.0f);

    auto b32 = bytesOf<int32_t>({INT32_MIN, -1073741824});
    int32ToFloat(b32.data(), 2);
    EXPECT_EQ(at<float>(b32, 0), -1.0f);
    EXPECT_EQ(at<float>(b32, 1), -0.5f);

    const int32_t src[2] = {INT32_MIN, 0};
    float dst[2];
    int32ToFloatCopy(src, dst, 2);
    EXPECT_EQ(dst[0], -1.0f);
    EXPECT_EQ(dst[1], 0.0f);
}

TEST(SampleConverters, WideningAndNarrowingWorkInPlace)
{
    auto w32 = bytesOf<int16_t>({1, -1, 32767}, 4);
    int16ToInt32(w32.data(), 3);
    EXPECT_EQ(at<int32_t>(w32, 0), 65536);
    EXPECT_EQ(at<int32_t>(w32, 1), -65536);
    EXPECT_EQ(at<int32_t>(w32, 2), 32767 * 65536);

    auto w24 = bytesOf<int16_t>({1, -1, -32768}, 4);
    int16ToInt24(w24.data(), 3);
    EXPECT_EQ(at24(w24, 0), 256);
    EXPECT_EQ(at24(w24, 1), -256);
    EXPECT_EQ(at24(w24, 2), -32768 * 256);

    std::vector<uint8_t> x(12, 0);
    storeInt24(x.data(), 0x123456);
    storeInt24(x.data() + 3, -2);
    int24ToInt32(x.data(), 2);
    EXPECT_EQ(at<int32_t>(x, 0), 0x12345600);
    EXPECT_EQ(at<int32_t>(x, 1), -512);

    auto n = bytesOf<int32_t>({0x12345678, -65536 * 3});
    int32ToInt16(n.data(), 2);
    EXPECT_EQ(at<int16_t>(n, 0), 0x1234);
    EXPECT_EQ(at<int16_t>(n, 1), -3);

    auto m = bytesOf<int32_t>({0x12345678, -256 * 5});
    int32ToInt24(m.data(), 2);
    EXPECT_EQ(at24(m, 0), 0x123456);
    EXPECT_EQ(at24(m, 1), -5);

    std::vector<uint8_t> k(8, 0);
    storeInt24(k.data(), 0x123456);
    storeInt24(k.data() + 3, -256 * 7);
    int24ToInt16(k.data(), 2);
    EXPECT_EQ(at<int16_t>(k, 0), 0x1234);
    EXPECT_EQ(at<int16_t>(k, 1), -7);
}

TEST(SampleConverters, AlignAndSwapInBothByteOrders)
{
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign);
        auto word = [foreign](uint32_t w) { return foreign ? __builtin_bswap32(w) : w; };
        // A 16-bit value in the low half of a 32-bit container becomes a packed sample.
        auto a = bytesOf<uint32_t>({word(0x00001234), word(0x0000FFFE)});
        alignContainer(a.data(), 16, 2, foreign, 2);
        EXPECT_EQ(at<int16_t>(a, 0), 0x1234);
        EXPECT_EQ(at<int16_t>(a, 1), -2);
        // 18 valid bits shifted by 14 keep their top 24 bits.
        auto b = bytesOf<uint32_t>({word(0x0003FFFF), word(0x00020000)});
        alignContainer(b.data(), 14, 3, foreign, 2);
        EXPECT_EQ(at24(b, 0), int32_t(0xFFFFFFC0) >> 0);
        EXPECT_EQ(at24(b, 1), -8388608);
        auto c = bytesOf<uint32_t>({word(0x00ABCDEF)});
        alignContainer(c.data(), 8, 4, foreign, 1);
        EXPECT_EQ(at<uint32_t>(c, 0), 0xABCDEF00u);
    }

    std::vector<uint8_t> s3 = {1, 2, 3, 4, 5, 6};
    swapSampleBytes(s3.data(), 3, 2);
    EXPECT_EQ(s3, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    std::vector<uint8_t> s2 = {1, 2, 3, 4};
    swapSampleBytes(s2.data(), 2, 2);
    EXPECT_EQ(s2, (std::vector<uint8_t>{2, 1, 4, 3}));
    std::vector<uint8_t> s4 = {1, 2, 3, 4};
    swapSampleBytes(s4.data(), 4, 1);
    EXPECT_EQ(s4, (std::vector<uint8_t>{4, 3, 2, 1}));
}

// Writes value v (v justified to the low end of the valid bits) in a driver layout.
std::vector<uint8_t> driverWord(const BsioChannelRecord& r, int64_t v, int32_t validBits)
{
    const uint32_t mask = validBits >= 32 ? 0xFFFFFFFFu : ((1u << validBits) - 1);
    const uint32_t w = uint32_t(v) & mask;
    const int32_t bytes = r.containerBits / 8;
    std::vector<uint8_t> out(4, 0);
    for (int32_t k = 0; k < bytes; ++k) {
        const int32_t shift = r.littleEndian ? 8 * k : 8 * (bytes - 1 - k);
        out[size_t(k)] = uint8_t(w >> shift);
    }
    return out;
}

// The block converters of every vector level this processor runs against their per-sample
// definitions, over block lengths around the vector steps of 4, 8 and 16 (and the reach
// of the 24-bit loads and stores) and the baseline's chunk of 64, at buffers that start on every byte
// offset, with samples that include every edge: limits, the thresholds of the vector
// clamps, specials, denormals and random words. Each runs in place, as the host runs it.
namespace reference {
// Half away from zero, exact for these products in double.
int32_t rounded(double v) { return saturateToInt32(v + std::copysign(0.5, v)); }
int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace reference

TEST(SampleConverters, BlocksMatchThePerSampleDefinitions)
{
    uint32_t seed = 2024;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.99999994f, -0.99999994f, 1.0000001f, -1.0000001f,
                              2.0f, -3.0f, 65536.0f, -1e30f, 1e30f, INFINITY, -INFINITY, NAN, -NAN, 1e-40f, -1e-40f,
                              0.5f / 32768.0f, -0.5f / 32768.0f, 1.5f / 32768.0f, 0.5f / 8388608.0f,
                              -0.5f / 8388608.0f, 32767.5f / 32768.0f, -32768.5f / 32768.0f,
                              // Around the limits the AVX2 clamps move onto the floats.
                              std::nextafter(2.0f, 0.0f), std::nextafter(2.0f, 3.0f), -2.0f, 65537.0f, -65537.0f,
                              1.0f + 0x1p-23f, 1.0f + 0x1p-22f, -(1.0f + 0x1p-23f), -(1.0f + 0x1p-22f),
                              -(1.0f + 0x1.8p-22f), 1.0000153f, 1.0000458f, -1.0000153f, -1.0000458f, 255.0f,
                              256.0f, -256.0f, -257.0f, 2147483648.0f, -2147483648.0f};
    // Levels the processor cannot run give its widest one.
    const SampleConverterSet* const levels[] = {&sampleConverters(VectorLevel::Scalar),
                                                &sampleConverters(VectorLevel::Baseline),
                                                &sampleConverters(VectorLevel::Avx2)};
    for (int32_t count : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 23, 24, 25, 31, 32, 33, 63, 64, 65, 127, 128,
                          129, 999, 1000}) {
        SCOPED_TRACE(count);
        std::vector<uint32_t> words(static_cast<size_t>(count));
        std::vector<float> floats(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            words[size_t(i)] = next();
            floats[size_t(i)] = i % 3 == 0 ? specials[(i / 3) % std::size(specials)]
                                           : (float(int32_t(next())) / 2147483648.0f) * 1.25f;
        }
        // Each case: the buffer's input bytes, the converter, and the expected output bytes.
        using Convert = void (*)(const SampleConverterSet&, void*, int32_t);
        struct Run {
            const char* name;
            Convert convert;
            std::vector<uint8_t> input, expected;
        };
        std::vector<Run> runs;
        auto add = [&](const char* name, Convert convert, int32_t inBytes, int32_t outBytes,
                       auto fill, auto expect) {
            // The buffer is as large as the wider layout needs, no larger, so that a read
            // beyond it is caught by the sanitizer.
            const size_t size = size_t(count) * size_t(std::max(inBytes, outBytes));
            Run r{name, convert, std::vector<uint8_t>(size, 0xEE), std::vector<uint8_t>(size, 0xEE)};
            for (int32_t i = 0; i < count; ++i)
                fill(r.input.data() + size_t(i) * size_t(inBytes), i);
            for (int32_t i = 0; i < count; ++i)
                expect(r.expected.data() + size_t(i) * size_t(outBytes), i);
            // Bytes past the output stay as the input left them.
            for (size_t b = size_t(count) * size_t(outBytes); b < r.expected.size(); ++b)
                r.expected[b] = r.input[b];
            runs.push_back(std::move(r));
        };
        auto putF = [&](uint8_t* p, int32_t i) { std::memcpy(p, &floats[size_t(i)], 4); };
        auto put32 = [&](uint8_t* p, int32_t i) { std::memcpy(p, &words[size_t(i)], 4); };
        auto put16 = [&](uint8_t* p, int32_t i) {
            const int16_t v = int16_t(words[size_t(i)]);
            std::memcpy(p, &v, 2);
        };
        auto put24 = [&](uint8_t* p, int32_t i) { storeInt24(p, int32_t(words[size_t(i)])); };
        auto w32 = [&](int32_t i) { return int32_t(words[size_t(i)]); };
        auto w16 = [&](int32_t i) { return int32_t(int16_t(words[size_t(i)])); };
        auto w24 = [&](int32_t i) { return (int32_t(words[size_t(i)] << 8)) >> 8; };
        auto out16 = [](uint8_t* p, int32_t v) {
            const int16_t w = int16_t(v);
            std::memcpy(p, &w, 2);
        };
        auto out32 = [](uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); };
        auto outF = [](uint8_t* p, float v) { std::memcpy(p, &v, 4); };
#define LUMETRA_OF(name) [](const SampleConverterSet& c, void* b, int32_t n) { c.name(b, n); }
        using reference::clampTo;
        using reference::rounded;
        add("floatToInt16", LUMETRA_OF(floatToInt16), 4, 2, putF, [&](uint8_t* p, int32_t i) {
            out16(p, clampTo(rounded(double(floats[size_t(i)]) * kFloatToInt16Scale), -32768, 32767));
        });
        add("floatToInt24", LUMETRA_OF(floatToInt24), 4, 3, putF, [&](uint8_t* p, int32_t i) {
            storeInt24(p, clampTo(rounded(double(floats[size_t(i)]) * kFloatToInt24Scale), -8388608, 8388607));
        });
        add("floatToInt32", LUMETRA_OF(floatToInt32), 4, 4, putF,
            [&](uint8_t* p, int32_t i) { out32(p, rounded(double(floats[size_t(i)]) * kFloatToInt32Scale)); });
        add("int16ToFloat", LUMETRA_OF(int16ToFloat), 2, 4, put16,
            [&](uint8_t* p, int32_t i) { outF(p, float(double(w16(i)) * kInt16ToFloatScale)); });
        add("int24ToFloat", LUMETRA_OF(int24ToFloat), 3, 4, put24,
            [&](uint8_t* p, int32_t i) { outF(p, float(double(w24(i)) * kInt24ToFloatScale)); });
        add("int32ToFloat", LUMETRA_OF(int32ToFloat), 4, 4, put32,
            [&](uint8_t* p, int32_t i) { outF(p, float(double(w32(i)) * kInt32ToFloatScale)); });
        add("int32ToInt16", LUMETRA_OF(int32ToInt16), 4, 2, put32, [&](uint8_t* p, int32_t i) { out16(p, w32(i) >> 16); });
        add("int24ToInt16", LUMETRA_OF(int24ToInt16), 3, 2, put24, [&](uint8_t* p, int32_t i) { out16(p, w24(i) >> 8); });
        add("int32ToInt24", LUMETRA_OF(int32ToInt24), 4, 3, put32, [&](uint8_t* p, int32_t i) { storeInt24(p, w32(i) >> 8); });
        add("int16ToInt24", LUMETRA_OF(int16ToInt24), 2, 3, put16, [&](uint8_t* p, int32_t i) { storeInt24(p, w16(i) * 256); });
        add("int24ToInt32", LUMETRA_OF(int24ToInt32), 3, 4, put24,
            [&](uint8_t* p, int32_t i) { out32(p, int32_t(uint32_t(w24(i)) << 8)); });
        add("int16ToInt32", LUMETRA_OF(int16ToInt32), 2, 4, put16, [&](uint8_t* p, int32_t i) { out32(p, w16(i) * 65536); });
        add("swap2", [](const SampleConverterSet& c, void* b, int32_t n) { c.swapSampleBytes(b, 2, n); }, 2, 2, put16,
            [&](uint8_t* p, int32_t i) { out16(p, __builtin_bswap16(uint16_t(w16(i)))); });
        add("swap3", [](const SampleConverterSet& c, void* b, int32_t n) { c.swapSampleBytes(b, 3, n); }, 3, 3, put24, [&](uint8_t* p, int32_t i) {
            uint8_t q[3];
            storeInt24(q, w24(i));
            p[0] = q[2];
            p[1] = q[1];
            p[2] = q[0];
        });
        add("swap4", [](const SampleConverterSet& c, void* b, int32_t n) { c.swapSampleBytes(b, 4, n); }, 4, 4, put32,
            [&](uint8_t* p, int32_t i) { out32(p, int32_t(__builtin_bswap32(uint32_t(w32(i))))); });
        for (bool foreign : {false, true})
            for (int32_t bytes : {2, 3, 4}) {
                static const Convert kAlign[2][3] = {
                    {[](const SampleConverterSet& c, void* b, int32_t n) { c.alignContainer(b, 8, 2, false, n); },
                     [](const SampleConverterSet& c, void* b, int32_t n) { c.alignContainer(b, 8, 3, false, n); },
                     [](const SampleConverterSet& c, void* b, int32_t n) { c.alignContainer(b, 8, 4, false, n); }},
                    {[](const SampleConverterSet& c, void* b, int32_t n) { c.alignContainer(b, 8, 2, true, n); },
                     [](const SampleConverterSet& c, void* b, int32_t n) { c.alignContainer(b, 8, 3, true, n); },
                     [](const SampleConverterSet& c, void* b, int32_t n) { c.alignContainer(b, 8, 4, true, n); }}};
                add(foreign ? "align foreign" : "align", kAlign[foreign][bytes - 2], 4, bytes, put32,
                    [&, foreign, bytes](uint8_t* p, int32_t i) {
                        uint32_t w = words[size_t(i)];
                        if (foreign)
                            w = __builtin_bswap32(w);
                        w <<= 8;
                        if (bytes == 2)
                            out16(p, int32_t(w) >> 16);
                        else if (bytes == 3)
                            storeInt24(p, int32_t(w) >> 8);
                        else
                            out32(p, int32_t(w));
                    });
            }
#undef LUMETRA_OF
        // Every level at every start offset; bytes before and after the block stay as they were.
        for (Run& r : runs) {
            SCOPED_TRACE(r.name);
            for (const SampleConverterSet* level : levels) {
                SCOPED_TRACE(level - levels[0]);
                for (size_t offset = 0; offset < 4; ++offset) {
                    SCOPED_TRACE(offset);
                    std::vector<uint8_t> buffer(offset + r.input.size(), 0x5A);
                    std::copy(r.input.begin(), r.input.end(), buffer.begin() + std::ptrdiff_t(offset));
                    std::vector<uint8_t> expected = buffer;
                    std::copy(r.expected.begin(), r.expected.end(), expected.begin() + std::ptrdiff_t(offset));
                    r.convert(*level, buffer.data() + offset, count);
                    ASSERT_EQ(buffer, expected);
                }
            }
        }
    }
}

// The 16-bit reader divides in single precision, and the AVX2 24-bit reader multiplies in
// single precision; at the levels that do so that must equal the double-precision
// definition for every value a sample can hold.
template <typename Put>
void checkEveryValue(int32_t bits, int32_t inBytes, void (*SampleConverterSet::*convert)(void*, int32_t), double scale,
                     std::initializer_list<VectorLevel> levels, Put put)
{
    const int32_t lowest = -(1 << (bits - 1)), values = 1 << bits;
    std::vector<float> expected(static_cast<size_t>(values));
    for (int32_t k = 0; k < values; ++k)
        expected[size_t(k)] = float(double(lowest + k) * scale);
    for (const VectorLevel level : levels) {
        SCOPED_TRACE(int(level));
        std::vector<uint8_t> buffer(size_t(values) * 4);
        for (int32_t k = 0; k < values; ++k)
            put(buffer.data() + size_t(k) * size_t(inBytes), lowest + k);
        (sampleConverters(level).*convert)(buffer.data(), values);
        if (std::memcmp(buffer.data(), expected.data(), buffer.size()) == 0)
            continue;
        for (int32_t k = 0; k < values; ++k) {
            float got;
            std::memcpy(&got, buffer.data() + 4 * size_t(k), 4);
            ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected[size_t(k)])) << lowest + k;
        }
    }
}

TEST(SampleConverters, IntegerToFloatMatchesTheDefinitionForEverySixteenAndTwentyFourBitValue)
{
    checkEveryValue(16, 2, &SampleConverterSet::int16ToFloat, kInt16ToFloatScale, {VectorLevel::Baseline, VectorLevel::Avx2},
                    [](uint8_t* p, int32_t v) {
                        const int16_t w = int16_t(v);
                        std::memcpy(p, &w, 2);
                    });
    checkEveryValue(24, 3, &SampleConverterSet::int24ToFloat, kInt24ToFloatScale, {VectorLevel::Avx2}, storeInt24);
}

// The vector converters against the scalar definitions, bit for bit: every 16-bit value
// through the 16-bit readers; for the float writers, the floats on and beside every 16-bit
// output's edge, ±0, not-a-number of both signs, ±infinity, ten million random 32-bit
// patterns (which hold out-of-range values, denormals and not-a-numbers too) and a million
// random values around full scale.
TEST(SampleConverters, TheVectorLevelsMatchTheScalarDefinitionsBitForBit)
{
    const SampleConverterSet& scalar = sampleConverters(VectorLevel::Scalar);
    const VectorLevel levels[] = {VectorLevel::Baseline, VectorLevel::Avx2};
    using Convert = void (*SampleConverterSet::*)(void*, int32_t);
    auto compare = [&](const char* name, Convert convert, const std::vector<uint8_t>& input, int32_t count,
                       size_t size) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> want(input);
        want.resize(size, 0xEE);
        (scalar.*convert)(want.data(), count);
        for (const VectorLevel level : levels) {
            SCOPED_TRACE(int(level));
            std::vector<uint8_t> got(input);
            got.resize(size, 0xEE);
            (sampleConverters(level).*convert)(got.data(), count);
            ASSERT_EQ(std::memcmp(got.data(), want.data(), size), 0);
        }
    };
    // Every 16-bit value.
    {
        constexpr int32_t kValues = 65536;
        std::vector<uint8_t> words(size_t(kValues) * 2);
        for (int32_t k = 0; k < kValues; ++k) {
            const auto v = int16_t(k - 32768);
            std::memcpy(words.data() + 2 * size_t(k), &v, 2);
        }
        const size_t size = size_t(kValues) * 4;
        compare("int16ToFloat", &SampleConverterSet::int16ToFloat, words, kValues, size);
        compare("int16ToInt24", &SampleConverterSet::int16ToInt24, words, kValues, size);
        compare("int16ToInt32", &SampleConverterSet::int16ToInt32, words, kValues, size);
    }
    // The float writers.
    std::vector<float> floats = {0.0f, -0.0f, NAN, -NAN, INFINITY, -INFINITY};
    // Every 16-bit output and the halves between them, where the rounding turns.
    for (int32_t v = -32769; v <= 32768; ++v)
        for (const double at : {double(v), double(v) + 0.5}) {
            const auto edge = float(at / kFloatToInt16Scale);
            floats.insert(floats.end(), {std::nextafter(edge, -INFINITY), edge, std::nextafter(edge, INFINITY)});
        }
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int32_t k = 0; k < 10000000; ++k) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        floats.push_back(std::bit_cast<float>(uint32_t(seed >> 16)));
    }
    // Few of those patterns lie within full scale, where the rounding of the wider outputs
    // turns: a million more from a little beyond it, and the 24-bit halves near either limit.
    for (int32_t k = 0; k < 1000000; ++k) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        floats.push_back(float((double(seed >> 11) * 0x1p-53 * 2.0 - 1.0) * 1.001));
    }
    for (int32_t v = 8388600; v <= 8388608; ++v)
        for (const double at : {double(v) - 0.5, double(v), double(v) + 0.5})
            for (const double sign : {1.0, -1.0}) {
                const auto edge = float(sign * at / kFloatToInt24Scale);
                floats.insert(floats.end(), {std::nextafter(edge, -INFINITY), edge, std::nextafter(edge, INFINITY)});
            }
    std::vector<uint8_t> bytes(floats.size() * 4);
    std::memcpy(bytes.data(), floats.data(), bytes.size());
    const auto count = int32_t(floats.size());
    compare("floatToInt16", &SampleConverterSet::floatToInt16, bytes, count, bytes.size());
    compare("floatToInt24", &SampleConverterSet::floatToInt24, bytes, count, bytes.size());
    compare("floatToInt32", &SampleConverterSet::floatToInt32, bytes, count, bytes.size());
}

// 32-bit words to floats round to 24 significant bits: at every power of two, at every
// tie of the rounding above 2^24 (a word halfway between two floats, which goes to the even
// one) and one word either side, in both signs, and at the limits, each level gives the
// definition's float.
TEST(SampleConverters, ThirtyTwoBitWordsBecomeTheDefinitionsFloatsAtEveryRoundingTurn)
{
    std::vector<int32_t> words = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
    for (int32_t e = 0; e <= 30; ++e) {
        const int64_t power = int64_t(1) << e;
        for (const int64_t base : {power, power + (power >> 1), 2 * power - 1}) {
            // The tie of this binade: half the spacing of its floats past a float.
            const int64_t half = e >= 24 ? int64_t(1) << (e - 24) : 0;
            for (const int64_t offset : {-1, 0, 1})
                for (const int64_t at : {base + offset, base + half + offset, base + 3 * half + offset})
                    if (at <= INT32_MAX) {
                        words.push_back(int32_t(at));
                        words.push_back(int32_t(-at));
                    }
        }
    }
    const auto count = int32_t(words.size());
    for (const VectorLevel level : {VectorLevel::Scalar, VectorLevel::Baseline, VectorLevel::Avx2}) {
        SCOPED_TRACE(int(level));
        std::vector<uint8_t> buffer(words.size() * 4);
        std::memcpy(buffer.data(), words.data(), buffer.size());
        sampleConverters(level).int32ToFloat(buffer.data(), count);
        for (size_t i = 0; i < words.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(at<float>(buffer, i)),
                      std::bit_cast<uint32_t>(float(double(words[i]) * kInt32ToFloatScale)))
                << "word " << words[i];
    }
}

TEST(SampleConverters, EverySampleTypeReachesEveryWorkingFormat)
{
    struct Row {
        BsioSampleType type;
        int32_t validBits;
    };
    const Row rows[] = {
        {kBsioInt16MSB, 16},   {kBsioInt24MSB, 24},   {kBsioInt32MSB, 32},   {kBsioInt32MSB16, 16},
        {kBsioInt32MSB18, 18}, {kBsioInt32MSB20, 20}, {kBsioInt32MSB24, 24}, {kBsioInt16LSB, 16},
        {kBsioInt24LSB, 24},   {kBsioInt32LSB, 32},   {kBsioInt32LSB16, 16}, {kBsioInt32LSB18, 18},
        {kBsioInt32LSB20, 20}, {kBsioInt32LSB24, 24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        BsioChannelRecord r;
        ASSERT_TRUE(bsioFillRecordFromSampleType(r, row.type));
        const int64_t v = -(int64_t(1) << (row.validBits - 2)) - 3; // negative, low bits set
        const int32_t top = int32_t(uint32_t(v) << (32 - row.validBits));
        const bool foreign = bool(r.littleEndian) != (std::endian::native == std::endian::little);

        auto b = driverWord(r, v, row.validBits);
        ASSERT_TRUE(convertDriverBlock(b.data(), r.containerBits, r.sampleBits, r.shift, foreign,
                                       kEngineFormatInt32, 1));
        // 18- and 20-bit samples pass through 24 bits, which holds them whole.
        EXPECT_EQ(at<int32_t>(b, 0), r.sampleBits == 16 ? (top & ~0xFFFF) : (r.sampleBits == 24 ? (top & ~0xFF) : top));

        auto c = driverWord(r, v, row.validBits);
        ASSERT_TRUE(convertDriverBlock(c.data(), r.containerBits, r.sampleBits, r.shift, foreign,
                                       kEngineFormatInt16, 1));
        EXPECT_EQ(at<int16_t>(c, 0), int16_t(top >> 16));

        auto f = driverWord(r, v, row.validBits);
        ASSERT_TRUE(convertDriverBlock(f.data(), r.containerBits, r.sampleBits, r.shift, foreign,
                                       kEngineFormatFloat, 1));
        const double expected = r.sampleBits == 16   ? double(top >> 16) / 32768.0
                                : r.sampleBits == 24 ? double(top >> 8) / 8388608.0
                                                     : double(top) / 2147483648.0;
        EXPECT_NEAR(at<float>(f, 0), expected, 1e-6);
    }

    // Big-endian floats.
    BsioChannelRecord r;
    ASSERT_TRUE(bsioFillRecordFromSampleType(r, kBsioFloat32MSB));
    const uint32_t bits = __builtin_bswap32(std::bit_cast<uint32_t>(0.5f));
    auto b = bytesOf<uint32_t>({bits});
    ASSERT_TRUE(convertDriverBlock(b.data(), 32, 33, 0, true, kEngineFormatInt24, 1));
    EXPECT_EQ(at24(b, 0), 4194304);
    EXPECT_FALSE(convertDriverBlock(b.data(), 32, 33, 0, true, 5, 1));
}

}} // namespace
} // namespace lumetra
