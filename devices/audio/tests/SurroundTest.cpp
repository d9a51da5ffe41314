// The surround panner: its gains by position, its parameters, its slice (added to its
// outputs' buffers) and its instances.
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>


namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(SurroundTest, GainsByPosition)
{
    struct Case {
        float x, y;
        AOpSurround::Gains gains; // front L, front R, centre, rear L, rear R
    };
    // The values follow a crossfade in x times one in y. At (0.75, 1) the front factor 1 - y is 0,
    // and the rear pair splits into 1 - x = 0.25 and x = 0.75. The centre peaks at x = 0.5 and
    // fades towards the rear: 1 at (0.5, 0), 0.5 at (0.5, 0.5).
    const Case cases[] = {
        {0.5f, 0.0f, {0.5f, 0.5f, 1.0f, 0.0f, 0.0f}},
        {0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {1.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f}},
        {0.75f, 1.0f, {0.0f, 0.0f, 0.0f, 0.25f, 0.75f}},
        {0.25f, 0.0f, {0.75f, 0.25f, 0.5f, 0.0f, 0.0f}},
        {0.75f, 0.0f, {0.25f, 0.75f, 0.5f, 0.0f, 0.0f}}, // the centre is symmetric about x = 0.5
        {0.5f, 0.5f, {0.25f, 0.25f, 0.5f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        const AOpSurround::Gains g = AOpSurround::gainsFor(c.x, c.y);
        for (int32_t k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(g[size_t(k)], c.gains[size_t(k)]) << "x " << c.x << " y " << c.y << " speaker " << k;
    }
    // Either side of the centre the centre gain is continuous: no step.
    EXPECT_NEAR(AOpSurround::gainsFor(0.5001f, 0.0f)[2], AOpSurround::gainsFor(0.4999f, 0.0f)[2], 1e-3);
}

TEST(SurroundTest, ParametersSetThePositionAndZLeavesTheGains)
{
    AOpSurround op("Panner");
    EXPECT_EQ(op.getGains(), AOpSurround::gainsFor(0.5f, 0.0f)) << "the start gains are those of (0.5, 0)";
    op.setParameter(0, 0.75f);
    op.setParameter(1, 1.0f);
    EXPECT_EQ(op.getGains(), AOpSurround::gainsFor(0.75f, 1.0f));
    const AOpSurround::Gains before = op.getGains();
    // Index 2 is stored but does not enter the gains, while 7 and -1 are outside the parameters
    // and are ignored.
    op.setParameter(2, 0.3f);
    op.setParameter(7, 0.9f);
    op.setParameter(-1, 0.9f);
    EXPECT_EQ(op.getGains(), before);
    EXPECT_FLOAT_EQ(op.getParameter(0), 0.75f);
    EXPECT_FLOAT_EQ(op.getParameter(1), 1.0f);
    EXPECT_FLOAT_EQ(op.getParameter(2), 0.3f);
    // Reading an index outside the parameters gives 0 and no error.
    EXPECT_EQ(op.getParameter(3), 0.0f);
    EXPECT_EQ(op.getParameter(-1), 0.0f);
    op.setParameter(0, 1.5f);
    EXPECT_FLOAT_EQ(op.getParameter(0), 1.5f) << "stored unclamped";
    EXPECT_EQ(op.createEditor(), nullptr);
    EXPECT_TRUE(op.hasEditorFlag());
}

TEST(SurroundTest, MadeByNameInstancedAndCounted)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("AOpSurround");
    // The cast of a null pointer is null, so the assertion below catches both an unregistered name
    // and an object of another class.
    auto* op = dynamic_cast<AOpSurround*>(made);
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->getName().text(), "Unknown");
    // The counter is static and shared with other tests, so only its growth from this point is
    // checked.
    const int32_t count = AOpSurround::getInitialisedCount();
    ASSERT_TRUE(op->initialise());
    EXPECT_FALSE(op->initialise()) << "once";
    EXPECT_EQ(op->getNumInputs(), 2);
    EXPECT_EQ(op->getNumOutputs(), 5);
    // Moves the template off centre, so that the 0.5 read from the instance shows that the
    // position was not copied.
    op->setParameter(0, 0.1f);
    AOperator* instance = op->createInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getTemplate(), op);
    EXPECT_EQ(instance->getParameter(0), 0.5f) << "an instance starts at the centre";
    EXPECT_TRUE(instance->isInstancing());
    EXPECT_TRUE(instance->isRegistrable());
    // One for the template and one for the instance, which createInstance has already initialised.
    EXPECT_EQ(AOpSurround::getInitialisedCount(), count + 2);
    instance->release();
    op->release();
}

// The panner and a sink of five channels: each output adds gain × (left + right) to what its
// target input held.
struct Rig {
    // Both operators are held as raw pointers and given up through release() in the destructor.
    AOpSurround* op = new AOpSurround("Panner");
    AGainOp* sink = new AGainOp(5);
    // The ASSERT macros return from the function and cannot be used in a constructor, so a failed
    // step is reported and the test goes on. The outputs are connected before the buffer tables
    // are updated.
    Rig()
    {
        EXPECT_TRUE(AudioGraph::instance().setFormat(64, 1, 48000.0));
        op->initialise();
        sink->initialise();
        for (int32_t k = 0; k < 5; ++k)
            EXPECT_TRUE(op->connectNodes(op, k, sink, k));
        op->updateBufferTables();
        op->setCurrentSlice(0);
    }
    // Runs even when an ASSERT leaves the test early, so the shared graph is reset for the next
    // test. The operators are released first.
    ~Rig()
    {
        op->release();
        sink->release();
        AudioGraph::resetInstance();
    }
    float* input(int32_t i) const { return op->getInputNode(i)->getChannelBuffer(0); }
    float* speaker(int32_t k) const { return sink->getInputNode(k)->getChannelBuffer(0); }
};

TEST(SurroundTest, AProcessedSliceAddsTheSumTimesEachGain)
{
    Rig rig;
    rig.op->setParameter(0, 0.75f);
    rig.op->setParameter(1, 0.5f);
    for (int32_t i = 0; i < 64; ++i) {
        // One input changes with i and the other is constant, so a wrong sample index or a lost
        // input shows up. At i = 50 the sum is 0.5 + 0.5 = 1, and each speaker ends at 0.125 plus
        // its gain.
        rig.input(0)[i] = 0.01f * float(i);
        rig.input(1)[i] = 0.5f;
        for (int32_t k = 0; k < 5; ++k)
            rig.speaker(k)[i] = 0.125f; // another source already mixed in
    }
    ASSERT_TRUE(rig.op->process(0));
    const AOpSurround::Gains g = AOpSurround::gainsFor(0.75f, 0.5f);
    for (int32_t k = 0; k < 5; ++k)
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_FLOAT_EQ(rig.speaker(k)[i], 0.125f + g[size_t(k)] * (0.01f * float(i) + 0.5f)) << k << " " << i;
}

}} // namespace
} // namespace lumetra
