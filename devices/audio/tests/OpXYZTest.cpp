/*
 * Tests the registry of operators that are processed outside the chain, and the links from mixer
 * channels to instances of those operators. Registering retains the operator and asks the host for
 * an external bus; linking ties a channel, an instance and a channel bus to a registered operator.
 * Ending a link or a registration undoes this in a fixed order, which the fakes record as removed
 * busses, output pairs and removed operators. The tests work on a registry of their own, and
 * reference counts decide who has to release what at the end of each one.
 */
#include "devices/audio/ANode.h"
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperator.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Channel = FakeMixerChannel;

// Holds one reference to each operator it is given, as the root container does, and gives
// it back on removal (an instance through its template).
class Container : public AOperatorContainer {
public:
    // Removal order. Entries may already be destroyed, so the tests compare them as addresses and
    // do not dereference them.
    std::vector<AOperator*> removed;
    // Accepts whatever it is given and keeps no list, so a test can link and register without
    // adding operators here first.
    bool removeOperator(AOperator* op) override {
        removed.push_back(op);
        if (AOperator* owner = op->getTemplate())
            owner->releaseInstance(op);
        else
            op->release();
        return true;
    }
};

class OpXYZTest : public ::testing::Test {
protected:
    // The graph is a singleton, so each test sets its format anew and TearDown resets it.
    void SetUp() override { ASSERT_TRUE(AudioGraph::instance().setFormat(64, 1, 48000.0)); }
    void TearDown() override {
        // Clearing comes before the container is detached, so that links a test left open still
        // end through it. It also drops the registry's references to operators whose test has
        // already released its own.
        registry.clear();
        registry.setContainer(nullptr);
        AudioGraph::resetInstance();
    }

    // A registrable, instancing operator with two inputs and two outputs; the caller (the
    // test, standing in for the container) holds its first reference.
    AOperator* makeOperator(const char* name, bool instancing = true, bool registrable = true) {
        auto* op = new AOperator(name, &processor.record);
        // Both flags are parameters because registration needs both; switching off either one gets
        // the operator refused.
        op->setInstancing(instancing);
        op->setRegistrable(registrable);
        EXPECT_TRUE(op->createInputNodes(2, ANode::kOwned));
        EXPECT_TRUE(op->createOutputNodes(2));
        return op;
    }
    // An instance of `owner` that processes a channel.
    AOperator* makeInstance(AOperator* owner) {
        auto* instance = new AOperator(owner->getName().text(), &processor.record);
        // The template is what Container::removeOperator and the registry use to give the instance
        // back, so such an instance is not released directly once it is linked.
        instance->setTemplate(owner);
        EXPECT_TRUE(instance->createInputNodes(2, ANode::kOwned));
        EXPECT_TRUE(instance->createOutputNodes(2));
        return instance;
    }

    // Members are destroyed in reverse order, so the registry goes first, while the container, the
    // processor and the fakes it works with still exist.
    FakeEngine engine;
    FakeHostBusses busses;
    FakeProcessor processor{2, 2};
    Container container;
    AOpXYZ registry;
};

TEST_F(OpXYZTest, RefusesWhatCannotBeProcessedOutsideTheChain) {
    // Each operator lacks exactly one of the two flags, so neither refusal can hide behind the
    // other.
    AOperator* plain = makeOperator("Plain", false, true);
    AOperator* fixed = makeOperator("Fixed", true, false);
    EXPECT_FALSE(registry.registerOperator(nullptr));
    EXPECT_FALSE(registry.registerOperator(plain));
    EXPECT_FALSE(registry.registerOperator(fixed));
    EXPECT_EQ(registry.getRegisteredCount(), 0);
    EXPECT_TRUE(busses.externalBusses.empty());
    EXPECT_FALSE(plain->isProcessedExternally());
    // Unregistering something that was never registered, or null, fails without touching the
    // host's busses.
    EXPECT_FALSE(registry.unregisterOperator(plain));
    EXPECT_FALSE(registry.unregisterOperator(nullptr));
    plain->release();
    fixed->release();
}

TEST_F(OpXYZTest, RegisteringMakesAnExternalBusNamedAfterTheOperator) {
    AOperator* first = makeOperator("Panner");
    AOperator* second = makeOperator("");
    ASSERT_TRUE(registry.registerOperator(first));
    ASSERT_TRUE(registry.registerOperator(second));
    EXPECT_TRUE(first->isProcessedExternally());
    // One reference is the test's, the other the registry's.
    EXPECT_EQ(first->getRetainCount(), 2); // the registry holds one
    ASSERT_EQ(busses.externalBusses.size(), 2u);
    EXPECT_EQ(busses.externalBusses[0].name, "Panner");
    EXPECT_EQ(busses.externalBusses[0].kind, 8);
    EXPECT_EQ(busses.externalBusses[0].index, 0); // the registered count at the time
    EXPECT_EQ(busses.externalBusses[1].name, "");
    EXPECT_EQ(busses.externalBusses[1].index, 1);
    // The fake host numbers its busses from 0 in the order they are made, so the first operator
    // has bus 0 and the second bus 1.
    EXPECT_EQ(registry.getOperatorBus(first), 0);
    EXPECT_EQ(registry.getOperatorBus(second), 1);
    EXPECT_EQ(registry.getRegisteredCount(), 2);

    ASSERT_TRUE(registry.unregisterOperator(first));
    EXPECT_EQ(first->getRetainCount(), 1);
    EXPECT_EQ(busses.removedBusses, std::vector<int32_t>{0});
    EXPECT_EQ(registry.getRegisteredCount(), 1);
    first->release();
    // Still registered here: the registry's own reference keeps the operator alive until TearDown
    // clears the registry.
    second->release();
}

TEST_F(OpXYZTest, DoubleRegistrationMakesTwoEntriesAndUnregisteringTakesTheFirst) {
    AOperator* op = makeOperator("Twice");
    ASSERT_TRUE(registry.registerOperator(op));
    ASSERT_TRUE(registry.registerOperator(op));
    EXPECT_EQ(registry.getRegisteredCount(), 2);
    // The test's reference plus one for each of the two registrations.
    EXPECT_EQ(op->getRetainCount(), 3);
    // A lookup finds the first entry, with bus 0; the second registration made bus 1.
    EXPECT_EQ(registry.getOperatorBus(op), 0);

    ASSERT_TRUE(registry.unregisterOperator(op));
    EXPECT_EQ(busses.removedBusses, std::vector<int32_t>{0});
    EXPECT_EQ(registry.getOperatorBus(op), 1); // the second registration is left
    ASSERT_TRUE(registry.unregisterOperator(op));
    EXPECT_EQ(busses.removedBusses, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(registry.getRegisteredCount(), 0);

    // Not registered any more: refused, and nothing changes.
    EXPECT_FALSE(registry.unregisterOperator(op));
    EXPECT_EQ(busses.removedBusses.size(), 2u);
    EXPECT_EQ(op->getRetainCount(), 1);
    op->release();
}

TEST_F(OpXYZTest, WithoutHostBussesNoBusIsMadeOrRemoved) {
    // Takes the fake busses out and keeps them, since the second half of the test needs them back.
    AHostBussesInterface* saved = AHostBussesInterface::setInstance(nullptr);
    AOperator* op = makeOperator("Alone");
    // Registration succeeds without a bus; -1 marks the entry as having none.
    EXPECT_TRUE(registry.registerOperator(op));
    EXPECT_EQ(registry.getOperatorBus(op), -1);
    AHostBussesInterface::setInstance(saved);
    // A refused bus stays -1 too, and is never removed.
    busses.refuseBusses = true;
    AOperator* refused = makeOperator("Refused");
    EXPECT_TRUE(registry.registerOperator(refused));
    EXPECT_EQ(registry.getOperatorBus(refused), -1);
    // This operator was registered with no host and is unregistered with one present. Its -1 must
    // not reach the host as a bus number.
    EXPECT_TRUE(registry.unregisterOperator(op));
    EXPECT_TRUE(registry.unregisterOperator(refused));
    EXPECT_TRUE(busses.removedBusses.empty());
    op->release();
    refused->release();
}

TEST_F(OpXYZTest, UnregisteringUnlinksEveryChannelAndRoutesStereoPairsBack) {
    registry.setContainer(&container);
    AOperator* panner = makeOperator("Panner");
    AOperator* other = makeOperator("Other");
    ASSERT_TRUE(registry.registerOperator(panner));
    ASSERT_TRUE(registry.registerOperator(other));

    // The number is the channel index. The stereo link on 4 also covers channel 5, so unlinking it
    // has to route both.
    Channel stereo(4), mono(7), elsewhere(9), never(11);
    AOperator* a = makeInstance(panner);
    AOperator* b = makeInstance(panner);
    AOperator* c = makeInstance(other);
    ASSERT_TRUE(a && b && c);
    a->setActive(true);
    b->setActive(true);
    // The channel busses are 20 to 22, well apart from the operators' own 0 and 1, so the order of
    // removal can be read from the numbers.
    EXPECT_TRUE(registry.addChannelLink(&stereo, panner, a, 20, true));
    EXPECT_TRUE(registry.addChannelLink(&mono, panner, b, 21, false));
    // A link to the other operator, which has to survive when the first one is unregistered.
    EXPECT_TRUE(registry.addChannelLink(&elsewhere, other, c, 22, false));
    EXPECT_EQ(registry.findInstanceForChannel(&stereo), a);
    EXPECT_EQ(registry.findInstanceForChannel(&never), nullptr);

    ASSERT_TRUE(registry.unregisterOperator(panner));
    // Both channels of the stereo link and the mono channel are back on pair 0.
    EXPECT_EQ(engine.outputPairs, (std::map<int32_t, int32_t>{{4, 0}, {5, 0}, {7, 0}}));
    // The channel busses, then the operator's own bus.
    EXPECT_EQ(busses.removedBusses, (std::vector<int32_t>{20, 21, 0}));
    // The instances went first (through their template), then the operator itself.
    ASSERT_EQ(container.removed.size(), 3u);
    EXPECT_EQ(container.removed[0], a);
    EXPECT_EQ(container.removed[1], b);
    // With a container set, unregistering also takes the operator out of it. Container then gives
    // up the first reference, which is why the test does not release the panner or its instances.
    EXPECT_EQ(container.removed[2], panner);
    EXPECT_EQ(registry.findInstanceForChannel(&stereo), nullptr);
    EXPECT_EQ(registry.findInstanceForChannel(&mono), nullptr);
    EXPECT_EQ(registry.findInstanceForChannel(&elsewhere), c);
    EXPECT_EQ(registry.getRegisteredCount(), 1);

    registry.clear();
    EXPECT_EQ(registry.findInstanceForChannel(&elsewhere), nullptr);
    EXPECT_EQ(registry.getRegisteredCount(), 0);
}

TEST_F(OpXYZTest, AChannelLinkNeedsARegisteredOperator) {
    AOperator* op = makeOperator("Panner");
    AOperator* unregistered = makeOperator("Loose");
    Channel channel(0);
    ASSERT_TRUE(registry.registerOperator(op));
    AOperator* instance = makeInstance(op);
    // Three refusals: an operator that is not registered, no channel and no instance.
    EXPECT_FALSE(registry.addChannelLink(&channel, unregistered, instance, 3, false));
    EXPECT_FALSE(registry.addChannelLink(nullptr, op, instance, 3, false));
    EXPECT_FALSE(registry.addChannelLink(&channel, op, nullptr, 3, false));
    EXPECT_EQ(registry.findInstanceForChannel(&channel), nullptr);
    // Unlinking a channel without links does nothing.
    registry.unlinkChannel(&channel);
    registry.unlinkChannel(nullptr);
    EXPECT_TRUE(engine.outputPairs.empty());
    // A refused link takes nothing over, so the instance still belongs to the test. It goes before
    // the operator that is its template.
    instance->release();
    unregistered->release();
    op->release();
}

TEST_F(OpXYZTest, UnlinkingWithoutAContainerGivesTheInstanceBackToItsTemplate) {
    AOperator* op = makeOperator("Panner");
    ASSERT_TRUE(registry.registerOperator(op));
    Channel channel(2);
    AOperator* instance = makeInstance(op);
    instance->setActive(true);
    ASSERT_TRUE(registry.addChannelLink(&channel, op, instance, 5, false));
    // No container is set in this test, so the registry itself hands the instance back; the test
    // must not release it afterwards.
    registry.unlinkChannel(&channel);
    EXPECT_EQ(engine.outputPairs, (std::map<int32_t, int32_t>{{2, 0}}));
    // Only the channel's bus 5 goes. The operator's own bus stays with its registration.
    EXPECT_EQ(busses.removedBusses, std::vector<int32_t>{5});
    EXPECT_EQ(registry.findInstanceForChannel(&channel), nullptr);
    EXPECT_EQ(registry.getRegisteredCount(), 1); // the registration stays
    op->release();
}

// Without a container the registry holds a linked channel's instance and gives it back to
// its template when the link ends (the leak check sees both paths).
TEST_F(OpXYZTest, WithoutAContainerTheRegistryHoldsALinkedInstance) {
    AOperator* op = new AOpSurround("Panner");
    ASSERT_TRUE(op->initialise());
    ASSERT_TRUE(registry.registerOperator(op));
    Channel first(2), second(3);
    // Unlike addChannelLink, linkChannel makes the instance itself.
    AOperator* instance = registry.linkChannel(&first, op, true);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getTemplate(), op);
    // An instance must not be registrable, or it could be entered as an operator in its own right.
    EXPECT_FALSE(instance->isRegistrable());
    // The pointer is not kept, because the registry holds the instance until the link ends.
    ASSERT_NE(registry.linkChannel(&second, op, false), nullptr);
    registry.unlinkChannel(&first);
    EXPECT_EQ(registry.findInstanceForChannel(&first), nullptr);
    EXPECT_TRUE(engine.outputPairs.empty()) << "the link never moved the channel";
    registry.clear(); // the second link ends with the registration
    EXPECT_EQ(registry.findInstanceForChannel(&second), nullptr);
    op->release();
}

TEST_F(OpXYZTest, PlugInLookupsFindTheEntriesThatRunThePlugIn) {
    AOperator* op = makeOperator("Panner");
    op->setPlugInIndex(3);
    ASSERT_TRUE(registry.registerOperator(op));
    EXPECT_TRUE(registry.isPlugInHosted(3));
    EXPECT_FALSE(registry.isPlugInHosted(2));
    // -1 stands for no plug-in and matches nothing, here and in findChannelForPlugIn.
    EXPECT_FALSE(registry.isPlugInHosted(-1));
    EXPECT_EQ(registry.findChannelForPlugIn(3), nullptr) << "a registration is no container";
    // A channel whose instance is a container hosting plug-in 5.
    Channel channel(4);
    auto* host = new AOperatorContainer();
    auto* hosted = new AOperator("Hosted", &processor.record);
    ASSERT_TRUE(hosted->initialise());
    hosted->setPlugInIndex(5);
    // The container takes this very operator instead of making an instance, and holds its own
    // reference, so the test can drop its one right after.
    ASSERT_EQ(host->addOperator(hosted, nullptr), hosted);
    hosted->release();
    // Linking hands the host container over as well; the test does not release it.
    ASSERT_TRUE(registry.addChannelLink(&channel, op, host, 7, false));
    EXPECT_EQ(registry.findChannelForPlugIn(5), &channel);
    // The channel is linked to the operator that runs plug-in 3, yet it is not found: the search
    // looks inside the linked instance, which hosts just plug-in 5.
    EXPECT_EQ(registry.findChannelForPlugIn(3), nullptr);
    EXPECT_EQ(registry.findChannelForPlugIn(-1), nullptr);
    registry.unlinkChannel(&channel);
    EXPECT_EQ(registry.findChannelForPlugIn(5), nullptr);
    op->release();
}

TEST_F(OpXYZTest, MirroringGivesInstancesTheRegisteredOperatorsOutputs) {
    AOperator* op = makeOperator("Panner");
    AOperator* target = makeOperator("Target", false, false);
    AOperator* stale = makeOperator("Stale", false, false);
    ASSERT_TRUE(registry.registerOperator(op));
    ASSERT_TRUE(op->connectNodes(op, 0, target, 0));
    ASSERT_TRUE(op->connectNodes(op, 1, target, 1));
    Channel channel(0);
    AOperator* instance = makeInstance(op);
    // A connection that the registered operator does not have; mirroring has to remove it and not
    // merely add the missing ones.
    ASSERT_TRUE(instance->connectNodes(instance, 0, stale, 0));
    ASSERT_TRUE(registry.addChannelLink(&channel, op, instance, 1, false));

    registry.mirrorConnections(op);
    // Output n of the instance now leads to the same input node as output n of the registered
    // operator.
    EXPECT_EQ(instance->getOutputNode(0)->getConnection(0), target->getInputNode(0));
    EXPECT_EQ(instance->getOutputNode(1)->getConnection(0), target->getInputNode(1));
    EXPECT_FALSE(stale->isInputConnected(0));
    // Null is accepted and does nothing.
    registry.mirrorConnections(nullptr);

    // Ends the link first, so the instance lets go of the target's inputs while the target still
    // exists.
    registry.clear();
    stale->release();
    target->release();
    op->release();
}

TEST_F(OpXYZTest, TheClassRegistryMakesAnEmptyRegistry) {
    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("AOpXYZ"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("AOpXYZ"));
    EXPECT_EQ(static_cast<AOpXYZ*>(made.get())->getRegisteredCount(), 0);
    // The shared registry is one object for the whole process and is separate from the fixture's,
    // so it is empty whatever the fixture registers.
    EXPECT_EQ(&AOpXYZ::instance(), &AOpXYZ::instance());
    EXPECT_EQ(AOpXYZ::instance().getRegisteredCount(), 0);
}

TEST_F(OpXYZTest, ACloneStartsEmpty) {
    AOperator* op = makeOperator("Panner");
    ASSERT_TRUE(registry.registerOperator(op));
    std::unique_ptr<CmObject> copy(registry.clone());
    auto* clone = static_cast<AOpXYZ*>(copy.get());
    EXPECT_EQ(clone->getRegisteredCount(), 0);
    // The clone takes over neither entries nor busses, so it does not know the operator.
    EXPECT_EQ(clone->getOperatorBus(op), -1);
    EXPECT_FALSE(clone->unregisterOperator(op));
    copy.reset(); // frees nothing of the original's
    EXPECT_EQ(registry.getRegisteredCount(), 1);
    // Still the test's reference and the original registry's: the clone neither added one nor
    // released one.
    EXPECT_EQ(op->getRetainCount(), 2);
    registry.clear();
    op->release();
}

}} // namespace
} // namespace lumetra
