// A stereo file through the panner equals sox's remix of the same file into the five gains.
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/SoxTools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(SurroundInterop, AStereoFileAtThreeQuartersRightAndRearEqualsSoxsRemix)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    TempFolder folder;
    const std::string in = folder / "in.wav";
    // A quarter second at 48000 Hz gives 12000 frames, with a different tone in each channel.
    ASSERT_TRUE(runSox("-n -r 48000 -c 2 -b 16 '" + in + "' synth 0.25 sine 440 sine 660 gain -9"));
    const std::vector<float> source = soxFloats(folder, in);
    // The reference uses the same gain function as the panner, so this test checks the mixing and
    // not the gain values, which are 0, 0, 0, 0.25 and 0.75 here.
    const AOpSurround::Gains g = AOpSurround::gainsFor(0.75f, 1.0f);
    // With -m sox does not scale the mix by itself. A gain of 0.25 becomes "
    // 1v0.250000,2v0.250000", both inputs at that volume; a plain 0 makes a silent output.
    std::string remix = "remix -m";
    for (float gain : g)
        remix += gain == 0.0f ? " 0" : " 1v" + std::to_string(gain) + ",2v" + std::to_string(gain);
    const std::vector<float> reference = soxFloats(folder, in, remix);
    const size_t frames = source.size() / 2;
    // soxFloats returns an empty vector when sox fails, and without this check the loop below
    // would compare nothing and pass.
    ASSERT_GT(frames, 10000u);
    ASSERT_EQ(reference.size(), frames * 5);

    constexpr int32_t kBlock = 64;
    ASSERT_TRUE(AudioGraph::instance().setFormat(kBlock, 1, 48000.0));
    auto* op = new AOpSurround("Panner");
    auto* sink = new AGainOp(5);
    op->initialise();
    sink->initialise();
    for (int32_t k = 0; k < 5; ++k)
        ASSERT_TRUE(op->connectNodes(op, k, sink, k));
    op->updateBufferTables();
    op->setCurrentSlice(0);
    op->setParameter(0, 0.75f);
    op->setParameter(1, 1.0f);
    double worst = 0;
    // Only whole blocks are compared: 12000 frames make 187 blocks, and the last 32 frames are
    // left out.
    for (size_t start = 0; start + kBlock <= frames; start += kBlock) {
        for (int32_t i = 0; i < kBlock; ++i) {
            op->getInputNode(0)->getChannelBuffer(0)[i] = source[2 * (start + size_t(i))];
            op->getInputNode(1)->getChannelBuffer(0)[i] = source[2 * (start + size_t(i)) + 1];
        }
        // The panner adds to these buffers, so the previous block would otherwise remain in the
        // sum.
        for (int32_t k = 0; k < 5; ++k)
            std::fill_n(sink->getInputNode(k)->getChannelBuffer(0), kBlock, 0.0f);
        ASSERT_TRUE(op->process(0));
        for (int32_t k = 0; k < 5; ++k)
            for (int32_t i = 0; i < kBlock; ++i)
                worst = std::max(worst, double(std::fabs(sink->getInputNode(k)->getChannelBuffer(0)[i] -
                                                         reference[5 * (start + size_t(i)) + size_t(k)])));
    }
    EXPECT_LT(worst, 1e-6);
    op->release();
    sink->release();
    AudioGraph::resetInstance();
}

}} // namespace
} // namespace lumetra::testing
