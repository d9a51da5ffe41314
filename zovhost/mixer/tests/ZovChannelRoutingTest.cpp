// A channel's routing through the host busses: an output to a group channel's bus strip
// makes the channel one of the group channel's followers, so soloing the source solos the
// group channel; routing elsewhere leaves it again. Bus strip channels name their strips.

#include <gtest/gtest.h>

#include "devices/core/PStudio.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/mixer/ZOVHostBusRegistry.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ZovChannelRoutingTest : public ZovChannelTest {
protected:
    void SetUp() override
    {
        ZovChannelTest::SetUp();
        engine.driverOutputs = 2;
        AHostBusses::createInstance();
        ZOVBusRegistry::setInstance(&ZOVHostBusRegistry::instance());
        studio = new PStudio();
        mixer = new ZOVMixerDevice();
        deck.setMixer(mixer);
    }
    void TearDown() override
    {
        while (mixer->getChannelCount() > 0)
            mixer->deleteChannel(mixer->getChannel(0));
        mixer->release();
        studio->release();
        PStudio::resetGlobal();
        ZOVBusRegistry::setInstance(nullptr);
        AHostBusses::destroyInstance();
        ZovChannelTest::TearDown();
    }

    PStudio* studio = nullptr;
    ZOVMixerDevice* mixer = nullptr;
    FakeDeck deck;
};

TEST_F(ZovChannelRoutingTest, ASourceRoutedToAGroupChannelFollowsIt)
{
    ZOVChannel* source = mixer->createChannel(0x01000000u, false, false);
    ZOVChannel* group = mixer->createChannel(0x02000000u, true, false);
    ASSERT_TRUE(source && group);
    deck.number();
    ASSERT_EQ(group->getNumber(), 96);
    AHostBusses& busses = *AHostBusses::get();
    ASSERT_NE(busses.addBusStrip(0, "Group", false, 0), nullptr);

    // The destination after the active driver outputs is the group's bus strip.
    const int32_t strip = busses.getActiveOutputCount();
    ASSERT_EQ(busses.getOutputDestinationKind(strip), kExternalBusStrip);
    source->outputBus_.changeValue(0);
    EXPECT_EQ(source->getGroupChannel(), nullptr);
    source->outputBus_.changeValue(strip);
    EXPECT_EQ(busses.getChannelOutput(0), strip);
    EXPECT_EQ(source->getGroupChannel(), group);
    EXPECT_EQ(source->getLeader(), group);

    source->solo_.changeValue(1);
    EXPECT_EQ(group->solo_.getValue(), 1) << "soloing a source solos its group channel";
    source->solo_.changeValue(0);

    // Renaming the group channel names its strip.
    group->getNameValue().changeText("Drums");
    CmStr name;
    busses.getBusStripName(busses.getBusStrip(0), name);
    EXPECT_STREQ(name.text(), "Drums");

    // Leaving: a deactivated source no longer follows.
    source->activate();
    source->deactivate();
    EXPECT_EQ(source->getLeader(), nullptr);
}

}} // namespace
} // namespace lumetra::testing
