// The installed devices as attribute trees, as a device setup file keeps them: the manager's
// "Devices", each device with its root and channel nodes, written as XML and read back, and
// the import that installs the devices a user picks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

using namespace lumetra;
using lumetra::testing::sixteenChannels;

namespace {

class MidiDeviceAttributesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }

    static std::string xmlOf(CmObject& object)
    {
        auto* tree = new FAttributes;
        EXPECT_TRUE(object.saveAttributes(*tree));
        FMemoryStream stream;
        {
            FXmlArchive archive(&stream, true);
            EXPECT_TRUE(archive.writeElement("MidiDevices", *tree));
        }
        tree->release();
        return std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
    }
};

// Reads a document; the archive lives as long as the reading.
struct Reading {
    explicit Reading(const std::string& text) : stream(new FMemoryStream()), archive(stream, false), tree(new FAttributes())
    {
        stream->write(text.data(), int64_t(text.size()));
        stream->rewind();
    }
    ~Reading()
    {
        tree->release();
        stream->release();
    }
    bool parse() { return archive.parseElement("MidiDevices", *tree); }

    FMemoryStream* stream;
    FXmlArchive archive;
    FAttributes* tree;
};

PMidiParameterDevice* routedSynth(const char* name)
{
    PMidiParameterDevice* device = sixteenChannels(name);
    device->getRoot()->getRouting().initDevicePort("MIDI System", "Loop 1");
    device->getRoot()->getRouting().index = -1;
    return device;
}

} // namespace

TEST_F(MidiDeviceAttributesTest, ANodeStoresItsChannelFlagAndOnlyARoutingOfADevice)
{
    struct Case {
        const char* what;
        int8_t channel;
        bool routed;
        bool channelKey;
        bool routingKeys;
    } cases[] = {
        {"a root without routing", -1, false, false, false},
        {"a routed root", -1, true, false, true},
        {"channel 1", 0, false, true, false},
        {"channel 16", 15, false, true, false},
    };
    for (const Case& c : cases) {
        auto* node = new PMidiDeviceNode(nullptr, "Node", nullptr, c.channel);
        if (c.routed)
            node->getRouting().initDevicePort("MIDI System", "Loop 1");
        auto* tree = new FAttributes;
        EXPECT_TRUE(node->saveAttributes(*tree)) << c.what;
        EXPECT_EQ(tree->getInt("DefChannel"), c.channel) << c.what;
        EXPECT_EQ(FAttributes::containsNamed(tree->getMembers(), "IsChannelNode"), c.channelKey) << c.what;
        for (const char* key : {"Connection Type", "Device Name", "Channel ID", "Port Name"})
            EXPECT_EQ(FAttributes::containsNamed(tree->getMembers(), key), c.routingKeys) << c.what << " " << key;
        tree->release();
        node->release();
    }

    // "IsChannelNode" of 0, and none at all, read as a node of no channel.
    for (const bool present : {true, false}) {
        auto* tree = new FAttributes;
        tree->setInt("DefChannel", 4);
        if (present)
            tree->setInt("IsChannelNode", 0);
        auto* node = new PMidiDeviceNode(nullptr, "Node", nullptr, 2);
        EXPECT_TRUE(node->loadAttributes(*tree));
        EXPECT_FALSE(node->isChannelNode()) << present;
        EXPECT_EQ(node->getOwnChannel(), 4);
        EXPECT_EQ(node->getRouting().kind, PortReference::kNone); // no "Connection Type": kept
        node->release();
        tree->release();
    }
}

TEST_F(MidiDeviceAttributesTest, TheManagersDevicesComeBackFromTheirXmlWithRootsChannelsAndRouting)
{
    PMidiDeviceManager manager;
    manager.addDevice(routedSynth("Synth"));
    manager.addDevice(sixteenChannels("Bass"));
    const std::string xml = xmlOf(manager);

    Reading reading(xml);
    ASSERT_TRUE(reading.parse());
    PMidiDeviceManager loaded;
    ASSERT_TRUE(loaded.loadAttributes(*reading.tree));
    ASSERT_EQ(loaded.getDeviceCount(), 2);
    PMidiParameterDevice* synth = loaded.getDevice(0);
    EXPECT_STREQ(synth->getName().text(), "Synth");
    PMidiDeviceNode* root = synth->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getDevice(), synth);
    EXPECT_EQ(root->getRouting().kind, PortReference::kDevicePort);
    EXPECT_STREQ(root->getRouting().deviceName.text(), "MIDI System");
    EXPECT_STREQ(root->getRouting().portName.text(), "Loop 1");
    EXPECT_EQ(root->getRouting().index, -1);
    EXPECT_FALSE(root->isChannelNode());
    ASSERT_EQ(root->getChildCount(), 16);
    for (int32_t channel = 0; channel < 16; ++channel) {
        auto* node = static_cast<PMidiDeviceNode*>(root->getChild(channel));
        EXPECT_TRUE(node->isTopChannelNode()) << channel;
        EXPECT_EQ(node->getChannel(), channel);
        EXPECT_EQ(node->getRouting().index, channel); // made with its ports at installation
    }
    // The installed copy has its port pair; stored again, it gives the same text.
    EXPECT_EQ(synth->getNumOutputs(), 1);
    EXPECT_STREQ(loaded.getDevice(1)->getName().text(), "Bass");
    EXPECT_EQ(xmlOf(loaded), xml);
}

TEST_F(MidiDeviceAttributesTest, AnImportInstallsOnlyThePickedDevicesOnce)
{
    PMidiDeviceManager source;
    source.addDevice(routedSynth("Synth"));
    source.addDevice(sixteenChannels("Bass"));
    source.addDevice(sixteenChannels("Pads"));
    Reading reading(xmlOf(source));
    ASSERT_TRUE(reading.parse());

    PMidiDeviceManager manager;
    std::vector<CmStr> names;
    ASSERT_TRUE(manager.beginImport(*reading.tree, names));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0].text(), "Synth");
    EXPECT_STREQ(names[2].text(), "Pads");
    // Indices outside the list, and one twice, install what they can, once.
    EXPECT_TRUE(manager.installImported({2, -1, 3, 2}));
    manager.endImport();
    EXPECT_EQ(manager.getPendingImportCount(), 0);
    ASSERT_EQ(manager.getDeviceCount(), 1);
    EXPECT_STREQ(manager.getDevice(0)->getName().text(), "Pads");
    EXPECT_EQ(manager.getDevice(0)->getNumOutputs(), 1);

    // Nothing pending installs nothing; a tree without devices begins no import.
    EXPECT_TRUE(manager.installImported({0}));
    auto* empty = new FAttributes;
    EXPECT_FALSE(manager.beginImport(*empty, names));
    empty->release();
    EXPECT_EQ(manager.getDeviceCount(), 1);
}

// A device setup file comes from someone else: its references may turn the node tree into a
// graph. Each such device is refused at the import, whole, and nothing of it is kept (a cycle
// of counted nodes would also never be freed); the same file without the reference imports.
TEST_F(MidiDeviceAttributesTest, AnImportRefusesADeviceWhoseNodesFormACycleOrShareANode)
{
    PMidiDeviceManager source;
    source.addDevice(sixteenChannels("Synth"));
    const std::string xml = xmlOf(source);
    // IDs: the device 1, its root node 2, the channel nodes 3 to 18.
    const auto childOf = [&](const char* node, const char* id) {
        const std::string name = std::string("<string name=\"Name\" value=\"") + node + "\"/>";
        std::string text = xml;
        const size_t at = text.find(name);
        EXPECT_NE(at, std::string::npos) << node;
        if (at != std::string::npos)
            text.insert(at + name.size(), std::string("<list name=\"Children\" type=\"obj\"><obj ID=\"") + id +
                                              "\"/></list>");
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        bool offered;
    } cases[] = {
        {"as written", xml, true},
        {"a channel lists itself", childOf("Channel 1", "3"), false},
        {"a channel lists its parent", childOf("Channel 1", "2"), false},
        {"a channel lists its device", childOf("Channel 16", "1"), false},
        {"a channel lists a channel placed before it", childOf("Channel 16", "3"), false},
        {"a channel lists a channel its parent lists after it", childOf("Channel 1", "4"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading reading(c.text);
        ASSERT_TRUE(reading.parse());
        PMidiDeviceManager manager;
        std::vector<CmStr> names;
        EXPECT_EQ(manager.beginImport(*reading.tree, names), c.offered);
        EXPECT_EQ(names.size(), c.offered ? 1u : 0u);
        // Installing what was offered makes its ports: a walk over every node.
        EXPECT_TRUE(manager.installImported({0}));
        manager.endImport();
        ASSERT_EQ(manager.getDeviceCount(), c.offered ? 1 : 0);
        if (c.offered) {
            EXPECT_EQ(manager.getDevice(0)->getRoot()->getChildCount(), 16);
        }
    }
}
