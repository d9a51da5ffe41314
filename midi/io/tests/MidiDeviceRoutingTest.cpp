// Installed devices in the studio: listed under their manager with unique names, their
// nodes connected to the interface ports their routing names while they are active, and
// the queries that find the hardware, the studio target and the node of a port.
#include <gtest/gtest.h>

#include "devices/ui/PPresetChoiceValue.h"

#include <string>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmString.h"
#include "devices/ui/PPortValue.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/windows/UView.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/PMidiRomBank.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/PSoundScript.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "midi/io/tests/MidiIoTestSupport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using lumetra::testing::sixteenChannels;

// A device that writes down the messages its ports pass it, with the text and port
// objects they carry.
class Ear : public PDevice {
public:
    explicit Ear(const char* name) : PDevice(name)
    {
        addInput(new PMidiInput(this, "in"), true);
        addOutput(new PMidiOutput(this, "out"), true);
    }
    CmObject* clone() const override { return nullptr; }
    bool handleMessage(FMessage* message) override
    {
        std::string text;
        for (const char* key : {"DeviceName", "PortName"})
            if (auto* name = dynamic_cast<CmString*>(message->getObject(key)))
                text = name->text();
        heard.push_back({message->is("ConnectMidiThru")     ? "thru"
                         : message->is("DisconnectMidiThru") ? "unthru"
                         : message->is("Flush Track")        ? "flush"
                         : message->is("DeviceWasRenamed")   ? "device"
                         : message->is("PortWasRenamed")     ? "port"
                                                             : "other",
                         text, message->getObject("Input")});
        return true;
    }
    struct Heard {
        std::string what;
        std::string text;
        CmObject* input;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
};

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
        if (uninstallManager_)
            PMidiDeviceManager::install(nullptr);
        while (manager->getDeviceCount() > 0)
            manager->removeDeviceAt(0);
        manager->release();
        MidiIoTest::TearDown();
    }
    // The manager installed over the active studio with "Synth" routed to "out-1" on one
    // script bank of the patches; the bank, null when the device is not installed. The
    // manager is uninstalled at the test's end.
    PSoundscriptBank* installScriptBankDevice(const std::vector<PSoundScriptPatch>& patches, PMidiParameterDevice*& device)
    {
        // Suites before this one may have shut the catalogue and the registry down.
        if (!FInitializer::runAll())
            return nullptr;
        if (midi_catalogue::getCount() == 0)
            midi_catalogue::build();
        if (!MidiFilterRegistry::get())
            MidiFilterRegistry::startUp();
        studio->activate();
        PMidiDeviceManager::install(manager);
        uninstallManager_ = true;
        auto* bank = new PSoundscriptBank;
        device = routedTo("Synth", "out-1");
        device->addBank(bank);
        bank->release();
        if (!manager->addDevice(device))
            return nullptr;
        for (const PSoundScriptPatch& patch : patches)
            if (!bank->addPatch(patch))
                return nullptr;
        return bank;
    }
    static PSoundScriptPatch patch(const char* name, int32_t program, int8_t msb, int8_t lsb)
    {
        return lumetra::testing::scriptPatch(name, program, msb, lsb);
    }
    bool uninstallManager_ = false;

    // A device of sixteen channels whose root sends to the port of the interface.
    PMidiParameterDevice* routedTo(const char* name, const char* port)
    {
        PMidiParameterDevice* device = sixteenChannels(name);
        device->getRoot()->getRouting().initDevicePort("Test MIDI", port);
        device->getRoot()->getRouting().index = -1;
        return device;
    }
    // An "Ear" in the active studio and an installed device whose root sends to its
    // input; null when the device is not installed.
    PMidiParameterDevice* installedBeforeEar(Ear*& ear)
    {
        ear = new Ear("Ear");
        studio->addDevice(ear, 0);
        studio->activate();
        PMidiParameterDevice* device = sixteenChannels("Synth");
        device->getRoot()->getRouting().initDevicePort("Ear", "in");
        return manager->addDevice(device) ? device : nullptr;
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

    // The track's flush goes through the device: what it queued at the socket goes.
    auto* later = makeEvent(0x92, 62, 90, 20.0, 1.0);
    later->setSource(&track);
    track.sendEvent(later);
    later->release();
    EXPECT_GT(out->getQueuedCount(), 0);
    track.flushEvents(&track);
    EXPECT_EQ(out->getQueuedCount(), 0);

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

TEST_F(MidiDeviceRoutingTest, ThruAndFlushReachTheHardwareBehindTheOutputOfTheInputsIndex)
{
    Ear* ear = nullptr;
    PMidiParameterDevice* device = installedBeforeEar(ear);
    ASSERT_NE(device, nullptr);
    PPort* hardware = ear->getInput(0);
    ASSERT_TRUE(device->getOutput(0)->isConnectedTo(hardware));

    for (const char* name : {"ConnectMidiThru", "DisconnectMidiThru"}) {
        FMessage thru(name);
        thru.setObject("Input", device->getInput(0), 0);
        EXPECT_TRUE(device->handleMessage(&thru));
        // The hardware port stands for the device's own input.
        EXPECT_EQ(thru.getObject("Input"), hardware);
    }
    FMessage flush("Flush Track");
    EXPECT_TRUE(device->handleMessage(&flush));
    EXPECT_EQ(ear->heard, (std::vector<Ear::Heard>{{"thru", "", hardware}, {"unthru", "", hardware},
                                                   {"flush", "", nullptr}}));

    // No input, an input of no partner, an unconnected partner: not handled.
    ear->heard.clear();
    FMessage bare("ConnectMidiThru");
    EXPECT_FALSE(device->handleMessage(&bare));
    PMidiInput stray(nullptr, "stray", nullptr, 1);
    bare.setObject("Input", &stray, 0);
    EXPECT_FALSE(device->handleMessage(&bare));
    device->deactivatePorts(false);
    bare.setObject("Input", device->getInput(0), 0);
    EXPECT_FALSE(device->handleMessage(&bare));
    EXPECT_TRUE(device->handleMessage(&flush));
    EXPECT_TRUE(ear->heard.empty());
}

TEST_F(MidiDeviceRoutingTest, RenamesAreToldToConnectedPortsAndKeepTheRoutingCurrent)
{
    Ear* ear = nullptr;
    PMidiParameterDevice* device = installedBeforeEar(ear);
    ASSERT_NE(device, nullptr);
    // A track-like output sends to the device's input.
    ASSERT_TRUE(ear->getOutput(0)->connect(device->getInput(0)));

    device->setName("Lead");
    EXPECT_STREQ(device->getInput(0)->getPortName().text(), "Lead");
    EXPECT_EQ(ear->heard, (std::vector<Ear::Heard>{{"device", "Lead", nullptr},
                                                   {"port", "Lead", nullptr},
                                                   {"device", "Lead", nullptr},
                                                   {"port", "Lead", nullptr}}));

    // The hardware renamed: only a message through the node's own output changes the
    // stored names.
    const PortReference& routing = device->getRoot()->getRouting();
    FMessage renamed("DeviceWasRenamed");
    renamed.setObject("DeviceName", new CmString("Ear B"), 1);
    EXPECT_TRUE(device->handleMessage(&renamed));
    EXPECT_STREQ(routing.deviceName.text(), "Ear");
    EXPECT_TRUE(device->getOutput(0)->handleMessage(&renamed));
    EXPECT_STREQ(routing.deviceName.text(), "Ear B");
    FMessage port("PortWasRenamed");
    port.setObject("PortName", new CmString("in 2"), 1);
    EXPECT_TRUE(device->getOutput(0)->handleMessage(&port));
    EXPECT_STREQ(routing.portName.text(), "in 2");
    EXPECT_STREQ(routing.deviceName.text(), "Ear B");
    ear->getOutput(0)->disconnectAll();
}

TEST_F(MidiDeviceRoutingTest, AChoiceInTheNodesPortValueRoutesItAnew)
{
    studio->activate();
    auto* second = new RecordingOutSocket(interface, "out-2");
    interface->addInput(second, true);
    PMidiParameterDevice* device = routedTo("Synth", "out-1");
    ASSERT_TRUE(manager->addDevice(device));
    PMidiDeviceNode* root = device->getRoot();
    PParamDeviceOutput* output = root->getOutputPort();

    auto* value = dynamic_cast<PPortValue*>(root->queryParameterKind5(PMidiDeviceNode::kPortValueTag));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value, root->getPortValue());
    EXPECT_EQ(value->getOwner(), root);
    EXPECT_EQ(value->getTag(), 4008);
    EXPECT_EQ(value->getPort(), output);
    EXPECT_EQ(root->queryParameterKind5(4007), nullptr);

    // The row of the second socket among the candidates.
    int32_t row = -1;
    for (int32_t r = 0; r <= value->getMax() && row < 0; ++r)
        if (const int32_t index = value->getPortIndex(r); index > 0 && studio->getPort(index, true, "PMidiEvent", 61) == second)
            row = r;
    ASSERT_GT(row, 0);
    // Chosen as a menu control chooses.
    value->changeValue(row);
    const PortReference& routing = root->getRouting();
    EXPECT_EQ(routing.kind, PortReference::kDevicePort);
    EXPECT_STREQ(routing.deviceName.text(), "Test MIDI");
    EXPECT_STREQ(routing.portName.text(), "out-2");
    EXPECT_EQ(routing.index, -1); // the root's channel
    EXPECT_TRUE(output->isConnectedTo(second));
    EXPECT_FALSE(output->isConnectedTo(out));
    EXPECT_EQ(connectionRecords(output), 1);

    // No port: no routing, no connection.
    value->changeValue(0);
    EXPECT_EQ(routing.kind, PortReference::kNone);
    EXPECT_STREQ(routing.deviceName.text(), "");
    EXPECT_EQ(routing.index, -1);
    EXPECT_EQ(output->isConnected(), 0);
    EXPECT_EQ(connectionRecords(output), 0);
}

TEST_F(MidiDeviceRoutingTest, TheSetupPanelHoldsThePortMenuAndTheChannelsBankViewsOneBelowTheOther)
{
    studio->activate();
    PMidiParameterDevice* device = routedTo("Synth", "out-1");
    ASSERT_TRUE(manager->addDevice(device));
    PMidiDeviceNode* root = device->getRoot();
    auto* channel = static_cast<PMidiDeviceNode*>(root->getChild(0));

    // A channel node's panel is its bank view: its name, then the bank menu 10 to the right.
    UView* bank = channel->createView(PMidiDeviceNode::kSetupPanelKind);
    ASSERT_NE(bank, nullptr);
    std::vector<UView*> parts;
    bank->getChildren(parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_STREQ(parts[0]->getName().text(), "Channel 1");
    auto* menu = dynamic_cast<UOptionMenu*>(parts[1]);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getValue(), channel->getBankMenuValue());
    EXPECT_EQ(parts[1]->getFrame().left, parts[0]->getFrame().right + 10);
    EXPECT_EQ(parts[1]->getFrame().getWidth(), 100);
    EXPECT_EQ(parts[1]->getFrame().getHeight(), 16);
    bank->release();

    // The root's panel: a frame of its name with the port menu, then sixteen bank views.
    UView* panel = device->createView(PMidiDeviceNode::kSetupPanelKind);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isA("UFrame"));
    EXPECT_STREQ(panel->getName().text(), "Synth");
    std::vector<UView*> rows;
    panel->getChildren(rows);
    ASSERT_EQ(rows.size(), 17u);
    auto* port = dynamic_cast<UOptionMenu*>(rows[0]);
    ASSERT_NE(port, nullptr);
    EXPECT_STREQ(port->getName().text(), "Test Out");
    EXPECT_EQ(port->getValue(), root->getPortValue());
    EXPECT_EQ(rows[0]->getFrame(), URect(5, 5, 150, 25));
    EXPECT_EQ(rows[1]->getFrame().left, 15);
    EXPECT_EQ(rows[1]->getFrame().top, 28);
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->getFrame().top, rows[i - 1]->getFrame().bottom + 3) << i;
    // Fitted to its content with margins of 10.
    EXPECT_GE(panel->getFrame().getHeight(), rows.back()->getFrame().bottom + 10);
    panel->release();

    // Other kinds, and a root without its ports, have no panel.
    EXPECT_EQ(root->createView(100), nullptr);
    PMidiParameterDevice* loose = sixteenChannels("Loose");
    EXPECT_EQ(loose->createView(PMidiDeviceNode::kSetupPanelKind), nullptr);
    loose->release();
}

TEST_F(MidiDeviceRoutingTest, APresetGoesOutOnTheChannelOfItsNodeAndBecomesItsProgram)
{
    PMidiParameterDevice* device = nullptr;
    PSoundscriptBank* bank = installScriptBankDevice({patch("Strings", 5, 1, 2)}, device);
    ASSERT_NE(bank, nullptr);
    auto* channel3 = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(3));
    ASSERT_TRUE(bank->transmitPreset(bank->getPreset(0), channel3));
    EXPECT_EQ(out->sent, (std::vector<Sent>{{-1.0, 0xB3, 0, 1}, {-1.0, 0xB3, 32, 2}, {-1.0, 0xC3, 5, 0}}));
    // Without a node nothing is sent.
    out->sent.clear();
    EXPECT_FALSE(bank->transmitPreset(bank->getPreset(0), nullptr));
    EXPECT_TRUE(out->sent.empty());
}

TEST_F(MidiDeviceRoutingTest, ANodesProgramChoiceListsItsBanksPresetsAndAChoiceSendsIt)
{
    PMidiParameterDevice* device = nullptr;
    PSoundscriptBank* bank = installScriptBankDevice({patch("Strings", 5, 1, 2), patch("Brass", 9, 0, 3)}, device);
    ASSERT_NE(bank, nullptr);
    auto* channel3 = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(3));
    ASSERT_TRUE(channel3->replaceCurrentBank(bank));
    PPresetChoiceValue* program = channel3->getPresetChoiceValue();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getMax(), 1);
    std::vector<std::string> listed;
    for (int32_t i = program->getMin(); i <= program->getMax(); ++i) {
        CmStr name;
        program->getStringForValue(i, name);
        listed.push_back(name.text());
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Strings", "Brass"}));

    // The user's choice goes out on the node's channel and stays its program.
    out->sent.clear();
    program->changeValue(1);
    EXPECT_EQ(out->sent, (std::vector<Sent>{{-1.0, 0xB3, 0, 0}, {-1.0, 0xB3, 32, 3}, {-1.0, 0xC3, 9, 0}}));
    EXPECT_EQ(program->getValue(), 1);
    CmStr shown;
    program->getString(shown);
    EXPECT_STREQ(shown.text(), "Brass");
}

}} // namespace
} // namespace lumetra::test
