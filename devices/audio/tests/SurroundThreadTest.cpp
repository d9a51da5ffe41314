// The panner's position changes on the main thread while another thread processes it: every
// block uses one whole gain record, never parts of two.
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AudioGraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(SurroundThreadTest, EveryBlockUsesOneWholeGainRecord)
{
    ASSERT_TRUE(AudioGraph::instance().setFormat(64, 1, 48000.0));
    auto* op = new AOpSurround("Panner");
    auto* sink = new AGainOp(5);
    op->initialise();
    sink->initialise();
    for (int32_t k = 0; k < 5; ++k)
        ASSERT_TRUE(op->connectNodes(op, k, sink, k));
    op->updateBufferTables();
    float* left = op->getInputNode(0)->getChannelBuffer(0);
    // Left is 1 and right is 0, so each output sample equals its speaker's gain and a block spells
    // out the record it used.
    std::fill_n(left, 64, 1.0f);
    std::fill_n(op->getInputNode(1)->getChannelBuffer(0), 64, 0.0f);

    // The two records are {1, 0, 0, 0, 0} and {0, 1, 0, 0, 0}; a mixture such as {1, 1, 0, 0, 0}
    // matches neither.
    const AOpSurround::Gains a = AOpSurround::gainsFor(0.0f, 0.0f);
    const AOpSurround::Gains b = AOpSurround::gainsFor(1.0f, 0.0f);
    op->setParameter(1, 0.0f);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};
    std::atomic<int32_t> torn{0};
    std::thread audio([&] {
        op->setCurrentSlice(0);
        while (!stop.load()) {
            float* out[5];
            for (int32_t k = 0; k < 5; ++k) {
                out[k] = sink->getInputNode(k)->getChannelBuffer(0);
                std::fill_n(out[k], 64, 0.0f);
            }
            op->process(0);
            for (int32_t i : {0, 63}) {
                AOpSurround::Gains seen{};
                for (int32_t k = 0; k < 5; ++k)
                    seen[size_t(k)] = out[k][i];
                // The third record is the start position x = 0.5, which blocks may use before the
                // first change below. A block left silent matches none and counts as torn.
                if (seen != a && seen != b && seen != AOpSurround::gainsFor(0.5f, 0.0f))
                    torn.fetch_add(1);
            }
            // Catches a change of record in the middle of a block.
            if (out[0][0] != out[0][63])
                torn.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    // Runs until both 20000 changes and 2000 blocks are reached, so a slow audio thread still gets
    // its share. No ASSERT may stand before the join: leaving early would destroy a joinable
    // thread and end the program.
    for (int32_t n = 0; n < 20000 || blocks.load() < 2000; ++n)
        op->setParameter(0, n % 2 == 0 ? 0.0f : 1.0f);
    stop.store(true);
    audio.join();
    EXPECT_EQ(torn.load(), 0);
    op->release();
    sink->release();
    AudioGraph::resetInstance();
}

}} // namespace
} // namespace lumetra
