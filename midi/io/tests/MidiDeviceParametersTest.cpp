// The parameters of installed devices' nodes: mirrors of the hardware's parameters bound
// by attachTo, their conversions both ways, automation through them, and the default
// "Volume" and "Pan" of every hardware channel.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/PSubMidiParameter.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "midi/io/tests/MidiParameterTestSupport.h"
#include "ui/controls/UValue.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using lumetra::testing::Controller;

class MidiDeviceParametersTest : public MidiIoTest {
protected:
    static void SetUpTestSuite() { midi_catalogue::build(); }
    static void TearDownTestSuite() { midi_catalogue::clear(); }
    void SetUp() override
    {
        MidiIoTest::SetUp();
        PMidiDeviceManager::install(&manager);
        PMidiDeviceManager::makeDefaultChannelFilters();
        interface = new PMidiInterface("Test MIDI");
        out = new RecordingOutSocket(interface, "out-1");
        in = new PMidiInSocket(interface, "in-1");
        interface->addInput(out, true);
        interface->addOutput(in, true);
    }
    void TearDown() override
    {
        PMidiDeviceManager::clearDefaultChannelFilters();
        interface->release();
        PMidiDeviceManager::install(nullptr);
        MidiIoTest::TearDown();
    }
    PMidiParameterNode* node(PPort* port, int32_t channel)
    {
        return static_cast<PMidiParameterNode*>(interface->findPortNode(port, channel));
    }

    PMidiDeviceManager manager;
    PMidiInterface* interface = nullptr;
    RecordingOutSocket* out = nullptr;
    PMidiInSocket* in = nullptr;
};

TEST_F(MidiDeviceParametersTest, ANodesFiltersMirrorTheHardwareParametersBothWays)
{
    Controller cutoff(74, 74, "Cutoff", 100);
    // A port-level root (a controller's filter would make it a channel node) with the
    // channel node of channel 3.
    auto* root = new PMidiDeviceNode("Synth");
    auto* channel = new PMidiDeviceNode(nullptr, "Channel 3", root, 2);
    channel->addFilter(cutoff.specific);
    root->addChild(channel);

    ASSERT_TRUE(root->attachTo(node(out, -1)));
    // The channel child is bound to the port's channel 3.
    PMidiParameter* hardware = node(out, 2)->findParameter(cutoff.specific);
    ASSERT_NE(hardware, nullptr);
    EXPECT_EQ(node(out, -1)->findParameter(cutoff.specific), nullptr);
    EXPECT_EQ(root->getSubParameterCount(), 0);
    ASSERT_EQ(channel->getSubParameterCount(), 1);
    PSubMidiParameter* mirror = channel->getSubParameter(0);
    EXPECT_EQ(mirror->getTarget(), hardware);
    EXPECT_EQ(mirror->getTag(), 74);
    EXPECT_STREQ(mirror->getName().text(), "Cutoff");
    EXPECT_EQ(mirror->getOwnValue()->getValue(), 100) << "the hardware's initial value";

    const struct {
        int32_t set;
        int32_t seen;
    } values[] = {{0, 0}, {1, 1}, {126, 126}, {127, 127}, {128, 127}, {-1, 0}};
    for (const auto& v : values) {
        // The hardware's change reaches the mirror, the mirror's the hardware.
        // (Value changes reach their dependents deferred.)
        hardware->getValue()->setValue(v.set);
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_EQ(mirror->getOwnValue()->getValue(), v.seen) << v.set;
        mirror->getOwnValue()->setValue(v.set == 0 ? 64 : 0);
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_EQ(hardware->getValue()->getValue(), v.set == 0 ? 64 : 0) << v.set;
    }

    // Bound anew to the manager: the mirrors go, and with the last one the hardware's own.
    ASSERT_TRUE(root->attachTo(&manager));
    EXPECT_EQ(channel->getSubParameterCount(), 0);
    EXPECT_EQ(node(out, 2)->findParameter(cutoff.specific), nullptr);
    root->release();
}

// An edit of a mirror (a control bound to it) is heard at once: the hardware channel's
// message goes out with the value; a change from the hardware's side sends nothing back.
TEST_F(MidiDeviceParametersTest, AnEditOfAMirrorSendsTheHardwaresMessageOnItsChannel)
{
    Controller cutoff(74, 74, "Cutoff", 0);
    auto* root = new PMidiDeviceNode("Synth");
    auto* channel = new PMidiDeviceNode(nullptr, "Channel 3", root, 2);
    channel->addFilter(cutoff.specific);
    root->addChild(channel);
    ASSERT_TRUE(root->attachTo(node(out, -1)));
    ASSERT_EQ(channel->getSubParameterCount(), 1);
    PSubMidiParameter* mirror = channel->getSubParameter(0);
    for (const int32_t value : {1, 64, 126, 127, 0}) {
        SCOPED_TRACE(value);
        out->sent.clear();
        mirror->getOwnValue()->setValue(value);
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_EQ(out->sent, (std::vector<Sent>{{-1.0, 0xB2, 74, uint8_t(value)}}));
    }
    out->sent.clear();
    mirror->getTarget()->getValue()->setValue(99);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(mirror->getOwnValue()->getValue(), 99);
    EXPECT_TRUE(out->sent.empty()) << "the hardware's own change is not sent again";
    root->release();
}

TEST_F(MidiDeviceParametersTest, AHardwareValueAboveTheMirrorsRangeClampsTheMirrorAndStaysOnTheHardware)
{
    Controller cutoff(74, 74, "Cutoff", 10);
    auto* root = new PMidiDeviceNode("Synth");
    auto* channel = new PMidiDeviceNode(nullptr, "Channel 1", root, 0);
    channel->addFilter(cutoff.specific);
    root->addChild(channel);
    ASSERT_TRUE(root->attachTo(node(out, -1)));
    ASSERT_EQ(channel->getSubParameterCount(), 1);
    PSubMidiParameter* mirror = channel->getSubParameter(0);
    PMidiParameter* hardware = mirror->getTarget();
    ASSERT_NE(hardware, nullptr);
    // A mirror narrower than the hardware (a slot of 0-63 over a 0-127 controller).
    mirror->getOwnValue()->setMax(63);
    const struct {
        int32_t set;
        int32_t mirrored;
    } values[] = {{62, 62}, {63, 63}, {64, 63}, {127, 63}, {0, 0}};
    for (const auto& v : values) {
        hardware->getValue()->setValue(v.set);
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_EQ(mirror->getOwnValue()->getValue(), v.mirrored) << v.set;
        EXPECT_EQ(hardware->getValue()->getValue(), v.set) << "the clamped value is not written back";
    }
    // The user's own change still reaches the hardware.
    mirror->getOwnValue()->setValue(63);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(hardware->getValue()->getValue(), 127);
    ASSERT_TRUE(root->attachTo(&manager));
    root->release();
}

TEST_F(MidiDeviceParametersTest, OnlyMatchingHardwareNodesAndTheOwnDeviceAreTargets)
{
    auto* root = new PMidiDeviceNode("Synth");
    auto* channel = new PMidiDeviceNode(nullptr, "Channel 1", nullptr, 0);
    auto* device = new PMidiParameterDevice(root, "Synth");
    struct Case {
        const char* title;
        PMidiDeviceNode* node;
        PDeviceNode* target;
        bool allowed;
    };
    const Case cases[] = {
        {"none", channel, nullptr, true},
        {"the manager", channel, &manager, true},
        {"a channel node to a channel", channel, node(out, 4), true},
        {"a channel node to a port", channel, node(out, -1), false},
        {"a port-level node to a port", root, node(out, -1), true},
        {"a port-level node to a channel", root, node(out, 4), false},
        {"a node to an input's channel", channel, node(in, 4), false},
        {"a root to its own device", root, device, true},
        {"another node to that device", channel, device, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->canConnectTo(c.target), c.allowed) << c.title;
    EXPECT_FALSE(channel->attachTo(node(out, -1)));
    channel->release();
    device->release();
}

TEST_F(MidiDeviceParametersTest, EveryHardwareChannelGetsVolumeAndPanOnEachActivation)
{
    studio->addDevice(interface, 0);
    interface->retain(); // the fixture releases its own reference
    studio->activate();
    // The output's sixteen channels; the input's channels cannot be bound.
    ASSERT_EQ(PMidiDeviceManager::getDefaultChannelParamsCount(), 16);
    PMidiDefaultChannelParams* third = PMidiDeviceManager::getDefaultChannelParams(2);
    ASSERT_EQ(third->getSubParameterCount(), 2);
    PSubMidiParameter* volume = third->getSubParameter(0);
    PSubMidiParameter* pan = third->getSubParameter(1);
    EXPECT_EQ(volume->getTag(), 1025);
    EXPECT_EQ(pan->getTag(), 1026);
    EXPECT_EQ(volume->getOwnValue()->getValue(), 127);
    EXPECT_EQ(pan->getOwnValue()->getValue(), 63) << "not 64";
    EXPECT_EQ(volume->getTarget()->getNode(), node(out, third->getHardwareChannel()));

    // Automation by the mirror's tag: the hardware's tag and its share of the range.
    int32_t tag = 1025;
    double normalized = 0.5;
    ASSERT_TRUE(third->processParameterEvent(tag, normalized));
    EXPECT_EQ(tag, volume->getTarget()->getTag());
    EXPECT_DOUBLE_EQ(normalized, 63.0 / 127.0);
    tag = 99;
    EXPECT_FALSE(third->processParameterEvent(tag, normalized));

    studio->deactivate();
    studio->activate();
    EXPECT_EQ(PMidiDeviceManager::getDefaultChannelParamsCount(), 32) << "two activations, two objects each";
    // Two mirrors of one hardware parameter keep it until both are gone.
    EXPECT_EQ(volume->getTarget()->getMirrorCount(), 2);
    studio->deactivate();
}

}} // namespace
} // namespace lumetra::test
