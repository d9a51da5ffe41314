/*
 * Checks the small routing operators of the audio graph: splitter, merger, gain, delay and shared
 * processor. Each test sets the graph's format, builds the operator between a source and a sink,
 * selects slice 0, writes samples into the input nodes, calls process and reads the sink's input
 * buffers. The graph is a singleton whose block size and scratch buffer the operators share, so it
 * is formatted before each test and reset after it. Operators are held in pointers that release
 * them.
 */
#include "devices/audio/ADelayOp.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/ASharedProcessorOp.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/SplitMergeOps.h"
#include "devices/audio/VolumeTable.h"
#include "devices/audio/tests/AudioFakes.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "model/playback/PParamEvent.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The deleter for Ptr: operators are given up through release() and not through delete.
struct Released {
    void operator()(AOperator* op) const {
        if (op)
            op->release();
    }
};
template <class T>
using Ptr = std::unique_ptr<T, Released>;

// A source and a sink around the operator under test: the source's input buffers stand for
// what reaches the operator, the sink's input buffers for what leaves it.
class UtilityOperatorTest : public ::testing::Test {
protected:
    void SetUp() override { format(256); }
    void TearDown() override { AudioGraph::resetInstance(); }

    // Keeps block_ equal to the graph's block size, since ramp and the tests size their data by
    // it. A test that needs another size calls this before it makes its operators.
    void format(int32_t block) {
        block_ = block;
        ASSERT_TRUE(AudioGraph::instance().setFormat(block, 1, 44100.0));
    }
    // Input node n of `op` reads `samples`.
    static void feed(AOperator* op, int32_t n, const std::vector<float>& samples) {
        float* buffer = op->getInputNode(n)->getChannelBuffer(0);
        // Copies as many values as it is given, so the vector must not be longer than the block.
        std::copy(samples.begin(), samples.end(), buffer);
    }
    // A splitter whose outputs feed nothing but the sink's inputs, to collect output.
    Ptr<Merge2to1Op> makeSink() {
        // It has two inputs and can therefore collect two outputs. It is never processed, so its
        // input buffers keep what the operator under test wrote.
        Ptr<Merge2to1Op> sink(new Merge2to1Op);
        sink->initialise();
        return sink;
    }
    std::vector<float> ramp(float from, float step) const {
        std::vector<float> v(static_cast<size_t>(block_));
        // ramp(1, 1) gives 1, 2, 3 and so on up to block_; a step of 0 gives a constant signal.
        for (int32_t k = 0; k < block_; ++k)
            v[k] = from + step * k;
        return v;
    }
    static std::vector<float> read(AOperator* sink, int32_t n, int32_t count) {
        const float* buffer = sink->getInputNode(n)->getChannelBuffer(0);
        return std::vector<float>(buffer, buffer + count);
    }

    // Gives input n of `op` a source, so that a channel counts as connected.
    void connectSource(AOperator* op, int32_t n) {
        // The source is kept in the fixture, so the connection outlives this call. Its buffers are
        // not used: tests write straight into the operator's input with feed.
        sources_.emplace_back(new Merge2to1Op);
        sources_.back()->initialise();
        ASSERT_TRUE(op->connectNodes(sources_.back().get(), 0, op, n));
    }

    int32_t block_ = 256;
    std::vector<Ptr<Merge2to1Op>> sources_;
};

TEST_F(UtilityOperatorTest, TheSplitterCopiesIntoBothOutputsEvenUnconnected) {
    Ptr<SplitIn2Op> split(new SplitIn2Op);
    ASSERT_TRUE(split->initialise());
    EXPECT_FALSE(split->initialise());
    EXPECT_EQ(split->getNumInputs(), 1);
    EXPECT_EQ(split->getNumOutputs(), 2);
    auto sink = makeSink();
    // Output 0 goes to sink input 1, so a mix-up of output and input index would show.
    ASSERT_TRUE(split->connectNodes(split.get(), 0, sink.get(), 1));
    split->setCurrentSlice(0);
    feed(split.get(), 0, ramp(1.0f, 1.0f));
    EXPECT_TRUE(split->process(0));
    EXPECT_EQ(read(sink.get(), 1, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // The second output feeds nothing: it wrote into the scratch buffer.
    EXPECT_EQ(AudioGraph::instance().scratchBuffer()[block_ - 1], static_cast<float>(block_));
    // An initialised splitter makes no instance, a fresh one does, and that instance comes back
    // already initialised.
    EXPECT_EQ(split->createInstance(), nullptr);
    // Declared before the instance, so it is released after it.
    Ptr<SplitIn2Op> templ(new SplitIn2Op);
    Ptr<AOperator> instance(templ->createInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getTemplate(), templ.get());
    EXPECT_TRUE(instance->isInitialised());
}

TEST_F(UtilityOperatorTest, TheMergerAddsItsInputs) {
    Ptr<Merge2to1Op> merge(new Merge2to1Op);
    ASSERT_TRUE(merge->initialise());
    auto sink = makeSink();
    ASSERT_TRUE(merge->connectNodes(merge.get(), 0, sink.get(), 0));
    merge->setCurrentSlice(0);
    // Input 0 is constantly 1 and input 1 counts 0, 1, 2, which gives the sums 1, 2, 3.
    feed(merge.get(), 0, ramp(1.0f, 0.0f));
    feed(merge.get(), 1, ramp(0.0f, 1.0f));
    EXPECT_TRUE(merge->process(0));
    EXPECT_EQ(read(sink.get(), 0, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    Ptr<Merge2to1Op> templ(new Merge2to1Op);
    AOperator* instance = templ->createInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getParent(), templ.get()); // a child node, not a template
    EXPECT_EQ(instance->getTemplate(), nullptr);
    instance->release();
}

TEST_F(UtilityOperatorTest, TheGainRampRunsFromTheFirstToTheLastSample) {
    Ptr<AGainOp> gain(new AGainOp(2));
    ASSERT_TRUE(gain->initialise());
    EXPECT_EQ(gain->getNumInputs(), 2);
    auto sink = makeSink();
    connectSource(gain.get(), 0);
    ASSERT_TRUE(gain->connectNodes(gain.get(), 0, sink.get(), 0));
    gain->setCurrentSlice(0);
    // A constant 1 at the input makes the output equal to the gain itself.
    feed(gain.get(), 0, ramp(1.0f, 0.0f));
    gain->setCurrentGain(0, 0.0f); // current 0, target 1
    EXPECT_EQ(gain->getTargetGain(0), 1.0f);
    EXPECT_TRUE(gain->process(0));
    std::vector<float> out = read(sink.get(), 0, block_);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[255], 1.0f);
    // Sample k has the gain k / 255, not k / 256, so the last of the 256 samples reaches the
    // target exactly.
    EXPECT_FLOAT_EQ(out[128], static_cast<float>(128.0 / 255.0));
    EXPECT_EQ(gain->getCurrentGain(0), 1.0f);

    // Steady: every sample times the gain.
    gain->setMasterGain(0.5f);
    gain->setChannelGain(0, 0.5f);
    // The target is master times channel gain, 0.5 * 0.5 = 0.25. Setting the current gain to the
    // same value leaves nothing to ramp.
    gain->setCurrentGain(0, 0.25f);
    // Clears the output of the ramp, so that what is read comes from this block alone.
    sink->getInputNode(0)->clearBuffers();
    EXPECT_TRUE(gain->process(0));
    EXPECT_EQ(read(sink.get(), 0, 2), (std::vector<float>{0.25f, 0.25f}));
}

// In a block of one sample the ramp's k / (n - 1) would be 0 / 0. The sample has to carry the
// target 1 and not the start value 0.
TEST_F(UtilityOperatorTest, AOneSampleRampTakesTheTarget) {
    format(1);
    Ptr<AGainOp> gain(new AGainOp(2));
    ASSERT_TRUE(gain->initialise());
    auto sink = makeSink();
    connectSource(gain.get(), 0);
    ASSERT_TRUE(gain->connectNodes(gain.get(), 0, sink.get(), 0));
    gain->setCurrentSlice(0);
    feed(gain.get(), 0, {1.0f});
    gain->setCurrentGain(0, 0.0f);
    EXPECT_TRUE(gain->process(0));
    EXPECT_EQ(read(sink.get(), 0, 1)[0], 1.0f);
}

TEST_F(UtilityOperatorTest, UnconnectedGainChannelsStillReachTheirTarget) {
    Ptr<AGainOp> gain(new AGainOp(2));
    ASSERT_TRUE(gain->initialise());
    auto sink = makeSink();
    connectSource(gain.get(), 0);
    ASSERT_TRUE(gain->connectNodes(gain.get(), 0, sink.get(), 0));
    gain->setCurrentSlice(0);
    // Channel 1 has no source, so no samples are ramped, but its current gain must still move on.
    // Otherwise a later connection would start from an outdated gain.
    gain->setChannelGain(1, 0.5f);
    EXPECT_TRUE(gain->process(0));
    EXPECT_EQ(gain->getCurrentGain(1), 0.5f);
    EXPECT_EQ(AudioGraph::instance().scratchBuffer()[0], 0.0f); // channel 1 wrote nothing
    gain->setChannelGain(2, 0.1f); // beyond the channels: ignored
    EXPECT_EQ(gain->getChannelGain(2), 0.0f);

    // A rebuild keeps the channel gains and starts without a ramp.
    gain->resume();
    EXPECT_EQ(gain->getChannelGain(1), 0.5f);
    EXPECT_EQ(gain->getCurrentGain(1), 0.5f);
    // After resume the caller has to connect the operator again.
    EXPECT_FALSE(gain->isInputConnected(0)); // the nodes are new
}

TEST_F(UtilityOperatorTest, GainAutomationIsAFaderPosition) {
    FakeEngine engine;
    Ptr<AGainOp> gain(new AGainOp(2));
    ASSERT_TRUE(gain->initialise());
    gain->setCurrentSlice(0);
    gain->applyParameterEvent(0, 0.0, 0.0, 0.0f, 0.5f);
    // The event value is scaled to a fader position and truncated: 0.5 * 32767 = 16383.5 becomes
    // 16383. The gain follows the fader curve, so half way is about 0.384 and not half of the
    // maximum 2.
    EXPECT_FLOAT_EQ(gain->getMasterGain(), faderToGain(16383));
    EXPECT_NEAR(gain->getMasterGain(), 0.3843f, 1e-4f);
    EXPECT_EQ(gain->getTargetGain(1), gain->getMasterGain());
    gain->applyParameterEvent(0, 0.0, 0.0, 0.0f, 1.0f);
    EXPECT_EQ(gain->getMasterGain(), 2.0f);

    // Queued automation, applied by process while playing.
    gain->setPlaying(true);
    PParamEvent event(nullptr, 0, 0.0, 0.0f);
    // Position 25856 on the fader is about unity gain.
    event.setTarget(25856.0f / 32767.0f);
    // Queueing changes nothing yet; process applies the event.
    ASSERT_TRUE(gain->queueParameterEvent(event));
    EXPECT_TRUE(gain->process(0));
    EXPECT_NEAR(gain->getMasterGain(), 1.0f, 1e-3f);
    // The template is a temporary and is released at the end of this statement, before the
    // instance is used.
    Ptr<AOperator> instance(Ptr<AGainOp>(new AGainOp(3))->createInstance());
    // A template released before its instance: the instance keeps working.
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getNumInputs(), 3);
}

TEST_F(UtilityOperatorTest, DelayZeroCopies) {
    Ptr<ADelayOp> delay(new ADelayOp(1, 0));
    ASSERT_TRUE(delay->initialise());
    auto sink = makeSink();
    connectSource(delay.get(), 0);
    ASSERT_TRUE(delay->connectNodes(delay.get(), 0, sink.get(), 0));
    delay->setCurrentSlice(0);
    feed(delay.get(), 0, ramp(1.0f, 1.0f));
    EXPECT_TRUE(delay->process(0));
    EXPECT_EQ(read(sink.get(), 0, block_), ramp(1.0f, 1.0f));
    EXPECT_EQ(delay->getLatency(), 0);
    // Even without a delay the line is one block long.
    EXPECT_EQ(delay->getLineLength(), block_);
}

// Runs `blocks` blocks of a counting signal through a delay of `d` and answers the output.
std::vector<float> runDelay(int32_t block, int32_t d, int32_t blocks, int32_t changeTo = -1) {
    Ptr<ADelayOp> delay(new ADelayOp(1, d));
    EXPECT_TRUE(delay->initialise());
    Ptr<Merge2to1Op> sink(new Merge2to1Op);
    sink->initialise();
    EXPECT_TRUE(delay->connectNodes(delay.get(), 0, sink.get(), 0));
    Ptr<Merge2to1Op> source(new Merge2to1Op);
    source->initialise();
    EXPECT_TRUE(delay->connectNodes(source.get(), 0, delay.get(), 0));
    delay->setCurrentSlice(0);
    std::vector<float> out;
    for (int32_t b = 0; b < blocks; ++b) {
        // The change falls between the first and second block, when the line already holds one
        // block. The default -1 means no change.
        if (b == 1 && changeTo >= 0)
            delay->setDelay(changeTo);
        float* in = delay->getInputNode(0)->getChannelBuffer(0);
        // Samples count from 1 across the blocks, so an output value tells which input sample it
        // was, and 0 can only be silence.
        for (int32_t k = 0; k < block; ++k)
            in[k] = static_cast<float>(b * block + k + 1);
        sink->getInputNode(0)->clearBuffers();
        EXPECT_TRUE(delay->process(0));
        const float* o = sink->getInputNode(0)->getChannelBuffer(0);
        out.insert(out.end(), o, o + block);
    }
    return out;
}

TEST_F(UtilityOperatorTest, TheOutputIsTheInputDelayedByExactlyTheDelay) {
    struct Case { int32_t delay; const char* what; };
    // The delays lie on both sides of the block size of 256. Five blocks give 1280 samples, so
    // even a delay of 600 leaves 680 delayed samples to compare.
    for (Case c : {Case{1, "one sample"}, Case{15, "sample by sample"}, Case{16, "in copies"}, Case{255, "one below the block"}, Case{256, "the block: the line length"},
                   Case{257, "one above the block"}, Case{600, "above the block"}}) {
        std::vector<float> out = runDelay(block_, c.delay, 5);
        for (int32_t k = 0; k < static_cast<int32_t>(out.size()); ++k) {
            // With a delay of 16, sample 20 has to be 20 - 16 + 1 = 5, the fifth input value.
            const float expected = k < c.delay ? 0.0f : static_cast<float>(k - c.delay + 1);
            ASSERT_EQ(out[k], expected) << c.what << " at " << k;
        }
    }
}

TEST_F(UtilityOperatorTest, ADelayOfTheSameLineLengthKeepsTheLine) {
    Ptr<ADelayOp> delay(new ADelayOp(1, 100));
    EXPECT_EQ(delay->getLineLength(), 256);
    delay->setDelay(200);
    // 100 and 200 both fit into one block of 256, so the line length stays as it was.
    EXPECT_EQ(delay->getLineLength(), 256);
    EXPECT_EQ(delay->getLatency(), 200);
    delay->setDelay(-5); // no negative delays
    EXPECT_EQ(delay->getDelay(), 0);
    // 100 then 50 after the first block: the line keeps what was written, the read
    // position moves 50 samples on.
    std::vector<float> out = runDelay(block_, 100, 3, 50);
    // Sample 255 was still 156 with the delay of 100; sample 256 is 207. Samples 256 to 305 come
    // from the first block, so they are right only if the change did not clear the line.
    for (int32_t k = 256; k < 512; ++k)
        ASSERT_EQ(out[k], static_cast<float>(k - 50 + 1)) << k;
}

TEST_F(UtilityOperatorTest, DelayChannelsAreRebuiltOnACountChange) {
    Ptr<ADelayOp> delay(new ADelayOp(1, 10));
    ASSERT_TRUE(delay->initialise());
    // Inputs and outputs change together, and the delay of 10 survives the rebuild.
    delay->setChannelCount(4);
    EXPECT_EQ(delay->getNumInputs(), 4);
    EXPECT_EQ(delay->getNumOutputs(), 4);
    EXPECT_EQ(delay->getLatency(), 10);
    Ptr<AOperator> instance(delay->createInstance());
    EXPECT_EQ(instance, nullptr); // initialised templates make no instances
}

TEST_F(UtilityOperatorTest, TheSharedProcessorFeedsInput0ToBothInputsAndAccumulates) {
    FakeProcessor processor(2, 1, effFlagsCanReplacing);
    // The factor 10 tells the two inputs apart in the result, and += makes this an accumulating
    // call.
    processor.record.process = [](ZovEffectRecord*, float** in, float** out, int32_t frames) {
        for (int32_t k = 0; k < frames; ++k)
            out[0][k] += in[0][k] + 10.0f * in[1][k];
    };
    // The owner and the shared operator are declared after the processor whose record they use, so
    // they are released before it goes.
    Ptr<AOperator> owner(new AOperator("Reverb", &processor.record));
    Ptr<ASharedProcessorOp> shared(new ASharedProcessorOp(owner.get()));
    EXPECT_STREQ(shared->getClassName(), "AOperator");
    EXPECT_STREQ(shared->getName().text(), "Reverb");
    EXPECT_EQ(shared->getTemplate(), owner.get());
    ASSERT_TRUE(shared->isInitialised());
    shared->setActive(true);
    ASSERT_TRUE(shared->setUseReplacing(true)); // ignored: always the accumulating call
    auto sink = makeSink();
    ASSERT_TRUE(shared->connectNodes(shared.get(), 0, sink.get(), 0));
    shared->setCurrentSlice(0);
    feed(shared.get(), 0, ramp(1.0f, 0.0f));
    // This 5 must not be heard. If input 1 read its own buffer, the result would be 100 + 1 + 50 =
    // 151; reading input 0 twice gives 100 + 1 + 10 = 111.
    feed(shared.get(), 1, ramp(5.0f, 0.0f));
    // Input 1 is redirected only during process; the saved pointer shows that the row is the same
    // again afterwards.
    float* row1 = shared->getCurrentInputRow()[1];
    sink->getInputNode(0)->getChannelBuffer(0)[0] = 100.0f;
    EXPECT_TRUE(shared->process(0));
    EXPECT_EQ(read(sink.get(), 0, 1)[0], 111.0f); // accumulated, input 1 read input 0
    EXPECT_EQ(shared->getCurrentInputRow()[1], row1);
    shared->setActive(false);
    EXPECT_FALSE(shared->process(0));
}

}} // namespace
} // namespace lumetra
