/*
 * Drives AudioConverter with small sample buffers and compares what it writes with expected values
 * worked out apart from it. A Kind names a sample width and type; encode() and decode() move
 * single samples between numbers and big-endian bytes, and reference() gives the expected result
 * in double precision. Each test sets a source and a target format, passes a frame count that
 * convert() reads and writes back, then checks the bytes, the count or the refusal. Beyond the
 * width table the tests cover byte order, split and interleaved layouts, channel mapping, rate
 * changes and output left pending after a call.
 */
#include "audio/files/streams/AudioConverter.h"
#include "audio/files/streams/AudioStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A sample kind of the width table and the values each is tried with.
struct Kind {
    // Used just in trace messages, so a failure inside the nested loops says which pair of kinds
    // it came from.
    const char* name;
    // Stored width in bits. The helpers divide it by 8 for the byte count, so it has to be a
    // multiple of 8, and they hold a sample in 32 bits, so it can't exceed 32.
    int bits;
    int type;
};
const Kind kU8{"u8", 8, kSampleUnsigned};
const Kind kS8{"s8", 8, kSampleSigned};
const Kind kS16{"s16", 16, kSampleSigned};
const Kind kS24{"s24", 24, kSampleSigned};
const Kind kS32{"s32", 32, kSampleSigned};
const Kind kF32{"f32", 32, kSampleFloat};

bool isFloat(const Kind& k) { return k.type == kSampleFloat; }

// Integer kinds are given as stored numbers, floats as sample values. Each integer list has both
// ends of the range and the neighbours of silence, where sign and rounding slips show. Patterns
// such as 0x123456 have a different value in each byte, so a wrong byte order can't pass
// unnoticed. A double holds 32-bit integers exactly, so nothing is lost in the list itself.
std::vector<double> valuesOf(const Kind& k)
{
    const double inf = std::numeric_limits<double>::infinity();
    if (k.bits == 8)
        return k.type == kSampleUnsigned ? std::vector<double>{0, 1, 0x7F, 0x80, 0x81, 0xFF}
                                         : std::vector<double>{-128, -1, 0, 1, 127};
    if (k.bits == 16)
        return {-32768, -32767, -1, 0, 1, 0x1234, 32767};
    if (k.bits == 24)
        return {-8388608, -1, 0, 1, 0x123456, 8388607};
    // Only 32-bit kinds get this far, so the type alone separates the integer from the float.
    if (!isFloat(k))
        return {-2147483648.0, -1, 0, 1, 0x12345678, 2147483647.0};
    // The list goes past full scale on both sides to reach the clipping, and ends with NaN and the
    // infinities, which need their own branches in the checks.
    return {-2, -1, -0.999, -0.5, -1e-6, 0, 0.25, 0.5, 0.999, 1, 2, std::nan(""), inf, -inf};
}

// Writes one sample in the kind's stored form, most significant byte first.
void encode(const Kind& k, double v, uint8_t* p)
{
    uint32_t u = 0;
    // A negative integer goes through int64_t first, because converting a negative double straight
    // to an unsigned type is undefined. That way -1 becomes 0xFFFFFFFF, and the low bytes are the
    // two's complement form at any narrower width.
    if (isFloat(k))
        u = std::bit_cast<uint32_t>(float(v));
    else
        u = uint32_t(int64_t(v));
    const int bytes = k.bits / 8;
    // For 24 bits the shifts are 16, 8 and 0, so 0x123456 is stored as 12 34 56 and -1 as FF FF
    // FF.
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(u >> (8 * (bytes - 1 - i)));
}

// Inverse of encode(). The bytes must be most significant first, so little-endian output has to go
// through reverseSamples() before it is decoded.
double decode(const Kind& k, const uint8_t* p)
{
    uint32_t u = 0;
    for (int i = 0; i < k.bits / 8; ++i)
        u = u << 8 | p[i];
    if (isFloat(k))
        return std::bit_cast<float>(u);
    if (k.type == kSampleUnsigned)
        return u;
    // Moves the sample's sign bit to bit 31 and shifts back arithmetically to extend it. The
    // signed byte 0xFF becomes 0xFF000000 and then -1; at 32 bits the shift is 0 and the value
    // passes through unchanged.
    const int shift = 32 - k.bits;
    return double(int32_t(u << shift) >> shift);
}

// The width table, computed independently in double precision.
double reference(const Kind& from, double v, const Kind& to)
{
    if (!isFloat(from) && !isFloat(to)) {
        // Integer widths meet at the top of a 32-bit value.
        const double offset = from.type == kSampleUnsigned ? 128 : 0;
        // A signed 16-bit 0x1234 times 2^16, divided by 2^8 for a 24-bit target, gives 0x123400:
        // widening fills with zero bits.
        const double top = (v - offset) * std::ldexp(1.0, 32 - from.bits);
        // Narrowing rounds down, as dropping the low bytes of a two's complement number does. A
        // 16-bit -1 is -65536 at the top of 32 bits; divided by 2^24 that is about -0.004, so the
        // 8-bit result is -1 and not 0.
        const double out = std::floor(top / std::ldexp(1.0, 32 - to.bits));
        return to.type == kSampleUnsigned ? out + 128 : out;
    }
    // An integer sample is its float value times 2^(bits - 1), rounded half away from zero
    // and clipped: the two directions are exact inverses.
    if (!isFloat(from)) {
        // Unsigned bytes are centred on 128 first, so 0x80 becomes 0.0 and 0xFF becomes 127/128.
        // Positive full scale stays just under 1.0.
        const double full = std::ldexp(1.0, from.bits - 1);
        return from.type == kSampleUnsigned ? (v - 128) / full : v / full;
    }
    // NaN has no place on the integer scale and becomes silence, which is the middle value 128 for
    // unsigned bytes. It must be caught before the rounding and clamping below, which would pass
    // it through.
    if (std::isnan(v))
        return to.type == kSampleUnsigned ? 128 : 0;
    const double full = std::ldexp(1.0, to.bits - 1);
    // The clamp comes after the rounding, so 32767.5 goes up to 32768 and is then held at 32767.
    // The range is uneven, -32768 to 32767 at 16 bits, and an infinity ends at the limit on its
    // side.
    const double out = std::clamp(std::round(v * full), -full, full - 1);
    return to.type == kSampleUnsigned ? out + 128 : out;
}

// The frame size covers all channels, so two 24-bit channels give 6 bytes. A layout of 0 means
// interleaved and 1 means split by channel. Both sides get the same rate by default, so a test has
// to name a rate to bring in the rate step.
AudioSampleFormat format(const Kind& k, int channels, bool bigEndian, float rate = 44100, int32_t layout = 0)
{
    AudioSampleFormat f;
    f.sampleRate = rate;
    f.bitsPerSample = int16_t(k.bits);
    f.bytesPerFrame = int16_t(k.bits / 8 * channels);
    f.sampleType = k.type;
    f.byteOrder = bigEndian ? 1 : 0;
    f.numChannels = int16_t(channels);
    f.layout = layout;
    return f;
}

// Turns big-endian samples into little-endian ones and back, since reversing twice restores the
// bytes. A width of 1 changes nothing, and bytes short of a whole sample at the end are left
// alone.
void reverseSamples(std::vector<uint8_t>& bytes, int width)
{
    for (size_t i = 0; i + width <= bytes.size(); i += width)
        std::reverse(bytes.begin() + i, bytes.begin() + i + width);
}

// Runs each supported pair of kinds through four byte order combinations. Bytes are built and
// checked in big-endian form and turned around just outside convert(), so a single encode() and
// decode() serve all the orders.
TEST(AudioConverterTest, WidthTableForEveryPairAndByteOrder)
{
    const Kind kinds[] = {kU8, kS8, kS16, kS24, kS32, kF32};
    for (const Kind& from : kinds)
        for (const Kind& to : kinds) {
            // A 32-bit integer target takes only floating-point sources.
            if (to.bits == 32 && !isFloat(to) && !isFloat(from))
                continue;
            // Bit 0 of the counter selects the source order and bit 1 the target order, so 2 means
            // little-endian in and big-endian out.
            for (int order = 0; order < 4; ++order) {
                const bool sourceBig = order & 1;
                const bool targetBig = order & 2;
                SCOPED_TRACE(std::string(from.name) + " -> " + to.name + " order " + std::to_string(order));
                const std::vector<double> values = valuesOf(from);
                const int inWidth = from.bits / 8;
                const int outWidth = to.bits / 8;
                std::vector<uint8_t> in(values.size() * inWidth);
                for (size_t i = 0; i < values.size(); ++i)
                    encode(from, values[i], in.data() + i * inWidth);
                if (!sourceBig)
                    reverseSamples(in, inWidth);
                AudioConverter converter;
                converter.setSourceFormat(format(from, 1, sourceBig));
                converter.setTargetFormat(format(to, 1, targetBig));
                std::vector<uint8_t> out(values.size() * outWidth);
                // The count is passed as an lvalue that convert() can update. With equal rates it
                // must come back unchanged, which is checked after the call.
                int64_t frames = int64_t(values.size());
                ASSERT_TRUE(converter.convert(out.data(), in.data(), frames, false));
                EXPECT_EQ(frames, int64_t(values.size()));
                if (!targetBig)
                    reverseSamples(out, outWidth);
                for (size_t i = 0; i < values.size(); ++i) {
                    const double got = decode(to, out.data() + i * outWidth);
                    // Equal kinds must come through with their values kept, floats beyond full
                    // scale included. reference() can't supply that answer for float to float, as
                    // it would round and clip to an integer scale.
                    const double want = from.bits == to.bits && from.type == to.type ? values[i]
                                                                                      : reference(from, values[i], to);
                    SCOPED_TRACE("value " + std::to_string(values[i]));
                    // NaN never compares equal and needs its own check, and an infinity would
                    // spoil the tolerance. The finite tolerance is there because values such as
                    // 0.999 have no exact float. For integer targets the wider margin at 32 bits
                    // is needed since floats just below 1.0 are 2^-24 apart, which is 128 steps of
                    // a 32-bit sample.
                    if (isFloat(to)) {
                        if (std::isnan(want))
                            EXPECT_TRUE(std::isnan(got));
                        else if (std::isinf(want))
                            EXPECT_EQ(got, want);
                        else
                            EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::fabs(want)));
                    } else if (isFloat(from)) {
                        // Single-precision products may round one step away from double.
                        EXPECT_NEAR(got, want, to.bits == 32 ? 256.0 : 1.0);
                    } else {
                        // Integer to integer is pure shifting and offsetting, so no tolerance is
                        // allowed.
                        EXPECT_EQ(got, want);
                    }
                }
            }
        }
}

// Pins the conversions to bytes written out by hand, so an error shared by reference() and the
// converter would still be caught here. Both sides are big-endian, which lets the byte lists be
// read from left to right as numbers.
TEST(AudioConverterTest, ValuesTheFormatsAgreeOn)
{
    struct Case {
        Kind from;
        std::vector<uint8_t> in;
        Kind to;
        std::vector<uint8_t> out;
    };
    // Gives a float's bytes in big-endian order, so 1.0f becomes 3F 80 00 00.
    const auto f = [](float v) {
        const uint32_t u = std::bit_cast<uint32_t>(v);
        return std::vector<uint8_t>{uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    };
    // Several rows come in pairs that go to float and back, such as 0x81 as a signed byte, which
    // is -127 and so -127/128. Widening 0x1234 adds a zero byte and narrowing 0x123456 drops the
    // 0x56. A 32-bit 0x40000000 is 2^30 out of 2^31, hence 0.5.
    const Case cases[] = {
        {kF32, f(1.0f), kS16, {0x7F, 0xFF}},
        {kF32, f(1.0f), kS8, {0x7F}},
        {kF32, f(-1.0f), kS16, {0x80, 0x00}}, // -32768, which reads back as -1.0
        {kS16, {0x80, 0x00}, kF32, f(-1.0f)},
        {kS16, {0x7F, 0xFF}, kF32, f(32767.0f / 32768.0f)},
        {kF32, f(32767.0f / 32768.0f), kS16, {0x7F, 0xFF}},
        {kF32, f(32767.5f / 32768.0f), kS16, {0x7F, 0xFF}}, // rounds up to 32768, clipped
        {kF32, f(-32768.5f / 32768.0f), kS16, {0x80, 0x00}},
        {kF32, f(0.5f / 32768.0f), kS16, {0x00, 0x01}}, // half away from zero
        {kF32, f(-0.5f / 32768.0f), kS16, {0xFF, 0xFF}},
        {kF32, f(0.49f / 32768.0f), kS16, {0x00, 0x00}},
        {kS24, {0x80, 0x00, 0x00}, kF32, f(-1.0f)},
        {kF32, f(8388607.0f / 8388608.0f), kS24, {0x7F, 0xFF, 0xFF}},
        {kS8, {0x81}, kF32, f(-127.0f / 128.0f)},
        {kF32, f(-127.0f / 128.0f), kS8, {0x81}},
        {kF32, f(-1.0f), kS8, {0x80}},
        {kU8, {0x80}, kS16, {0x00, 0x00}},
        {kU8, {0x80}, kF32, f(0.0f)},
        {kS16, {0x12, 0x34}, kS24, {0x12, 0x34, 0x00}},
        {kS24, {0x12, 0x34, 0x56}, kS16, {0x12, 0x34}},
        {kS32, {0x40, 0x00, 0x00, 0x00}, kF32, f(0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from.name) + " -> " + c.to.name);
        AudioConverter converter;
        converter.setSourceFormat(format(c.from, 1, true));
        converter.setTargetFormat(format(c.to, 1, true));
        // The cases are const while convert() may use its source as working memory, so each case
        // is run on a copy.
        std::vector<uint8_t> in = c.in;
        std::vector<uint8_t> out(c.out.size());
        int64_t frames = 1;
        ASSERT_TRUE(converter.convert(out.data(), in.data(), frames, false));
        EXPECT_EQ(out, c.out);
    }
}

// Floats to every integer width exactly as the definition gives them: every 16-bit word and
// the halves between, each width's ends in steps of half a unit and beyond, the signed
// zeros, NaN, the infinities and the smallest and largest floats, and random bit patterns
// and values within 1.5 full scale; in each byte order on either side, from a source that
// starts on a float's boundary and from one that does not.
TEST(AudioConverterTest, FloatsRoundHalfAwayAndClipToEveryIntegerWidthExactly)
{
    std::vector<float> values;
    // The upper bound is included, so 1.0 itself and the half step above it are tried, both of
    // which have to clip.
    for (int32_t w = -32768; w <= 32768; ++w) {
        values.push_back(float(w) / 32768.0f);
        values.push_back((float(w) + 0.5f) / 32768.0f);
    }
    for (const int bits : {8, 16, 24, 32}) {
        const double full = std::ldexp(1.0, bits - 1);
        // For 8 bits, k = -0.5 gives 127.5/128, a half that rounds up to 128 and is clipped to
        // 127. The step of 0.5 is exact in binary, so the loop does reach 3.0. At 32 bits these
        // offsets are too small for a float to hold, and the values become plain 1.0 and -1.0.
        for (double k = -3.0; k <= 3.0; k += 0.5) {
            values.push_back(float((full + k) / full));
            values.push_back(float((-full + k) / full));
        }
    }
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY,
                              std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max()};
    values.insert(values.end(), std::begin(specials), std::end(specials));
    // A fixed start makes the sequence the same on each run, so a failing value can be reproduced.
    // The multiplication relies on unsigned arithmetic wrapping at 2^32.
    uint32_t seed = 12345;
    for (int32_t i = 0; i < 200000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        values.push_back(std::bit_cast<float>(seed));
        // Reading the same bits as a signed fraction and scaling by 1.5 puts the values in the
        // audible range and a little past it: 0x60000000 is 0.75, which becomes 1.125 and must
        // clip. The raw bit patterns alone would mostly be far too large or far too small to test
        // rounding.
        values.push_back(float(int32_t(seed)) / 2147483648.0f * 1.5f);
    }
    std::vector<uint8_t> in(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        encode(kF32, values[i], in.data() + 4 * i);
    struct Order {
        bool sourceBig, targetBig, offset;
    };
    // The aligned source is tried with all four byte order pairs, the shifted one with the two
    // pairs whose orders agree.
    const Order orders[] = {{true, true, false}, {false, false, false}, {false, true, false},
                            {true, false, false}, {false, false, true}, {true, true, true}};
    for (const Kind& to : {kU8, kS8, kS16, kS24, kS32}) {
        for (const Order& order : orders) {
            SCOPED_TRACE(std::string(to.name) + (order.sourceBig ? " from msb" : " from lsb") +
                         (order.targetBig ? " to msb" : " to lsb") + (order.offset ? ", source off its boundary" : ""));
            AudioConverter converter;
            converter.setSourceFormat(format(kF32, 1, order.sourceBig));
            converter.setTargetFormat(format(to, 1, order.targetBig));
            // One spare byte leaves room to start the samples at an odd address. The buffer is
            // built anew for each order because a conversion may overwrite its source, and the
            // next order needs the original bytes.
            std::vector<uint8_t> held(in.size() + 1);
            uint8_t* work = held.data() + (order.offset ? 1 : 0);
            std::memcpy(work, in.data(), in.size());
            if (!order.sourceBig)
                for (size_t i = 0; i < in.size(); i += 4)
                    std::reverse(work + i, work + i + 4);
            const size_t width = size_t(to.bits / 8);
            std::vector<uint8_t> out(values.size() * width);
            int64_t frames = int64_t(values.size());
            ASSERT_TRUE(converter.convert(out.data(), work, frames, false));
            if (!order.targetBig)
                reverseSamples(out, int(width));
            size_t wrong = 0;
            for (size_t i = 0; i < values.size(); ++i) {
                // No tolerance is needed here. A float converts to double exactly, and scaling it
                // by a power of two only changes the exponent, so the reference rounds the true
                // product.
                const double want = reference(kF32, double(values[i]), to);
                const double got = decode(to, out.data() + i * width);
                // The order of the two conditions matters: the counter goes up for each mismatch
                // and for nothing else, while just the first five are printed, so a broken
                // conversion does not flood the log with hundreds of thousands of lines.
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << values[i] << " (bits " << std::hex << std::bit_cast<uint32_t>(values[i]) << std::dec
                                  << ") stored " << got << ", not " << want;
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// Callers have to know that the source buffer must be writable and may not hold its old contents
// after convert(). Here the samples 0x1234 and 0x5678 come in little-endian and are swapped where
// they lie.
TEST(AudioConverterTest, EqualFormatsCopyAndLittleEndianSwapsTheSourceInPlace)
{
    AudioConverter converter;
    converter.setSourceFormat(format(kS16, 2, false));
    converter.setTargetFormat(format(kS16, 2, true));
    std::vector<uint8_t> in{0x34, 0x12, 0x78, 0x56};
    std::vector<uint8_t> out(4);
    int64_t frames = 1;
    ASSERT_TRUE(converter.convert(out.data(), in.data(), frames, false));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(in, out); // the source was the working memory

    // The same converter takes new formats between calls, and frames still holds 1. One stereo
    // 24-bit frame is 6 bytes, and all of them must arrive unchanged.
    converter.setSourceFormat(format(kS24, 2, true));
    converter.setTargetFormat(format(kS24, 2, true));
    std::vector<uint8_t> same{1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> copy(6);
    ASSERT_TRUE(converter.convert(copy.data(), same.data(), frames, false));
    EXPECT_EQ(copy, same);
}

// In the test bytes the high digit is the channel and the low digit the frame, so 0x21 is the
// second channel's sample in frame 1 and a misplaced byte can be identified from its value.
TEST(AudioConverterTest, SplitAndInterleavedLayouts)
{
    // L0 L1 L2 L3 R0 R1 R2 R3 -> L0 R0 L1 R1 L2 R2 L3 R3, and back.
    const std::vector<uint8_t> split{0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23};
    const std::vector<uint8_t> interleaved{0x10, 0x20, 0x11, 0x21, 0x12, 0x22, 0x13, 0x23};
    AudioConverter converter;
    for (const bool toInterleaved : {true, false}) {
        converter.setSourceFormat(format(kS8, 2, true, 44100, toInterleaved ? 1 : 0));
        converter.setTargetFormat(format(kS8, 2, true, 44100, toInterleaved ? 0 : 1));
        std::vector<uint8_t> in = toInterleaved ? split : interleaved;
        std::vector<uint8_t> out(8);
        int64_t frames = 4;
        ASSERT_TRUE(converter.convert(out.data(), in.data(), frames, false));
        EXPECT_EQ(out, toInterleaved ? interleaved : split);
    }
    // A width change on split frames keeps them split.
    converter.setSourceFormat(format(kS8, 2, true, 44100, 1));
    converter.setTargetFormat(format(kS16, 2, true, 44100, 1));
    std::vector<uint8_t> in = split;
    std::vector<uint8_t> out(16);
    int64_t frames = 4;
    ASSERT_TRUE(converter.convert(out.data(), in.data(), frames, false));
    // Each channel fills a run of 4 frames times 2 bytes, so the second channel starts at byte 8.
    // Interleaved output would have 0x11 there.
    EXPECT_EQ(out[0], 0x10);
    EXPECT_EQ(out[8], 0x20);
    // Split 16-bit stereo to interleaved mono averages each frame's two channels.
    converter.setSourceFormat(format(kS16, 2, true, 44100, 1));
    converter.setTargetFormat(format(kS16, 1, true));
    std::vector<uint8_t> pair{0x00, 0x10, 0x00, 0x30}; // L0 = 16, R0 = 48
    std::vector<uint8_t> mono(2);
    // The count must be set again before the call, as it still holds the 4 frames of the previous
    // conversion and these buffers have room for one.
    frames = 1;
    ASSERT_TRUE(converter.convert(mono.data(), pair.data(), frames, false));
    EXPECT_EQ(mono, (std::vector<uint8_t>{0x00, 0x20}));
    // 24-bit samples have no split layout.
    converter.setSourceFormat(format(kS24, 2, true, 44100, 1));
    converter.setTargetFormat(format(kS24, 2, true));
    std::vector<uint8_t> wide(6), wideOut(6);
    frames = 1;
    EXPECT_FALSE(converter.convert(wideOut.data(), wide.data(), frames, false));
}

// Sends one big-endian 16-bit frame through the channel mapping and returns the target channels as
// numbers. The frame must hold as many values as the source has channels. If the conversion is
// refused, the result is still decoded from the output buffer, so callers that care should pass
// ok.
std::vector<int> mapChannels16(int from, int to, const std::vector<int>& frame, bool* ok = nullptr)
{
    AudioConverter converter;
    converter.setSourceFormat(format(kS16, from, true));
    converter.setTargetFormat(format(kS16, to, true));
    std::vector<uint8_t> in(frame.size() * 2);
    for (size_t i = 0; i < frame.size(); ++i)
        encode(kS16, frame[i], in.data() + 2 * i);
    std::vector<uint8_t> out(size_t(to) * 2);
    int64_t frames = 1;
    const bool done = converter.convert(out.data(), in.data(), frames, false);
    if (ok)
        *ok = done;
    std::vector<int> result;
    for (int c = 0; c < to; ++c)
        result.push_back(int(decode(kS16, out.data() + 2 * c)));
    return result;
}

TEST(AudioConverterTest, ChannelMapping)
{
    struct Case {
        int from, to;
        std::vector<int> in, out;
    };
    // Whole factors work in groups: 2 to 6 repeats each channel three times, and 6 to 2 averages
    // three at a time, (1+2+3)/3 = 2 and (10+20+30)/3 = 20. Other ratios map by position: 3 to 2
    // drops the last channel, while 4 to 6 copies four and repeats the fourth.
    const Case cases[] = {
        {1, 2, {7}, {7, 7}},
        {2, 1, {-3, 0}, {-1}}, // the mean, truncated toward zero
        {2, 1, {100, 200}, {150}},
        {2, 6, {1, 2}, {1, 1, 1, 2, 2, 2}},
        {3, 2, {1, 2, 3}, {1, 2}},
        {2, 3, {1, 2}, {1, 2, 2}},
        {6, 2, {1, 2, 3, 10, 20, 30}, {2, 20}},
        {4, 6, {1, 2, 3, 4}, {1, 2, 3, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        bool ok = false;
        EXPECT_EQ(mapChannels16(c.from, c.to, c.in, &ok), c.out);
        EXPECT_TRUE(ok);
    }
}

TEST(AudioConverterTest, ChannelMappingByWidth)
{
    AudioConverter converter;
    int64_t frames = 1;
    // 24-bit: whole factors only.
    converter.setSourceFormat(format(kS24, 3, true));
    converter.setTargetFormat(format(kS24, 2, true));
    std::vector<uint8_t> three(9), two(6);
    EXPECT_FALSE(converter.convert(two.data(), three.data(), frames, false));
    converter.setSourceFormat(format(kS24, 2, true));
    converter.setTargetFormat(format(kS24, 1, true));
    // As 24-bit values these are 0x400000 and 0x200000, whose mean is 0x300000.
    std::vector<uint8_t> stereo{0x40, 0, 0, 0x20, 0, 0}, mono(3);
    frames = 1;
    ASSERT_TRUE(converter.convert(mono.data(), stereo.data(), frames, false));
    EXPECT_EQ(mono, (std::vector<uint8_t>{0x30, 0, 0}));
    // Signed bytes average as signed values, unsigned bytes as unsigned ones.
    converter.setSourceFormat(format(kS8, 2, true));
    converter.setTargetFormat(format(kS8, 1, true));
    // The same two bytes serve both checks and tell the two readings apart: signed they are -1 and
    // 1 with a mean of 0, unsigned 255 and 1 with a mean of 128, or 0x80.
    std::vector<uint8_t> signedPair{0xFF, 0x01}, signedOut(1);
    frames = 1;
    ASSERT_TRUE(converter.convert(signedOut.data(), signedPair.data(), frames, false));
    EXPECT_EQ(signedOut[0], 0x00);
    converter.setSourceFormat(format(kU8, 2, true));
    converter.setTargetFormat(format(kU8, 1, true));
    std::vector<uint8_t> unsignedPair{0xFF, 0x01}, unsignedOut(1);
    frames = 1;
    ASSERT_TRUE(converter.convert(unsignedOut.data(), unsignedPair.data(), frames, false));
    EXPECT_EQ(unsignedOut[0], 0x80);
    // Floats: the mean.
    converter.setSourceFormat(format(kF32, 2, true));
    converter.setTargetFormat(format(kF32, 1, true));
    std::vector<uint8_t> floats(8), floatOut(4);
    // 0.5, -0.25 and their mean 0.125 are exact in binary, so the result can be compared for
    // equality.
    encode(kF32, 0.5, floats.data());
    encode(kF32, -0.25, floats.data() + 4);
    frames = 1;
    ASSERT_TRUE(converter.convert(floatOut.data(), floats.data(), frames, false));
    EXPECT_EQ(decode(kF32, floatOut.data()), 0.125);
}

// A format outside the supported set must make convert() return false. Most of the broken formats
// start from a valid one with a single field changed, so the refusal can be traced to that field.
TEST(AudioConverterTest, RefusesWhatItCannotConvert)
{
    struct Case {
        const char* what;
        AudioSampleFormat from, to;
    };
    AudioSampleFormat unsigned16 = format(kS16, 1, true);
    unsigned16.sampleType = kSampleUnsigned;
    AudioSampleFormat float16 = format(kS16, 1, true);
    float16.sampleType = kSampleFloat;
    AudioSampleFormat twelveBits = format(kS16, 1, false);
    twelveBits.bitsPerSample = 12;
    AudioSampleFormat noChannels = format(kS16, 1, true);
    noChannels.numChannels = 0;
    AudioSampleFormat noFrameSize = format(kS16, 1, true);
    noFrameSize.bytesPerFrame = 0;
    AudioSampleFormat unsigned32 = format(kS32, 1, true);
    unsigned32.sampleType = kSampleUnsigned;
    const Case cases[] = {
        {"16-bit unsigned", unsigned16, format(kS24, 1, true)},
        {"16-bit float", float16, format(kF32, 1, true)},
        {"integer to 32-bit integer", format(kS16, 1, true), format(kS32, 1, true)},
        {"32-bit unsigned source", unsigned32, format(kS16, 1, true)},
        {"12-bit swap", twelveBits, format(kS16, 1, true)},
        {"no channels", noChannels, format(kS16, 1, true)},
        {"no frame size", format(kS16, 1, true), noFrameSize},
        {"16-bit rate change in three channels", format(kS16, 3, true, 44100), format(kS16, 3, true, 48000)},
        {"ratio 200", format(kF32, 1, true, 1000), format(kF32, 1, true, 200000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioConverter converter;
        converter.setSourceFormat(c.from);
        converter.setTargetFormat(c.to);
        // The output has room even for the largest request, 4 frames at a ratio of 200 with 4
        // bytes each, or 3200 bytes. The refusal is thus not a matter of buffer size.
        std::vector<uint8_t> in(64), out(64 * 1024);
        int64_t frames = 4;
        EXPECT_FALSE(converter.convert(out.data(), in.data(), frames, false));
    }
}

// The rate step runs on the integer samples when the rate falls, so a float result
// lies on the 16-bit grid; when it rises it runs on the floats, off that grid.
TEST(AudioConverterTest, RateStepRunsBeforeTheWidthWhenTheRateFalls)
{
    for (const bool falling : {true, false}) {
        SCOPED_TRACE(falling ? "44.1 to 22.05 kHz" : "22.05 to 44.1 kHz");
        AudioConverter converter(1);
        converter.setSourceFormat(format(kS16, 1, true, falling ? 44100 : 22050));
        converter.setTargetFormat(format(kF32, 1, true, falling ? 22050 : 44100));
        const int64_t count = 4410;
        std::vector<uint8_t> in(count * 2);
        // The sine is rounded here because encode() cuts off fractions. Its peak of 10000 stays
        // well inside 16 bits, so clipping does not affect the result.
        for (int64_t i = 0; i < count; ++i)
            encode(kS16, std::round(10000 * std::sin(double(i) * 0.05)), in.data() + 2 * i);
        // The number of output frames is known only after the call, so the buffer is sized from
        // the bound, at 4 bytes for each mono float.
        std::vector<uint8_t> out(converter.outputFrameBound(count) * 4);
        int64_t frames = count;
        ASSERT_TRUE(converter.convert(out.data(), in.data(), frames, true));
        // Without this, an empty or tiny output would pass the falling case with no off-grid
        // values at all.
        ASSERT_GT(frames, 100);
        int offGrid = 0;
        for (int64_t i = 0; i < frames; ++i) {
            // A 16-bit sample n becomes n/32768 as a float, so scaling back gives a whole number
            // when the value came from the integer grid. In the rising case some results may land
            // near the grid by chance, which is why only more than half are required to lie off
            // it.
            const double v = decode(kF32, out.data() + 4 * i) * 32768.0;
            if (std::fabs(v - std::round(v)) > 1e-3)
                ++offGrid;
        }
        if (falling)
            EXPECT_EQ(offGrid, 0);
        else
            EXPECT_GT(offGrid, frames / 2);
    }
}

TEST(AudioConverterTest, ConvertsBlocksOfAnySizeAndStopsWithTheStream)
{
    AudioConverter converter;
    converter.setSourceFormat(format(kS16, 2, false, 48000));
    converter.setTargetFormat(format(kS24, 1, true, 44100));
    const int64_t count = 200000; // above any one-block limit of the filter
    // The content is silence because this test checks frame counts alone. A source frame is two
    // 16-bit channels, 4 bytes, and a target frame is one 24-bit channel, 3 bytes.
    std::vector<uint8_t> in(count * 4, 0);
    std::vector<uint8_t> out(converter.outputFrameBound(count) * 3);
    int64_t frames = count;
    ASSERT_TRUE(converter.convert(out.data(), in.data(), frames, true));
    int64_t total = frames;
    // Calls with no new input frames fetch what the converter still holds, and the count comes
    // back as the number delivered. Each must deliver something, otherwise this loop would not
    // end. The output buffer is reused, since only the counts are added up.
    while (converter.hasPendingOutput()) {
        int64_t more = 0;
        ASSERT_TRUE(converter.convert(out.data(), in.data(), more, true));
        ASSERT_GT(more, 0);
        total += more;
    }
    // 200000 * 44100 / 48000 is exactly 183750, so no rounding hides a lost or extra frame. The
    // product is above the 32-bit range and relies on count being 64 bits wide.
    EXPECT_EQ(total, count * 44100 / 48000);
}

}} // namespace
} // namespace lumetra
