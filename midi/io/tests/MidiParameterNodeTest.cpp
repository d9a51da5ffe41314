#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "ui/controls/UValue.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class Source : public PMidiParameterSource {
public:
    Source(int32_t tag, const char* name, int32_t flags = 0)
        : definition_(new PMidiMessageDefinition(tag, name, 0, 127)), flags_(flags)
    {
    }
    ~Source() override { definition_->release(); }
    PMidiMessageDefinition* getMessageDefinition() const override { return definition_; }
    int32_t getFlags() const override { return flags_; }

private:
    PMidiMessageDefinition* definition_;
    int32_t flags_;
};

class NoDefinition : public PMidiParameterSource {
public:
    PMidiMessageDefinition* getMessageDefinition() const override { return nullptr; }
    int32_t getFlags() const override { return 0; }
};

// A controller message per parameter: controller = the tag, value = normalized × 127.
class ControllerMessage : public PMidiMessage {
public:
    ControllerMessage(uint8_t controller, uint8_t value) : controller(controller), value(value) {}
    uint8_t controller;
    uint8_t value;
};

class FakeManager : public PMidiDeviceManager {
public:
    PMidiMessage* makeMessage(PMidiParameter& parameter, float normalized) override
    {
        if (parameter.getTag() == 99)
            return nullptr;
        return new ControllerMessage(uint8_t(parameter.getTag() & 0x7F), uint8_t(normalized * 127.0f + 0.5f));
    }
    PMidiString* buildEvents(PMidiMessage* const* messages, int32_t count, double time) override
    {
        auto* events = new PMidiString();
        for (int32_t i = 0; i < count; ++i) {
            auto* message = static_cast<ControllerMessage*>(messages[i]);
            auto* event = new PMidiEvent(uint8_t(0xB0 | message->getChannel()), message->controller, message->value);
            event->setTime(time);
            events->addEvent(event);
        }
        return events;
    }
    bool attachDefaults(PMidiParameterNode& node) override
    {
        attached.push_back(node.getName().text());
        return true;
    }
    bool isSameDefinition(const PMidiMessageDefinition* a, const PMidiMessageDefinition* b) override
    {
        return a && b && a->getTag() == b->getTag();
    }
    std::vector<std::string> attached;
};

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
    void SetUp() override
    {
        MidiIoTest::SetUp();
        PMidiDeviceManager::install(&manager);
        interface = new PMidiInterface("Test MIDI");
        out = new RecordingOutSocket(interface, "out-1");
        in = new PMidiInSocket(interface, "in-1");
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
    const Case cases[] = {{7, 7}, {0, 0}, {4095, 4095}, {5000, 4096}, {-1, 4097}, {4096, 4098}, {4094, 4094}};
    for (const Case& c : cases) {
        Source source(c.definitionTag, "Volume");
        PMidiParameter* entry = port->addParameter(&source);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getTag(), c.expected) << c.definitionTag;
        EXPECT_EQ(entry->getValue()->getTag(), c.expected);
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
    Source high(6000, nullptr);
    PMidiParameter* first = node(out, 3)->addParameter(&high);
    EXPECT_EQ(first->getTag(), 4096);
    EXPECT_STREQ(first->getName().text(), "");
    NoDefinition empty;
    EXPECT_EQ(port->addParameter(&empty), nullptr);
    EXPECT_EQ(port->addParameter(nullptr), nullptr);
}

TEST_F(MidiParameterNodeTest, EntriesAreFoundByDefinitionAndRemoved)
{
    PMidiParameterNode* port = node(out, -1);
    Source volume(7, "Volume");
    Source pan(10, "Pan");
    PMidiParameter* entry = port->addParameter(&volume);
    port->addParameter(&pan);
    Source again(7, "Other name");
    EXPECT_EQ(port->findParameter(&again), entry);
    EXPECT_TRUE(port->removeParameter(entry));
    EXPECT_EQ(port->findParameter(&again), nullptr);
    EXPECT_EQ(port->getParameterIndex(10), 0);
    Source stray(11, "Stray");
    PMidiParameterNode* other = node(out, 0);
    PMidiParameter* foreign = other->addParameter(&stray);
    EXPECT_FALSE(port->removeParameter(foreign));
    EXPECT_EQ(other->getParameterCount(), 1);
}

TEST_F(MidiParameterNodeTest, AChannelNodeSendsOnItsChannelThroughTheOutputSocket)
{
    Source volume(7, "Volume");
    PMidiParameterNode* channel9 = node(out, 9);
    channel9->addParameter(&volume);
    channel9->sendParameterValue(-1.0, 7, 1.0f);
    EXPECT_EQ(out->sent, (std::vector<Sent>{{-1.0, 0xB9, 7, 127}}));

    // The port node keeps the message's own channel.
    PMidiParameterNode* port = node(out, -1);
    port->addParameter(&volume);
    port->sendParameterValue(-1.0, 7, 0.0f);
    EXPECT_EQ(out->sent.back(), (Sent{-1.0, 0xB0, 7, 0}));

    // Applying an event also shows the value.
    channel9->applyParameterEvent(-1.0, 7, 0.5f);
    EXPECT_EQ(out->sent.back(), (Sent{-1.0, 0xB9, 7, 64}));
    EXPECT_EQ(channel9->queryParameterKind5(7)->getValue(), 64);

    // No entry, no message, an input socket's node, no manager: nothing is sent.
    const size_t count = out->sent.size();
    channel9->sendParameterValue(-1.0, 8, 1.0f);
    Source silent(99, "Silent");
    channel9->addParameter(&silent);
    channel9->sendParameterValue(-1.0, 99, 1.0f);
    PMidiParameterNode* inChannel = node(in, 9);
    inChannel->addParameter(&volume);
    inChannel->sendParameterValue(-1.0, 7, 1.0f);
    EXPECT_FALSE(static_cast<PMidiChannelNode*>(inChannel)->isOutputNode());
    PMidiDeviceManager::install(nullptr);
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
    EXPECT_EQ(manager.attached[16], "out-1");
    studio->deactivate();
    EXPECT_EQ(unbound, (std::vector<std::string>{"second", "first"}));
}

}} // namespace
} // namespace lumetra::test
