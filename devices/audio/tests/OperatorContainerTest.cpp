/*
 * Tests the operator container: its list, the processing chain derived from it, and the
 * reconfiguration that sets up slices and slave threads. Adding a template puts an instance of it
 * into the list, connectNodes links instances, and orderChain turns list and links into the order
 * in which processAll runs them. A suspend and resume pair reads block size, processor count and
 * the multiprocessing setting again and divides the block into slices. The last test renders the
 * same signal with one, two and four slices and expects identical samples. Instances refer to
 * their templates, so a container has to be emptied or destroyed before the templates are.
 */
#include "devices/audio/ADelayOp.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/SplitMergeOps.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "devices/audio/tests/GraphFixture.h"
#include "engine/threads/ThreadPolicy.h"
#include "engine/threads/tests/ThreadSupport.h"
#include "platform/posix/PosixScheduler.h"

#include <cmath>
#include <map>
#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ContainerTest : public GraphFixture {
protected:
    // A new instance of `templ` in the container, renamed.
    AOperator* add(AOperatorContainer& container, AOperator* templ, const char* name, AOperator* before = nullptr) {
        // Gives back whatever the container put into its list, which for a template is a new
        // instance and not the operator passed in.
        AOperator* op = container.addOperator(templ, before);
        EXPECT_NE(op, nullptr);
        // A null name keeps the name the operator already has; SliceTest relies on this when it
        // compares the chain.
        if (op != nullptr && name != nullptr)
            op->setName(name);
        return op;
    }
};

// Operators of a chain case: S has two outputs and no inputs, the others two inputs.
struct ChainCase {
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char* title;
    std::vector<std::string> inserted;                 // insertion order
    std::vector<std::tuple<char, char, int32_t>> links; // output 0 of first → input of second
    std::string external;                              // processed outside the chain
    // The names in chain order, joined by commas. Operators that never run are missing from it.
    std::string expected;
};

TEST_F(ContainerTest, TheChainRunsEachOperatorAfterEverythingThatFeedsIt) {
    // In the first case S feeds P, P feeds Q and Q feeds R, so insertion as R, Q, P, S still has
    // to give S,P,Q,R. In a cycle A waits for B and B for A, so neither is ever ready. An operator
    // with inputs needs at least one that is fed, and every operator feeding it must already be in
    // the chain.
    const std::vector<ChainCase> cases = {
        {"inserted R, Q, P", {"R", "Q", "P", "S"}, {{'S', 'P', 0}, {'P', 'Q', 0}, {'Q', 'R', 0}}, "", "S,P,Q,R"},
        {"a cycle never runs", {"S", "A", "B"}, {{'A', 'B', 0}, {'B', 'A', 0}}, "", "S"},
        {"one fed input suffices", {"A", "S"}, {{'S', 'A', 1}}, "", "S,A"},
        {"no fed input never runs", {"S", "A"}, {}, "", "S"},
        {"a source not yet scheduled holds the operator back",
         {"B", "A", "S"},
         {{'S', 'A', 0}, {'A', 'B', 0}},
         "",
         "S,A,B"},
        {"external operators come first", {"S", "A", "X"}, {{'S', 'A', 0}}, "X", "X,S,A"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.title);
        AOperatorContainer container;
        ADummyMaster source;
        AGainOp gain(2);
        std::map<char, AOperator*> ops;
        // S is made from the source, which has no inputs and so is ready at once; each other
        // letter is a two-input gain.
        for (const std::string& name : c.inserted)
            ops[name[0]] = add(container, name == "S" ? static_cast<AOperator*>(&source) : &gain, name.c_str());
        for (const auto& [from, to, input] : c.links)
            ASSERT_TRUE(container.connectNodes(ops[from], 0, ops[to], input));
        // Each letter of the string names one operator.
        for (char x : c.external)
            ops[x]->setProcessedExternally(true);
        // Adding and connecting may have raised the flag already. It is taken here so that the
        // check after orderChain sees that call alone.
        container.takeChanged();
        container.orderChain();
        EXPECT_EQ(chainOf(container), c.expected);
        EXPECT_TRUE(container.takeChanged());
        // Taking the flag also resets it.
        EXPECT_FALSE(container.takeChanged());
        // The container was declared before the two templates and so is destroyed after them. It
        // has to give back its instances here, while the templates still exist.
        while (container.getFirstOperator() != nullptr)
            container.removeOperator(container.getFirstOperator());
    }
}

TEST_F(ContainerTest, AddingPlacesBeforeTheGivenOperatorButNeverFirst) {
    AGainOp gain(2);
    AGainOp stranger(2);
    AOperatorContainer container; // goes before the templates of its instances
    AOperator* a = add(container, &gain, "A");
    // The list grows as A, AB, ACB, ACBD. Asking for a place before A would make B the first, so B
    // goes to the end instead.
    AOperator* b = add(container, &gain, "B", a); // before the first: at the end
    AOperator* c = add(container, &gain, "C", b);
    add(container, &gain, "D", &stranger); // not in the list: at the end
    std::string order;
    for (AOperator* op = container.getFirstOperator(); op != nullptr; op = op->getListLink())
        order += op->getName().text();
    EXPECT_EQ(order, "ACBD");
    EXPECT_EQ(container.getOperatorCount(), 4);
    // Ids follow the order of creation, not the position: C stands before B but has the higher id.
    EXPECT_LT(a->getOperatorId(), b->getOperatorId());
    EXPECT_LT(b->getOperatorId(), c->getOperatorId());
    EXPECT_EQ(container.findOperatorById(c->getOperatorId()), c);
    EXPECT_EQ(container.findOperator("C"), c);
    // The index counts positions in the list, and one past the end gives null.
    EXPECT_EQ(container.getOperator(1), c);
    EXPECT_EQ(container.getOperator(4), nullptr);
    // Each is an instance of the template; one already in the list is not linked twice.
    EXPECT_EQ(a->getTemplate(), &gain);
    EXPECT_EQ(container.addOperator(a, nullptr), nullptr);
    EXPECT_EQ(container.getOperatorCount(), 4);
    EXPECT_EQ(a->getRetainCount(), 1);
}

TEST_F(ContainerTest, AGroupIsCountedApartAndSkippedByLookups) {
    AGainOp gain(2);
    AOperatorContainer container;
    auto* groupTemplate = new AGainOp(2);
    AOperator* g = groupTemplate->createInstance();
    // Marked before it is added, so the container sees a group from the start.
    g->setGroup(true);
    g->setName("G");
    container.addOperator(g, nullptr);
    // The container holds its own reference by now; g stays valid until it is removed.
    g->release();
    AOperator* a = add(container, &gain, "A");
    EXPECT_EQ(container.getOperatorCount(), 1);
    EXPECT_EQ(container.getGroupCount(), 1);
    // G was inserted first, but index 0 skips it.
    EXPECT_EQ(container.getOperator(0), a);
    EXPECT_EQ(container.findOperator("G"), nullptr);
    EXPECT_FALSE(container.containsOperator(g));
    container.orderChain();
    // G is scheduled although none of its inputs is fed, whereas A, just as unfed, is left out.
    EXPECT_EQ(chainOf(container), "G");
    // Removal still finds the group that containsOperator denies. It comes before the release of
    // the template, which g is an instance of.
    container.removeOperator(g);
    groupTemplate->release();
}

TEST_F(ContainerTest, RemovingGivesTheInstanceBackAndFailsForAnAbsentOne) {
    ADummyMaster source;
    AGainOp gain(2);
    AOperatorContainer container;
    AOperator* s = add(container, &source, "S");
    AOperator* a = add(container, &gain, "A");
    container.connectNodes(s, 0, a, 0);
    container.orderChain();
    ASSERT_EQ(chainOf(container), "S,A");
    // Keeps the instance alive past its removal so that its count can be read.
    a->retain();
    EXPECT_TRUE(container.removeOperator(a));
    // Removal takes the operator out of the chain at once, with no new call of orderChain, and
    // also cuts the link from S.
    EXPECT_EQ(chainOf(container), "S");
    EXPECT_FALSE(s->isOutputConnected(0));
    EXPECT_EQ(a->getRetainCount(), 1); // only the test's reference is left
    EXPECT_FALSE(container.removeOperator(a));
    EXPECT_FALSE(container.removeOperator(nullptr));
    a->release();
    EXPECT_EQ(container.getOperatorCount(), 1);
}

TEST_F(ContainerTest, InstancingOperatorsAreRegisteredAndUnregisteredWithTheRegistry) {
    AOperatorContainer container;
    // The container registers with the shared registry, not with one of the test's own, so that is
    // the one that needs to know this container.
    AOpXYZ::instance().setContainer(&container);
    FakeProcessor processor(2, 2);
    AOperator* op = new AOperator("Panner", &processor.record);
    ASSERT_TRUE(op->initialise());
    op->setInstancing(true);
    op->setRegistrable(true);
    // This operator goes into the list itself; no instance is made of it.
    ASSERT_EQ(container.addOperator(op, nullptr), op);
    EXPECT_TRUE(op->isProcessedExternally());
    EXPECT_EQ(AOpXYZ::instance().getRegisteredCount(), 1);
    ASSERT_EQ(busses.externalBusses.size(), 1u);
    EXPECT_EQ(busses.externalBusses.begin()->second.kind, 8);
    container.orderChain();
    // It has no fed input, but operators processed externally are scheduled regardless.
    EXPECT_EQ(chainOf(container), "Panner");
    // With the creating reference the test now holds two, so a count of two after removal shows
    // that container and registry have both let go.
    op->retain();
    EXPECT_TRUE(container.removeOperator(op));
    EXPECT_EQ(AOpXYZ::instance().getRegisteredCount(), 0);
    EXPECT_TRUE(busses.externalBusses.empty());
    EXPECT_EQ(op->getRetainCount(), 2); // the test's own two
    op->release();
    op->release();
    // The shared registry outlives this container and must not keep pointing at it.
    AOpXYZ::instance().setContainer(nullptr);
}

TEST_F(ContainerTest, OnlyTheOutermostReconfigurationRebuilds) {
    AOperatorContainer container;
    // Changed before suspending, so the moment at which the graph takes over 256 shows when the
    // rebuild happens.
    engine.blockSize = 256;
    container.suspend();
    container.suspend();
    EXPECT_EQ(engine.hook, nullptr);
    // Depth goes from 2 to 1: no hook is installed and the graph keeps its old block size.
    container.resume();
    EXPECT_EQ(container.getReconfigurationDepth(), 1);
    EXPECT_EQ(engine.hook, nullptr);
    EXPECT_NE(AudioGraph::instance().blockSize(), 256);
    // Any value other than kPolicyNotCaptured will do; the final resume has to forget it so that
    // the next block captures the policy again.
    AudioGraph::instance().setCapturedPolicyCode(5);
    container.resume();
    EXPECT_EQ(container.getReconfigurationDepth(), 0);
    EXPECT_EQ(engine.hook, &graphProcessHook);
    EXPECT_EQ(AudioGraph::instance().blockSize(), 256);
    EXPECT_DOUBLE_EQ(AudioGraph::instance().sampleRate(), 48000.0);
    EXPECT_EQ(AudioGraph::instance().capturedPolicyCode(), AudioGraph::kPolicyNotCaptured);
    // Each hold on the engine during the reconfiguration was matched by a release.
    EXPECT_EQ(engine.holds, engine.releases);
}

// A count fits when it is no larger than the number of processors and divides the block evenly. 3
// processors give 2 slices, a block of 510 divides by 2 but not by 4, and 511 is odd and stays
// whole. An empty block or multiprocessing switched off gives 1.
TEST_F(ContainerTest, TheSliceCountIsTheLargestOfFourTwoAndOneThatFitsTheMachineAndTheBlock) {
    struct Case {
        int32_t processors;
        bool multiProcessing;
        int32_t engineBlock;
        int32_t slices;
    };
    const Case cases[] = {
        {8, true, 512, 4}, {4, true, 512, 4}, {3, true, 512, 2}, {2, true, 512, 2}, {1, true, 512, 1},
        {8, false, 512, 1}, {8, true, 510, 2}, {8, true, 511, 1}, {8, true, 3, 1},  {8, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.processors) + " processors, block " + std::to_string(c.engineBlock));
        // Set before the container is made, because its slave capacity is checked before any
        // reconfiguration.
        FThreadPool::setProcessorCount(c.processors);
        busses.multiProcessing = c.multiProcessing;
        engine.blockSize = c.engineBlock;
        AOperatorContainer container;
        // The capacity depends on the processors alone: 8 give 3 slaves even with multiprocessing
        // off, when none of them is active.
        EXPECT_EQ(container.getSlaveCapacity(), std::min(c.processors, 4) - 1);
        container.suspend();
        container.resume();
        EXPECT_EQ(AudioGraph::instance().sliceCount(), c.slices);
        // The graph's block is one slice: 512 frames in 4 slices make 128.
        EXPECT_EQ(AudioGraph::instance().blockSize(), c.engineBlock / c.slices);
        // The audio thread works on one slice itself, so one slave fewer than slices is needed.
        EXPECT_EQ(container.getActiveSlaves(), c.slices - 1);
    }
}

TEST_F(ContainerTest, SlavesTakeTheAudioThreadsPolicyOnceForEachNewCapture) {
    posix::RecordingScheduler scheduler;
    posix::setScheduler(&scheduler);
    FThreadPool::setProcessorCount(2);
    busses.multiProcessing = true;
    ADummyMaster source;
    {
        // The inner scope ends the container before its template goes and while the recording
        // scheduler is still installed.
        AOperatorContainer container;
        AOperator* op = add(container, &source, "S");
        container.suspend();
        container.resume();
        ASSERT_EQ(container.getActiveSlaves(), 1);
        op->setActive(true);
        container.orderChain();
        // Handles of the threads that play the audio thread. Their own priority changes are
        // recorded too and have to be filtered out.
        std::vector<posix::ThreadHandle> audio;
        // Blocks on an audio thread of the given priority.
        auto blocks = [&](int32_t priority, int32_t count) {
            audio.push_back(runOnThread([&] {
                // The thread sets its own policy before the first block, since that is what the
                // container captures and hands to its slaves.
                scheduler.setScheduling(posix::currentThread(), {posix::SchedulingPolicy::roundRobin, priority});
                for (int32_t i = 0; i < count; ++i)
                    container.processAll();
            }));
        };
        // What the slave threads were given.
        auto slaveChanges = [&] {
            std::vector<posix::SchedulingParameters> given;
            for (const auto& change : scheduler.changes())
                if (std::find(audio.begin(), audio.end(), change.thread) == audio.end())
                    given.push_back(change.parameters);
            return given;
        };
        // Zero blocks: the audio thread has its priority but processes nothing, so the count taken
        // next is a baseline without any captured policy.
        blocks(47, 0);
        const size_t before = slaveChanges().size(); // the pool's own start
        blocks(47, 2);
        std::vector<posix::SchedulingParameters> given = slaveChanges();
        ASSERT_EQ(given.size(), before + 1) << "applied once, on the first block";
        EXPECT_EQ(given.back(), (posix::SchedulingParameters{posix::SchedulingPolicy::roundRobin, 47}));
        // A reconfiguration captures anew; the same policy is not applied again.
        container.suspend();
        container.resume();
        blocks(47, 1);
        // Resuming makes the container capture again, but 47 equals what the slaves already have.
        EXPECT_EQ(slaveChanges().size(), before + 1);
        // A changed one is.
        container.suspend();
        container.resume();
        blocks(40, 1);
        given = slaveChanges();
        ASSERT_EQ(given.size(), before + 2);
        EXPECT_EQ(given.back(), (posix::SchedulingParameters{posix::SchedulingPolicy::roundRobin, 40}));
        container.removeOperator(op);
    }
    // The scheduler is a local of this test and must be uninstalled before it goes out of scope.
    posix::setScheduler(nullptr);
    resetThreadPolicies();
}

// Send 0 → split → (gain, delay) → merge → plug-in → master bus, over 16 engine blocks of
// 256 samples: the engine's output 0 after each block.
class SliceTest : public ContainerTest {
protected:
    // Renders 16 * 256 = 4096 samples through a freshly built graph and reports the slice count,
    // so the caller can verify that the intended division was really in use.
    std::vector<float> run(int32_t processors, bool multiProcessing, int32_t& slicesUsed) {
        FThreadPool::setProcessorCount(processors);
        busses.multiProcessing = multiProcessing;
        engine.blockSize = 256;
        FakeProcessor processor(1, 1);
        processor.gain = 0.75f;
        AOperator plugIn("Fake", &processor.record);
        ASendBus sendBus(1);
        SplitIn2Op split;
        AGainOp gain(1);
        ADelayOp delay(1, 37);
        Merge2to1Op merge;
        AMasterBus master(1);
        std::vector<float> result;
        {
            AOperatorContainer container;
            // Inserted against the direction of the signal, master first and send bus last, so the
            // chain order has to come from the links. Braces evaluate from left to right, which
            // fixes the insertion order.
            AOperator* ops[] = {add(container, &master, nullptr), add(container, &plugIn, nullptr),
                                add(container, &merge, nullptr),  add(container, &delay, nullptr),
                                add(container, &gain, nullptr),   add(container, &split, nullptr),
                                add(container, &sendBus, nullptr)};
            // Makes the graph take over the block size and slice count set above; the container
            // has not read them for processing until then.
            container.suspend();
            container.resume();
            slicesUsed = AudioGraph::instance().sliceCount();
            auto* g = static_cast<AGainOp*>(ops[4]);
            g->setChannelGain(0, 0.5f);
            // Target and current gain are both 0.5, so the run does not start with a difference
            // between them.
            g->setCurrentGain(0, 0.5f);
            // 37 samples are fewer than the 64 of a quarter block, so the start of each slice
            // needs samples from the slice before it.
            static_cast<ADelayOp*>(ops[3])->setDelay(37);
            container.connectNodes(ops[6], 0, ops[5], 0);
            container.connectNodes(ops[5], 0, ops[4], 0);
            container.connectNodes(ops[5], 1, ops[3], 0);
            container.connectNodes(ops[4], 0, ops[2], 0);
            container.connectNodes(ops[3], 0, ops[2], 1);
            container.connectNodes(ops[2], 0, ops[1], 0);
            container.connectNodes(ops[1], 0, ops[0], 0);
            for (AOperator* op : ops)
                op->setActive(true);
            container.orderChain();
            // Delay and gain become ready together once the split is scheduled; the delay comes
            // first because it was inserted first.
            EXPECT_EQ(chainOf(container), "Sends,SplitIn2,ADelayOp,Master Gain,Merge2to1,Fake,Master");
            for (int32_t b = 0; b < 16; ++b) {
                for (int32_t k = 0; k < 256; ++k)
                    sends[0][k] = std::sin(0.01f * static_cast<float>(b * 256 + k)) + 0.001f * static_cast<float>(k);
                // Emptied before each block, so the result holds nothing left over from the block
                // before.
                std::fill(outputs[0].begin(), outputs[0].end(), 0.0f);
                container.processAll();
                result.insert(result.end(), outputs[0].begin(), outputs[0].begin() + 256);
                for (int32_t k = 0; k < 256; ++k)
                    EXPECT_EQ(sends[0][k], 0.0f) << "the send bus consumes the engine's send";
            }
            // The operators leave one by one while the container and all the templates still
            // exist.
            while (container.getFirstOperator() != nullptr)
                container.removeOperator(container.getFirstOperator());
        }
        return result;
    }
};

TEST_F(SliceTest, OneTwoAndFourSlicesGiveTheSameSamples) {
    int32_t slices = 0;
    // Multiprocessing is off, so even 4 processors give a single slice: the reference for the
    // other two runs.
    const std::vector<float> single = run(4, false, slices);
    ASSERT_EQ(slices, 1);
    // Guards against comparing silence with silence, which would pass with a dead graph.
    float energy = 0.0f;
    for (float v : single)
        energy += std::fabs(v);
    EXPECT_GT(energy, 1.0f);
    const std::vector<float> two = run(2, true, slices);
    ASSERT_EQ(slices, 2);
    // Exact comparison without a tolerance: slicing must not change a single bit of the
    // arithmetic's result.
    EXPECT_EQ(two, single);
    const std::vector<float> four = run(8, true, slices);
    ASSERT_EQ(slices, 4);
    EXPECT_EQ(four, single);
}

}} // namespace
} // namespace lumetra
