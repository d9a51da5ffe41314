// Mixer channels linked to a surround panner in the root graph: each channel gets an
// instance of its own in the chain, wired like the registered panner, over a channel bus
// that aliases the panner's; unlinking (or removing the panner) takes it all back.
#include "devices/audio/AOpSurround.h"
#include "devices/audio/tests/GraphFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Channel = FakeMixerChannel;

class ChannelLinkTest : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        createOperatorGraph();
        ASSERT_NE(rootContainer(), nullptr);
        // The panner the program places: processed outside the chain, its front pair wired
        // to the master gain.
        auto* made = new AOpSurround("Surround");
        ASSERT_TRUE(made->initialise());
        panner = root().addOperator(made, nullptr);
        made->release();
        ASSERT_NE(panner, nullptr);
        ASSERT_TRUE(panner->isProcessedExternally());
        AOperator* gain = root().findOperator("Master Gain");
        ASSERT_NE(gain, nullptr);
        ASSERT_TRUE(panner->connectNodes(panner, 0, gain, 0));
        ASSERT_TRUE(panner->connectNodes(panner, 1, gain, 1));
        panner->setActive(true);
        root().orderChain();
        base = busses.externalBusses.size();
    }
    AOperatorContainer& root() { return *rootContainer(); }
    bool listed(const AOperator* op) const {
        for (AOperator* at = rootContainer()->getFirstOperator(); at != nullptr; at = at->getListLink())
            if (at == op)
                return true;
        return false;
    }
    bool chained(const AOperator* op) const {
        for (AOperator* at = rootContainer()->getFirstInChain(); at != nullptr; at = at->getChainLink())
            if (at == op)
                return true;
        return false;
    }

    AOpXYZ& registry = AOpXYZ::instance();
    AOperator* panner = nullptr;
    size_t base = 0; // the busses before any link, the panner's among them
    Channel vox{4, "Vox"};
    Channel keys{6, "Keys \xC3\xA9"};
};

TEST_F(ChannelLinkTest, EachChannelGetsAnInstanceInTheChainWiredLikeThePanner) {
    ASSERT_EQ(registry.getRegisteredCount(), 1);
    const int32_t pannerBus = registry.getOperatorBus(panner);
    ASSERT_GE(pannerBus, 0);
    AOperator* a = registry.linkChannel(&vox, panner, false);
    AOperator* b = registry.linkChannel(&keys, panner, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(registry.findInstanceForChannel(&vox), a);
    EXPECT_EQ(registry.findInstanceForChannel(&keys), b);
    EXPECT_EQ(registry.findChannelForInstance(b), &keys);
    EXPECT_EQ(registry.findChannelForInstance(panner), nullptr) << "a registration processes no channel";
    for (AOperator* instance : {a, b}) {
        EXPECT_NE(dynamic_cast<AOpSurround*>(instance), nullptr);
        EXPECT_EQ(instance->getTemplate(), panner);
        EXPECT_TRUE(listed(instance));
        EXPECT_TRUE(chained(instance)) << "processed in the chain";
        EXPECT_TRUE(instance->isActive());
        EXPECT_FALSE(instance->isProcessedExternally());
        EXPECT_EQ(wiring(instance), "Master Gain:0, Master Gain:1, -, -, -");
    }
    EXPECT_EQ(registry.getRegisteredCount(), 1) << "instances are not registrations";
    // One bus per channel, named after it, an alias of the panner's bus.
    ASSERT_EQ(busses.externalBusses.size(), base + 2);
    int32_t aliases = 0;
    for (const auto& [bus, record] : busses.externalBusses) {
        if (record.kind != AOpXYZ::kChannelBusKind)
            continue;
        EXPECT_EQ(record.index, busses.externalBusses.at(pannerBus).index);
        EXPECT_TRUE(record.name == "Vox" || record.name == "Keys \xC3\xA9") << record.name;
        ++aliases;
    }
    EXPECT_EQ(aliases, 2);
    EXPECT_TRUE(engine.outputPairs.empty()) << "the channels' engine outputs stay where they are";

    // Linked again, a channel's old instance goes first.
    busses.removedBusses.clear();
    AOperator* again = registry.linkChannel(&vox, panner, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(registry.findInstanceForChannel(&vox), again);
    EXPECT_EQ(busses.removedBusses.size(), 1u);
    EXPECT_EQ(busses.externalBusses.size(), base + 2);

    // Unlinking takes the instance and the bus away and leaves the output routing alone
    // (the link never moved it).
    registry.unlinkChannel(&vox);
    EXPECT_EQ(registry.findInstanceForChannel(&vox), nullptr);
    EXPECT_FALSE(listed(again));
    EXPECT_EQ(busses.externalBusses.size(), base + 1);
    EXPECT_TRUE(engine.outputPairs.empty());

    // Removing the panner ends every link to it.
    ASSERT_TRUE(root().removeOperator(panner));
    EXPECT_EQ(registry.findInstanceForChannel(&keys), nullptr);
    EXPECT_EQ(registry.getRegisteredCount(), 0);
    EXPECT_EQ(busses.externalBusses.size(), base - 1) << "the panner's bus went too";
    EXPECT_EQ(root().findOperator("Surround"), nullptr);
}

TEST_F(ChannelLinkTest, ALinkNeedsAChannelAndARegisteredPanner) {
    auto* loose = new AOpSurround("Loose");
    ASSERT_TRUE(loose->initialise());
    AOperator* gain = root().findOperator("Master Gain");
    const struct {
        const char* what;
        AMixerChannel* channel;
        AOperator* linked;
    } cases[] = {{"no channel", nullptr, panner}, {"no panner", &vox, nullptr}, {"not registered", &vox, loose},
                 {"in the chain", &vox, gain}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(registry.linkChannel(c.channel, c.linked, false), nullptr);
        EXPECT_EQ(registry.findInstanceForChannel(&vox), nullptr);
    }
    EXPECT_EQ(busses.externalBusses.size(), base) << "no channel bus";
    loose->release();
}


// The program's surround panner is the registered one; without one, the first channel that
// asks makes it in the root graph, and the channels after it share it.
TEST_F(ChannelLinkTest, TheSharedPannerIsTheRegisteredOneOrOneMadeInTheRootOnce) {
    EXPECT_EQ(AOpSurround::sharedPanner(false), panner);
    EXPECT_EQ(AOpSurround::sharedPanner(true), panner);
    ASSERT_TRUE(root().removeOperator(panner));
    panner = nullptr;
    EXPECT_EQ(AOpSurround::sharedPanner(false), nullptr) << "asked not to make one";
    EXPECT_EQ(root().findOperator("Surround Panner"), nullptr);

    AOperator* voxInstance = AOpSurround::linkToSharedPanner(&vox, false);
    ASSERT_NE(voxInstance, nullptr);
    AOpSurround* made = AOpSurround::sharedPanner(false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(root().findOperator("Surround Panner"), made);
    EXPECT_TRUE(made->isProcessedExternally()) << "registered";
    EXPECT_EQ(voxInstance->getTemplate(), made);
    AOperator* keysInstance = AOpSurround::linkToSharedPanner(&keys, true);
    ASSERT_NE(keysInstance, nullptr);
    EXPECT_EQ(keysInstance->getTemplate(), made) << "the second channel shares it";
    EXPECT_EQ(registry.getRegisteredCount(), 1);
    EXPECT_EQ(AOpSurround::linkToSharedPanner(nullptr, false), nullptr);
    ASSERT_TRUE(root().removeOperator(made));
    EXPECT_EQ(registry.findInstanceForChannel(&vox), nullptr);
    EXPECT_EQ(registry.findInstanceForChannel(&keys), nullptr);
}

}} // namespace
} // namespace lumetra
