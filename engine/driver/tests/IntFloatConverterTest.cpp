#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <type_traits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/driver/IntFloatConverter.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

ScalarIntFloatConverter gConverter;

// Writes one sample with G = 1, d = 0 through a mono writer and answers its bytes.
template <class Op>
std::vector<uint8_t> writeOne(Op op, float value, int32_t bytes, int32_t shift = -1)
{
    float source[1] = {value};
    std::vector<uint8_t> out(size_t(bytes), 0xEE);
    if constexpr (std::is_invocable_v<Op, IntFloatConverter&, float*, uint8_t*, int32_t, float, float, float, bool>)
        (gConverter.*op)(source, out.data(), 1, 1.0f, 0.0f, 0.0f, false);
    else
        (gConverter.*op)(source, out.data(), 1, 1.0f, 0.0f, 0.0f, false, shift);
    return out;
}

using Bytes = std::vector<uint8_t>;
using WriteOp = float (IntFloatConverter::*)(LUMETRA_WRITE_ARGS);
using Write32Op = float (IntFloatConverter::*)(LUMETRA_WRITE32_ARGS);
using WriteStereoOp = void (IntFloatConverter::*)(LUMETRA_WRITEST_ARGS);
using MixOp = float (IntFloatConverter::*)(LUMETRA_MIX_ARGS);

TEST(IntFloatConverter, WritersStoreAndClipAsTheFormatsDefine)
{
    struct Case {
        const char* what;
        WriteOp op;
        float value;
        Bytes expected;
    } cases[] = {
        {"S16 full scale clips to the top", &IntFloatConverter::writeS16Msb, 1.0f, {0x7F, 0xFF}},
        {"S16 the top", &IntFloatConverter::writeS16Msb, 32767.0f / 32768.0f, {0x7F, 0xFF}},
        {"S16 one below the top", &IntFloatConverter::writeS16Msb, 32766.0f / 32768.0f, {0x7F, 0xFE}},
        {"S16 half below full scale clips", &IntFloatConverter::writeS16Msb, 32767.5f / 32768.0f, {0x7F, 0xFF}},
        {"S16 -1 is the bottom", &IntFloatConverter::writeS16Msb, -1.0f, {0x80, 0x00}},
        {"S16 one above the bottom", &IntFloatConverter::writeS16Msb, -32767.0f / 32768.0f, {0x80, 0x01}},
        {"S16 below the bottom", &IntFloatConverter::writeS16Msb, -1.5f, {0x80, 0x00}},
        {"S16 half below the bottom clips", &IntFloatConverter::writeS16Msb, -32768.5f / 32768.0f, {0x80, 0x00}},
        {"S16 half rounds away", &IntFloatConverter::writeS16Lsb, 0.5f / 32768.0f, {0x01, 0x00}},
        {"S16 minus half rounds away", &IntFloatConverter::writeS16Lsb, -0.5f / 32768.0f, {0xFF, 0xFF}},
        {"S16 just below half", &IntFloatConverter::writeS16Lsb, 0.49f / 32768.0f, {0x00, 0x00}},
        {"S8 rounds up to the top", &IntFloatConverter::writeS8, 0.999f, {127}},
        {"S8 -1", &IntFloatConverter::writeS8, -1.0f, {0x80}},
        {"S8 above", &IntFloatConverter::writeS8, 2.0f, {127}},
        {"S8 rounds away from zero", &IntFloatConverter::writeS8, -0.5f / 128.0f * 1.9f, {0xFF}},
        {"S8 just below half", &IntFloatConverter::writeS8, 0.49f / 128.0f, {0x00}},
        {"U8 half below silence rounds away", &IntFloatConverter::writeU8, -0.5f / 128.0f, {127}},
        {"U8 silence", &IntFloatConverter::writeU8, 0.0f, {128}},
        {"U8 top", &IntFloatConverter::writeU8, 1.0f, {255}},
        {"U8 bottom", &IntFloatConverter::writeU8, -1.0f, {0}},
        {"U8 below", &IntFloatConverter::writeU8, -1.1f, {0}},
        {"S24 Lsb full scale", &IntFloatConverter::writeS24Lsb, 1.0f, {0xFF, 0xFF, 0x7F}},
        {"S24 Msb full scale", &IntFloatConverter::writeS24Msb, 1.0f, {0x7F, 0xFF, 0xFF}},
        {"S24 Msb the top", &IntFloatConverter::writeS24Msb, 8388607.0f / 8388608.0f, {0x7F, 0xFF, 0xFF}},
        {"S24 Msb one below the top", &IntFloatConverter::writeS24Msb, 8388606.0f / 8388608.0f, {0x7F, 0xFF, 0xFE}},
        {"S24 Lsb half rounds away", &IntFloatConverter::writeS24Lsb, 0.5f / 8388608.0f, {0x01, 0x00, 0x00}},
        {"S24 Lsb minus half rounds away", &IntFloatConverter::writeS24Lsb, -0.5f / 8388608.0f, {0xFF, 0xFF, 0xFF}},
        {"S24 Msb bottom", &IntFloatConverter::writeS24Msb, -1.0f, {0x80, 0x00, 0x00}},
        {"S24 Msb one above the bottom", &IntFloatConverter::writeS24Msb, -8388607.0f / 8388608.0f, {0x80, 0x00, 0x01}},
        {"S24 Msb below", &IntFloatConverter::writeS24Msb, -1.5f, {0x80, 0x00, 0x00}},
        {"F32 clipped", &IntFloatConverter::writeF32Msb, 1.5f, {0x3F, 0x80, 0x00, 0x00}},
        {"F32 clipped below", &IntFloatConverter::writeF32Lsb, -3.0f, {0x00, 0x00, 0x80, 0xBF}},
        {"F32 not clipped", &IntFloatConverter::writeF32MsbUnclipped, 2.0f, {0x40, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(writeOne(c.op, c.value, int32_t(c.expected.size())), c.expected);
    }
}

// A long block runs the loops' vector bodies (in the processor's widest build) and their
// tails; every sample must come out as it does alone, the clip bounds at, just inside and
// just outside full scale, infinities and NaN among them, and the peak must be the most
// of the single samples' peaks.
TEST(IntFloatConverter, LongBlocksStoreWhatSingleSamplesStore)
{
    const float edges[] = {1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f), -1.0f,
                           std::nextafter(-1.0f, 0.0f), std::nextafter(-1.0f, -2.0f), 0.0f, -0.0f, 1.5f, -3.0f,
                           INFINITY, -INFINITY, NAN, 0.5f / 32768.0f, -0.5f / 32768.0f, 0.25f};
    constexpr int32_t kCount = 1027; // vector bodies of every width and a tail
    std::vector<float> block(kCount);
    for (int32_t i = 0; i < kCount; ++i)
        block[size_t(i)] = i % 3 == 0 ? edges[size_t(i / 3) % std::size(edges)] : 0.9f * std::sin(0.37f * float(i));
    struct Writer {
        const char* what;
        WriteOp op;
        int32_t bytes;
    } writers[] = {
        {"F32 Lsb", &IntFloatConverter::writeF32Lsb, 4},
        {"F32 Msb", &IntFloatConverter::writeF32Msb, 4},
        {"F32 unclipped", &IntFloatConverter::writeF32LsbUnclipped, 4},
        {"S16 Lsb", &IntFloatConverter::writeS16Lsb, 2},
        {"S16 Msb", &IntFloatConverter::writeS16Msb, 2},
        {"S24 Lsb", &IntFloatConverter::writeS24Lsb, 3},
        {"S8", &IntFloatConverter::writeS8, 1},
        {"U8", &IntFloatConverter::writeU8, 1},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        // Infinities and NaN make no integer sample: the integer formats take the rest.
        const bool isFloat = w.bytes == 4;
        std::vector<float> source = block;
        if (!isFloat)
            for (float& x : source)
                if (!std::isfinite(x))
                    x = 0.75f;
        std::vector<uint8_t> out(size_t(kCount * w.bytes), 0xEE);
        std::vector<float> copy = source;
        const float peak = (gConverter.*w.op)(copy.data(), out.data(), kCount, 0.9f, 0.0f, 0.0f, false);
        float most = 0.0f;
        for (int32_t i = 0; i < kCount; ++i) {
            float one[1] = {source[size_t(i)]};
            std::vector<uint8_t> alone(size_t(w.bytes), 0xEE);
            const float p = (gConverter.*w.op)(one, alone.data(), 1, 0.9f, 0.0f, 0.0f, false);
            most = std::max(most, p);
            ASSERT_EQ(Bytes(out.begin() + i * w.bytes, out.begin() + (i + 1) * w.bytes), alone) << "sample " << i;
        }
        EXPECT_EQ(peak, most);
    }
}

// The integer formats' definitions, written plainly in double precision: clamp at the
// format's bounds, then truncate (8-bit) or round half away from zero.
struct IntegerFormat {
    const char* what;
    int32_t bytes;
    bool msb;
    float full;                   // what a source of 1.0 becomes
    int32_t shift;                // 32-bit formats: the headroom shift
    int64_t (*word)(double x, int32_t shift); // the stored integer, before its byte order
};

// x is the sample times 2^(bits - 1): rounded half away from zero and clipped to the
// format's words.
int64_t roundedAndClipped(double x, double full)
{
    if (std::isnan(x))
        return 0;
    const double r = std::round(x);
    return int64_t(r >= full ? full - 1 : r < -full ? -full : r);
}
int64_t definedS8(double x, int32_t) { return roundedAndClipped(x, 128.0); }
int64_t definedU8(double x, int32_t) { return roundedAndClipped(x, 128.0) + 128; }
int64_t definedS16(double x, int32_t) { return roundedAndClipped(x, 32768.0); }
int64_t definedS24(double x, int32_t) { return roundedAndClipped(x, 8388608.0); }
int64_t definedS32(double x, int32_t shift) { return roundedAndClipped(x, std::ldexp(1.0, 31 - shift)); }

Bytes definedBytes(const IntegerFormat& f, double x)
{
    const uint64_t v = uint64_t(f.word(x, f.shift));
    Bytes out(size_t(f.bytes));
    for (int32_t k = 0; k < f.bytes; ++k)
        out[size_t(f.msb ? f.bytes - 1 - k : k)] = uint8_t(v >> (8 * k));
    return out;
}

// Values on both sides of every bound the integer formats clamp or round at, halves,
// infinities, and a sweep over the whole range and beyond.
std::vector<float> writerSources(float full)
{
    std::vector<float> x;
    for (float bound : {128.0f, 32767.0f, 32768.0f, 2147483392.0f, 8388607.0f, 8388608.0f, 2147483648.0f, full, 0.0f})
        for (float sign : {1.0f, -1.0f}) {
            float v = sign * bound;
            for (int32_t k = 0; k < 12; ++k)
                v = std::nextafter(v, -INFINITY);
            for (int32_t k = 0; k < 24; ++k, v = std::nextafter(v, INFINITY))
                x.push_back(v);
            for (float d : {0.5f, 1.0f, 1.5f, 2.5f})
                x.push_back(sign * bound - d);
        }
    for (float v = -3.5f; v <= 3.5f; v += 0.25f)
        x.push_back(v);
    x.insert(x.end(), {INFINITY, -INFINITY, -0.0f});
    for (int32_t i = 0; i < 4000; ++i)
        x.push_back(1.3f * full * std::sin(0.7137f * float(i)));
    // As sources: the writer multiplies by the full scale again.
    for (float& v : x)
        v = v / full;
    return x;
}

// The gains a ramp gives its n frames: summed frame by frame from G - n d, in full-scale
// units, as the writers define it.
std::vector<float> rampGainsOf(float full, float gain, float step, int32_t n)
{
    std::vector<float> gains(static_cast<size_t>(n));
    float g = full * (gain - float(n) * step);
    const float d = full * step;
    for (float& x : gains)
        x = g += d;
    return gains;
}

// Every integer writer stores the definition's words for every value, in long blocks
// (the vector bodies), steady and ramped, mono, stereo and mixed.
using Mix32Op = float (IntFloatConverter::*)(LUMETRA_MIX32_ARGS);

// Every integer writer with its format's definition: the mono writer (or the 32-bit one,
// with the format's shift), the stereo writer and the mix where the format has them.
struct IntegerWriter {
    IntegerFormat format;
    WriteOp mono;
    Write32Op mono32;
    WriteStereoOp stereo;
    MixOp mix;
    Mix32Op mix32;
};
const IntegerWriter kIntegerWriters[] = {
    {{"S8", 1, false, 128.0f, 0, &definedS8}, &IntFloatConverter::writeS8, nullptr, &IntFloatConverter::writeS8Stereo,
     &IntFloatConverter::mixS8, nullptr},
    {{"U8", 1, false, 128.0f, 0, &definedU8}, &IntFloatConverter::writeU8, nullptr, &IntFloatConverter::writeU8Stereo,
     &IntFloatConverter::mixU8, nullptr},
    {{"S16 Msb", 2, true, 32768.0f, 0, &definedS16}, &IntFloatConverter::writeS16Msb, nullptr,
     &IntFloatConverter::writeS16MsbStereo, &IntFloatConverter::mixS16Msb, nullptr},
    {{"S16 Lsb", 2, false, 32768.0f, 0, &definedS16}, &IntFloatConverter::writeS16Lsb, nullptr,
     &IntFloatConverter::writeS16LsbStereo, &IntFloatConverter::mixS16Lsb, nullptr},
    {{"S24 Msb", 3, true, 8388608.0f, 0, &definedS24}, &IntFloatConverter::writeS24Msb, nullptr,
     &IntFloatConverter::writeS24MsbStereo, &IntFloatConverter::mixS24Msb, nullptr},
    {{"S24 Lsb", 3, false, 8388608.0f, 0, &definedS24}, &IntFloatConverter::writeS24Lsb, nullptr,
     &IntFloatConverter::writeS24LsbStereo, &IntFloatConverter::mixS24Lsb, nullptr},
    {{"S32 Msb", 4, true, 2147483648.0f, 0, &definedS32}, nullptr, &IntFloatConverter::writeS32Msb, nullptr, nullptr,
     &IntFloatConverter::mixS32Msb},
    {{"S32 Lsb shift 0", 4, false, 2147483648.0f, 0, &definedS32}, nullptr, &IntFloatConverter::writeS32Lsb, nullptr,
     nullptr, &IntFloatConverter::mixS32Lsb},
    {{"S32 Lsb shift 1", 4, false, 1073741824.0f, 1, &definedS32}, nullptr, &IntFloatConverter::writeS32Lsb, nullptr,
     nullptr, &IntFloatConverter::mixS32Lsb},
    {{"S32 Lsb shift 8", 4, false, 8388608.0f, 8, &definedS32}, nullptr, &IntFloatConverter::writeS32Lsb, nullptr,
     nullptr, &IntFloatConverter::mixS32Lsb},
    {{"S32 Msb shift 16", 4, true, 32768.0f, 16, &definedS32}, nullptr, &IntFloatConverter::writeS32Msb, nullptr,
     nullptr, &IntFloatConverter::mixS32Msb},
    {{"S32 Lsb shift 24", 4, false, 128.0f, 24, &definedS32}, nullptr, &IntFloatConverter::writeS32Lsb, nullptr,
     nullptr, &IntFloatConverter::mixS32Lsb},
    {{"S32 Msb shift 30", 4, true, 2.0f, 30, &definedS32}, nullptr, &IntFloatConverter::writeS32Msb, nullptr, nullptr,
     &IntFloatConverter::mixS32Msb},
    {{"S32 Lsb shift 31", 4, false, 1.0f, 31, &definedS32}, nullptr, &IntFloatConverter::writeS32Lsb, nullptr,
     nullptr, &IntFloatConverter::mixS32Lsb},
};

TEST(IntFloatConverter, IntegerWritersStoreTheDefinitionsWords)
{
    for (const IntegerWriter& w : kIntegerWriters)
        for (const float step : {0.0f, 1.0f / 4096.0f}) {
            const IntegerFormat& f = w.format;
            SCOPED_TRACE(f.what);
            SCOPED_TRACE(step == 0.0f ? "steady" : "ramp");
            const std::vector<float> source = writerSources(f.full);
            const auto n = int32_t(source.size());
            const std::vector<float> gains = rampGainsOf(f.full, 1.0f, step, n);
            std::vector<float> copy = source;
            Bytes out(size_t(n * f.bytes), 0xEE);
            if (w.mono)
                (gConverter.*w.mono)(copy.data(), out.data(), n, 1.0f, step, 0.0f, false);
            else
                (gConverter.*w.mono32)(copy.data(), out.data(), n, 1.0f, step, 0.0f, false, f.shift);
            int32_t wrong = 0;
            auto check = [&](const Bytes& bytes, int32_t at, float x, const char* what) {
                const Bytes stored(bytes.begin() + at * f.bytes, bytes.begin() + (at + 1) * f.bytes);
                if (stored != definedBytes(f, double(x)) && ++wrong <= 5)
                    ADD_FAILURE() << what << " sample " << at << " = " << x;
            };
            for (int32_t i = 0; i < n; ++i)
                check(out, i, source[size_t(i)] * gains[size_t(i)], "mono");
            if (!w.stereo)
                continue;
            std::vector<float> left = source, right(source.rbegin(), source.rend());
            Bytes pairs(size_t(2 * n * f.bytes), 0xEE);
            (gConverter.*w.stereo)(left.data(), right.data(), pairs.data(), n, 1.0f, 1.0f, step, step, nullptr,
                                   nullptr, false);
            for (int32_t i = 0; i < n; ++i) {
                check(pairs, 2 * i, left[size_t(i)] * gains[size_t(i)], "stereo left");
                check(pairs, 2 * i + 1, right[size_t(i)] * gains[size_t(i)], "stereo right");
            }
            // A mix of the two sides, at half gain each, into both destinations.
            const std::vector<float> halves = rampGainsOf(f.full, 0.5f, step / 2, n);
            Bytes a(size_t(n * f.bytes), 0xEE), b(size_t(n * f.bytes), 0xEE);
            (gConverter.*w.mix)(left.data(), right.data(), a.data(), b.data(), n, 0.5f, 0.5f, step / 2, step / 2,
                                0.0f, false);
            for (int32_t i = 0; i < n; ++i) {
                const float x = left[size_t(i)] * halves[size_t(i)] + right[size_t(i)] * halves[size_t(i)];
                check(a, i, x, "mix");
                check(b, i, x, "mix, second destination");
            }
        }
}

// Each integer writer, stereo writer and mix over blocks of the given lengths (see below).
void expectTheDefinitionAtLengths(std::initializer_list<int32_t> lengths)
{
    const struct Gains {
        const char* what;
        float left, right, stepLeft, stepRight;
    } gainCases[] = {{"steady", 0.9f, 0.6f, 0.0f, 0.0f},
                     {"ramp in one binade", 0.9f, 0.7f, 1e-4f, -2e-4f},
                     {"ramp across a power of two", 1.0f, 0.3f, 0.002f, -0.001f}};
    const float odd[] = {NAN, INFINITY, -INFINITY, -0.0f, 1.5f, -1.5f, 0.5f / 128.0f, -0.5f / 32768.0f, 1.0f, -1.0f};
    constexpr int32_t kSlack = 8; // bytes past the block that must stay as they were
    for (const IntegerWriter& w : kIntegerWriters) {
        const IntegerFormat& f = w.format;
        for (const Gains& g : gainCases)
            for (const int32_t n : lengths) {
                SCOPED_TRACE(std::string(f.what) + ", " + g.what + ", " + std::to_string(n) + " frames");
                std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) {
                    const size_t k = size_t(i);
                    left[k] = i % 5 == 2 ? odd[k / 5 % std::size(odd)] : 0.97f * std::sin(0.31f * float(i));
                    right[k] = i % 7 == 3 ? odd[(k / 7 + 3) % std::size(odd)] : 1.1f * std::cos(0.17f * float(i));
                }
                const std::vector<float> gl = rampGainsOf(f.full, g.left, g.stepLeft, n);
                const std::vector<float> gr = rampGainsOf(f.full, g.right, g.stepRight, n);
                auto stored = [&](float x, Bytes& into) {
                    const Bytes word = definedBytes(f, double(x));
                    into.insert(into.end(), word.begin(), word.end());
                };
                auto larger = [](float most, float x) { return std::fabs(x) > most ? std::fabs(x) : most; };
                if (w.stereo) {
                    std::vector<float> l = left, r = right;
                    Bytes out(size_t(2 * n * f.bytes + kSlack), 0xEE);
                    float peakL = 0.25f, peakR = 0.0f;
                    (gConverter.*w.stereo)(l.data(), r.data(), out.data(), n, g.left, g.right, g.stepLeft,
                                           g.stepRight, &peakL, &peakR, false);
                    Bytes expected;
                    float mostL = 0.25f * f.full, mostR = 0.0f;
                    for (size_t i = 0; i < size_t(n); ++i) {
                        stored(left[i] * gl[i], expected);
                        stored(right[i] * gr[i], expected);
                        mostL = larger(mostL, left[i] * gl[i]);
                        mostR = larger(mostR, right[i] * gr[i]);
                    }
                    expected.insert(expected.end(), size_t(kSlack), 0xEE);
                    ASSERT_EQ(out, expected) << "stereo";
                    EXPECT_EQ(peakL, mostL / f.full);
                    EXPECT_EQ(peakR, mostR / f.full);
                    // Without peaks, clearing the sources: the same bytes, and the sources silent.
                    Bytes bare(out.size(), 0xEE);
                    (gConverter.*w.stereo)(l.data(), r.data(), bare.data(), n, g.left, g.right, g.stepLeft,
                                           g.stepRight, nullptr, nullptr, true);
                    ASSERT_EQ(bare, expected) << "stereo without peaks";
                    EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](float x) { return x == 0.0f; }) &&
                                std::all_of(r.begin(), r.end(), [](float x) { return x == 0.0f; }))
                        << "stereo sources cleared";
                }
                {
                    std::vector<float> l = left;
                    Bytes out(size_t(n * f.bytes + kSlack), 0xEE);
                    const float peak =
                        w.mono ? (gConverter.*w.mono)(l.data(), out.data(), n, g.left, g.stepLeft, 0.25f, false)
                               : (gConverter.*w.mono32)(l.data(), out.data(), n, g.left, g.stepLeft, 0.25f, false,
                                                        f.shift);
                    Bytes expected;
                    float most = 0.25f * f.full;
                    for (size_t i = 0; i < size_t(n); ++i) {
                        stored(left[i] * gl[i], expected);
                        most = larger(most, left[i] * gl[i]);
                    }
                    expected.insert(expected.end(), size_t(kSlack), 0xEE);
                    ASSERT_EQ(out, expected) << "mono";
                    EXPECT_EQ(peak, most / f.full);
                }
                std::vector<float> l = left, r = right;
                Bytes a(size_t(n * f.bytes + kSlack), 0xEE), b = a;
                const float peak = w.mix ? (gConverter.*w.mix)(l.data(), r.data(), a.data(), b.data(), n, g.left,
                                                               g.right, g.stepLeft, g.stepRight, 0.25f, false)
                                         : (gConverter.*w.mix32)(l.data(), r.data(), a.data(), b.data(), n, g.left,
                                                                 g.right, g.stepLeft, g.stepRight, 0.25f, false,
                                                                 f.shift);
                Bytes expected;
                float most = 0.25f * f.full;
                for (size_t i = 0; i < size_t(n); ++i) {
                    const float x = left[i] * gl[i] + right[i] * gr[i];
                    stored(x, expected);
                    most = larger(most, x);
                }
                expected.insert(expected.end(), size_t(kSlack), 0xEE);
                ASSERT_EQ(a, expected) << "mix, first destination";
                ASSERT_EQ(b, expected) << "mix, second destination";
                EXPECT_EQ(peak, most / f.full);
            }
    }
}

// The integer writers store eight samples at a time (the stereo ones interleave eight
// frames at a time, the mixes store into each of their two destinations) in chunks of 256
// samples or 128 frames, and at steady gains on AVX2 16 (8-bit: 32) samples a step (stereo:
// 8 frames, 8-bit 16), the 24-bit ones while 8 more samples (stereo: frames) follow: at every length at those
// bounds, one below and one above,
// steady and ramped (a ramp within one binade and one across a power of two), each sample
// is the definition's word, nothing past the block is written, and the peaks are the
// largest magnitudes of the scaled samples. Not-a-number, the infinities, -0, halves and
// values past full scale are among the samples.
TEST(IntFloatConverter, IntegerWritersAndMixesStoreTheDefinitionAtEveryLength)
{
    expectTheDefinitionAtLengths(
        {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 127, 128, 129, 255, 256, 257, 511, 512, 513});
}

// A steady block of at least one AVX2 step (8-bit: 32 samples, 16-bit: 16, 24- and 32-bit:
// 8; two steps at a time for 24 and 32 bits, the 24-bit ones while 8 more samples follow;
// stereo: 16 frames for 8-bit, 8 for 16- and 24-bit, the 24-bit ones while 8 more frames
// follow) is written whole by the steps, the last one taken again over the block's end, and
// a 24-bit block ends in steps of 8 that store their 24 bytes exactly: the empty block, and
// the lengths around those widths and their multiples that the lengths above leave out.
TEST(IntFloatConverter, SteadyBlocksWrittenWholeStoreTheDefinitionUpToTheirLastByte)
{
    expectTheDefinitionAtLengths({0, 39, 40, 41, 47, 48, 49, 55, 56, 57, 63, 64, 65, 95, 96, 97});
}

// The writers below 32 bits against their definitions over every 16-bit sample value and
// every half between two of them (where the rounding ties), then 10^7 random floats: random
// bit patterns (NaN of every kind, the infinities, denormals, values far past full scale)
// and random values within 1.5 times full scale, with -0, NaN and the infinities among
// them. The right side is the left one backwards. Each side through the mono writer, steady,
// with its peak; the stereo writer gives the two sides' words interleaved, and the mix of the two sides at half gain each (into
// two destinations) is checked over the 16-bit words and the first random blocks.
TEST(IntFloatConverter, WritersBelowThirtyTwoBitsStoreTheDefinitionForEveryWordAndTenMillionRandomFloats)
{
    constexpr int32_t kBlock = 1 << 17;
    std::vector<float> left(static_cast<size_t>(kBlock)), right(static_cast<size_t>(kBlock)), l, r;
    std::vector<uint8_t> one, other, two, three;
    auto run = [&](int32_t n, bool mixes, const char* what) {
        SCOPED_TRACE(what);
        for (const IntegerWriter& w : kIntegerWriters) {
            if (!w.mono)
                continue;
            const IntegerFormat& f = w.format;
            SCOPED_TRACE(f.what);
            const size_t b = size_t(f.bytes);
            const uint64_t mask = (uint64_t(1) << (8 * f.bytes)) - 1;
            int32_t wrong = 0;
            // The words of `bytes` against the definition of x[i] × scale (+ y[i] × scale).
            auto check = [&](const std::vector<uint8_t>& bytes, const float* x, const float* y, float scale,
                             const char* form) {
                const uint8_t* words = bytes.data();
                for (int32_t i = 0; i < n && wrong <= 5; ++i) {
                    const float v = y ? x[i] * scale + y[i] * scale : x[i] * scale;
                    uint64_t stored = 0;
                    for (size_t k = 0; k < b; ++k)
                        stored |= uint64_t(words[size_t(i) * b + (f.msb ? b - 1 - k : k)]) << (8 * k);
                    if (stored != (uint64_t(f.word(double(v), 0)) & mask) && ++wrong <= 5)
                        ADD_FAILURE() << form << " sample " << i << " = " << x[i] << " (bits " << std::hex
                                      << std::bit_cast<uint32_t>(x[i]) << std::dec << ")";
                }
            };
            // The largest |x| as the writers keep it: a NaN never wins.
            auto most = [&](const std::vector<float>& x) {
                const float* samples = x.data();
                float m = 0.0f;
                for (int32_t i = 0; i < n; ++i) {
                    const float a = std::fabs(samples[i] * f.full);
                    m = a > m ? a : m;
                }
                return m / f.full;
            };
            l.assign(left.begin(), left.begin() + n);
            r.assign(right.begin(), right.begin() + n);
            one.assign(size_t(n) * b, 0xEE);
            other.assign(size_t(n) * b, 0xEE);
            two.assign(2 * size_t(n) * b, 0xEE);
            // (Each side's peak and the words' comparisons once per writer, on the buffers'
            // bytes: at -O0 a call per sample is most of this test's time.)
            const float mostLeft = most(left), mostRight = most(right);
            EXPECT_EQ((gConverter.*w.mono)(l.data(), one.data(), n, 1.0f, 0.0f, 0.0f, false), mostLeft);
            EXPECT_EQ((gConverter.*w.mono)(r.data(), other.data(), n, 1.0f, 0.0f, 0.0f, false), mostRight);
            check(one, left.data(), nullptr, f.full, "mono");
            const auto same = [b](const uint8_t* x, const uint8_t* y) {
                for (size_t k = 0; k < b; ++k)
                    if (x[k] != y[k])
                        return false;
                return true;
            };
            const uint8_t* const monoLeft = one.data();
            const uint8_t* const monoRight = other.data();
            // The right side is the left one backwards.
            for (int32_t i = 0; i < n && wrong <= 5; ++i)
                if (!same(monoRight + size_t(i) * b, monoLeft + size_t(n - 1 - i) * b) && ++wrong <= 5)
                    ADD_FAILURE() << "mono, right side, sample " << i << " = " << right[size_t(i)];
            float peakL = 0.0f, peakR = 0.0f;
            (gConverter.*w.stereo)(l.data(), r.data(), two.data(), n, 1.0f, 1.0f, 0.0f, 0.0f, &peakL, &peakR, false);
            EXPECT_EQ(peakL, mostLeft);
            EXPECT_EQ(peakR, mostRight);
            const uint8_t* const pairs = two.data();
            for (int32_t i = 0; i < n && wrong <= 5; ++i)
                if ((!same(pairs + 2 * size_t(i) * b, monoLeft + size_t(i) * b) ||
                     !same(pairs + (2 * size_t(i) + 1) * b, monoRight + size_t(i) * b)) &&
                    ++wrong <= 5)
                    ADD_FAILURE() << "stereo frame " << i << " = " << left[size_t(i)] << ", " << right[size_t(i)];
            if (mixes) {
                three.assign(2 * size_t(n) * b, 0xEE);
                (gConverter.*w.mix)(l.data(), r.data(), three.data(), three.data() + size_t(n) * b, n, 0.5f, 0.5f,
                                    0.0f, 0.0f, 0.0f, false);
                check(three, left.data(), right.data(), 0.5f * f.full, "mix");
                EXPECT_TRUE(std::equal(three.begin(), three.begin() + n * f.bytes, three.begin() + n * f.bytes))
                    << "the mix's second destination";
            }
            ASSERT_EQ(wrong, 0);
        }
    };

    // Every 16-bit word k / 32768, the half above it and the floats on either side of that
    // half (which a rounding by a plain half or by truncation gets wrong), the negative words
    // first, then the others; the right side runs through them backwards.
    for (int32_t part = 0; part < 2; ++part) {
        for (int32_t j = 0; j < 32768; ++j) {
            const float k = float(part == 0 ? j - 32768 : j);
            const float half = (k + 0.5f) / 32768.0f;
            left[size_t(4 * j)] = k / 32768.0f;
            left[size_t(4 * j + 1)] = std::nextafter(half, -INFINITY);
            left[size_t(4 * j + 2)] = half;
            left[size_t(4 * j + 3)] = std::nextafter(half, INFINITY);
        }
        std::reverse_copy(left.begin(), left.end(), right.begin());
        run(kBlock, true, part == 0 ? "the negative 16-bit words" : "the other 16-bit words");
    }

    // A plain xorshift: the standard engines and distributions cost most of the test's time
    // in a build without optimisation.
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto bits = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    };
    const float odd[] = {0.0f, -0.0f, NAN, -NAN, INFINITY, -INFINITY, 1.0f, -1.0f, 2.0f, -2.0f};
    for (int32_t done = 0; done < 10'000'000; done += kBlock) {
        const int32_t n = std::min(kBlock, 10'000'000 - done);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t pick = bits();
            // Within +-1.5: 24 random bits over 2^24 steps of 3 / 2^24.
            left[size_t(i)] = pick % 64 == 0 ? odd[pick / 64 % std::size(odd)]
                              : pick % 2 == 0 ? std::bit_cast<float>(bits())
                                              : float(int32_t(bits() >> 8) - (1 << 23)) * (1.5f / 8388608.0f);
        }
        std::reverse_copy(left.begin(), left.begin() + n, right.begin());
        run(n, done < 8 * kBlock, "random floats");
        if (HasFatalFailure())
            return;
    }
}

TEST(IntFloatConverter, ThirtyTwoBitWritersKeepTheHeadroomShift)
{
    struct Case {
        const char* what;
        Write32Op op;
        float value;
        int32_t shift;
        Bytes expected;
    } cases[] = {
        {"s 8 full scale", &IntFloatConverter::writeS32Msb, 1.0f, 8, {0x00, 0x7F, 0xFF, 0xFF}},
        {"s 8 below: lowest 24-bit value", &IntFloatConverter::writeS32Msb, -2.0f, 8, {0xFF, 0x80, 0x00, 0x00}},
        {"s 8 -1 is the bottom", &IntFloatConverter::writeS32Lsb, -1.0f, 8, {0x00, 0x00, 0x80, 0xFF}},
        {"s 8 one above the bottom", &IntFloatConverter::writeS32Lsb, -8388607.0f / 8388608.0f, 8, {0x01, 0x00, 0x80, 0xFF}},
        {"s 8 the top", &IntFloatConverter::writeS32Msb, 8388607.0f / 8388608.0f, 8, {0x00, 0x7F, 0xFF, 0xFF}},
        {"s 8 one below the top", &IntFloatConverter::writeS32Msb, 8388606.0f / 8388608.0f, 8, {0x00, 0x7F, 0xFF, 0xFE}},
        {"s 0 full scale", &IntFloatConverter::writeS32Msb, 1.0f, 0, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"s 0 bottom", &IntFloatConverter::writeS32Msb, -1.0f, 0, {0x80, 0x00, 0x00, 0x00}},
        {"s 30: one bit of value", &IntFloatConverter::writeS32Msb, 1.0f, 30, {0x00, 0x00, 0x00, 0x01}},
        {"s 30: below", &IntFloatConverter::writeS32Msb, -1.5f, 30, {0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(writeOne(c.op, c.value, 4, c.shift), c.expected);
    }
}

// 24-bit readers: every sample of a long block, mono and stereo, is the stored word as
// an integer times the scaled gain, as a single sample reads it; the words sweep the whole
// 24-bit range with its edges.
TEST(IntFloatConverter, TwentyFourBitReadersReadEveryWordOfALongBlockAsItsOwnValue)
{
    std::vector<uint32_t> words = {0x000000, 0x000001, 0x7FFFFF, 0x800000, 0x800001, 0xFFFFFF, 0x7FFFFE};
    for (uint32_t i = 0; words.size() < 70001; ++i)
        words.push_back((i * 4099u + 17u) & 0xFFFFFFu);
    for (const bool msb : {false, true}) {
        SCOPED_TRACE(msb ? "Msb" : "Lsb");
        const auto mono = msb ? &IntFloatConverter::readS24Msb : &IntFloatConverter::readS24Lsb;
        const auto stereo = msb ? &IntFloatConverter::readS24MsbStereo : &IntFloatConverter::readS24LsbStereo;
        std::vector<uint8_t> bytes;
        for (const uint32_t w : words)
            for (int32_t k = 0; k < 3; ++k)
                bytes.push_back(uint8_t(w >> (msb ? 16 - 8 * k : 8 * k)));
        const auto n = int32_t(words.size());
        // The scale times the gain, as the reader takes it: what the word 1 reads as.
        auto scaled = [&](float gain) {
            const uint8_t one[3] = {uint8_t(msb ? 0 : 1), 0, uint8_t(msb ? 1 : 0)};
            float k = 0;
            (gConverter.*mono)(one, &k, 1, gain);
            return k;
        };
        const float k = scaled(0.8f), kl = k, kr = scaled(1.25f);
        auto value = [&](size_t i) { return float(int32_t(words[i] << 8) >> 8); };
        std::vector<float> out(size_t(n), -9.0f);
        (gConverter.*mono)(bytes.data(), out.data(), n, 0.8f);
        int32_t wrong = 0;
        for (size_t i = 0; i < size_t(n); ++i)
            if (out[i] != value(i) * k && ++wrong <= 5)
                ADD_FAILURE() << "mono sample " << i << " word " << std::hex << words[i];
        const int32_t frames = n / 2;
        std::vector<float> left(size_t(frames), -9.0f), right(size_t(frames), -9.0f);
        (gConverter.*stereo)(bytes.data(), left.data(), right.data(), frames, 0.8f, 1.25f);
        for (size_t i = 0; i < size_t(frames); ++i)
            if ((left[i] != value(2 * i) * kl || right[i] != value(2 * i + 1) * kr) && ++wrong <= 5)
                ADD_FAILURE() << "stereo frame " << i;
    }
}

// The integer readers, mono and stereo, against each stored word's definition (its value
// times the format's scale times the gain, in float): every 8- and 16-bit word, the 24- and
// 32-bit extremes beside every 16-bit word moved up and random words, over a long block and
// at every length around the vector steps. Each source holds exactly the block's bytes (a
// read past it is caught by the address checker) and nothing is written past the block.
TEST(IntFloatConverter, IntegerReadersReadTheDefinitionOfEveryWordAtEveryLength)
{
    using Read = void (IntFloatConverter::*)(LUMETRA_READ_ARGS);
    using ReadStereo = void (IntFloatConverter::*)(LUMETRA_READST_ARGS);
    using Read32 = void (IntFloatConverter::*)(LUMETRA_READ32_ARGS);
    using ReadStereo32 = void (IntFloatConverter::*)(LUMETRA_READST32_ARGS);
    struct Reader {
        const char* what;
        int32_t bytes;
        bool msb, offset;
        int32_t shift;
        Read mono = nullptr;
        ReadStereo stereo = nullptr;
        Read32 mono32 = nullptr;
        ReadStereo32 stereo32 = nullptr;
    };
    using C = IntFloatConverter;
    const Reader readers[] = {
        {"S8", 1, false, false, 0, &C::readS8, &C::readS8Stereo},
        {"U8", 1, false, true, 0, &C::readU8, &C::readU8Stereo},
        {"S16Lsb", 2, false, false, 0, &C::readS16Lsb, &C::readS16LsbStereo},
        {"S16Msb", 2, true, false, 0, &C::readS16Msb, &C::readS16MsbStereo},
        {"S24Lsb", 3, false, false, 0, &C::readS24Lsb, &C::readS24LsbStereo},
        {"S24Msb", 3, true, false, 0, &C::readS24Msb, &C::readS24MsbStereo},
        {"S32Lsb s0", 4, false, false, 0, nullptr, nullptr, &C::readS32Lsb, &C::readS32LsbStereo},
        {"S32Msb s0", 4, true, false, 0, nullptr, nullptr, &C::readS32Msb, &C::readS32MsbStereo},
        {"S32Lsb s8", 4, false, false, 8, nullptr, nullptr, &C::readS32Lsb, &C::readS32LsbStereo},
        {"S32Msb s31", 4, true, false, 31, nullptr, nullptr, &C::readS32Msb, &C::readS32MsbStereo},
    };
    uint64_t state = 0x2545F4914F6CDD1Du;
    auto random = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        const size_t b = size_t(r.bytes);
        const int bits = 8 * r.bytes;
        std::vector<uint32_t> words;
        if (r.bytes <= 2) {
            for (uint32_t w = 0; w < (1u << bits); ++w)
                words.push_back(w);
        } else {
            const uint32_t mask = r.bytes == 3 ? 0xFFFFFFu : 0xFFFFFFFFu;
            for (const uint32_t top : {0x7FFFFFFFu, 0x80000000u})
                for (const uint32_t w : {0u, 1u, top - 1, top, top + 1, 0xFFFFFFFFu})
                    words.push_back((r.bytes == 3 ? w >> 8 : w) & mask);
            for (uint32_t w = 0; w < 65536; ++w)
                words.push_back((w << (bits - 16)) & mask);
            for (int32_t k = 0; k < 70000; ++k)
                words.push_back(random() & mask);
        }
        // The definition: the word as a signed value (8-bit offset: less 128; 32-bit: moved
        // up by the shift) times the scale times the gain.
        auto value = [&](uint32_t w) -> float {
            switch (r.bytes) {
            case 1: return r.offset ? float(int32_t(w) - 128) : float(int8_t(w));
            case 2: return float(int16_t(w));
            case 3: return float(int32_t(w << 8) >> 8);
            default: return float(int32_t(w << r.shift));
            }
        };
        const float scale = r.bytes == 4 ? 1.0f / 2147483648.0f : 1.0f / float(1 << (bits - 1));
        auto stored = [&](size_t from, size_t count) {
            std::vector<uint8_t> out(count * b);
            for (size_t i = 0; i < count; ++i)
                for (size_t k = 0; k < b; ++k)
                    out[i * b + k] = uint8_t(words[from + i] >> (8 * (r.msb ? b - 1 - k : k)));
            return out;
        };
        auto readMono = [&](const std::vector<uint8_t>& in, float* out, int32_t n, float gain) {
            if (r.mono)
                (gConverter.*r.mono)(in.data(), out, n, gain);
            else
                (gConverter.*r.mono32)(in.data(), out, n, gain, r.shift);
        };
        auto readStereo = [&](const std::vector<uint8_t>& in, float* l, float* rr, int32_t n, float gl, float gr) {
            if (r.stereo)
                (gConverter.*r.stereo)(in.data(), l, rr, n, gl, gr);
            else
                (gConverter.*r.stereo32)(in.data(), l, rr, n, gl, gr, r.shift);
        };
        constexpr float kSentinel = -9.0f;
        int32_t wrong = 0;
        auto expect = [&](const std::vector<float>& out, size_t n, size_t first, size_t stride, float gain,
                          const char* form) {
            for (size_t i = 0; i < n && wrong <= 5; ++i)
                if (std::bit_cast<uint32_t>(out[i]) !=
                        std::bit_cast<uint32_t>(value(words[first + i * stride]) * (scale * gain)) &&
                    ++wrong <= 5)
                    ADD_FAILURE() << form << " block of " << n << ", sample " << i << " word " << std::hex
                                  << words[first + i * stride];
            for (size_t i = n; i < out.size() && wrong <= 5; ++i)
                if (out[i] != kSentinel && ++wrong <= 5)
                    ADD_FAILURE() << form << " block of " << n << " wrote past its end at " << i;
        };
        auto check = [&](size_t n, size_t frames) {
            const std::vector<uint8_t> mono = stored(0, n), stereo = stored(0, 2 * frames);
            std::vector<float> out(n + 16, kSentinel), l(frames + 16, kSentinel), rr(frames + 16, kSentinel);
            readMono(mono, out.data(), int32_t(n), 0.8f);
            expect(out, n, 0, 1, 0.8f, "mono");
            readStereo(stereo, l.data(), rr.data(), int32_t(frames), 0.8f, 1.25f);
            expect(l, frames, 0, 2, 0.8f, "left");
            expect(rr, frames, 1, 2, 1.25f, "right");
        };
        check(words.size(), words.size() / 2);
        for (size_t n = 0; n <= 40; ++n)
            check(n, n);
        ASSERT_EQ(wrong, 0);
    }
}

// 8-bit stereo readers: every pair of bytes as a frame, each side as a single sample reads.
// The 24-bit readers convert 256 times each sample (as it lies in the top of its word) and
// scale by the gain's factor over 256 while that factor stays a normal float (from a gain of
// 2^-95 on), else as the definition reads; either way each float is the sample times the
// scale times the gain, bit for bit: at that bound, one float either side, at gains whose
// products overflow or fall below the normal floats, and at 0, -0, the infinities and NaN.
TEST(IntFloatConverter, TwentyFourBitReadersScaleByEveryGainAsTheDefinitionDoes)
{
    const float bound = 0x1p-95f;
    const float gains[] = {std::nextafter(bound, 0.0f), bound, std::nextafter(bound, 1.0f), -bound, 0x1p-140f,
                           0.0f, -0.0f, 0.8f, 0x1p100f, -3.0e38f, INFINITY, -INFINITY, NAN};
    std::vector<int32_t> samples = {0, 1, -1, 2, 8388607, -8388608, 8388606, -8388607, 4096, -4095};
    for (int32_t k = 0; samples.size() < 1031; ++k)
        samples.push_back(int32_t(uint32_t(k) * 2654435761u) >> 8);
    for (const bool msb : {false, true}) {
        std::vector<uint8_t> in;
        for (const int32_t v : samples)
            for (int32_t k = 0; k < 3; ++k)
                in.push_back(uint8_t(uint32_t(v) >> (8 * (msb ? 2 - k : k))));
        const int32_t n = int32_t(samples.size());
        for (const float gain : gains) {
            char what[48];
            std::snprintf(what, sizeof what, "%s at gain %a", msb ? "Msb" : "Lsb", double(gain));
            SCOPED_TRACE(what);
            std::vector<float> out(static_cast<size_t>(n)), l(static_cast<size_t>(n / 2)), r(l.size());
            (gConverter.*(msb ? &IntFloatConverter::readS24Msb : &IntFloatConverter::readS24Lsb))(in.data(),
                                                                                                  out.data(), n, gain);
            (gConverter.*(msb ? &IntFloatConverter::readS24MsbStereo : &IntFloatConverter::readS24LsbStereo))(
                in.data(), l.data(), r.data(), n / 2, gain, 0.5f);
            const float k = (1.0f / 8388608.0f) * gain;
            for (size_t i = 0; i < size_t(n); ++i) {
                const float want = float(samples[i]) * k;
                ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(want)) << "sample " << i;
                if (i % 2 == 0 && i / 2 < l.size()) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(l[i / 2]), std::bit_cast<uint32_t>(want)) << "left " << i / 2;
                }
            }
        }
    }
}

TEST(IntFloatConverter, EightBitStereoReadersReadEveryPairOfBytesAsTwoSingleSamples)
{
    std::vector<uint8_t> bytes;
    for (int32_t a = 0; a < 256; ++a)
        for (int32_t b = 0; b < 256; ++b)
            bytes.insert(bytes.end(), {uint8_t(a), uint8_t(b)});
    bytes.insert(bytes.end(), {0x80, 0x7F}); // an odd frame count: the last frame alone
    const auto frames = int32_t(bytes.size() / 2);
    struct Reader {
        const char* what;
        void (IntFloatConverter::*mono)(LUMETRA_READ_ARGS);
        void (IntFloatConverter::*stereo)(LUMETRA_READST_ARGS);
    } readers[] = {
        {"S8", &IntFloatConverter::readS8, &IntFloatConverter::readS8Stereo},
        {"U8", &IntFloatConverter::readU8, &IntFloatConverter::readU8Stereo},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        (gConverter.*r.stereo)(bytes.data(), left.data(), right.data(), frames, 0.7f, 1.3f);
        int32_t wrong = 0;
        for (int32_t i = 0; i < frames; ++i) {
            float l = 0, rr = 0;
            (gConverter.*r.mono)(&bytes[size_t(2 * i)], &l, 1, 0.7f);
            (gConverter.*r.mono)(&bytes[size_t(2 * i + 1)], &rr, 1, 1.3f);
            if ((left[size_t(i)] != l || right[size_t(i)] != rr) && ++wrong <= 5)
                ADD_FAILURE() << "frame " << i;
        }
    }
}

TEST(IntFloatConverter, ReadersScaleByTheFormatsDefinitions)
{
    // Each integer format's sample over 2^(bits - 1): the bottom is exactly -1, the top one
    // step below 1.
    float out = 0;
    const uint8_t s24[3] = {0x80, 0x00, 0x00};
    gConverter.readS24Msb(s24, &out, 1, 1.0f);
    EXPECT_EQ(out, -1.0f);

    const uint8_t s24l[3] = {0xFF, 0xFF, 0x7F};
    gConverter.readS24Lsb(s24l, &out, 1, 1.0f);
    EXPECT_EQ(out, 8388607.0f / 8388608.0f);

    const uint8_t s16[2] = {0x80, 0x00};
    gConverter.readS16Msb(s16, &out, 1, 0.5f);
    EXPECT_EQ(out, -0.5f);
    const uint8_t s16top[2] = {0x7F, 0xFF};
    gConverter.readS16Msb(s16top, &out, 1, 1.0f);
    EXPECT_EQ(out, 32767.0f / 32768.0f);

    const uint8_t u8[1] = {0};
    gConverter.readU8(u8, &out, 1, 1.0f);
    EXPECT_EQ(out, -1.0f);

    // A 32-bit word with s = 8: the 24-bit value right-aligned.
    const uint8_t s32[4] = {0xFF, 0x80, 0x00, 0x00};
    gConverter.readS32Msb(s32, &out, 1, 1.0f, 8);
    EXPECT_EQ(out, -1.0f);
    const uint8_t s32top[4] = {0x00, 0x7F, 0xFF, 0xFF};
    gConverter.readS32Msb(s32top, &out, 1, 1.0f, 8);
    EXPECT_EQ(out, 8388607.0f / 8388608.0f);

    // Floats at gain 1 are copied bit for bit, also a NaN's payload.
    const uint8_t nan[4] = {0x7F, 0xC0, 0x12, 0x34};
    gConverter.readF32Msb(nan, &out, 1, 1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(out), 0x7FC01234u);
    const uint8_t half[8] = {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF};
    float l = 0, r = 0;
    gConverter.readF32LsbStereo(half, &l, &r, 1, 2.0f, 0.5f);
    EXPECT_EQ(l, 1.0f);
    EXPECT_EQ(r, -0.5f);
}

// One format under test: its mono writer and reader, its size and its resolution.
struct Format {
    const char* name;
    int32_t bytes;
    double lsb;
    std::function<void(float*, uint8_t*, int32_t)> write;
    std::function<void(const uint8_t*, float*, int32_t)> read;
};

std::vector<Format> formats()
{
    auto w = [](WriteOp op) {
        return [op](float* s, uint8_t* d, int32_t n) { (gConverter.*op)(s, d, n, 1.0f, 0.0f, 0.0f, false); };
    };
    auto w32 = [](Write32Op op, int32_t shift) {
        return [op, shift](float* s, uint8_t* d, int32_t n) { (gConverter.*op)(s, d, n, 1.0f, 0.0f, 0.0f, false, shift); };
    };
    using ReadOp = void (IntFloatConverter::*)(LUMETRA_READ_ARGS);
    using Read32Op = void (IntFloatConverter::*)(LUMETRA_READ32_ARGS);
    auto r = [](ReadOp op) { return [op](const uint8_t* s, float* d, int32_t n) { (gConverter.*op)(s, d, n, 1.0f); }; };
    auto r32 = [](Read32Op op, int32_t shift) {
        return [op, shift](const uint8_t* s, float* d, int32_t n) { (gConverter.*op)(s, d, n, 1.0f, shift); };
    };
    return {
        {"S8", 1, 1.0 / 128, w(&IntFloatConverter::writeS8), r(&IntFloatConverter::readS8)},
        {"U8", 1, 1.0 / 128, w(&IntFloatConverter::writeU8), r(&IntFloatConverter::readU8)},
        {"S16Msb", 2, 1.0 / 32768, w(&IntFloatConverter::writeS16Msb), r(&IntFloatConverter::readS16Msb)},
        {"S16Lsb", 2, 1.0 / 32768, w(&IntFloatConverter::writeS16Lsb), r(&IntFloatConverter::readS16Lsb)},
        {"S24Msb", 3, 1.0 / 8388608, w(&IntFloatConverter::writeS24Msb), r(&IntFloatConverter::readS24Msb)},
        {"S24Lsb", 3, 1.0 / 8388608, w(&IntFloatConverter::writeS24Lsb), r(&IntFloatConverter::readS24Lsb)},
        {"S32Msb s0", 4, 1.0 / 2147483648.0, w32(&IntFloatConverter::writeS32Msb, 0), r32(&IntFloatConverter::readS32Msb, 0)},
        {"S32Lsb s8", 4, 1.0 / 8388608, w32(&IntFloatConverter::writeS32Lsb, 8), r32(&IntFloatConverter::readS32Lsb, 8)},
        {"S32Msb s16", 4, 1.0 / 32768, w32(&IntFloatConverter::writeS32Msb, 16), r32(&IntFloatConverter::readS32Msb, 16)},
        {"F32Msb", 4, 0, w(&IntFloatConverter::writeF32Msb), r(&IntFloatConverter::readF32Msb)},
        {"F32Lsb", 4, 0, w(&IntFloatConverter::writeF32LsbUnclipped), r(&IntFloatConverter::readF32Lsb)},
    };
}

TEST(IntFloatConverter, ReadingBackAWrittenBlockStaysWithinOneStep)
{
    std::vector<float> source;
    for (int32_t i = -1000; i <= 1000; ++i)
        source.push_back(float(i) / 1000.0f);
    source.push_back(0.3333333f);
    source.push_back(-0.7777777f);
    const int32_t n = int32_t(source.size());
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        std::vector<float> input = source, back(source.size());
        std::vector<uint8_t> bytes(source.size() * size_t(f.bytes));
        f.write(input.data(), bytes.data(), n);
        f.read(bytes.data(), back.data(), n);
        // One step of the format, and the single-precision error of the scale.
        const double bound = f.lsb + 1e-6;
        for (int32_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[size_t(i)], source[size_t(i)], bound) << i;
    }
}

// Every integer sample of up to 24 bits read to float and written back is the same
// sample: 8- and 16-bit words all, 24-bit ones (also in 32-bit containers) over their range
// and edges. A float holds 24 bits: whole 32-bit words round to them.
TEST(IntFloatConverter, EveryIntegerSampleReadAndWrittenBackIsTheSameSample)
{
    for (const Format& f : formats()) {
        if (f.lsb == 0 || f.lsb < 1.0 / 8388608)
            continue;
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> bytes;
        if (f.bytes <= 2) {
            for (uint32_t w = 0; w < (1u << (8 * f.bytes)); ++w)
                for (int32_t k = 0; k < f.bytes; ++k)
                    bytes.push_back(uint8_t(w >> (8 * k)));
        } else {
            const uint32_t edges[] = {0x00000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x00FFFFFFu,
                                      0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu, 0x7FFFFF00u};
            std::vector<uint32_t> words(std::begin(edges), std::end(edges));
            for (uint32_t i = 0; words.size() < 100000; ++i)
                words.push_back(i * 2654435761u);
            for (uint32_t w : words) {
                // A container of a headroom shift holds its value in the low bits.
                if (std::string(f.name) == "S32Lsb s8")
                    w = uint32_t(int32_t(w << 8) >> 8);
                else if (std::string(f.name) == "S32Msb s16")
                    w = uint32_t(int32_t(w << 16) >> 16);
                const bool msb = std::string(f.name).find("Msb") != std::string::npos;
                for (int32_t k = 0; k < f.bytes; ++k)
                    bytes.push_back(uint8_t(w >> (8 * (msb ? f.bytes - 1 - k : k))));
            }
        }
        const auto n = int32_t(bytes.size() / size_t(f.bytes));
        std::vector<float> values(static_cast<size_t>(n));
        f.read(bytes.data(), values.data(), n);
        std::vector<uint8_t> back(bytes.size(), 0xEE);
        f.write(values.data(), back.data(), n);
        ASSERT_EQ(back, bytes);
    }
}

TEST(IntFloatConverter, TheRampStartsOneStepAboveGMinusNTimesD)
{
    // G = 0.5, d = 0.5, n = 2: frame 1 is scaled by 0, frame 2 by 0.5.
    float source[2] = {1.0f, 1.0f};
    uint8_t out[4] = {};
    gConverter.writeS16Msb(source, out, 2, 0.5f, 0.5f, 0.0f, false);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[2] << 8 | out[3], 16384); // 0.5 of 32768

    float f[2] = {1.0f, 1.0f};
    uint8_t fo[8] = {};
    gConverter.writeF32Lsb(f, fo, 2, 0.5f, 0.5f, 0.0f, false);
    float frames[2];
    gConverter.readF32Lsb(fo, frames, 2, 1.0f);
    EXPECT_EQ(frames[0], 0.0f);
    EXPECT_EQ(frames[1], 0.5f);
}

TEST(IntFloatConverter, LongRampsAddTheirStepFrameByFrame)
{
    // Longer than one chunk of precomputed gains, and not a multiple of it.
    constexpr int32_t n = 1000;
    std::vector<float> source(n), left(n), right(n);
    for (int32_t i = 0; i < n; ++i) {
        source[size_t(i)] = float(i % 7) * 0.1f - 0.3f;
        left[size_t(i)] = float(i % 5) * 0.1f;
        right[size_t(i)] = float(i % 3) * -0.2f;
    }
    const float g = 0.75f, d = 0.0007f, gl = 0.5f, gr = 0.25f, dl = 0.0003f, dr = -0.0001f;
    std::vector<uint8_t> mono(size_t(n) * 4), mixed(size_t(n) * 4);
    gConverter.writeF32LsbUnclipped(source.data(), mono.data(), n, g, d, 0.0f, false);
    gConverter.mixF32LsbToOne(left.data(), right.data(), mixed.data(), n, gl, gr, dl, dr, 0.0f, false);
    float ramp = g - float(n) * d, rampL = gl - float(n) * dl, rampR = gr - float(n) * dr;
    for (int32_t i = 0; i < n; ++i) {
        ramp += d;
        rampL += dl;
        rampR += dr;
        float outMono, outMixed;
        std::memcpy(&outMono, &mono[size_t(i) * 4], 4);
        std::memcpy(&outMixed, &mixed[size_t(i) * 4], 4);
        ASSERT_EQ(outMono, source[size_t(i)] * ramp) << i;
        ASSERT_EQ(outMixed, left[size_t(i)] * rampL + right[size_t(i)] * rampR) << i;
    }
}

// The ramp's gains are its serial sums also where a run of them is not an even progression:
// sums that cross a power of two up or down or end on one, steps of exactly half a spacing
// (each sum a tie), steps below half a spacing (the sum never moves), tiny gains among subnormal
// steps, and blocks shorter than a vector and not a multiple of it. A 32-bit writer with
// no headroom stores gains of 2^23 and more as they are (a source of 1.0 makes each
// sample its gain), so the words show every gain bit for bit; below that, they show the
// gains as the definition rounds them. Floats show every gain.
TEST(IntFloatConverter, RampGainsAreTheSerialSumsAcrossPowersOfTwoAndTies)
{
    struct Case {
        const char* what;
        float gain; // the final gain
        float step;
        int32_t n;
    } cases[] = {
        {"crossing one half upwards", 0.52f, 0.00003f, 1027},
        {"crossing one half downwards", 0.48f, -0.00003f, 1027},
        {"crossing several powers of two", 0.9f, 0.0009f, 1000},
        // In 32-bit units: from 2^30 + 2^15 down by 168 a frame, which a spacing of 128
        // rounds to 128, onto 2^30, where the spacing below halves.
        {"down onto a power of two", 0.5f - 0x5p-20f, -0x15p-28f, 256},
        {"every sum a tie", 0.75f, 0x1p-25f, 700},
        {"every sum a tie, from an odd gain", 0.75f + 0x1p-24f, 0x1p-25f, 700},
        {"steps under half a spacing", 0.75f, 0x1p-27f, 300},
        {"steps of a whole spacing", 0.75f, 0x1p-24f, 300},
        {"from silence", 0.5f, 0.5f / 513.0f, 513},
        {"through zero", 0.1f, 0.2f / 257.0f, 257},
        {"shorter than a vector", 0.6f, 0.001f, 5},
        {"one vector and a tail", 0.6f, 0.001f, 9},
        {"one frame", 0.6f, 0.001f, 1},
        {"subnormal steps", 1e-30f, 1e-40f, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> expected = rampGainsOf(1.0f, c.gain, c.step, c.n);
        const std::vector<float> words = rampGainsOf(2147483648.0f, c.gain, c.step, c.n);
        std::vector<float> ones(size_t(c.n), 1.0f), zeros(size_t(c.n), 0.0f);
        Bytes floats(size_t(c.n) * 4), mono(size_t(c.n) * 4), a(size_t(c.n) * 4), b(size_t(c.n) * 4);
        std::vector<float> copy = ones;
        gConverter.writeF32LsbUnclipped(copy.data(), floats.data(), c.n, c.gain, c.step, 0.0f, false);
        copy = ones;
        gConverter.writeS32Lsb(copy.data(), mono.data(), c.n, c.gain, c.step, 0.0f, false, 0);
        // Both sides of a mix ramp; the right one is silent, so that each word is the left gain.
        std::vector<float> left = ones, right = zeros;
        gConverter.mixS32Lsb(left.data(), right.data(), a.data(), b.data(), c.n, c.gain, 0.5f, c.step, -c.step,
                             0.0f, false, 0);
        int32_t wrong = 0;
        for (int32_t i = 0; i < c.n && wrong < 5; ++i) {
            float out;
            std::memcpy(&out, &floats[size_t(i) * 4], 4);
            const Bytes word = definedBytes({"S32", 4, false, 2147483648.0f, 0, &definedS32}, double(words[size_t(i)]));
            const bool same = std::bit_cast<uint32_t>(out) == std::bit_cast<uint32_t>(expected[size_t(i)]) &&
                              Bytes(mono.begin() + i * 4, mono.begin() + i * 4 + 4) == word &&
                              Bytes(a.begin() + i * 4, a.begin() + i * 4 + 4) == word &&
                              Bytes(b.begin() + i * 4, b.begin() + i * 4 + 4) == word;
            if (!same && ++wrong <= 5)
                ADD_FAILURE() << "frame " << i << " gain " << expected[size_t(i)];
        }
    }
}

TEST(IntFloatConverter, PeaksComeBackInFullScaleUnitsFromBeforeClipping)
{
    float source[3] = {0.25f, -1.5f, 0.5f};
    uint8_t out[12];
    struct Case {
        const char* what;
        float peak;
        float expected;
    } cases[] = {{"S8", gConverter.writeS8(source, out, 3, 1, 0, 0.1f, false), 1.5f},
                 {"U8", gConverter.writeU8(source, out, 3, 1, 0, 0.1f, false), 1.5f},
                 {"S16", gConverter.writeS16Lsb(source, out, 3, 1, 0, 0.1f, false), 1.5f},
                 {"S24", gConverter.writeS24Lsb(source, out, 3, 1, 0, 0.1f, false), 1.5f},
                 {"S32", gConverter.writeS32Lsb(source, out, 3, 1, 0, 0.1f, false, 8), 1.5f},
                 {"F32", gConverter.writeF32Lsb(source, out, 3, 1, 0, 0.1f, false), 1.5f},
                 {"peak in is kept", gConverter.writeS16Msb(source, out, 3, 1, 0, 2.0f, false), 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.peak, c.expected, 2e-4);
    }

    // Stereo: each side keeps its own peak; a null pointer starts at 0 and gets nothing.
    float l[2] = {0.5f, -0.25f}, r[2] = {0.125f, 0.0f};
    uint8_t st[8];
    float peakL = 0.75f;
    gConverter.writeS16MsbStereo(l, r, st, 2, 1, 1, 0, 0, &peakL, nullptr, false);
    EXPECT_NEAR(peakL, 0.75f, 1e-4);
    float peakR = 0.0f;
    gConverter.writeS16MsbStereo(l, r, st, 2, 1, 1, 0, 0, nullptr, &peakR, false);
    EXPECT_NEAR(peakR, 0.125f, 1e-4);
    EXPECT_EQ(st[0] << 8 | st[1], 16384);   // left, frame 1
    EXPECT_EQ(st[2] << 8 | st[3], 4096);    // right, frame 1 (4095.875 rounds to 4096)
}

TEST(IntFloatConverter, TheClearFlagZeroesEverySource)
{
    float mono[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    uint8_t out[32];
    gConverter.writeS24Msb(mono, out, 4, 1, 0, 0, true);
    for (float v : mono)
        EXPECT_EQ(v, 0.0f);

    float l[3] = {0.1f, 0.2f, 0.3f}, r[3] = {0.4f, 0.5f, 0.6f};
    gConverter.mixS16Lsb(l, r, out, out + 8, 3, 1, 1, 0, 0, 0, true);
    gConverter.writeF32MsbStereo(l, r, out, 3, 1, 1, 0, 0, nullptr, nullptr, false);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(l[i] + r[i], 0.0f);

    // Without the flag the sources stay.
    float keep[2] = {0.5f, 0.5f};
    gConverter.writeS8(keep, out, 2, 1, 0, 0, false);
    EXPECT_EQ(keep[1], 0.5f);
}

TEST(IntFloatConverter, MixesSumBothSidesIntoEveryDestination)
{
    float l[2] = {0.25f, 0.5f}, r[2] = {0.25f, 0.75f};
    uint8_t a[4], b[4];
    const float peak = gConverter.mixS16Msb(l, r, a, b, 2, 1, 1, 0, 0, 0, false);
    EXPECT_EQ(a[0] << 8 | a[1], 16384); // 0.5 × 32768
    EXPECT_EQ(a[2] << 8 | a[3], 32767); // 1.25 clipped
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(b, b + 4));
    EXPECT_NEAR(peak, 1.25f, 1e-4);

    // The float mix to one destination is not clipped; the float mix is.
    uint8_t one[8], two[8], two2[8];
    gConverter.mixF32MsbToOne(l, r, one, 2, 1, 1, 0, 0, 0, false);
    gConverter.mixF32Msb(l, r, two, two2, 2, 1, 1, 0, 0, 0, false);
    float back[2];
    gConverter.readF32Msb(one, back, 2, 1.0f);
    EXPECT_EQ(back[1], 1.25f);
    gConverter.readF32Msb(two, back, 2, 1.0f);
    EXPECT_EQ(back[1], 1.0f);

    // Interleaved stereo writes put left and right per frame.
    float sl[2] = {1.0f, -1.0f}, sr[2] = {-1.0f, 1.0f};
    uint8_t s8[4];
    gConverter.writeS8Stereo(sl, sr, s8, 2, 1, 1, 0, 0, nullptr, nullptr, false);
    EXPECT_EQ(std::vector<uint8_t>(s8, s8 + 4), (std::vector<uint8_t>{127, 0x80, 0x80, 127}));
}

TEST(IntFloatConverter, TheInterfaceQueriesAnswerZero)
{
    EXPECT_EQ(gConverter.getInfo(), 0);
    EXPECT_EQ(gConverter.getExtraInfo(), 0);
}

}} // namespace
} // namespace lumetra
