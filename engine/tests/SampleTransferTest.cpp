/*
 * Checks the stage that scales float stereo by a gain, rounds it to 32 bits and stores its top
 * bytes, and the resamplers that work with it. The first tests compare hand-worked bytes,
 * positions and counts. The later ones compare the stage byte for byte with a plain reference,
 * expectedBytes, through transfersAsTheReference, which also places a guard byte after each
 * output. A ResampleState carries position and last samples from block to block, so the resampling
 * tests keep one state for a whole stream, while each reference comparison starts with a new one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/output/SampleTransfer.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// 2^31, the gain that takes a sample of 1.0 to 32-bit full scale: 0.5 becomes 2^30, or 0x40000000,
// so its top byte is 0x40. Positive full scale itself is one past INT32_MAX and relies on the
// saturation in roundToInt32.
constexpr float kUnity = 2147483648.0f;

TEST(SampleTransfer, RoundingIsHalfAwayFromZeroAndSaturates)
{
    // 2147483520 is the largest float below 2^31, as floats there lie 128 apart, so it must come
    // through unclipped while the next float up saturates.
    struct Case {
        float x;
        int32_t v;
    } cases[] = {{0.5f, 1},           {-0.5f, -1},          {1.49f, 1},           {-1.5f, -2},
                 {2147483520.0f, 2147483520}, {2147483648.0f, INT32_MAX}, {-2147483648.0f, INT32_MIN},
                 {-3e9f, INT32_MIN}, {3e9f, INT32_MAX}, {0.0f, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        EXPECT_EQ(roundToInt32(k.x), k.v);
    }
}

TEST(SampleTransfer, FullScaleAndZeroPackIntoEveryWidth)
{
    // Widths 1 to 3 hold the top bytes of the rounded 32-bit value: 1.0 saturates to 0x7fffffff
    // and gives 7f ff. With unsigned8 the sign bit is flipped, so silence is 0x80. Width 4 holds
    // the sample's float bits instead: at unity gain 1.0 stays 0x3f800000, and -2.0 is not
    // clipped.
    struct Case {
        int32_t bytes;
        bool unsigned8;
        SampleByteOrder order;
        float sample;
        std::vector<uint8_t> out;
    } cases[] = {
        {2, false, SampleByteOrder::Msb, 1.0f, {0x7f, 0xff}},
        {2, false, SampleByteOrder::Msb, -1.0f, {0x80, 0x00}},
        {2, false, SampleByteOrder::Lsb, 1.0f, {0xff, 0x7f}},
        {2, false, SampleByteOrder::Msb, 0.0f, {0x00, 0x00}},
        {1, true, SampleByteOrder::Msb, 0.0f, {0x80}},
        {1, false, SampleByteOrder::Msb, 0.0f, {0x00}},
        {1, true, SampleByteOrder::Msb, 1.0f, {0xff}},
        {1, false, SampleByteOrder::Msb, -1.0f, {0x80}},
        {3, false, SampleByteOrder::Msb, 1.0f, {0x7f, 0xff, 0xff}},
        {3, false, SampleByteOrder::Lsb, -1.0f, {0x00, 0x00, 0x80}},
        {3, false, SampleByteOrder::Msb, 0.5f, {0x40, 0x00, 0x00}},
        {4, false, SampleByteOrder::Msb, 1.0f, {0x3f, 0x80, 0x00, 0x00}},
        {4, false, SampleByteOrder::Lsb, -2.0f, {0x00, 0x00, 0x00, 0xc0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bytes);
        SCOPED_TRACE(k.sample);
        ResampleState state;
        // The target is mono, which sums both sides, so a silent right side leaves exactly the
        // sample under test.
        float left[1] = {k.sample}, right[1] = {0.0f};
        uint8_t out[8] = {};
        TransferTarget target;
        target.left = out;
        target.bytesPerSample = k.bytes;
        target.mono = true;
        target.order = k.order;
        target.unsigned8 = k.unsigned8;
        ASSERT_EQ(transferSamples(state, kUnity, kUnity, 44100, 44100, left, right, target, nullptr, nullptr, 1), 1);
        EXPECT_EQ(std::vector<uint8_t>(out, out + k.bytes), k.out);
        EXPECT_EQ(state.step, 0.0); // equal rates leave the resampler alone
    }
}

TEST(SampleTransfer, LayoutsWriteSplitAndInterleavedStereo)
{
    ResampleState state;
    float left[2] = {0.5f, -0.5f}, right[2] = {0.25f, 0.0f};
    uint8_t a[8] = {}, b[8] = {};
    TransferTarget target;
    target.left = a;
    target.right = b;
    target.bytesPerSample = 2;
    ASSERT_EQ(transferSamples(state, kUnity, kUnity, 48000, 48000, left, right, target, nullptr, nullptr, 2), 2);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{0x40, 0x00, 0xc0, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0x20, 0x00, 0x00, 0x00}));
    // New input arrays keep this case independent of anything the first call did to its buffers.
    // The right gain is halved here, so 0.25 becomes 2^28 and its bytes are 10 00 where the split
    // case had 20 00.
    float l2[2] = {0.5f, -0.5f}, r2[2] = {0.25f, 0.0f};
    target.interleaved = true;
    target.right = nullptr;
    ASSERT_EQ(transferSamples(state, kUnity, kUnity / 2, 48000, 48000, l2, r2, target, nullptr, nullptr, 2), 2);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 8), (std::vector<uint8_t>{0x40, 0x00, 0x10, 0x00, 0xc0, 0x00, 0x00, 0x00}));
    // Mono is the sum of both sides at their gains.
    float l3[1] = {0.25f}, r3[1] = {0.25f};
    target.interleaved = false;
    target.mono = true;
    ASSERT_EQ(transferSamples(state, kUnity, kUnity, 48000, 48000, l3, r3, target, nullptr, nullptr, 1), 1);
    EXPECT_EQ(a[0], 0x40);
    // Unknown widths and upsampling without scratch write nothing.
    target.bytesPerSample = 5;
    EXPECT_EQ(transferSamples(state, kUnity, kUnity, 48000, 48000, l3, r3, target, nullptr, nullptr, 1), 0);
    target.bytesPerSample = 2;
    EXPECT_EQ(transferSamples(state, kUnity, kUnity, 44100, 48000, l3, r3, target, nullptr, nullptr, 1), 0);
}

// A ramp through the resampler in blocks: the outputs lie on the ramp, evenly spaced.
void expectRamp(double sourceRate, double destinationRate, int32_t block, int32_t blocks)
{
    // One state serves all blocks: it holds the position between samples and the last input,
    // without which the ramp would break at each block edge.
    ResampleState state;
    const double step = sourceRate / destinationRate;
    std::vector<float> out;
    for (int32_t b = 0; b < blocks; ++b) {
        std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
        for (int32_t i = 0; i < block; ++i)
            l[size_t(i)] = r[size_t(i)] = float(b * block + i) * 0.001f;
        // Room for 120 outputs per input, above the largest upsampling ratio that resample
        // accepts, 1 to 100.
        std::vector<float> ol(size_t(block) * 120 + 2), orr(ol.size());
        const int32_t n = resample(state, l.data(), r.data(), ol.data(), orr.data(), sourceRate, destinationRate, block);
        ASSERT_GT(n, 0);
        out.insert(out.end(), ol.begin(), ol.begin() + n);
    }
    // Output k lies at source position k x step.
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_NEAR(out[k], float(double(k) * step * 0.001), 2e-5) << k;
    // What lies between the last input and the next block's first is still to come.
    const double expected = double(block * blocks) / step;
    // The margin is one output plus those of one input interval. At step 0.25, 320 inputs predict
    // 1280 outputs with a margin of 5, because the outputs after the last input have to wait for a
    // following block.
    EXPECT_NEAR(double(out.size()), expected, 1.0 + 1.0 / step);
}

TEST(SampleTransfer, ARampStaysARampAcrossBlocks)
{
    expectRamp(2.5, 1.0, 64, 20);     // the general loop, step 2.5
    expectRamp(48000, 44100, 256, 40); // down, in place allowed
    expectRamp(44100, 48000, 256, 40); // up
    expectRamp(1.0, 4.0, 32, 10);     // the general loop, step 0.25
}

TEST(SampleTransfer, DownsamplingInPlaceEqualsTheGeneralLoop)
{
    // The steps run from 1 to just under 2. At a step of at least 1 the writing position cannot
    // overtake the reading position, which is what makes working in place possible.
    for (double step : {1.0, 1.088435, 1.5, 1.999}) {
        SCOPED_TRACE(step);
        ResampleState a, b;
        a.step = b.step = step;
        // Step and phase are set by hand because the two loops are called directly, not through
        // resample, which sets them when the rates change. Phase 1 puts the first output on the
        // block's first sample.
        a.phase = b.phase = 1.0;
        for (int32_t block = 0; block < 8; ++block) {
            std::vector<float> l(300), r(300);
            for (size_t i = 0; i < l.size(); ++i) {
                l[i] = std::sin(float(i + 300 * size_t(block)) * 0.05f);
                r[i] = -l[i];
            }
            std::vector<float> il = l, ir = r, gl(400), gr(400);
            // Input and output are the same buffers here, while the general loop below reads
            // untouched copies and writes elsewhere. An input overwritten before it was read would
            // show as a difference.
            const int32_t n = resampleDown(a, il.data(), ir.data(), il.data(), ir.data(), 300);
            const int32_t m = resampleAny(b, l.data(), r.data(), gl.data(), gr.data(), 300);
            ASSERT_EQ(n, m);
            for (int32_t i = 0; i < n; ++i) {
                // Exact equality, with no tolerance: both loops must do the same arithmetic, and a
                // drift in phase would carry on into the later blocks.
                ASSERT_EQ(il[size_t(i)], gl[size_t(i)]) << i;
                ASSERT_EQ(ir[size_t(i)], gr[size_t(i)]) << i;
            }
        }
    }
}

TEST(SampleTransfer, TheRatioIsBoundedAndARateChangeRestarts)
{
    ResampleState state;
    float l[4] = {1, 1, 1, 1}, r[4] = {1, 1, 1, 1};
    // Left outputs use the first 512 floats and right ones the rest. Four inputs at the largest
    // ratio, 1 to 100, make about 400 outputs a side, so neither half overflows.
    float out[1024];
    // The limits are inclusive: 100 to 1 either way passes, 100.0001 does not, and a zero rate on
    // either side is refused. At 100 to 1 four inputs still yield an output, since a new ratio
    // starts on the block's first sample.
    struct Case {
        double from, to;
        bool ok;
    } cases[] = {{1, 100.0001, false}, {1, 100, true}, {100, 1, true}, {100.0001, 1, false}, {0, 1, false},
                 {1, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.from);
        SCOPED_TRACE(k.to);
        EXPECT_EQ(resample(state, l, r, out, out + 512, k.from, k.to, 4) > 0, k.ok);
    }
    // A new ratio starts from silence: the first output is the last (0) sample.
    resample(state, l, r, out, out + 512, 48000, 44100, 4);
    EXPECT_EQ(state.inRate, 48000);
    EXPECT_EQ(out[0], 1.0f); // phase 1: the block's first sample
    // The block's final input is kept as the left point for interpolating into the next block.
    EXPECT_EQ(state.lastL, 1.0f);
    float ramp[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Only the input rate differs from the previous call, and that alone must bring a new step and
    // a restart.
    resample(state, ramp, ramp, out, out + 512, 96000, 44100, 4);
    EXPECT_EQ(state.step, 96000.0 / 44100.0);
    EXPECT_EQ(out[0], 0.25f); // restarted at phase 1, not from the last block's 1.0
}

TEST(SampleTransfer, DownsamplingFrom48kGivesAbout0919OfTheInput)
{
    ResampleState state;
    int64_t in = 0, out = 0;
    std::vector<float> l(512), r(512);
    for (int32_t b = 0; b < 1000; ++b) {
        // The buffers are silent and reused in place, which is enough because the count depends on
        // the rates and not on the samples.
        out += resample(state, l.data(), r.data(), l.data(), r.data(), 48000, 44100, 512);
        in += 512;
    }
    // Each block is worth 470.4 outputs, so 512000 inputs should give 470400. The tolerance allows
    // about 5 outputs in total; dropping the 0.4 at each block would lose 400 and fail.
    EXPECT_NEAR(double(out) / double(in), 44100.0 / 48000.0, 1e-5);
}

// What the stage stores, written out plainly: each sample times its gain (the mono sum of
// both), rounded by roundToInt32, its top bytes in the target's order.
std::vector<uint8_t> expectedBytes(const std::vector<float>& l, const std::vector<float>& r, float gainL, float gainR,
                                   const TransferTarget& t, bool rightChannel)
{
    const int32_t bytes = t.bytesPerSample;
    // Mono takes precedence over interleaved: a frame holds two samples only when it is
    // interleaved and not mono.
    std::vector<uint8_t> out(l.size() * size_t(bytes) * (t.interleaved && !t.mono ? 2 : 1));
    // (Through a plain pointer: a vector call a byte is most of this reference's time in a
    // build without optimisation.)
    uint8_t* at = out.data();
    auto put = [&](int32_t v) {
        // Flipping the top bit moves the signed range to an unsigned one: INT32_MIN becomes 0 and
        // 0 becomes 0x80000000.
        const uint32_t u = uint32_t(v) ^ (t.unsigned8 ? 0x80000000u : 0u);
        for (int32_t k = 0; k < bytes; ++k) {
            // For three bytes the shifts are 24, 16, 8 with Msb first and 8, 16, 24 with Lsb
            // first. The bits below the stored width are cut off, not rounded again, so a value of
            // -1 stores ff in each byte.
            const int32_t shift = t.order == SampleByteOrder::Msb ? 24 - 8 * k : 24 - 8 * (bytes - 1 - k);
            *at++ = uint8_t(u >> shift);
        }
    };
    for (size_t i = 0; i < l.size(); ++i) {
        if (t.mono) {
            // The products are added as floats and rounded once. Rounding each side first would
            // differ: products of 0.5 and 0.5 sum to 1, but would round to 1 each and give 2.
            put(roundToInt32(l[i] * gainL + r[i] * gainR));
        } else if (t.interleaved) {
            put(roundToInt32(l[i] * gainL));
            put(roundToInt32(r[i] * gainR));
        } else {
            // Split stereo is the one layout where rightChannel matters; each call then builds a
            // single side's buffer.
            put(rightChannel ? roundToInt32(r[i] * gainR) : roundToInt32(l[i] * gainL));
        }
    }
    return out;
}

struct IntFormat {
    int32_t bytes;
    bool mono, interleaved;
    SampleByteOrder order;
    bool unsigned8;
};

// Every integer format: widths, layouts and byte orders.
std::vector<IntFormat> everyIntFormat()
{
    std::vector<IntFormat> formats;
    // Byte order means nothing for one byte and unsigned8 is used only there, so each width has
    // two variants per layout, 18 formats in all. Layout 0 is mono, 1 interleaved, 2 split. Width
    // 4 is left out because it stores floats.
    for (int32_t bytes : {1, 2, 3})
        for (int layout = 0; layout < 3; ++layout)
            for (SampleByteOrder order : {SampleByteOrder::Msb, SampleByteOrder::Lsb})
                for (bool u : {false, true})
                    if (bytes == 1 ? order == SampleByteOrder::Msb : !u)
                        formats.push_back({bytes, layout == 0, layout == 1, order, u});
    return formats;
}

// Runs the stage over l and r (count frames from `offset`) and compares each output channel
// with the plain reference; answers whether they agree.
::testing::AssertionResult transfersAsTheReference(const IntFormat& f, const std::vector<float>& l,
                                                   const std::vector<float>& r, float gainL, float gainR)
{
    TransferTarget t;
    t.bytesPerSample = f.bytes;
    t.mono = f.mono;
    t.interleaved = f.interleaved;
    t.order = f.order;
    t.unsigned8 = f.unsigned8;
    const size_t n = l.size();
    const size_t frameBytes = size_t(f.bytes) * (f.interleaved && !f.mono ? 2 : 1);
    // A guard byte past each output: nothing may be written beyond the frames.
    std::vector<uint8_t> a(n * frameBytes + 1, 0xA5), b(n * size_t(f.bytes) + 1, 0xA5);
    t.left = a.data();
    // A null right pointer marks a target with one buffer, and the end of this function uses it to
    // decide whether b needs comparing.
    t.right = f.mono || f.interleaved ? nullptr : b.data();
    // The stage gets copies, so l and r still hold the original samples when the reference and the
    // failure message read them.
    std::vector<float> cl = l, cr = r;
    ResampleState state;
    if (transferSamples(state, gainL, gainR, 48000, 48000, cl.data(), cr.data(), t, nullptr, nullptr, int32_t(n)) !=
        int32_t(n))
        return ::testing::AssertionFailure() << "frames";
    auto compare = [&](const std::vector<uint8_t>& got, bool rightChannel) -> ::testing::AssertionResult {
        const std::vector<uint8_t> want = expectedBytes(l, r, gainL, gainR, t, rightChannel);
        // The guard is checked first, so an overrun is reported as such even when the frames
        // themselves are right.
        if (got.back() != 0xA5)
            return ::testing::AssertionFailure() << "wrote past the end";
        // Comparing the whole block at once keeps the usual case quick; the loop below looks for
        // the first differing byte to report.
        if (got.size() == want.size() + 1 && std::memcmp(got.data(), want.data(), want.size()) == 0)
            return ::testing::AssertionSuccess();
        for (size_t i = 0; i < want.size(); ++i)
            if (got[i] != want[i]) {
                const size_t frame = i / frameBytes;
                return ::testing::AssertionFailure()
                       << "byte " << i << " of " << f.bytes << "-byte, mono " << f.mono << ", interleaved "
                       << f.interleaved << ", lsb " << (f.order == SampleByteOrder::Lsb) << ": " << int(got[i])
                       << " for " << int(want[i]) << ", frame " << frame << " (" << l[frame] << ", " << r[frame]
                       << ") gains " << gainL << ", " << gainR;
            }
        return ::testing::AssertionSuccess();
    };
    if (auto left = compare(a, false); !left)
        return left;
    if (t.right)
        return compare(b, true);
    return ::testing::AssertionSuccess();
}

// Left and right gains: unity, a cut against a boost that can pass full scale, and an inverted
// left beside a tiny right. With 3.0 a right sample of 0.5 becomes 1.5, so it tests rounding near
// zero.
const float kGains[][2] = {{kUnity, kUnity}, {0.70710677f * kUnity, 1.2589254f * kUnity}, {-kUnity, 3.0f}};

// The values where rounding and packing can go wrong: both sides of every 16-bit word's
// edge, the halves, both zeros, the non-numbers, infinities, and beyond the 32-bit range.
std::vector<float> edgeValues()
{
    std::vector<float> v;
    for (int32_t k = -32768; k <= 32768; ++k) {
        // Exact in float, since k needs at most 16 bits and the divisor is a power of two.
        const float edge = float(k) / 32768.0f;
        float below = edge, above = edge;
        v.push_back(edge);
        for (int s = 0; s < 2; ++s) {
            below = std::nextafter(below, -2.0f);
            above = std::nextafter(above, 2.0f);
            v.push_back(below);
            v.push_back(above);
        }
        // Half a 32-bit step to either side of the edge, and half a 24-bit one.
        v.push_back((float(k) * 65536.0f + 0.5f) / kUnity);
        // The half survives only while the sum fits a float: k = 1 gives exactly 65535.5, but k =
        // 512 falls back to 33554432 and repeats the edge.
        v.push_back((float(k) * 65536.0f - 0.5f) / kUnity);
        v.push_back((float(k) * 65536.0f + 128.0f) / kUnity);
    }
    // Halves close to zero, where one rounding step can change the stored bytes: -0.5 must become
    // -1, all ff, where 0 would be all 00. Likewise 255.5 becomes 256, which turns the 24-bit
    // output from 0 to 1.
    for (int32_t m = -300; m <= 300; ++m)
        v.push_back((float(m) + 0.5f) / kUnity);
    const float inf = std::numeric_limits<float>::infinity();
    // The two bit patterns are not-a-numbers with other payloads and signs. The reference passes
    // them through roundToInt32, so the stage must agree with that function on them as well.
    for (float x : {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                    std::bit_cast<float>(0x7F800001u), std::bit_cast<float>(0xFFC12345u), inf, -inf,
                    std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(), 2147483520.0f /
                    kUnity, 1.0f, -1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f), 1.5f, -1.5f, 2.0f,
                    -2.0f, 1e6f, -1e6f, 4194304.5f / kUnity, -4194304.5f / kUnity, 8388607.5f / kUnity})
        v.push_back(x);
    return v;
}

TEST(SampleTransfer, IntegerExportsStoreTheReferenceBytesAtTheEdges)
{
    const std::vector<float> values = edgeValues();
    // The right channel runs the values backwards, so each frame pairs two different ones.
    const std::vector<float> reversed(values.rbegin(), values.rend());
    for (const IntFormat& f : everyIntFormat())
        EXPECT_TRUE(transfersAsTheReference(f, values, reversed, kUnity, kUnity));
    // The gains run over three formats, one for each layout: interleaved, mono and split.
    for (const auto& g : kGains)
        for (const IntFormat& f : {IntFormat{2, false, true, SampleByteOrder::Msb, false},
                                   IntFormat{3, true, false, SampleByteOrder::Lsb, false},
                                   IntFormat{2, false, false, SampleByteOrder::Lsb, false}})
            EXPECT_TRUE(transfersAsTheReference(f, values, reversed, g[0], g[1]));
}

TEST(SampleTransfer, IntegerExportsStoreTheReferenceBytesForRandomSamples)
{
    std::mt19937 random(20270102);
    // The range goes past full scale on both sides so that saturation occurs among ordinary
    // values.
    std::uniform_real_distribution<float> audio(-1.5f, 1.5f);
    std::vector<float> l(1 << 20), r(1 << 20);
    // Ten million samples: any bit pattern (every exponent, the non-numbers), then audio.
    for (int32_t round = 0; round < 5; ++round) {
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] = round < 2 ? std::bit_cast<float>(uint32_t(random())) : audio(random);
            r[i] = round < 2 ? std::bit_cast<float>(uint32_t(random())) : audio(random);
        }
        // With 18 formats, rounds 0 to 4 take indices 0, 3, 6, 9 and 12, which covers all three
        // widths; the two fixed formats below run in every round.
        const IntFormat f = everyIntFormat()[size_t(round) * 3 % everyIntFormat().size()];
        EXPECT_TRUE(transfersAsTheReference(f, l, r, kUnity, kUnity));
        EXPECT_TRUE(transfersAsTheReference({2, false, true, SampleByteOrder::Lsb, false}, l, r, kUnity, kUnity));
        EXPECT_TRUE(transfersAsTheReference({3, true, false, SampleByteOrder::Msb, false}, l, r, 0.5f * kUnity,
                                            0.5f * kUnity));
    }
}

TEST(SampleTransfer, IntegerExportsOfEveryShortLengthMatchTheReference)
{
    // 0 to 40 frames: none, part of, one and more than one vector step, with the last frames
    // left to the plain loop; the guard byte catches a step that writes past the end.
    std::vector<float> all(41), allR(41);
    for (size_t i = 0; i < all.size(); ++i) {
        // A ramp from about -0.98 to 0.98, moved by half a 16-bit step so that samples do not sit
        // on 16-bit edges. Neighbouring frames differ, so a swapped or repeated frame shows.
        all[i] = float(int32_t(i) - 20) * 0.049f + 0.5f / 32768.0f;
        allR[i] = -all[i] * 0.75f;
    }
    for (int32_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const std::vector<float> l(all.begin(), all.begin() + n), r(allR.begin(), allR.begin() + n);
        for (const IntFormat& f : everyIntFormat())
            for (const auto& g : kGains) {
                // With no frames the inputs may be null, the call answers 0 and the single output
                // byte must keep its guard value.
                if (n == 0) {
                    uint8_t out[1] = {0xA5};
                    TransferTarget t;
                    t.left = out;
                    t.bytesPerSample = f.bytes;
                    ResampleState state;
                    EXPECT_EQ(transferSamples(state, g[0], g[1], 48000, 48000, nullptr, nullptr, t, nullptr, nullptr,
                                              0),
                              0);
                    EXPECT_EQ(out[0], 0xA5);
                } else {
                    EXPECT_TRUE(transfersAsTheReference(f, l, r, g[0], g[1]));
                }
            }
    }
}

}} // namespace
} // namespace lumetra
