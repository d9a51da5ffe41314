// Installed devices in the studio: listed under their manager with unique names, their
// nodes connected to the interface ports their routing names while they are active, and
// the queries that find the hardware, the studio target and the node of a port.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "midi/io/tests/MidiIoTestSupport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using lumetra::testing::sixteenChannels;

class MidiDeviceRoutingTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        interface = new PMidiInterface("Test MIDI");
        out = new RecordingOutSocket(interface, "out-1");
        interface->addInput(out, true);
        studio->addDevice(interface, 0);
        manager = new PMidiDeviceManager;
    }
    void TearDown() override
    {
        while (manager->getDeviceCount() > 0)
            manager->removeDeviceAt(0);
        manager->release();
        MidiIoTest::TearDown();
    }
    // A device of sixteen channels whose root sends to the port of the interface.
    PMidiParameterDevice* routedTo(const char* name, const char* port)
    {
        PMidiParameterDevice* device = sixteenChannels(name);
        device->getRoot()->getRouting().initDevicePort("Test MIDI", port);
        device->getRoot()->getRouting().index = -1;
        return device;
    }
    int32_t connectionRecords(const PPort* port) const
    {
        int32_t count = 0;
        for (int32_t i = 0; const PConnection* connection = studio->getConnection(i); ++i)
            count += connection->ownPort == port ? 1 : 0;
        return count;
    }

    PMidiInterface* interface = nullptr;
    RecordingOutSocket* out = nullptr;
    PMidiDeviceManager* manager = nullptr;
};

TEST_F(MidiDeviceRoutingTest, InstalledDevicesJoinTheStudioUnderTheirManagerWithUniqueNames)
{
    studio->activate();
    PMidiParameterDevice* first = sixteenChannels("Synth");
    PMidiParameterDevice* second = sixteenChannels("Synth");
    ASSERT_TRUE(manager->addDevice(first));
    ASSERT_TRUE(manager->addDevice(second));
    EXPECT_EQ(studio->findDeviceByName("Synth"), first);
    EXPECT_EQ(studio->findDeviceByName("Synth 2"), second);
    EXPECT_EQ(studio->getDeviceFlags(second), PDeviceDescription::kNotListed | PDeviceDescription::kNotSaved);
    // The name reaches the root and the port pair, which the studio offers.
    EXPECT_STREQ(second->getRoot()->getName().text(), "Synth 2");
    EXPECT_STREQ(second->getInput(0)->getPortName().text(), "Synth 2");
    EXPECT_EQ(second->getParent(), manager);
    EXPECT_EQ(manager->getDevice(1), second);

    // Removed from the manager, gone from the studio and its ports with it.
    EXPECT_TRUE(manager->removeDevice(first));
    EXPECT_EQ(studio->findDeviceByName("Synth"), nullptr);
    EXPECT_EQ(manager->getDeviceCount(), 1);
    EXPECT_EQ(studio->findDeviceByName("Synth 2"), second);
}

TEST_F(MidiDeviceRoutingTest, AnActiveDeviceSendsThroughTheInterfacePortItsRoutingNames)
{
    studio->activate();
    PMidiParameterDevice* device = routedTo("Synth", "out-1");
    ASSERT_TRUE(manager->addDevice(device));
    PParamDeviceOutput* output = device->getRoot()->getOutputPort();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->isConnectedTo(out));
    EXPECT_EQ(connectionRecords(output), 1);

    // What a track sends to the device's input leaves on the interface's socket.
    PMidiOutput track(nullptr, "Track");
    ASSERT_TRUE(track.connect(device->getInput(0)));
    auto* note = makeEvent(0x92, 60, 100, -1.0);
    track.sendEvent(note);
    note->release();
    EXPECT_EQ(out->sent, (std::vector<Sent>{{-1.0, 0x92, 60, 100}}));

    // Activating again records nothing twice; deactivating undoes the connection.
    device->activatePorts();
    EXPECT_EQ(connectionRecords(output), 1);
    device->deactivatePorts(false);
    EXPECT_FALSE(output->isConnectedTo(out));
    EXPECT_EQ(connectionRecords(output), 0);
    device->activatePorts();
    EXPECT_TRUE(output->isConnectedTo(out));
    track.disconnectAll();
}

TEST_F(MidiDeviceRoutingTest, ARoutingToAMissingPortIsRecordedAndConnectsWhenThePortComes)
{
    studio->activate();
    PMidiParameterDevice* device = routedTo("Synth", "out-2");
    ASSERT_TRUE(manager->addDevice(device));
    PParamDeviceOutput* output = device->getRoot()->getOutputPort();
    EXPECT_EQ(output->isConnected(), 0);
    EXPECT_EQ(connectionRecords(output), 1);
    auto* later = new RecordingOutSocket(interface, "out-2");
    interface->addInput(later, true);
    studio->resolveConnections();
    EXPECT_TRUE(output->isConnectedTo(later));
}

TEST_F(MidiDeviceRoutingTest, NodesFindTheHardwareBehindThemAndTheNodeOfAPort)
{
    studio->activate();
    PMidiParameterDevice* device = routedTo("Synth", "out-1");
    manager->addDevice(device);
    PMidiDeviceNode* root = device->getRoot();
    auto* channel4 = static_cast<PMidiDeviceNode*>(root->getChild(3));
    // A channel node asks its root, whose output reaches the interface.
    EXPECT_EQ(PMidiDeviceNode::findHardwareNode(channel4, 3), interface->findPortNode(out, 3));
    EXPECT_EQ(PMidiDeviceNode::findHardwareNode(root, -1), interface->findPortNode(out, -1));
    // A hardware channel node answers itself outside 0 to 15 and asks its port otherwise.
    PDeviceNode* hardware3 = interface->findPortNode(out, 3);
    struct Case {
        int32_t channel;
        PDeviceNode* expected;
    } cases[] = {{-1, hardware3}, {16, hardware3}, {0, interface->findPortNode(out, 0)},
                 {15, interface->findPortNode(out, 15)}};
    for (const Case& c : cases)
        EXPECT_EQ(PMidiDeviceNode::findHardwareNode(hardware3, c.channel), c.expected) << c.channel;
    EXPECT_EQ(PMidiDeviceNode::findHardwareNode(interface, 3), nullptr);
    EXPECT_EQ(PMidiDeviceNode::findHardwareNode(nullptr, 3), nullptr);

    // The node of a port: the root for -1, the top channel node routed to the channel.
    PPort* input = device->getInput(0);
    EXPECT_EQ(device->findNodeForPort(input, -1), root);
    EXPECT_EQ(device->findNodeForPort(input, 3), channel4);
    EXPECT_EQ(device->findNodeForPort(device->getOutput(0), 15), root->getChild(15));
    EXPECT_EQ(device->findNodeForPort(input, 16), nullptr);
    EXPECT_EQ(device->findNodeForPort(nullptr, 3), nullptr);
    EXPECT_EQ(device->getPortLevelRoot(), root);

    // Targets: the hardware port and its channel nodes, each once.
    CmLinkedList targets;
    root->collectTargets(targets);
    ASSERT_EQ(targets.getCount(), 1);
    EXPECT_EQ(targets.at(0), interface->findPortNode(out, -1));

    // Without a connection the studio's device is the target of its root.
    device->deactivatePorts(false);
    CmLinkedList unrouted;
    root->collectTargets(unrouted);
    ASSERT_EQ(unrouted.getCount(), 1);
    EXPECT_EQ(unrouted.at(0), device);
}

}} // namespace
} // namespace lumetra::test
