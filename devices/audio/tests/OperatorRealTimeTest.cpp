// Every built-in operator's process runs inside a real-time section without allocating,
// freeing or locking.

#include "devices/audio/ADelayOp.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/ASharedProcessorOp.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/SplitMergeOps.h"
#include "devices/audio/tests/AudioFakes.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/RealTimeGuard.h"
#include "model/playback/PParamEvent.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra {
namespace {

void silentProcess(ZovEffectRecord*, float** in, float** out, int32_t frames) {
    for (int32_t k = 0; k < frames; ++k)
        out[0][k] += in[0][k] + in[1][k];
}

TEST(OperatorRealTime, GuardCounts) { EXPECT_TRUE(realTimeGuardCounts()); }

TEST(OperatorRealTime, BuiltInOperatorsProcessWithoutAllocatingOrLocking) {
    ASSERT_TRUE(AudioGraph::instance().setFormat(256, 2, 44100.0));
    FakeEngine engine;
    std::vector<AOperator*> ops;
    auto* split = new SplitIn2Op;
    auto* merge = new Merge2to1Op;
    auto* gain = new AGainOp(2);
    auto* delay = new ADelayOp(2, 300);
    auto* shortDelay = new ADelayOp(2, 3);
    auto* zeroDelay = new ADelayOp(2, 0);
    FakeProcessor processor(2, 1);
    processor.record.process = &silentProcess;
    auto* owner = new AOperator("Send", &processor.record);
    auto* shared = new ASharedProcessorOp(owner);
    auto* plain = new AOperator("Plain", &processor.record);
    for (AOperator* op : {static_cast<AOperator*>(split), static_cast<AOperator*>(merge), static_cast<AOperator*>(gain),
                          static_cast<AOperator*>(delay), static_cast<AOperator*>(shortDelay),
                          static_cast<AOperator*>(zeroDelay)}) {
        op->initialise();
        ops.push_back(op);
    }
    plain->initialise();
    ops.push_back(plain);
    ops.push_back(shared);
    // A chain through every operator, so that each channel counts as connected.
    ASSERT_TRUE(split->connectNodes(split, 0, gain, 0));
    ASSERT_TRUE(split->connectNodes(split, 1, gain, 1));
    ASSERT_TRUE(gain->connectNodes(gain, 0, delay, 0));
    ASSERT_TRUE(gain->connectNodes(gain, 1, delay, 1));
    ASSERT_TRUE(delay->connectNodes(delay, 0, shortDelay, 0));
    ASSERT_TRUE(delay->connectNodes(delay, 1, shortDelay, 1));
    ASSERT_TRUE(shortDelay->connectNodes(shortDelay, 0, zeroDelay, 0));
    ASSERT_TRUE(shortDelay->connectNodes(shortDelay, 1, zeroDelay, 1));
    ASSERT_TRUE(zeroDelay->connectNodes(zeroDelay, 0, merge, 0));
    ASSERT_TRUE(zeroDelay->connectNodes(zeroDelay, 1, merge, 1));
    ASSERT_TRUE(merge->connectNodes(merge, 0, plain, 0));
    ASSERT_TRUE(plain->connectNodes(plain, 0, shared, 0));
    for (AOperator* op : ops)
        op->setActive(true);
    gain->setPlaying(true);
    for (int32_t i = 0; i < 10; ++i) {
        PParamEvent event(nullptr, 0, 0.001 * i, 0.0f);
        event.setTarget(0.1f * i);
        ASSERT_TRUE(gain->queueParameterEvent(event));
    }
    gain->setMasterGain(0.5f);

    resetRealTimeCounts();
    {
        RealTimeSection section;
        for (int32_t block = 0; block < 4; ++block) {
            for (int32_t slice = 0; slice < 2; ++slice) {
                for (AOperator* op : ops) {
                    op->setCurrentSlice(slice);
                    EXPECT_TRUE(op->process(slice));
                }
            }
        }
    }
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);

    for (AOperator* op : ops)
        op->release();
    owner->release();
    AudioGraph::resetInstance();
}

} // namespace
} // namespace lumetra
