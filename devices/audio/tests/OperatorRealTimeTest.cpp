// Every built-in operator's process runs inside a real-time section without allocating,
// freeing or locking.

#include "devices/audio/ADelayOp.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperatorList.h"
#include "devices/audio/ABusOps.h"
#include "devices/audio/ASharedProcessorOp.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/SplitMergeOps.h"
#include "devices/audio/tests/AudioFakes.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/threads/FThreadPool.h"
#include "foundation/object/RealTimeGuard.h"
#include "model/playback/PParamEvent.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Adds both inputs to output 0 and keeps what the buffer already held. It reads in[1] without a
// check, so a processor using it needs at least two inputs; the one below has two inputs and one
// output.
void silentProcess(ZovEffectRecord*, float** in, float** out, int32_t frames) {
    for (int32_t k = 0; k < frames; ++k)
        out[0][k] += in[0][k] + in[1][k];
}

// Overwrites the outputs, even when installed as the accumulating process. Output c is read from
// input c, so the processor may not have more outputs than inputs.
void passThrough(ZovEffectRecord* effect, float** in, float** out, int32_t frames) {
    for (int32_t c = 0; c < effect->numOutputs; ++c)
        for (int32_t k = 0; k < frames; ++k)
            out[c][k] = in[c][k];
}

// The zero counts expected in the other tests mean something only if the guard really counts in
// this build, so that is checked on its own.
TEST(OperatorRealTime, GuardCounts) { EXPECT_TRUE(realTimeGuardCounts()); }

TEST(OperatorRealTime, BuiltInOperatorsProcessWithoutAllocatingOrLocking) {
    // Two slices of 256 frames. The delays below cover both sides of that length: 300 is longer
    // than a slice, 3 is shorter and 0 is no delay at all.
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
    // Ten events, 1 ms apart and with targets from 0 to 0.9, are queued ahead of the counted
    // section, so that filling the queue is not part of what is measured.
    for (int32_t i = 0; i < 10; ++i) {
        PParamEvent event(nullptr, 0, 0.001 * i, 0.0f);
        event.setTarget(0.1f * i);
        ASSERT_TRUE(gain->queueParameterEvent(event));
    }
    gain->setMasterGain(0.5f);

    resetRealTimeCounts();
    {
        // The braces end the section before the counts are read. A failing EXPECT inside it builds
        // a message, so a refused process call can raise the allocation count as well.
        RealTimeSection section;
        for (int32_t block = 0; block < 4; ++block) {
            for (int32_t slice = 0; slice < 2; ++slice) {
                // The list is not in chain order: merge runs second, before the delay that feeds
                // it. That is enough here, because the cost of the calls is measured and not the
                // sound.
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

    // shared was built on owner, so it is released first, as part of ops; owner was left out of
    // the list and follows. The graph is reset once no operator remains.
    for (AOperator* op : ops)
        op->release();
    owner->release();
    AudioGraph::resetInstance();
}

TEST(OperatorRealTime, TheGraphsBlockRunsWithoutAllocatingOrLocking) {
    FThreadPool::setProcessorCount(1);
    FakeEngine engine;
    FakeHostBusses busses;
    busses.delayCompensation = true;
    FakeFxManager manager;
    manager.names = {"Insert", "Send"};
    engine.blockSize = 128;
    std::vector<float> outputs[2], sends[4];
    // Both sets of buffers start non-zero, so a zero found later must have been written during the
    // blocks. The engine is given raw pointers into the vectors, which therefore must not be
    // resized while the graph runs.
    for (int32_t i = 0; i < 2; ++i) {
        outputs[i].assign(128, 0.5f);
        engine.busBuffers[i] = outputs[i].data();
    }
    for (int32_t i = 0; i < 4; ++i) {
        sends[i].assign(128, 0.25f);
        engine.busSlots[i] = sends[i].data();
    }
    FakeProcessor insertProcessor(1, 1);
    insertProcessor.record.processReplacing = &passThrough;
    insertProcessor.record.process = &passThrough;
    insertProcessor.record.initialDelay = 16;
    FakeEffect insert(insertProcessor);
    insert.pluginName = "Insert";
    FakeProcessor sendProcessor(2, 2);
    sendProcessor.record.process = &passThrough;
    FakeEffect send(sendProcessor);
    send.pluginName = "Send";
    manager.slots[0] = &send;
    createOperatorGraph();
    AOperatorContainer* root = rootContainer();
    root->setSendEffect(0, &send);
    root->setSendActive(0, true);
    root->setMasterInsertEffect(0, &insert);
    root->setMasterInsertActive(0, true);
    root->transportStarted();
    graphProcessHook(nullptr, 128); // the first block after a reconfiguration reads the thread's policy

    resetRealTimeCounts();
    {
        RealTimeSection section;
        for (int32_t block = 0; block < 8; ++block)
            graphProcessHook(nullptr, 128);
    }
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(sends[0][0], 0.0f) << "the send bus ran";
    EXPECT_NE(insertProcessor.record.processReplacing, nullptr);
    EXPECT_NE(rootContainer()->findOperator("Insert"), nullptr);

    // The graph goes first, while the fakes and buffers it works on are still alive. The calls
    // after it reset process-wide state, such as list and bus numbering, so that it does not carry
    // over into later tests.
    destroyOperatorGraph();
    AOpXYZ::instance().clear();
    AudioGraph::resetInstance();
    AOperatorList::resetListIndex();
    AOpVirtualBus::resetBusNumbers();
    FThreadPool::setProcessorCount(0);
}

}} // namespace
} // namespace lumetra
