/*
 * Exercises operators and their nodes against fakes that record the calls they receive, going from
 * wiring and buffer tables through parameter events, plug-in ownership and saved state to the
 * engine interface. The AudioGraph singleton is the shared state: its format decides how many
 * slices a node buffers and how long they are, so it is set before operators are made and reset
 * after each fixture test. An operator is initialised, which gives it its nodes, then activated,
 * then pointed at a slice; process works on the buffer rows of that slice.
 */
#include "devices/audio/ANode.h"
#include "devices/audio/AOperator.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "engine/EngineCalls.h"
#include "foundation/object/FClassRegistry.h"
#include "model/playback/PParamEvent.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Frames in one slice under the fixture's format. The log entries such as "accumulate 64" spell
// the number out, so they have to change together with it.
constexpr int32_t kBlock = 64;

class OperatorTest : public ::testing::Test {
protected:
    // The format must stand before a test makes an operator, because node buffers take their size
    // from it. Tests that need another format call setFormat again before their first
    // makeOperator.
    void SetUp() override { ASSERT_TRUE(AudioGraph::instance().setFormat(kBlock, 1, 48000.0)); }
    void TearDown() override { AudioGraph::resetInstance(); }

    // An initialised, active operator over `processor`.
    AOperator* makeOperator(FakeProcessor& processor, const char* name = "Fake") {
        // The caller receives the reference and must release it, usually through OperatorPtr. The
        // operator points into processor, so the fake has to outlive it. Initialising is checked
        // with EXPECT because ASSERT works only in functions that return void.
        auto* op = new AOperator(name, &processor.record);
        EXPECT_TRUE(op->initialise());
        // Activation has to follow initialise: an operator that is not initialised stays inactive,
        // and process would then refuse.
        op->setActive(true);
        op->setCurrentSlice(0);
        return op;
    }
    // Writes slice 0 alone, and needs a node that has buffers, since the pointer is used
    // unchecked.
    static void fill(ANode* input, float value) {
        float* buffer = input->getChannelBuffer(0);
        for (int32_t k = 0; k < kBlock; ++k)
            buffer[k] = value;
    }
};

// Lets a unique_ptr give up an operator through release() instead of delete. The downcast is not
// checked at run time, so the object passed in must really be an AOperator.
struct Released {
    void operator()(CmObject* object) const {
        if (object)
            static_cast<FShared*>(static_cast<AOperator*>(object))->release();
    }
};
using OperatorPtr = std::unique_ptr<AOperator, Released>;

TEST_F(OperatorTest, GraphValuesStartAsTheGraphExpects) {
    // Drops the format set by the fixture, so that a new instance shows its own starting values.
    AudioGraph::resetInstance();
    AudioGraph& graph = AudioGraph::instance();
    EXPECT_EQ(graph.blockSize(), 1024);
    EXPECT_EQ(graph.sliceCount(), 1);
    EXPECT_EQ(graph.sampleRate(), 44100.0);
    EXPECT_EQ(graph.capturedPolicyCode(), -10000);
    EXPECT_EQ(graph.nextOperatorId(), 1);
    // Taking an id returns the current number and then advances it: 1 is handed out and 2 is next.
    EXPECT_EQ(graph.takeNextOperatorId(), 1);
    EXPECT_EQ(graph.nextOperatorId(), 2);
    ASSERT_NE(graph.silentBuffer(), nullptr);
    EXPECT_TRUE(graph.setFormat(256, 5, 0.0)); // at most four slices, the rate kept
    EXPECT_EQ(graph.sliceCount(), 4);
    EXPECT_EQ(graph.sampleRate(), 44100.0);
    // A slice count of 0 is raised to 1, so the count is bounded at both ends.
    EXPECT_TRUE(graph.setFormat(256, 0, 48000.0));
    EXPECT_EQ(graph.sliceCount(), 1);
}

TEST_F(OperatorTest, NodesAreNamedNodeAndTakeNoEvents) {
    FakeProcessor processor(1, 1);
    OperatorPtr op(makeOperator(processor));
    ANode* input = op->getInputNode(0);
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->getName().text(), "Node");
    EXPECT_TRUE(input->isInputNode());
    EXPECT_TRUE(op->getOutputNode(0)->isOutputNode());
    EXPECT_FALSE(input->acceptsEventClass("PMidiEvent"));
    EXPECT_EQ(input->getOperator(), op.get());
    // An input node owns one buffer for each slice, so with a single slice index 1 is already out
    // of range and gives null. An output node owns none; it writes into the buffer of the input it
    // is connected to.
    EXPECT_NE(input->getChannelBuffer(0), nullptr);
    EXPECT_EQ(input->getChannelBuffer(1), nullptr);
    EXPECT_EQ(op->getOutputNode(0)->getChannelBuffer(0), nullptr);

    FakeProcessor other(1, 1);
    OperatorPtr b(makeOperator(other));
    // The input is connected before it is cloned, to show that a copy takes over neither links nor
    // buffers. prepare() then gives the copy a buffer of its own, and the original keeps its one
    // connection.
    ASSERT_TRUE(op->connectNodes(b.get(), 0, op.get(), 0));
    std::unique_ptr<ANode, void (*)(ANode*)> copy(static_cast<ANode*>(input->clone()),
                                                  [](ANode* node) { node->release(); });
    EXPECT_EQ(copy->getChannelBuffer(0), nullptr);
    EXPECT_EQ(copy->getConnectionCount(), 0);
    EXPECT_EQ(copy->getConnection(0), nullptr);
    EXPECT_TRUE(copy->prepare());
    EXPECT_NE(copy->getChannelBuffer(0), nullptr);
    EXPECT_NE(copy->getChannelBuffer(0), input->getChannelBuffer(0));
    EXPECT_EQ(input->getConnectionCount(), 1);
}

// An output has one target at a time, while an input may have several sources. Connecting an
// output again therefore has to remove it from the old input's list as well as add it to the new
// one.
TEST_F(OperatorTest, ConnectingAnOutputElsewhereMovesIt) {
    FakeProcessor pa(1, 1), pb(1, 1), pc(1, 1);
    OperatorPtr a(makeOperator(pa)), b(makeOperator(pb)), c(makeOperator(pc));
    ANode* out = a->getOutputNode(0);
    ASSERT_TRUE(out->connect(b->getInputNode(0)));
    EXPECT_EQ(b->getInputNode(0)->getConnectionCount(), 1);
    // The output row holds the target's own input buffer, so no copy is made between operators.
    // The row follows a new connection at once, without another setCurrentSlice.
    EXPECT_EQ(a->getCurrentOutputRow()[0], b->getInputNode(0)->getChannelBuffer(0));

    ASSERT_TRUE(out->connect(c->getInputNode(0)));
    EXPECT_EQ(b->getInputNode(0)->getConnectionCount(), 0);
    EXPECT_EQ(b->getInputNode(0)->getConnection(0), nullptr);
    EXPECT_EQ(c->getInputNode(0)->getConnection(0), out);
    EXPECT_EQ(out->getConnection(5), c->getInputNode(0)); // an output answers its target at any index
    EXPECT_EQ(a->getCurrentOutputRow()[0], c->getInputNode(0)->getChannelBuffer(0));
    EXPECT_TRUE(a->isOutputConnected(0));
    EXPECT_FALSE(b->isInputConnected(0));

    // From the input's side too.
    ASSERT_TRUE(b->getInputNode(0)->connect(out));
    EXPECT_EQ(c->getInputNode(0)->getConnectionCount(), 0);
    EXPECT_EQ(out->getTarget(), b->getInputNode(0));
    // Null means whatever is connected. The output row then falls back to the scratch buffer, so
    // the processor still has somewhere to write.
    EXPECT_TRUE(out->disconnect(nullptr));
    EXPECT_EQ(b->getInputNode(0)->getConnectionCount(), 0);
    EXPECT_EQ(a->getCurrentOutputRow()[0], AudioGraph::instance().scratchBuffer());
}

TEST_F(OperatorTest, TwoOutputsIntoOneInputAreSummed) {
    FakeProcessor pa(1, 1), pb(1, 1), pc(1, 1);
    pa.gain = 1.0f;
    pb.gain = 2.0f;
    OperatorPtr a(makeOperator(pa)), b(makeOperator(pb)), c(makeOperator(pc));
    ANode* sum = c->getInputNode(0);
    // The call is made on a temporary operator, which shows that connectNodes works on the two
    // operators passed in and not on the one it is called on.
    ASSERT_TRUE(AOperator().connectNodes(a.get(), 0, c.get(), 0));
    ASSERT_TRUE(b->getOutputNode(0)->connect(sum));
    EXPECT_EQ(sum->getConnectionCount(), 2);
    EXPECT_EQ(sum->getConnection(0), a->getOutputNode(0));
    EXPECT_EQ(sum->getConnection(1), b->getOutputNode(0));
    EXPECT_EQ(sum->getConnection(2), nullptr);
    // Both rows point at the same buffer, and the sum arises because each process call adds to it:
    // 0.25 * 1 + 0.5 * 2 = 1.25. A replacing call in second place would wipe out the first
    // contribution.
    EXPECT_EQ(a->getCurrentOutputRow()[0], b->getCurrentOutputRow()[0]);

    fill(a->getInputNode(0), 0.25f);
    fill(b->getInputNode(0), 0.5f);
    EXPECT_TRUE(a->process(0));
    EXPECT_TRUE(b->process(0));
    EXPECT_FLOAT_EQ(sum->getChannelBuffer(0)[0], 1.25f);
    EXPECT_FLOAT_EQ(sum->getChannelBuffer(0)[kBlock - 1], 1.25f);

    // Removing the first source moves the second down to index 0, so connection indices do not
    // stay valid across a disconnect.
    ASSERT_TRUE(sum->disconnect(a->getOutputNode(0)));
    EXPECT_EQ(sum->getConnection(0), b->getOutputNode(0));
    EXPECT_FALSE(sum->disconnect(a->getOutputNode(0))); // no longer a source
    EXPECT_TRUE(sum->disconnect(nullptr));
    EXPECT_EQ(sum->getConnectionCount(), 0);
    EXPECT_EQ(b->getOutputNode(0)->getTarget(), nullptr);
}

// A refused connection must leave both ends as they were, or one node would list a link that the
// other does not know. A port that is not a node and an output index past the end are refused in
// the same way.
TEST_F(OperatorTest, SameDirectionAndNullConnectionsAreRefused) {
    FakeProcessor pa(1, 1), pb(1, 1);
    OperatorPtr a(makeOperator(pa)), b(makeOperator(pb));
    EXPECT_FALSE(a->getInputNode(0)->connect(b->getInputNode(0)));
    EXPECT_EQ(a->getInputNode(0)->getConnectionCount(), 0);
    EXPECT_EQ(b->getInputNode(0)->getConnectionCount(), 0);
    EXPECT_FALSE(a->getOutputNode(0)->connect(b->getOutputNode(0)));
    EXPECT_EQ(a->getOutputNode(0)->getTarget(), nullptr);
    EXPECT_EQ(b->getOutputNode(0)->getTarget(), nullptr);
    EXPECT_FALSE(a->getOutputNode(0)->connect(nullptr));
    PPort plain(nullptr, "plain");
    EXPECT_FALSE(a->getOutputNode(0)->connect(&plain));
    EXPECT_FALSE(a->connectNodes(a.get(), 3, b.get(), 0));
}

TEST_F(OperatorTest, AnUnconnectedInputReadsSilence) {
    FakeProcessor pa(2, 1);
    OperatorPtr a(makeOperator(pa));
    a->getInputNode(0)->setExternalBuffer(nullptr); // a node without buffers
    // The slice is selected again before the row is read, since the node has lost its buffer.
    // Input 0 now reads the shared silent buffer, while input 1 keeps its own.
    a->setCurrentSlice(0);
    EXPECT_EQ(a->getCurrentInputRow()[0], AudioGraph::instance().silentBuffer());
    EXPECT_EQ(a->getCurrentInputRow()[1], a->getInputNode(1)->getChannelBuffer(0));
    EXPECT_EQ(a->getCurrentOutputRow()[0], AudioGraph::instance().scratchBuffer());
    EXPECT_TRUE(a->process(0));
    // The silent buffer stands in for any input without buffers, so a single write to it would be
    // heard in other operators too. It must still be zero after processing.
    for (int32_t k = 0; k < kBlock; ++k)
        ASSERT_EQ(AudioGraph::instance().silentBuffer()[k], 0.0f);
}

// Each slice has its own row of pointers, one for each node. With 32 frames and three slices,
// slice 2 starts 64 frames into a node's buffer, and the scratch buffer is divided in the same
// way, so slices do not write over each other there.
TEST_F(OperatorTest, TablesAreSliceMajor) {
    ASSERT_TRUE(AudioGraph::instance().setFormat(32, 3, 48000.0));
    FakeProcessor pa(2, 2);
    OperatorPtr a(makeOperator(pa));
    FakeProcessor pb(2, 2);
    OperatorPtr b(makeOperator(pb));
    ASSERT_TRUE(a->connectNodes(a.get(), 1, b.get(), 0));
    for (int32_t s = 0; s < 3; ++s) {
        a->setCurrentSlice(s);
        for (int32_t n = 0; n < 2; ++n)
            EXPECT_EQ(a->getCurrentInputRow()[n], a->getInputNode(n)->getChannelBuffer(s)) << s << n;
        EXPECT_EQ(a->getCurrentOutputRow()[0], AudioGraph::instance().scratchBuffer() + 32 * s);
        EXPECT_EQ(a->getCurrentOutputRow()[1], b->getInputNode(0)->getChannelBuffer(s));
        EXPECT_EQ(b->getInputNode(0)->getChannelBuffer(s), b->getInputNode(0)->getChannelBuffer(0) + 32 * s);
    }
    // Index 3 equals the slice count and is the first one out of range.
    EXPECT_EQ(b->getInputNode(0)->getChannelBuffer(3), nullptr);
}

// Initialising and activating still succeed with a block size of 0, but the row entries are null.
// process has to return false before it calls the processor, as the empty log shows.
TEST_F(OperatorTest, WithBlockSize0NoNodeHasBuffersAndProcessRefuses) {
    ASSERT_TRUE(AudioGraph::instance().setFormat(0, 1, 48000.0));
    FakeProcessor pa(1, 1);
    OperatorPtr a(makeOperator(pa));
    EXPECT_EQ(a->getInputNode(0)->getChannelBuffer(0), nullptr);
    EXPECT_EQ(a->getCurrentInputRow()[0], nullptr);
    EXPECT_FALSE(a->process(0));
    EXPECT_TRUE(pa.log.empty());
}

TEST_F(OperatorTest, SetProcessorTellsRateAndBlockOnce) {
    ASSERT_TRUE(AudioGraph::instance().setFormat(128, 2, 48000.0));
    FakeProcessor processor(2, 2, effFlagsHasEditor | effFlagsCanReplacing);
    AOperator op("Fake", nullptr);
    EXPECT_FALSE(op.setProcessor(nullptr));
    ASSERT_TRUE(op.setProcessor(&processor.record));
    ASSERT_EQ(processor.opcodes(), (std::vector<int32_t>{effSetSampleRate, effSetBlockSize}));
    EXPECT_EQ(processor.calls[0].opt, 48000.0f);
    // The processor is told the whole block and not one slice: 128 frames * 2 slices = 256. The
    // rate is sent first.
    EXPECT_EQ(processor.calls[1].value, 256);
    EXPECT_EQ(processor.calls[1].opt, 0.0f);
    EXPECT_TRUE(op.isPlugIn());
    EXPECT_TRUE(op.hasEditorFlag());
    EXPECT_TRUE(op.canReplace());
    EXPECT_EQ(op.getLatency(), 64);

    ASSERT_TRUE(op.initialise());
    // Initialising works once. From then on the processor is fixed, because the nodes were made to
    // match its inputs and outputs.
    EXPECT_FALSE(op.initialise());
    EXPECT_FALSE(op.setProcessor(&processor.record)); // refused once initialised
    EXPECT_EQ(op.getNumInputs(), 2);
    EXPECT_EQ(op.getNumOutputs(), 2);

    op.setActive(true);
    EXPECT_EQ(processor.calls.back().opcode, effMainsChanged);
    EXPECT_EQ(processor.calls.back().value, 1);
    const size_t calls = processor.calls.size();
    op.setActive(true); // already active: no second resume
    EXPECT_EQ(processor.calls.size(), calls);

    FakeProcessor plain(1, 1);
    AOperator other("Plain", &plain.record);
    EXPECT_FALSE(other.hasEditorFlag());
    EXPECT_FALSE(other.canReplace());
}

// Replacing needs both the request and the ability. The three calls log accumulate before the
// request, replace after it, and accumulate again once the ability is withdrawn, although the
// request still stands.
TEST_F(OperatorTest, ProcessReplacesOnlyWhenAskedAndAble) {
    FakeProcessor replacing(1, 1, effFlagsCanReplacing);
    OperatorPtr a(makeOperator(replacing));
    EXPECT_TRUE(a->process(0));
    EXPECT_TRUE(a->setUseReplacing(true));
    EXPECT_TRUE(a->process(0));
    a->setCanReplace(false);
    EXPECT_TRUE(a->process(0));
    EXPECT_EQ(replacing.log, (std::vector<std::string>{"accumulate 64", "replace 64", "accumulate 64"}));

    FakeProcessor plain(1, 1);
    OperatorPtr b(makeOperator(plain));
    EXPECT_FALSE(b->setUseReplacing(true));
    // The record itself can replace, so the refusal here comes from the operator not being
    // initialised.
    AOperator uninitialised("U", &replacing.record);
    EXPECT_FALSE(uninitialised.setUseReplacing(true));
}

// Suspended and inactive are separate states, and either one makes process return false. Of the
// three calls one gets through, so the log holds a single entry.
TEST_F(OperatorTest, ProcessRefusesInOrder) {
    FakeProcessor processor(1, 1);
    OperatorPtr a(makeOperator(processor));
    a->suspend();
    EXPECT_FALSE(a->process(0));
    a->resume();
    a->setActive(false);
    EXPECT_FALSE(a->process(0));
    a->setActive(true);
    EXPECT_TRUE(a->process(0));
    AOperator bare("Bare", nullptr);
    bare.setActive(true); // not initialised: stays inactive
    EXPECT_FALSE(bare.isActive());
    EXPECT_EQ(processor.log.size(), 1u);
}

TEST_F(OperatorTest, ParameterNamesAndValues) {
    FakeProcessor processor(1, 1);
    OperatorPtr a(makeOperator(processor));
    CmStr name;
    // The fake has three parameters, so 2 is the last valid index. For an index outside the range
    // the name is still written, as "Unknown", and the result tells the caller not to rely on it.
    EXPECT_TRUE(a->getParameterName(2, name));
    EXPECT_STREQ(name.text(), "Param 2");
    EXPECT_FALSE(a->getParameterName(3, name));
    EXPECT_STREQ(name.text(), "Unknown");
    EXPECT_FALSE(a->getParameterName(-1, name));
    EXPECT_EQ(a->getParameterCount(), 3);
    EXPECT_EQ(a->getParameterValue(7), 7);
    a->setParameter(2, 0.5f);
    a->setParameter(3, 0.9f); // beyond the count: ignored
    EXPECT_EQ(a->getParameter(2), 0.5f);
    // The one entry belongs to parameter 2; the write to index 3 did not reach the processor.
    EXPECT_EQ(processor.log.size(), 1u);
    a->setProgram(4);
    EXPECT_EQ(processor.calls.back().opcode, effSetProgram);
    EXPECT_EQ(processor.calls.back().value, 4);
    // Without a processor the getters answer zero instead of reading through a null pointer.
    AOperator bare("Bare", nullptr);
    EXPECT_EQ(bare.getParameter(0), 0.0f);
    EXPECT_EQ(bare.getNumPrograms(), 0);
    EXPECT_EQ(bare.getLatency(), 0);
}

// Stores each applied event instead of passing it to the processor, so that tests can check the
// order and the computed range. start and end are sample positions, although the events are queued
// in seconds.
class RecordingOperator : public AOperator {
public:
    using AOperator::AOperator;
    struct Applied {
        int32_t parameter;
        double start, end;
        float startValue, endValue;
    };
    std::vector<Applied> applied;
    void applyParameterEvent(int32_t parameter, double start, double end, float v0, float v1) override {
        applied.push_back(Applied{parameter, start, end, v0, v1});
    }
};

// time and length are in seconds. value is where the event starts and endValue where it ends, so
// an event made without an endValue ends at 0.
PParamEvent eventAt(double time, int32_t parameter, float value, float endValue = 0.0f, double length = 0.0) {
    PParamEvent event(nullptr, parameter, time, value);
    event.setTarget(endValue);
    event.setLength(length);
    return event;
}

// With a capacity of 2000 the ring accepts 1999 events and refuses the next. A full ring refuses
// new events and does not overwrite old ones, so callers have to look at the result. Clearing
// makes room again.
TEST_F(OperatorTest, TheEventRingHoldsOneLessThanItsCapacity) {
    RecordingOperator op("Ring", nullptr);
    EXPECT_FALSE(op.queueParameterEvent(eventAt(0.0, 0, 0.0f))); // not enabled
    op.enableParameterQueue(true);
    for (int32_t i = 0; i < 1999; ++i)
        ASSERT_TRUE(op.queueParameterEvent(eventAt(0.0, i, 0.0f))) << i;
    EXPECT_FALSE(op.queueParameterEvent(eventAt(0.0, 1999, 0.0f)));
    op.clearParameterEvents();
    EXPECT_TRUE(op.queueParameterEvent(eventAt(0.0, 0, 0.0f)));
}

TEST_F(OperatorTest, EventsPastTheSliceEndStayQueued) {
    FakeEngine engine;
    engine.songPosition = 4800; // 0.1 s at 48 kHz
    FakeProcessor processor(1, 1);
    auto* op = new RecordingOperator("Auto", &processor.record);
    // Ownership is taken before the first ASSERT, which returns from the test when it fails and
    // would otherwise leak the operator.
    OperatorPtr owner(op);
    ASSERT_TRUE(op->initialise());
    op->setActive(true);
    op->setCurrentSlice(0);
    op->enableParameterQueue(true);
    op->setPlaying(true);
    ASSERT_TRUE(op->isPlaying());
    // The slice ends at (4800 + 64) / 48000 s.
    const double end = (4800.0 + kBlock) / 48000.0;
    // The first event starts at 0.1 s * 48000 = 4800 and lasts 48 samples, to 4848. The second
    // lies exactly on the slice end, 4864, and still counts as due. The third is a microsecond
    // later and has to wait.
    ASSERT_TRUE(op->queueParameterEvent(eventAt(0.1, 1, 0.2f, 0.4f, 0.001)));
    ASSERT_TRUE(op->queueParameterEvent(eventAt(end, 2, 0.5f, 0.6f)));
    ASSERT_TRUE(op->queueParameterEvent(eventAt(end + 1e-6, 0, 0.7f)));
    ASSERT_TRUE(op->queueParameterEvent(eventAt(0.0, 0, 0.9f))); // behind a later one: waits its turn
    EXPECT_TRUE(op->process(0));
    ASSERT_EQ(op->applied.size(), 2u);
    EXPECT_EQ(op->applied[0].parameter, 1);
    EXPECT_NEAR(op->applied[0].start, 4800.0, 1e-6);
    EXPECT_NEAR(op->applied[0].end, 4848.0, 1e-6);
    EXPECT_EQ(op->applied[0].startValue, 0.2f);
    EXPECT_EQ(op->applied[0].endValue, 0.4f);
    EXPECT_EQ(op->applied[1].parameter, 2);

    // The slice now ends at 4928, so both waiting events are due and come out in the order they
    // were queued. The queue is not sorted by time: the event at 0.0 was held back by the one
    // ahead of it.
    engine.songPosition += kBlock;
    EXPECT_TRUE(op->process(0));
    ASSERT_EQ(op->applied.size(), 4u);
    EXPECT_EQ(op->applied[2].parameter, 0);
    EXPECT_EQ(op->applied[3].endValue, 0.0f);

    // Stopping does not make process fail; it leaves the new event unapplied.
    op->setPlaying(false);
    EXPECT_FALSE(op->isPlaying());
    ASSERT_TRUE(op->queueParameterEvent(eventAt(0.0, 0, 0.1f)));
    EXPECT_TRUE(op->process(0));
    EXPECT_EQ(op->applied.size(), 4u); // not applied while not playing
}

TEST_F(OperatorTest, PlayingNeedsTheQueue) {
    AOperator op("Q", nullptr);
    // The queue has not been enabled, so the request to play is ignored. enableParameterQueue has
    // to come first.
    op.setPlaying(true);
    EXPECT_FALSE(op.isPlaying());
}

// The base operator makes no ramp: it sets the parameter straight to the target 0.8 and does not
// use the start value 0.2.
TEST_F(OperatorTest, TheBaseAppliesTheEndValue) {
    FakeEngine engine;
    FakeProcessor processor(1, 1);
    OperatorPtr op(makeOperator(processor));
    op->enableParameterQueue(true);
    op->setPlaying(true);
    ASSERT_TRUE(op->queueParameterEvent(eventAt(0.0, 1, 0.2f, 0.8f)));
    EXPECT_TRUE(op->process(0));
    EXPECT_EQ(processor.parameters[1], 0.8f);
}

TEST_F(OperatorTest, SpeakerArrangementIsBracketedBySuspendAndResume) {
    FakeProcessor processor(2, 2);
    FakeEffect effect(processor);
    FakeFxManager manager;
    OperatorPtr op(makeOperator(processor));
    int32_t in = 1, out = 2;
    EXPECT_FALSE(op->setSpeakerArrangement(&in, &out)); // no plug-in instance
    op->setEffect(&effect, false);
    processor.answer = 1;
    // The call log is emptied so that the indices below count from the start of this one call.
    processor.calls.clear();
    EXPECT_TRUE(op->setSpeakerArrangement(&in, &out));
    // An active operator is suspended around the change, both in the effect and through
    // effMainsChanged in the processor. The arrangement call has to stay between the two.
    EXPECT_EQ(effect.log, (std::vector<std::string>{"suspend", "resume"}));
    ASSERT_EQ(processor.opcodes(), (std::vector<int32_t>{effMainsChanged, effSetSpeakerArrangement, effMainsChanged}));
    // The input arrangement travels as an integer in the value argument and the output arrangement
    // in ptr. When no output is given, the input pointer is sent for both; a missing input is
    // refused.
    EXPECT_EQ(processor.calls[1].value, reinterpret_cast<intptr_t>(&in));
    EXPECT_EQ(processor.calls[1].ptr, &out);
    processor.calls.clear();
    EXPECT_TRUE(op->setSpeakerArrangement(&in, nullptr));
    EXPECT_EQ(processor.calls[1].ptr, &in);
    EXPECT_FALSE(op->setSpeakerArrangement(nullptr, &out));
    op->setActive(false);
    effect.log.clear();
    // With an answer of 0 the call returns false, so the result comes from the processor and not
    // from the operator.
    processor.answer = 0;
    EXPECT_FALSE(op->setSpeakerArrangement(&in, &out));
    EXPECT_TRUE(effect.log.empty()); // inactive: no bracket
    // Detaches the effect while it is still alive, so that releasing op at the end of the scope
    // has no effect left to deal with.
    op->setEffect(nullptr, true);
}

TEST_F(OperatorTest, InitialiseInstantiatesAPluginByName) {
    FakeProcessor processor(1, 2);
    FakeEffect effect(processor);
    FakeFxManager manager;
    // The two lists are matched by index: "Other" is known but has no effect to give, while
    // "Chorus" yields one. Together with an unknown name this covers both ways of failing.
    manager.names = {"Other", "Chorus"};
    manager.effects = {nullptr, &effect};
    {
        AOperator byName("Chorus", nullptr);
        EXPECT_FALSE(byName.initialise()); // not a plug-in operator
        byName.setPlugIn(true);
        ASSERT_TRUE(byName.initialise());
        EXPECT_EQ(byName.getEffect(), &effect);
        EXPECT_EQ(byName.getProcessor(), &processor.record);
        EXPECT_EQ(byName.getNumInputs(), 1);
        EXPECT_EQ(byName.getNumOutputs(), 2);
        EXPECT_EQ(effect.log, (std::vector<std::string>{"host"}));

        // A copy uses the effect but does not release it; its nodes are its own.
        OperatorPtr copy(static_cast<AOperator*>(byName.clone()));
        EXPECT_TRUE(copy->sharesEffect());
        EXPECT_EQ(copy->getNumInputs(), 1);
        EXPECT_NE(copy->getInputNode(0), byName.getInputNode(0));
        EXPECT_NE(copy->getInputNode(0)->getChannelBuffer(0), byName.getInputNode(0)->getChannelBuffer(0));
        EXPECT_EQ(copy->getInputNode(0)->getOperator(), copy.get());
    }
    // The copy was destroyed first and byName after it, yet the manager saw one release. A second
    // one would mean that the copy had also treated the effect as its own.
    ASSERT_EQ(manager.released.size(), 1u);
    EXPECT_EQ(manager.released[0], &effect);

    AOperator unknown("Missing", nullptr);
    unknown.setPlugIn(true);
    EXPECT_FALSE(unknown.initialise());
    EXPECT_EQ(unknown.getNumInputs(), 0);
    AOperator refused("Other", nullptr);
    refused.setPlugIn(true);
    EXPECT_FALSE(refused.initialise()); // the manager cannot make it
}

// A template is meant to stay uninitialised: createInstance builds from its processor and returns
// an operator that is already initialised. Once the template is initialised it refuses, and with
// instancing on it goes by name through the manager, which knows none here.
TEST_F(OperatorTest, CreateInstanceCopiesFlagsAndNamesItsTemplate) {
    FakeProcessor processor(1, 1);
    AOperator templ("Templ", &processor.record);
    templ.setRegistrable(true);
    templ.setListIndex(7);
    OperatorPtr instance(templ.createInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getTemplate(), &templ);
    EXPECT_TRUE(instance->isRegistrable());
    EXPECT_TRUE(instance->isInitialised());
    EXPECT_EQ(instance->getListIndex(), 7);
    EXPECT_STREQ(instance->getName().text(), "Templ");
    ASSERT_TRUE(templ.initialise());
    EXPECT_EQ(templ.createInstance(), nullptr);
    templ.setInstancing(true);
    FakeFxManager manager; // instancing instantiates by name: none known
    EXPECT_EQ(templ.createInstance(), nullptr);
}

TEST_F(OperatorTest, StateRoundTripsThroughTheBank) {
    FakeProcessor processor(1, 1);
    FakeEffect effect(processor);
    FakeFxManager manager;
    OperatorPtr op(makeOperator(processor));
    op->setEffect(&effect, true);
    effect.program = 5;
    effect.on = 0;
    effect.bank = {1, 2, 3, 4, 5};
    FMemoryStream stream;
    ASSERT_TRUE(op->writeState(stream));
    // The record is a ten-byte head followed by the bank: three 16-bit fields, a 32-bit bank size
    // and then 5 bytes, 15 in all. Numbers are stored with the high byte first, so program 5 reads
    // as 0, 5.
    EXPECT_EQ(stream.getSize(), 2 + 2 + 2 + 4 + 5);
    stream.rewind();
    uint8_t head[10];
    ASSERT_TRUE(stream.readBytes(head, 10));
    EXPECT_EQ(std::vector<uint8_t>(head, head + 10), (std::vector<uint8_t>{0, 5, 0, 0, 0, 0, 0, 0, 0, 5}));

    // The effect is changed in all three respects first, so that the values checked below can only
    // come from the stream.
    effect.program = 0;
    effect.on = 1;
    effect.bank.clear();
    stream.rewind();
    ASSERT_TRUE(op->readState(stream));
    EXPECT_EQ(effect.bank, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(effect.program, 5);
    EXPECT_EQ(effect.on, 0);

    // An operator without an effect writes nothing and reads nothing, and both count as success. A
    // reader must therefore know from elsewhere whether a record is there.
    AOperator bare("Bare", nullptr);
    FMemoryStream empty;
    EXPECT_TRUE(bare.writeState(empty));
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_TRUE(bare.readState(empty));
    op->setEffect(nullptr, true);
}

TEST_F(OperatorTest, StateRecordsWithImpossibleBanksAreRefused) {
    FakeProcessor processor(1, 1);
    FakeEffect effect(processor);
    FakeFxManager manager;
    OperatorPtr op(makeOperator(processor));
    op->setEffect(&effect, true);
    struct Case { int32_t size; int32_t present; bool accepted; };
    // A bank may hold 100000 bytes at most, with that size included; 100001 is refused even though
    // all its bytes are present. A negative size fails, and so does one that promises 10 bytes
    // when 9 follow. An empty bank is valid.
    for (Case c : {Case{100000, 100000, true}, Case{99999, 99999, true}, Case{100001, 100001, false},
                   Case{-1, 0, false}, Case{10, 9, false}, Case{10, 10, true}, Case{0, 0, true}}) {
        FMemoryStream stream;
        stream.writeInt16(2);
        stream.writeInt16(0);
        stream.writeInt16(1);
        stream.writeInt32(c.size);
        std::vector<uint8_t> bytes(static_cast<size_t>(c.present), 7);
        stream.writeBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.rewind();
        // Reset on each round, so that program 2 from an earlier accepted record cannot hide a
        // failure. After a refusal it must still be 0, which means the program is not applied
        // before the bank has been checked.
        effect.program = 0;
        EXPECT_EQ(op->readState(stream), c.accepted) << c.size << " " << c.present;
        EXPECT_EQ(effect.program, c.accepted ? 2 : 0) << c.size;
    }
    FMemoryStream shortRecord;
    // Two bytes end the stream inside the head, after the first field.
    shortRecord.writeInt16(2);
    shortRecord.rewind();
    EXPECT_FALSE(op->readState(shortRecord));
    op->setEffect(nullptr, true);
}

// The processor reports an editor, but creating or showing one still gives null here, so callers
// have to handle a missing editor even when the flag is set.
TEST_F(OperatorTest, EditorsWaitForTheEditorPane) {
    FakeProcessor processor(1, 1, effFlagsHasEditor);
    OperatorPtr op(makeOperator(processor));
    EXPECT_EQ(op->createEditor(), nullptr);
    op->showEditor();
    EXPECT_EQ(op->getEditor(), nullptr);
    EXPECT_EQ(op->createView(0), nullptr);
}

TEST_F(OperatorTest, RemovingNodesLeavesNoLinkBehind) {
    FakeProcessor pa(1, 1), pb(1, 1);
    OperatorPtr a(makeOperator(pa));
    OperatorPtr b(makeOperator(pb));
    ASSERT_TRUE(a->connectNodes(a.get(), 0, b.get(), 0));
    // Removing the nodes also has to clear the link held by b, which would otherwise keep a
    // pointer to a node that is gone. The input row becomes null as well.
    a->removeNodes();
    EXPECT_TRUE(a->hasNoInputs());
    EXPECT_TRUE(a->hasNoOutputs());
    EXPECT_EQ(b->getInputNode(0)->getConnectionCount(), 0);
    EXPECT_EQ(a->getCurrentInputRow(), nullptr);
    // An operator may feed itself; disconnectAll must cope with both ends of the link being its
    // own.
    ASSERT_TRUE(b->connectNodes(b.get(), 0, b.get(), 0));
    b->disconnectAll();
    EXPECT_FALSE(b->isInputConnected(0));
    // An operator released while connected unlinks itself.
    FakeProcessor pc(1, 1);
    // Held as a raw pointer because the release itself is what is tested, and it must happen
    // before the last check.
    AOperator* c = makeOperator(pc);
    ASSERT_TRUE(c->connectNodes(c, 0, b.get(), 0));
    c->release();
    EXPECT_EQ(b->getInputNode(0)->getConnectionCount(), 0);
}

TEST_F(OperatorTest, OperatorClassesAreMadeByName) {
    // Each row gives the class name to create, a class it must descend from and the device name
    // its default constructor sets, which can be empty or differ from the class name.
    struct Row { const char* name; const char* base; const char* deviceName; };
    for (Row row : {Row{"AOperator", "PDevice", ""}, Row{"SplitIn2Op", "AOperator", "SplitIn2"},
                    Row{"Merge2to1Op", "AOperator", "Merge2to1"}, Row{"AGainOp", "AOperator", "Master Gain"},
                    Row{"ADelayOp", "AOperator", "ADelayOp"}}) {
        CmObject* object = FClassRegistry::getRegistry().createObject(row.name);
        ASSERT_NE(object, nullptr) << row.name;
        EXPECT_TRUE(object->isA(row.base)) << row.name;
        auto* op = static_cast<AOperator*>(object);
        EXPECT_STREQ(op->getName().text(), row.deviceName);
        op->release();
    }
    // A node made by name belongs to no operator until one takes it, so getOperator may return
    // null.
    CmObject* node = FClassRegistry::getRegistry().createObject("ANode");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<ANode*>(node)->getOperator(), nullptr);
    static_cast<ANode*>(node)->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// With no engine installed, instance() still returns an object, and its answers match those of the
// free functions. The full qualification makes plain that the free functions are meant.
TEST(EngineSeam, WithoutAnInstalledEngineTheCallInterfaceAnswers) {
    AEngineInterface* engine = AEngineInterface::instance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->engineGetBlockSize(), ::lumetra::engineGetBlockSize());
    EXPECT_EQ(engine->engineGetSampleRate(), ::lumetra::engineGetSampleRate());
    EXPECT_EQ(engine->engineGetSongPosition(), ::lumetra::engineGetSongPosition());
    {
        // A FakeEngine installs itself for as long as it lives, and the previous interface is back
        // once its scope ends.
        FakeEngine fake;
        EXPECT_EQ(AEngineInterface::instance(), &fake);
    }
    EXPECT_EQ(AEngineInterface::instance(), engine);
    // The engine is not running: no file can be recorded into.
    EXPECT_FALSE(engine->engineSetRecordFile("/tmp/none.wav", 0, 0));
    // Holding and releasing are called as a pair, so that no hold is left for later tests. There
    // is nothing to compare: both calls simply have to return without a running engine.
    engine->engineHoldProcessing();
    engine->engineReleaseProcessing();
}

}} // namespace
} // namespace lumetra
