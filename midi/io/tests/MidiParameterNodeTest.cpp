/*
 * Checks how the port and channel nodes of a MIDI interface keep parameters made from message
 * filters, and what goes out when a parameter gets a value. The fixture installs a fake manager,
 * then builds an interface with one output and one input socket. A Controller supplies the filter,
 * addParameter turns it into an entry with a tag, and sendParameterValue looks that tag up and
 * sends a value from 0 to 1 as a message. The recording socket keeps the messages in sent, where
 * the tests read them. Sending needs an installed manager.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/tests/MidiParameterTestSupport.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "ui/controls/UValue.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using lumetra::testing::Controller;

// Records the nodes given their default parameters.
class FakeManager : public PMidiDeviceManager {
public:
    bool attachDefaults(PMidiParameterNode& node) override
    {
        attached.push_back(node.getName().text());
        return true;
    }
    std::vector<std::string> attached;
};

// Notes its name when it is unbound, which is a bind call with a null node. The list belongs to
// the test, so it must exist whenever that call comes.
class BoundNode : public PMidiDeviceNode {
public:
    BoundNode(const char* name, std::vector<std::string>& order) : PMidiDeviceNode(name), order_(order) {}
    bool bind(PDeviceNode* node) override
    {
        if (!node)
            order_.push_back(getName().text());
        return PMidiDeviceNode::bind(node);
    }

private:
    std::vector<std::string>& order_;
};

class MidiParameterNodeTest : public MidiIoTest {
protected:
    // Controller's constructor takes the control change filter and the number slot from the
    // catalogue, so it must be built before a test makes one.
    static void SetUpTestSuite() { midi_catalogue::build(); }
    static void TearDownTestSuite() { midi_catalogue::clear(); }
    void SetUp() override
    {
        MidiIoTest::SetUp();
        PMidiDeviceManager::install(&manager);
        interface = new PMidiInterface("Test MIDI");
        out = new RecordingOutSocket(interface, "out-1");
        in = new PMidiInSocket(interface, "in-1");
        // Sides are seen from the interface: the output socket takes events in, so it is an input
        // here, and the input socket is an output.
        interface->addInput(out, true);
        interface->addOutput(in, true);
    }
    void TearDown() override
    {
        interface->release();
        PMidiDeviceManager::install(nullptr);
        MidiIoTest::TearDown();
    }
    PMidiParameterNode* node(PPort* port, int32_t channel)
    {
        // Channel -1 gives the port's own node and 0 to 15 a channel node. The cast is unchecked,
        // so the port must have that node.
        return static_cast<PMidiParameterNode*>(interface->findPortNode(port, channel));
    }

    FakeManager manager;
    PMidiInterface* interface = nullptr;
    RecordingOutSocket* out = nullptr;
    PMidiInSocket* in = nullptr;
};

TEST_F(MidiParameterNodeTest, TagsOfTheirOwnAreKeptAndOthersNumberedFrom4096)
{
    PMidiParameterNode* port = node(out, -1);
    struct Case {
        int32_t definitionTag;
        int32_t expected;
    };
    // Tags 0 to 4095 are kept. Others take the next number in order of adding: 5000 gives 4096, -1
    // gives 4097, and 4096 itself gives 4098, as that number is taken by then.
    const Case cases[] = {{7, 7}, {0, 0}, {4095, 4095}, {5000, 4096}, {-1, 4097}, {4096, 4098}, {4094, 4094}};
    for (const Case& c : cases) {
        // Each pass releases its filters at the end, yet the names are still read from the entries
        // below, and equal filters get an entry each.
        Controller source(7, c.definitionTag, "Volume", 100);
        PMidiParameter* entry = port->addParameter(source.specific);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getTag(), c.expected) << c.definitionTag;
        EXPECT_EQ(entry->getValue()->getTag(), c.expected);
        // The specific filter's default value, in the main slot's range.
        EXPECT_EQ(entry->getValue()->getValue(), 100);
        EXPECT_EQ(entry->getValue()->getMax(), 127);
    }
    EXPECT_EQ(port->getParameterCount(), 7);
    EXPECT_EQ(port->getParameterValue(3), 4096); // the tag at an index
    EXPECT_EQ(port->getParameterValue(7), -1);
    EXPECT_EQ(port->getParameterIndex(4097), 4);
    CmStr name;
    EXPECT_TRUE(port->getParameterName(4097, name));
    EXPECT_STREQ(name.text(), "Volume");
    EXPECT_FALSE(port->getParameterName(1234, name));
    EXPECT_NE(port->queryParameterKind5(7), nullptr);

    // A node whose tags stay below 4096 starts again at 4096.
    Controller high(1, 6000, nullptr);
    PMidiParameter* first = node(out, 3)->addParameter(high.specific);
    EXPECT_EQ(first->getTag(), 4096);
    EXPECT_STREQ(first->getName().text(), "");
    // A specific filter without a standard filter gives none.
    auto* bare = new MidiSpecificMessageFilter();
    EXPECT_EQ(port->addParameter(bare), nullptr);
    EXPECT_EQ(port->findParameter(bare), nullptr);
    bare->release();
    EXPECT_EQ(port->addParameter(nullptr), nullptr);
}

TEST_F(MidiParameterNodeTest, EntriesAreFoundByEqualStandardFiltersAndRemoved)
{
    PMidiParameterNode* port = node(out, -1);
    Controller volume(7, 7, "Volume");
    Controller pan(10, 10, "Pan");
    PMidiParameter* entry = port->addParameter(volume.specific);
    port->addParameter(pan.specific);
    // Another filter of the same message, under another name and tag, finds it.
    Controller again(7, 1025, "Other name");
    EXPECT_EQ(port->findParameter(again.specific), entry);
    EXPECT_TRUE(port->removeParameter(entry));
    EXPECT_EQ(port->findParameter(again.specific), nullptr);
    // Pan moves down from index 1 to 0 once the entry before it is gone.
    EXPECT_EQ(port->getParameterIndex(10), 0);
    Controller stray(11, 11, "Stray");
    PMidiParameterNode* other = node(out, 0);
    PMidiParameter* foreign = other->addParameter(stray.specific);
    EXPECT_FALSE(port->removeParameter(foreign));
    EXPECT_EQ(other->getParameterCount(), 1);
}

TEST_F(MidiParameterNodeTest, AChannelNodeSendsOnItsChannelThroughTheOutputSocket)
{
    Controller volume(7, 7, "Volume");
    PMidiParameterNode* channel9 = node(out, 9);
    channel9->addParameter(volume.specific);
    // 1.0 is the top of the range, so the data byte is 127; status 0xB0 plus channel 9 gives 0xB9.
    channel9->sendParameterValue(-1.0, 7, 1.0f);
    EXPECT_EQ(out->sent, (std::vector<Sent>{{-1.0, 0xB9, 7, 127}}));

    // The port node keeps the message's own channel.
    PMidiParameterNode* port = node(out, -1);
    port->addParameter(volume.specific);
    port->sendParameterValue(-1.0, 7, 0.0f);
    EXPECT_EQ(out->sent.back(), (Sent{-1.0, 0xB0, 7, 0}));

    // Applying an event also shows the value; the message truncates 0.5 × 127.
    channel9->applyParameterEvent(-1.0, 7, 0.5f);
    EXPECT_EQ(out->sent.back(), (Sent{-1.0, 0xB9, 7, 63}));
    // 0.5 × 127 is 63.5: the shown value rounds up to 64 while the message above carries 63.
    EXPECT_EQ(channel9->queryParameterKind5(7)->getValue(), 64);

    // A combined message gets the channel in both halves.
    Controller bank(midi_catalogue::getBankSelect14());
    // The Controller releases its standard filter when it goes, and this one is the catalogue's,
    // so it needs a reference of its own to give up.
    bank.standard->retain();
    PMidiParameterNode* channel3 = node(out, 3);
    PMidiParameter* entry = channel3->addParameter(bank.specific);
    ASSERT_NE(entry, nullptr);
    // Two 7-bit halves: 127 × 128 + 127 = 16383, sent as controller 0 for the high half and 32 for
    // the low.
    EXPECT_EQ(entry->getValue()->getMax(), 16383);
    channel3->sendParameterValue(-1.0, entry->getTag(), 1.0f);
    EXPECT_EQ(std::vector<Sent>(out->sent.end() - 2, out->sent.end()),
              (std::vector<Sent>{{-1.0, 0xB3, 0, 127}, {-1.0, 0xB3, 32, 127}}));

    // No entry, no message, an input socket's node, no manager: nothing is sent.
    const size_t count = out->sent.size();
    channel9->sendParameterValue(-1.0, 8, 1.0f);
    auto* empty = new MidiSimpleMessageFilter();
    Controller silent(new MidiStandardMessageFilter(empty, "Silent", 99));
    empty->release();
    channel9->addParameter(silent.specific);
    channel9->sendParameterValue(-1.0, 99, 1.0f);
    PMidiParameterNode* inChannel = node(in, 9);
    inChannel->addParameter(volume.specific);
    inChannel->sendParameterValue(-1.0, 7, 1.0f);
    EXPECT_FALSE(static_cast<PMidiChannelNode*>(inChannel)->isOutputNode());
    PMidiDeviceManager::install(nullptr);
    // The same call sent a message at the start of the test, so only the missing manager can stop
    // it here.
    channel9->sendParameterValue(-1.0, 7, 1.0f);
    EXPECT_EQ(out->sent.size(), count);
}

TEST_F(MidiParameterNodeTest, ActivationAttachesDefaultsAndDeactivationUnbindsLastToFirst)
{
    std::vector<std::string> unbound;
    PMidiParameterNode* port = node(out, -1);
    port->addChild(new BoundNode("first", unbound));
    port->addChild(new BoundNode("second", unbound));
    studio->addDevice(interface, 0);
    interface->retain(); // the fixture releases its own reference
    studio->activate();
    // Every channel node, then its port node, for both ports.
    ASSERT_EQ(manager.attached.size(), 34u);
    EXPECT_EQ(manager.attached[0], "Channel 1");
    // Two ports with 16 channel nodes and a port node each make 34, so index 16 is the output
    // socket's port node.
    EXPECT_EQ(manager.attached[16], "out-1");
    studio->deactivate();
    EXPECT_EQ(unbound, (std::vector<std::string>{"second", "first"}));
}

}} // namespace
} // namespace lumetra::test
