#include "audio/files/streams/Samples24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace lumetra {
namespace {

// The definition in double, apart from the code under test: times 2^23, rounded half away
// from zero, clipped; a NaN is silence.
int32_t definition(float v)
{
    if (std::isnan(v))
        return 0;
    return int32_t(std::clamp(std::round(double(v) * 8388608.0), -8388608.0, 8388607.0));
}

int32_t stored(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8) >> 8; }

// Runs of every length from 0 to 40 (the eight-sample steps, the tail and the last
// samples, which take their own path) from several offsets into the values, in buffers
// sized exactly (the sanitizer sees any byte read or written past them) and, for the
// writer, followed by guard bytes that must stay as they were.
constexpr size_t kLongestRun = 40;
constexpr size_t kGuard = 8;

TEST(Samples24, EveryStoredWordReadsAsItsValueOverTwoToTheTwentyThird)
{
    constexpr size_t kWords = size_t(1) << 24;
    std::vector<uint8_t> bytes(kWords * 3);
    for (size_t w = 0; w < kWords; ++w) {
        bytes[3 * w] = uint8_t(w >> 16);
        bytes[3 * w + 1] = uint8_t(w >> 8);
        bytes[3 * w + 2] = uint8_t(w);
    }
    std::vector<float> out(kWords);
    samples24::toFloats(bytes.data(), out.data(), kWords);
    size_t wrong = 0;
    for (size_t w = 0; w < kWords; ++w) {
        const float want = float(double(stored(&bytes[3 * w])) / 8388608.0);
        if (std::bit_cast<uint32_t>(out[w]) != std::bit_cast<uint32_t>(want) && ++wrong <= 5)
            ADD_FAILURE() << "word " << w << " read " << out[w] << ", not " << want;
        if (w % 4099 == 0) {
            ASSERT_EQ(std::bit_cast<uint32_t>(samples24::toFloat(&bytes[3 * w])), std::bit_cast<uint32_t>(want));
        }
    }
    EXPECT_EQ(wrong, 0u);

    for (size_t length = 0; length <= kLongestRun; ++length)
        for (size_t from : {size_t(0), size_t(1), size_t(7), kWords - length}) {
            SCOPED_TRACE(::testing::Message() << length << " samples from " << from);
            const std::vector<uint8_t> run(bytes.begin() + 3 * from, bytes.begin() + 3 * (from + length));
            std::vector<float> got(length);
            samples24::toFloats(run.data(), got.data(), length);
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(out[from + i])) << "sample " << i;
        }
}

// Every 16-bit word, the halves between, the values at and around both ends of the 24-bit
// range and beyond them, the signed zeros, NaNs, infinities, the smallest floats, and ten
// million random floats: random bit patterns and values within 1.5 full scale.
std::vector<float> writerTable()
{
    std::vector<float> values;
    for (int32_t w = -32768; w <= 32768; ++w) {
        values.push_back(float(w) / 32768.0f);
        values.push_back((float(w) + 0.5f) / 32768.0f);
    }
    for (double k : {-8388609.5, -8388609.0, -8388608.5, -8388608.0, -8388607.5, -8388607.0, -0.5, 0.5, 1.5, 2.5,
                     8388606.5, 8388607.0, 8388607.25, 8388607.5, 8388608.0, 8388608.5, 8388609.0})
        values.push_back(float(k / 8388608.0));
    for (float edge : {1.0f, -1.0f, 0.5f / 8388608.0f, -0.5f / 8388608.0f})
        for (int32_t step = -3; step <= 3; ++step) {
            float v = edge;
            for (int32_t k = 0; k < std::abs(step); ++k)
                v = std::nextafter(v, step < 0 ? -INFINITY : INFINITY);
            values.push_back(v);
        }
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(), std::bit_cast<float>(0x7F800001u),
                              INFINITY, -INFINITY, std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max()};
    values.insert(values.end(), std::begin(specials), std::end(specials));
    std::mt19937 random(24);
    std::uniform_real_distribution<float> within(-1.5f, 1.5f);
    for (int32_t i = 0; i < 5'000'000; ++i) {
        values.push_back(std::bit_cast<float>(uint32_t(random())));
        values.push_back(within(random));
    }
    return values;
}

TEST(Samples24, FloatsStoreTheirRoundedClippedWordsForTheWholeTableAndEveryRunLength)
{
    const std::vector<float> values = writerTable();
    std::vector<uint8_t> out(values.size() * 3);
    samples24::fromFloats(values.data(), out.data(), values.size());
    size_t wrong = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const int32_t want = definition(values[i]);
        if (stored(&out[3 * i]) != want && ++wrong <= 5)
            ADD_FAILURE() << "value " << values[i] << " (bits " << std::hex << std::bit_cast<uint32_t>(values[i])
                          << std::dec << ") stored " << stored(&out[3 * i]) << ", not " << want;
        if (i % 1009 == 0) {
            uint8_t one[3];
            samples24::fromFloat(values[i], one);
            ASSERT_EQ(stored(one), want) << values[i];
        }
    }
    EXPECT_EQ(wrong, 0u);

    for (size_t length = 0; length <= kLongestRun; ++length)
        for (size_t from : {size_t(0), size_t(3), values.size() - length}) {
            SCOPED_TRACE(::testing::Message() << length << " samples from " << from);
            const std::vector<float> run(values.begin() + ptrdiff_t(from), values.begin() + ptrdiff_t(from + length));
            std::vector<uint8_t> got(3 * length + kGuard, 0xA5);
            samples24::fromFloats(run.data(), got.data(), length);
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(stored(&got[3 * i]), definition(run[i])) << "sample " << i;
            for (size_t g = 3 * length; g < got.size(); ++g)
                ASSERT_EQ(got[g], 0xA5) << "byte " << g << " past the run was written";
        }
}

} // namespace
} // namespace lumetra
