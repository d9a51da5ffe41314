#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/output/SampleTransfer.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr float kUnity = 2147483648.0f;

TEST(SampleTransfer, RoundingIsHalfAwayFromZeroAndSaturates)
{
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
    ResampleState state;
    const double step = sourceRate / destinationRate;
    std::vector<float> out;
    for (int32_t b = 0; b < blocks; ++b) {
        std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
        for (int32_t i = 0; i < block; ++i)
            l[size_t(i)] = r[size_t(i)] = float(b * block + i) * 0.001f;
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
    for (double step : {1.0, 1.088435, 1.5, 1.999}) {
        SCOPED_TRACE(step);
        ResampleState a, b;
        a.step = b.step = step;
        a.phase = b.phase = 1.0;
        for (int32_t block = 0; block < 8; ++block) {
            std::vector<float> l(300), r(300);
            for (size_t i = 0; i < l.size(); ++i) {
                l[i] = std::sin(float(i + 300 * size_t(block)) * 0.05f);
                r[i] = -l[i];
            }
            std::vector<float> il = l, ir = r, gl(400), gr(400);
            const int32_t n = resampleDown(a, il.data(), ir.data(), il.data(), ir.data(), 300);
            const int32_t m = resampleAny(b, l.data(), r.data(), gl.data(), gr.data(), 300);
            ASSERT_EQ(n, m);
            for (int32_t i = 0; i < n; ++i) {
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
    float out[1024];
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
    EXPECT_EQ(state.lastL, 1.0f);
    float ramp[4] = {0.25f, 0.5f, 0.75f, 1.0f};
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
        out += resample(state, l.data(), r.data(), l.data(), r.data(), 48000, 44100, 512);
        in += 512;
    }
    EXPECT_NEAR(double(out) / double(in), 44100.0 / 48000.0, 1e-5);
}

}} // namespace
} // namespace lumetra
