// The processing templates: the limiter, the pointer lists and the parameter ramp.

#include <vector>

#include <gtest/gtest.h>

#include "effects/framework/vdr_std/CProcessSamplesBasis.h"
#include "effects/framework/vdr_std/SmoothParameter.h"

namespace {
// Records each piece: its length and where its buffers start.
struct Recorder : vdr_std::CLimitSamples<float> {
    struct Piece {
        int frames;
        float* in0;
        float* out1;
    };
    std::vector<Piece> pieces;
    Recorder(int maxFrames) : vdr_std::CLimitSamples<float>(2, maxFrames, 2) {}
    void processAlgorithm(float** in, float** out, int frames) override
    {
        pieces.push_back({frames, in[0], out[1]});
    }
};
}

TEST(ProcessTemplates, LimiterCutsBlocksIntoPieces)
{
    std::vector<float> a(1000), b(1000), c(1000), d(1000);
    float* in[2] = {a.data(), b.data()};
    float* out[2] = {c.data(), d.data()};
    Recorder limiter(256);
    limiter.processSamples(in, out, 1000);
    ASSERT_EQ(limiter.pieces.size(), 4u);
    const int lengths[] = {256, 256, 256, 232};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(limiter.pieces[k].frames, lengths[k]);
        EXPECT_EQ(limiter.pieces[k].in0, a.data() + 256 * k);
        EXPECT_EQ(limiter.pieces[k].out1, d.data() + 256 * k);
    }
    limiter.pieces.clear();
    limiter.processSamples(in, out, 0);
    EXPECT_TRUE(limiter.pieces.empty());
    // In place and for maxFrames frames.
    limiter.processSamples(in);
    ASSERT_EQ(limiter.pieces.size(), 1u);
    EXPECT_EQ(limiter.pieces[0].frames, 256);
    // A limiter declared with 0 frames works frame by frame instead of never finishing.
    Recorder tiny(0);
    tiny.processSamples(in, out, 3);
    EXPECT_EQ(tiny.pieces.size(), 3u);
}

TEST(ProcessTemplates, OffsetsAndInterleavedFrames)
{
    std::vector<float> a(64), b(64);
    float* in[2] = {a.data(), b.data()};
    Recorder limiter(16);
    limiter.processWithOffset(in, 10, in, 20, 40);
    ASSERT_EQ(limiter.pieces.size(), 3u);
    EXPECT_EQ(limiter.pieces[0].in0, a.data() + 10);
    EXPECT_EQ(limiter.pieces[0].out1, b.data() + 20);
    EXPECT_EQ(limiter.pieces[2].frames, 8);
    limiter.pieces.clear();
    float frame[2] = {1.0f, 2.0f};
    limiter.processOneSample(frame);
    ASSERT_EQ(limiter.pieces.size(), 1u);
    EXPECT_EQ(limiter.pieces[0].frames, 1);
    EXPECT_EQ(limiter.pieces[0].in0, &frame[0]);
    EXPECT_EQ(limiter.pieces[0].out1, &frame[1]);
    EXPECT_EQ(limiter.getDelay(), 0);

    vdr_std::CBuffer<float*> list(3);
    EXPECT_EQ(list[2], nullptr);
    list.set(frame);
    EXPECT_EQ(static_cast<float**>(list)[1], frame);
    list.resize(1);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], nullptr);
    int x = 1, y = 1;
    EXPECT_EQ(&vdr_std::calculateMin(x, y), &y);
}

TEST(ProcessTemplates, RampMovesByTheIncrementAndLandsOnTheTarget)
{
    vdr_std::SmoothParameter<float> ramp(0.3f);
    ramp.setValue(1.0f);
    EXPECT_EQ(ramp.getSteps(), 3);
    EXPECT_FLOAT_EQ(ramp.getValue(), 0.3f);
    EXPECT_FLOAT_EQ(ramp.getValue(), 0.6f);
    EXPECT_TRUE(ramp.isTransient());
    EXPECT_EQ(ramp.getValue(), 1.0f);   // the last sample lands on the target
    EXPECT_FALSE(ramp.isTransient());
    EXPECT_EQ(ramp.getValue(), 1.0f);

    // A 0.01 ramp whose step count comes out one short still arrives.
    vdr_std::SmoothParameter<float> fine(0.01f);
    fine.setValue(1.0f);
    float v = 0.0f;
    for (int n = 0; n < 200; ++n)
        v = fine.getValue();
    EXPECT_EQ(v, 1.0f);

    // Down, and many frames at once: only the samples left in the ramp add increments.
    vdr_std::SmoothParameter<float> down(0.1f);
    down.setValueImmediate(2.0f);
    down.setValue(1.0f);
    EXPECT_EQ(down.getIncrement(), -0.1f);
    EXPECT_EQ(down.getSteps(), 10);
    EXPECT_EQ(down.getValue(64), 1.0f);
    EXPECT_FALSE(down.isTransient());

    vdr_std::SmoothParameter<float> partly(0.1f);
    partly.setValue(1.0f);
    EXPECT_NEAR(partly.getValue(4), 0.4f, 1e-6f);
    EXPECT_TRUE(partly.isTransient());

    // The same value: no ramp. Closer than one increment: there at once.
    vdr_std::SmoothParameter<float> same(0.1f);
    same.setValueImmediate(0.5f);
    same.setValue(0.5f);
    EXPECT_EQ(same.getSteps(), 0);
    EXPECT_FALSE(same.isTransient());
    same = 0.55f;
    EXPECT_EQ(same.getValue(), 0.55f);

    vdr_std::SmoothParameter<float> zero(0.0f);
    zero.setMaxIncrement(0.0f);
    zero.setValue(1.0f / 4194304.0f);   // two of the smallest increments
    EXPECT_EQ(zero.getSteps(), 2);
    EXPECT_EQ(zero.getIncrement(), 1.0f / 8388608.0f);
}
