#include "engine/output/OutputConversion.h"

#include "foundation/object/ByteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

struct Format {
    const char* name;
    int32_t containerBits;
    int32_t shift;
    bool littleEndian;
    int32_t formatCode;
};

const Format kFormats[] = {
    {"float", 32, 0, false, 4},          {"int16 BE", 16, 0, false, 3},     {"int16 LE", 16, 0, true, 17},
    {"int24 BE", 24, 0, false, 2},       {"int24 LE", 24, 0, true, 16},     {"int32 BE", 32, 0, false, 1},
    {"int32 LE", 32, 0, true, 15},       {"int32>>8 BE", 32, 8, false, 9}, {"int32>>16 LE", 32, 16, true, 21},
};

// One driver output pair of `frames` frames in a format, with readers of what was written.
struct Pair {
    Pair(const Format& f, int32_t frames) : format(f), bytes(size_t(frames) * size_t(f.containerBits / 8))
    {
        a.assign(bytes, 0xAA);
        b.assign(bytes, 0xAA);
        target.buffers[0] = a.data();
        target.buffers[1] = b.data();
        target.containerBits = f.containerBits;
        target.shift = f.shift;
        target.littleEndian = f.littleEndian;
        target.formatCode = f.formatCode;
    }
    // The integer word as written (sign-extended), or the float.
    double word(int32_t output, int32_t n) const
    {
        const uint8_t* p = (output == 0 ? a : b).data();
        switch (format.containerBits) {
        case 16:
            return int16_t(format.littleEndian ? loadLE16(p + 2 * n) : loadBE16(p + 2 * n));
        case 24: {
            const uint8_t* q = p + 3 * n;
            const uint32_t v = format.littleEndian ? (q[0] | (q[1] << 8) | (q[2] << 16))
                                                   : ((q[0] << 16) | (q[1] << 8) | q[2]);
            return int32_t(v << 8) >> 8;
        }
        default:
            if (format.formatCode == 4)
                return loadBEFloat(p + 4 * n);
            return int32_t(format.littleEndian ? loadLE32(p + 4 * n) : loadBE32(p + 4 * n));
        }
    }
    Format format;
    size_t bytes;
    std::vector<uint8_t> a, b;
    OutputPairTarget target;
};

// What a routine writes for a scaled value v (integer scale, or float scale for floats).
// The clipping 16-bit routine's word for x = v / 2^31: round(32768 x), half away from
// zero, clipped to the 16-bit words; not a number is silence.
double clipped16(float x)
{
    if (std::isnan(x))
        return 0.0;
    const double r = std::round(32768.0 * double(x));
    return r > 32767.0 ? 32767.0 : r < -32768.0 ? -32768.0 : r;
}

double expectedWord(const Format& f, double v)
{
    if (f.formatCode == 4)
        return float(v);
    const int32_t a = saturateFloatToInt32(float(v));
    switch (f.containerBits) {
    case 16:
        return a >> 16;
    case 24:
        return a >> 8;
    default:
        return a >> f.shift;
    }
}

TEST(OutputConversion, EveryRoutineWritesItsFormatAndClearsTheFloats)
{
    const std::vector<float> samples = {0.0f, 0.25f, -0.5f, 0.999f, -0.999f, 1.75f, -2.0f};
    const int32_t frames = int32_t(samples.size());
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        BusOutputGains gains;
        gains.setOutputGains(2, 0.5, 0.25);
        gains.snapToTargets();
        Pair pair(f, frames);
        std::vector<float> left = samples, right = samples;
        convertOutputs(gains, 2, pair.target, left.data(), right.data(), frames);
        const double scale = f.formatCode == 4 ? 1.0 : 2147483647.0;
        for (int32_t n = 0; n < frames; ++n) {
            SCOPED_TRACE(n);
            if (f.containerBits == 16 && !f.littleEndian) {
                // The clipping routine rounds the gained sample to 16 bits.
                const float x = samples[n] * float(0.5 * 2147483647.0) * (1.0f / 2147483648.0f);
                EXPECT_EQ(pair.word(0, n), clipped16(x));
            } else {
                EXPECT_EQ(pair.word(0, n), expectedWord(f, samples[n] * float(0.5 * scale)));
                EXPECT_EQ(pair.word(1, n), expectedWord(f, samples[n] * float(0.25 * scale)));
            }
            EXPECT_EQ(left[n], 0.0f);
            EXPECT_EQ(right[n], 0.0f);
        }
        // Peaks are magnitudes: the block's largest is |-2.0| x gain.
        EXPECT_FLOAT_EQ(gains.takePeak(2, f.formatCode == 4), f.formatCode == 4 ? 1.0f : float(2.0 * 0.5 * 2147483647.0 / 2147483648.0));
        EXPECT_FLOAT_EQ(gains.takePeak(3, f.formatCode == 4), f.formatCode == 4 ? 0.5f : float(2.0 * 0.25 * 2147483647.0 / 2147483648.0));
        EXPECT_EQ(gains.takePeak(2, false), 0.0f);
    }
}

// One routine over one block: every word of both outputs against the frame-by-frame
// definition, and the floats cleared.
void checkBlock(const Format& f, const std::vector<float>& samples)
{
    const int32_t frames = int32_t(samples.size());
    {
        SCOPED_TRACE(f.name);
        BusOutputGains gains;
        gains.setOutputGains(2, 0.5, 0.25);
        gains.snapToTargets();
        Pair pair(f, frames);
        std::vector<float> left = samples, right = samples;
        convertOutputs(gains, 2, pair.target, left.data(), right.data(), frames);
        const double scale = f.formatCode == 4 ? 1.0 : 2147483647.0;
        for (int32_t n = 0; n < frames; ++n) {
            SCOPED_TRACE(n);
            const float a = samples[size_t(n)] * float(0.5 * scale);
            if (f.containerBits == 16 && !f.littleEndian) {
                auto clipped = [](float v) { return clipped16(v * (1.0f / 2147483648.0f)); };
                ASSERT_EQ(pair.word(0, n), clipped(a));
                ASSERT_EQ(pair.word(1, n), clipped(samples[size_t(n)] * float(0.25 * scale)));
            } else {
                const double expected = expectedWord(f, a);
                const double got = pair.word(0, n);
                if (std::isnan(expected)) {
                    ASSERT_TRUE(std::isnan(got));
                } else {
                    ASSERT_EQ(got, expected);
                }
                const double expected1 = expectedWord(f, samples[size_t(n)] * float(0.25 * scale));
                if (!std::isnan(expected1)) {
                    ASSERT_EQ(pair.word(1, n), expected1);
                }
            }
            ASSERT_EQ(left[size_t(n)], 0.0f);
            ASSERT_EQ(right[size_t(n)], 0.0f);
        }
        // The infinite samples make the peak; not-a-number never does.
        if (frames > 40) {
            EXPECT_EQ(gains.takePeak(2, true), INFINITY);
        }
    }
}

// Long blocks go through in chunks and vector lanes: every routine, at every frame of
// blocks of many lengths, writes what the per-frame definition says, including at the specials.
TEST(OutputConversion, LongBlocksMatchTheFrameByFrameDefinition)
{
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, -2.5f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN, 1e-40f};
    // Lengths around the vector widths and the chunk size, so that every lane and tail is met.
    for (const int32_t frames : {1, 3, 4, 5, 7, 8, 9, 63, 64, 65, 203, 1000}) {
        SCOPED_TRACE(frames);
        std::vector<float> samples(static_cast<size_t>(frames));
        uint32_t seed = 7;
        for (size_t n = 0; n < samples.size(); ++n) {
            seed = seed * 1664525u + 1013904223u;
            samples[n] = n % 5 == 0 ? specials[(n / 5) % std::size(specials)] : (float(int32_t(seed)) / 2147483648.0f) * 1.3f;
        }
        for (const Format& f : kFormats)
            checkBlock(f, samples);
    }
}

// Every vector level this processor runs writes what the frame-by-frame (scalar) level
// writes, byte for byte, and leaves the same cleared floats, peaks and gains: every
// routine, stereo with two outputs or one and mono, steady and ramping, over block lengths
// around the vector steps of 4 and 8, with float blocks and driver buffers that start off
// their alignment, and samples at the clipping and saturation limits.
TEST(OutputConversion, EveryVectorLevelMatchesTheFrameByFrameOne)
{
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f),
                              std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f), 1.0000153f, -1.0000153f,
                              2.5f, -2.5f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN, -NAN, 1e-40f, -1e-40f,
                              0.5f / 32768.0f, -0.5f / 32768.0f, 1.5f / 32768.0f, -1.5f / 32768.0f,
                              32767.5f / 32768.0f, std::nextafter(32767.5f / 32768.0f, 0.0f), -32768.5f / 32768.0f};
    struct Layout {
        const char* name;
        bool mono, second;
    };
    const Layout layouts[] = {{"stereo", false, true}, {"first output only", false, false}, {"mono", true, true}};
    for (const int32_t frames : {1, 3, 4, 7, 8, 9, 15, 16, 17, 100}) {
        SCOPED_TRACE(frames);
        std::vector<float> samples(size_t(frames) * 2);
        uint32_t seed = 11;
        for (size_t n = 0; n < samples.size(); ++n) {
            seed = seed * 1664525u + 1013904223u;
            samples[n] = n % 3 == 0 ? specials[(n / 3) % std::size(specials)] : (float(int32_t(seed)) / 2147483648.0f) * 1.3f;
        }
        for (const Format& f : kFormats) {
            SCOPED_TRACE(f.name);
            for (const Layout& layout : layouts) {
                SCOPED_TRACE(layout.name);
                for (const bool ramp : {false, true}) {
                    SCOPED_TRACE(ramp ? "ramp" : "steady");
                    // One run: gains, float blocks and driver buffers, `offset` floats and bytes
                    // past an alignment.
                    struct Run {
                        BusOutputGains gains;
                        std::vector<float> floats;
                        std::vector<uint8_t> out[2];
                    };
                    auto run = [&](VectorLevel level, size_t offset, Run& r) {
                        const int32_t index = layout.mono ? 0 : 2;
                        r.gains.monoOutput.store(layout.mono);
                        r.gains.setOutputGains(index, 1.0, 0.7);
                        if (ramp)
                            r.gains.silenceCurrent();
                        else
                            r.gains.snapToTargets();
                        r.floats.assign(offset + samples.size() + 8, 7.0f);
                        std::copy(samples.begin(), samples.end(), r.floats.begin() + std::ptrdiff_t(offset));
                        OutputPairTarget t;
                        for (int32_t k = 0; k < 2; ++k) {
                            r.out[k].assign(offset + size_t(frames) * size_t(f.containerBits / 8) + 8, 0xAA);
                            t.buffers[k] = r.out[k].data() + offset;
                        }
                        if (!layout.second)
                            t.buffers[1] = nullptr;
                        t.containerBits = f.containerBits;
                        t.shift = f.shift;
                        t.littleEndian = f.littleEndian;
                        t.formatCode = f.formatCode;
                        float* left = r.floats.data() + offset;
                        convertOutputsAt(level, r.gains, index, t, left, left + frames, frames);
                    };
                    Run expected;
                    run(VectorLevel::Scalar, 0, expected);
                    for (const VectorLevel level : {VectorLevel::Baseline, VectorLevel::Avx2}) {
                        SCOPED_TRACE(int(level));
                        for (const size_t offset : {size_t(0), size_t(1), size_t(3)}) {
                            SCOPED_TRACE(offset);
                            Run got;
                            run(level, offset, got);
                            for (int32_t k = 0; k < 2; ++k)
                                ASSERT_TRUE(std::equal(expected.out[k].begin(), expected.out[k].end() - 8,
                                                       got.out[k].begin() + std::ptrdiff_t(offset)));
                            ASSERT_TRUE(std::equal(expected.floats.begin(), expected.floats.end() - 8,
                                                   got.floats.begin() + std::ptrdiff_t(offset)));
                            for (int32_t i = 0; i < 4; ++i) {
                                ASSERT_EQ(std::bit_cast<uint32_t>(got.gains.peaks[i].load()),
                                          std::bit_cast<uint32_t>(expected.gains.peaks[i].load()));
                                ASSERT_EQ(got.gains.currentGains[i], expected.gains.currentGains[i]);
                                ASSERT_EQ(got.gains.currentFloatGains[i], expected.gains.currentFloatGains[i]);
                            }
                            ASSERT_EQ(got.gains.currentMonoGains[0], expected.gains.currentMonoGains[0]);
                            ASSERT_EQ(got.gains.currentMonoGains[1], expected.gains.currentMonoGains[1]);
                        }
                    }
                }
            }
        }
    }
}

TEST(OutputConversion, SixteenBitBigEndianRoundsAndClipsAndHonoursTheGain)
{
    const Format& f = kFormats[1];
    // Full scale clips to the top, -1 is the bottom, the half step below the top clips and
    // the one below rounds down, halves of a step round away from zero.
    const std::vector<float> samples = {1.0f,        -1.0f,         -1.5f, 0.5f, -0.00001f, 1e-6f, 32767.0f / 32768.0f,
                                        32766.49f / 32768.0f, 0.5f / 32768.0f, -0.5f / 32768.0f, -32767.0f / 32768.0f};
    const double expected[] = {32767, -32768, -32768, 16384, 0, 0, 32767, 32766, 1, -1, -32767};
    const auto count = int32_t(samples.size());
    BusOutputGains gains;
    Pair pair(f, count);
    std::vector<float> left = samples, right = samples;
    convertOutputs(gains, 2, pair.target, left.data(), right.data(), count);
    for (int32_t n = 0; n < count; ++n)
        EXPECT_EQ(pair.word(0, n), expected[n]) << n;

    // A gain of 0.5 halves the output (the routine used to ignore it).
    gains.setOutputGains(2, 0.5, 0.5);
    gains.snapToTargets();
    left = {1.0f};
    right = {1.0f};
    Pair half(f, 1);
    convertOutputs(gains, 2, half.target, left.data(), right.data(), 1);
    EXPECT_EQ(half.word(0, 0), 16384);
}

TEST(OutputConversion, GainChangesRampAcrossOneBlockInEveryRoutine)
{
    const int32_t frames = 4;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        BusOutputGains gains;
        gains.setOutputGains(2, 0.5, 1.0);
        Pair pair(f, frames);
        std::vector<float> left(frames, 0.5f), right(frames, 0.5f);
        convertOutputs(gains, 2, pair.target, left.data(), right.data(), frames);
        const bool isFloat = f.formatCode == 4;
        const float from = isFloat ? 1.0f : kUnityIntegerGain;
        const float to = isFloat ? 0.5f : float(2147483647.0 * 0.5);
        const float step = (to - from) / float(frames);
        float g = from;
        for (int32_t n = 0; n < frames; ++n) {
            if (f.containerBits == 16 && !f.littleEndian) {
                const float x = 0.5f * g * (1.0f / 2147483648.0f);
                EXPECT_EQ(pair.word(0, n), clipped16(x));
            } else {
                EXPECT_EQ(pair.word(0, n), expectedWord(f, 0.5f * g)) << n;
            }
            g += step;
        }
        EXPECT_EQ(isFloat ? gains.currentFloatGains[2] : gains.currentGains[2], g); // where the ramp ended
        // Output 3's target did not move: it stays constant.
        EXPECT_EQ(pair.word(1, 0), pair.word(1, frames - 1));
    }
}

TEST(OutputConversion, MonoSumOnTheMainPairOnly)
{
    // The 16-bit big-endian mono sum truncates to the top half (only its stereo routine clips).
    for (const Format& f : {kFormats[0], kFormats[1], kFormats[3], kFormats[2], kFormats[8]}) {
        SCOPED_TRACE(f.name);
        BusOutputGains gains;
        gains.monoOutput.store(true);
        EXPECT_EQ(gains.monoGains[0].load(), 1073741823.0f);
        Pair main(f, 3), other(f, 3);
        std::vector<float> l = {0.5f, -0.25f, 1.0f}, r = {0.25f, -0.5f, -1.0f};
        std::vector<float> l2 = l, r2 = r;
        convertOutputs(gains, 0, main.target, l.data(), r.data(), 3);
        convertOutputs(gains, 2, other.target, l2.data(), r2.data(), 3);
        for (int32_t n = 0; n < 3; ++n) {
            EXPECT_EQ(main.word(0, n), main.word(1, n)) << n;
            const float L = n == 0 ? 0.5f : (n == 1 ? -0.25f : 1.0f);
            const float R = n == 0 ? 0.25f : (n == 1 ? -0.5f : -1.0f);
            const double v = f.formatCode == 4 ? 0.5f * (L + R) : L * 1073741823.0f + R * 1073741823.0f;
            EXPECT_EQ(main.word(0, n), expectedWord(f, v)) << n;
        }
        EXPECT_NE(other.word(0, 0), other.word(1, 0)); // pair 2-3 stays stereo
        const float p0 = gains.peaks[0].load(), p1 = gains.peaks[1].load();
        EXPECT_EQ(p0, p1);
        EXPECT_GT(p0, 0.0f);
    }
}

TEST(OutputConversion, PeaksAreMagnitudesAndOnlyGrow)
{
    BusOutputGains gains;
    Pair pair(kFormats[5], 2);
    std::vector<float> l = {-0.5f, -0.25f}, r = {-0.125f, 0.0f};
    convertOutputs(gains, 2, pair.target, l.data(), r.data(), 2);
    // A negative-only block reads the same as its mirror.
    EXPECT_FLOAT_EQ(gains.takePeak(2, false), 0.5f);
    EXPECT_FLOAT_EQ(gains.takePeak(3, false), 0.125f);

    l = {0.75f, 0.0f};
    r = {0.0f, 0.0f};
    convertOutputs(gains, 2, pair.target, l.data(), r.data(), 2);
    l = {0.25f, 0.0f};
    convertOutputs(gains, 2, pair.target, l.data(), r.data(), 2);
    EXPECT_FLOAT_EQ(gains.takePeak(2, false), 0.75f); // kept until taken
}

TEST(OutputConversion, MainGainsUseExactUnity)
{
    BusOutputGains gains;
    gains.setMainGains(1.0, 0.5);
    EXPECT_EQ(gains.targetGains[0].load(), 2147483648.0f);
    EXPECT_EQ(gains.targetGains[1].load(), float(2147483647.0 * 0.5));
    EXPECT_EQ(gains.monoGains[1].load(), float(1073741823.0 * 0.5));
    EXPECT_EQ(gains.targetFloatGains[1].load(), 0.5f);
    EXPECT_EQ(saturateFloatToInt32(NAN), INT32_MIN);
    EXPECT_EQ(saturateFloatToInt32(3e9f), INT32_MAX);
    EXPECT_EQ(saturateFloatToInt32(-3e9f), INT32_MIN);
    EXPECT_EQ(saturateFloatToInt32(-1.9f), -1);
}

}} // namespace
} // namespace lumetra
