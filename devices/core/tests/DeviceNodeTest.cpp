/*
 * Checks how a device node is named, answers parameter queries, talks to its automation, chooses
 * presets and is archived. Fakes stand around the node: an application that answers its request
 * for an automation, an automation that logs its calls as strings, and banks that log which preset
 * was selected. The tests compare these logs with exact lists, and use the shared journal where
 * the order between different objects matters. A test that makes an automation keeps its own
 * reference and releases it only after the device has been detached or destroyed.
 */
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "devices/core/PDeviceAutomation.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Turns each call into one string, so a test can compare a whole sequence at once. recordValue
// cuts the time to an integer: time 3.0 with value 7 gives "record 3 7".
class FakeAutomation : public PDeviceAutomation {
public:
    void setWriteEnabled(bool on) override { calls.push_back(on ? "write on" : "write off"); }
    void setReadEnabled(bool on) override { calls.push_back(on ? "read on" : "read off"); }
    bool recordValue(double time, PDeviceNode*, UValue* value) override
    {
        calls.push_back("record " + std::to_string(int(time)) + " " + std::to_string(value->getValue()));
        return true;
    }
    void applyEvent(CmObject*) override { calls.push_back("event"); }
    // A null node is how a device says that it is going away.
    void setDevice(PDeviceNode* node) override { calls.push_back(node ? "device" : "destroyed"); }
    std::vector<std::string> calls;
};

// The application that answers "CreateAutomation" by giving the node an automation.
class FakeApplication : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        if (!message->is("CreateAutomation"))
            return false;
        auto* node = static_cast<PDeviceNode*>(message->getObject("DeviceNode"));
        journal().push_back("CreateAutomation");
        ++requests;
        // The automation is in place before the message returns, so the node that asked can use it
        // at once.
        node->setAutomation(automation);
        return true;
    }
    // Held as a bare pointer; the test that sets it keeps the reference and releases it.
    FakeAutomation* automation = nullptr;
    int32_t requests = 0;
};

// A bank of `count` presets that remembers which one a node uses.
class TestBank : public PPresetBank {
public:
    TestBank(const char* name, int32_t count, FNode* parent = nullptr) : PPresetBank(name, parent), count_(count) {}
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return count_; }
    const char* getPresetName(int32_t) const override { return "preset"; }
    int32_t findCurrentPreset(PDeviceNode*) override { return current; }
    bool selectPreset(int32_t index, PDeviceNode* target) override
    {
        // Logs the index as this bank receives it, which shows whether a position in the whole
        // list was translated for a sub-bank.
        selected.push_back(index);
        return PPresetBank::selectPreset(index, target);
    }
    // Answered for whichever node asks. selectPreset leaves it alone, so a test that wants another
    // current preset sets it by hand.
    int32_t current = -1;
    std::vector<int32_t> selected;

private:
    int32_t count_;
};

class BankNode : public TestDevice {
public:
    BankNode(const char* name, PPresetBank* bank) : TestDevice(name), bank_(bank) {}
    // One bank at index 0, null for the rest. The node does not own the bank, so the tests declare
    // the bank first and it outlives the node.
    PPresetBank* getPresetBank(int32_t index) override { return index == 0 ? bank_ : nullptr; }

private:
    PPresetBank* bank_;
};

// Logs when its write switch is set.
class LoggingDevice : public TestDevice {
public:
    using TestDevice::TestDevice;
    void setWriteEnable(bool on) override
    {
        // Logged before the base class acts, so a journal entry that stands earlier was caused
        // before the switch was set, not by it.
        journal().push_back(on ? "setWriteEnable on" : "setWriteEnable off");
        TestDevice::setWriteEnable(on);
    }
};

class DeviceNodeTest : public StudioTest {
protected:
    void TearDown() override
    {
        // The application is shared by all nodes, and the fake one lived in the test body, which
        // has ended by now. The pointer is cleared first, so that taking down the studio cannot
        // reach it.
        PDeviceNode::setApplication(nullptr);
        StudioTest::TearDown();
    }
};

TEST_F(DeviceNodeTest, TheConstructionNameSurvivesAUniqueName)
{
    auto* parent = new PDeviceNode("Parent", nullptr);
    parent->addChild(new PDeviceNode("Audio", parent));
    auto* second = new PDeviceNode("Audio", parent);
    parent->addChild(second);
    // The second child named "Audio" becomes "Audio 2" under the same parent, while the
    // construction name keeps the text given to the constructor. A later setName leaves that text
    // alone too.
    EXPECT_STREQ(second->getName().text(), "Audio 2");
    EXPECT_STREQ(second->getConstructionName().text(), "Audio");
    second->setName("Other");
    EXPECT_STREQ(second->getConstructionName().text(), "Audio");
    PDeviceNode empty;
    EXPECT_TRUE(empty.getConstructionName().isEmpty());
    parent->release();
}

TEST_F(DeviceNodeTest, QueryKindsAnswerFromTheTable)
{
    TestDevice device("D");
    EXPECT_EQ(device.getParameterCount(), 3);
    EXPECT_EQ(device.getParameterValue(0), 1025);
    EXPECT_EQ(device.getParameterValue(2), 1027);
    // Three rows make 0 to 2 the valid indices. 3 and -1 lie just outside on either side and give
    // -1, which is no tag.
    EXPECT_EQ(device.getParameterValue(3), -1);
    EXPECT_EQ(device.getParameterValue(-1), -1);
    // Kind 2 returns the name as a pointer carried in the integer result, hence the cast back.
    EXPECT_STREQ(reinterpret_cast<const char*>(device.queryParameter(2, 1026, nullptr)), "pan");
    CmStr text;
    EXPECT_TRUE(device.getParameterName(1025, text));
    EXPECT_STREQ(text.text(), "volume");
    EXPECT_TRUE(device.getParameterText(1027, text, 2));
    EXPECT_STREQ(text.text(), "mute");
    EXPECT_FALSE(device.getParameterName(9999, text));
    EXPECT_TRUE(device.isParameterBracketed(1025));
    EXPECT_FALSE(device.isParameterBracketed(1026));
    // Kind 8 follows the numbers that end a table row: volume ends in 1, 1 and gives 1, pan ends
    // in 0, 0 and gives 0. Kind 9 gives 0 even for volume, so the two kinds are not
    // interchangeable.
    EXPECT_EQ(device.queryParameter(8, 1025, nullptr), 1);
    EXPECT_EQ(device.queryParameter(8, 1026, nullptr), 0);
    EXPECT_EQ(device.queryParameter(9, 1025, nullptr), 0);
    // An unknown tag gives 0, which a caller that expects a value pointer sees as null.
    EXPECT_EQ(device.queryParameter(5, 9999, nullptr), 0);
    // Kind 6 matches names exactly.
    EXPECT_EQ(device.getParameterTag("pan"), &device.pan);
    EXPECT_EQ(device.getParameterTag("Pan"), nullptr);
    EXPECT_EQ(device.getValue("volume"), &device.volume);
}

TEST_F(DeviceNodeTest, EveryValueRequestBindsTheValue)
{
    TestDevice device("D");
    // The request itself does the binding: owner, tag, edit brackets and the flag are set on the
    // way out, though the device's field was built with nothing but a range.
    UValue* first = device.queryParameterKind5(1025);
    ASSERT_EQ(first, &device.volume);
    EXPECT_EQ(first->getOwner(), &device);
    EXPECT_EQ(first->getTag(), 1025);
    EXPECT_TRUE(first->wantsEditBrackets());
    EXPECT_TRUE(first->getFlags() & PDeviceNode::kValueFlag4000);
    // Someone else changed the flags: the next request binds again.
    device.volume.setWantsEditBrackets(false);
    device.volume.setOwner(nullptr, 0);
    // The same object comes back with its binding renewed, so pointers that callers already hold
    // stay good.
    EXPECT_EQ(device.queryParameterKind5(1025), first);
    EXPECT_TRUE(first->wantsEditBrackets());
    EXPECT_EQ(first->getOwner(), &device);
    // Binding also clears: pan is not bracketed in the table, so a flag set by hand is taken away
    // again by the next request.
    device.pan.setFlagBits(PDeviceNode::kValueFlag4000, true);
    UValue* pan = device.getParameterTag("pan");
    EXPECT_FALSE(pan->getFlags() & PDeviceNode::kValueFlag4000);
    EXPECT_EQ(pan->getTag(), 1026);
    device.setParameterValue(1026, 40);
    EXPECT_EQ(device.getParameterInt(1026), 40);
    device.setParameterNormalized(1026, 0.5);
    // Half of the range 0 to 100.
    EXPECT_EQ(device.pan.getValue(), 50);
    // While a value is being edited, a normalized change is dropped: 1.0 would give 100, yet the
    // 50 stays.
    device.pan.setEditing(true);
    device.setParameterNormalized(1026, 1.0);
    EXPECT_EQ(device.pan.getValue(), 50);
}

TEST_F(DeviceNodeTest, ReadSwitchTellsTheAutomationAndSendsNoMessage)
{
    FakeApplication application;
    PDeviceNode::setApplication(&application);
    TestDevice device("D");
    auto* automation = new FakeAutomation;
    device.setAutomation(automation);
    UValue* read = device.getParameterTag("readEnable");
    EXPECT_EQ(read, device.getReadEnableValue());
    EXPECT_EQ(read->getTag(), PDeviceNode::kReadEnableTag);
    EXPECT_EQ(read->getOwner(), &device);
    // The change goes from the value to its owner, the device, and from there to the automation.
    // The application hears nothing, as the count of requests shows.
    read->changeValue(1);
    EXPECT_EQ(read->getValue(), 1);
    EXPECT_EQ(automation->calls, std::vector<std::string>{"read on"});
    EXPECT_EQ(application.requests, 0);
    // The device outlives the release below, and its destructor tells an attached automation that
    // it went. Detaching first keeps that call from reaching a freed object.
    device.setAutomation(nullptr);
    automation->release();
}

TEST_F(DeviceNodeTest, WriteSwitchAsksForAutomationOnceBeforeSwitching)
{
    FakeApplication application;
    auto* automation = new FakeAutomation;
    application.automation = automation;
    PDeviceNode::setApplication(&application);
    {
        LoggingDevice device("D");
        UValue* write = device.getParameterTag("writeEnable");
        EXPECT_EQ(write->getTag(), PDeviceNode::kWriteEnableTag);
        write->changeValue(1);
        EXPECT_EQ(application.requests, 1);
        // The request has to come first: with the switch set earlier, no automation would be there
        // yet to hear "write on".
        EXPECT_EQ(journal(), (std::vector<std::string>{"CreateAutomation", "setWriteEnable on"}));
        EXPECT_EQ(device.getAutomation(), automation);
        EXPECT_EQ(automation->calls, std::vector<std::string>{"write on"});
        write->changeValue(0);
        write->changeValue(1);
        // The automation is already attached, so switching off and on again sends no second
        // request.
        EXPECT_EQ(application.requests, 1);
        EXPECT_EQ(automation->calls, (std::vector<std::string>{"write on", "write off", "write on"}));
    }
    // The node told its automation that it went.
    EXPECT_EQ(automation->calls.back(), "destroyed");
    // The device has given back its reference and only the test's own is left.
    EXPECT_EQ(automation->getRetainCount(), 1);
    automation->release();

    TestDevice lone("E");
    // Setting the switch to 0 asks for nothing, even though this device has no automation: the
    // count stays at the 1 from the first device.
    lone.getWriteEnableValue()->changeValue(0);
    EXPECT_EQ(application.requests, 1);
}

TEST_F(DeviceNodeTest, BracketedEditsAreRecordedOthersApplied)
{
    TestDevice device("D");
    auto* automation = new FakeAutomation;
    device.setAutomation(automation);
    UValue* volume = device.queryParameterKind5(1025);
    volume->setValue(7);
    // volume is bracketed in its table row, so its time and value go to the automation. pan is
    // not, so the call after this one adds no record.
    device.automateValue(volume, 3.0);
    device.automateValue(device.queryParameterKind5(1026), 4.0);
    EXPECT_EQ(automation->calls, std::vector<std::string>{"record 3 7"});
    CmObject event;
    device.receiveAutomationEvent(&event);
    EXPECT_EQ(automation->calls.back(), "event");
    device.setAutomation(nullptr);
    automation->release();
}

TEST_F(DeviceNodeTest, ChangedFlagsReachTheWholeSubtree)
{
    auto* root = new PDeviceNode("Root", nullptr);
    auto* child = new PDeviceNode("Child", root);
    auto* grandchild = new PDeviceNode("Grandchild", child);
    auto* greatGrandchild = new PDeviceNode("Great", grandchild);
    root->addChild(child);
    child->addChild(grandchild);
    grandchild->addChild(greatGrandchild);
    EXPECT_FALSE(root->isChangedDeep());
    // Marked three levels below the root, so a check or a clear that stopped at the direct
    // children would fail here.
    greatGrandchild->markChanged();
    EXPECT_TRUE(root->isChangedDeep());
    root->clearChangedDeep();
    EXPECT_FALSE(root->isChangedDeep());
    // The question is answered upwards as well: the root counts as suppressed because a node far
    // below it is.
    greatGrandchild->setRefreshSuppressed(true);
    EXPECT_TRUE(root->isRefreshSuppressed());
    root->release();
}

TEST_F(DeviceNodeTest, ChoosingAPresetSelectsItInTheBankThatHoldsIt)
{
    TestBank root("Root", 2);
    auto* sub = new TestBank("Sub", 3, &root);
    root.addChild(sub);
    root.current = 1;
    BankNode node("N", &root);
    PPresetChoiceValue* choice = node.getPresetChoiceValue();
    ASSERT_NE(choice, nullptr);
    // The choice is made on the first request and starts at the bank's current preset. Later
    // requests return the same object.
    EXPECT_EQ(choice->getValue(), 1);
    EXPECT_EQ(choice->getOwner(), &node);
    EXPECT_EQ(node.getPresetChoiceValue(), choice);
    // Positions count through the root's own presets first and then the sub-bank's. The root holds
    // 0 and 1, so position 3 is 3 - 2 = 1 in "Sub", while the choice itself keeps 3.
    choice->changeValue(3);
    EXPECT_EQ(sub->selected, std::vector<int32_t>{1});
    EXPECT_EQ(choice->getValue(), 3);
    TestDevice bankless("B");
    EXPECT_EQ(bankless.getPresetChoiceValue(), nullptr);
}

// --- The archive form ----------------------------------------------------------------------

// The stored bytes of a node: name, then the given bytes.
FMemoryStream* nodeBytes(const char* name, std::initializer_list<uint8_t> bytes, int32_t index = -1)
{
    // The caller gets the stream with its one reference and has to release it.
    auto* stream = new FMemoryStream();
    CmStr(name).writeRaw(*stream);
    for (uint8_t byte : bytes)
        stream->writeUInt8(byte);
    // A negative index writes nothing, which is also how the truncated record is made.
    if (index >= 0)
        stream->writeInt32(index);
    stream->rewind();
    return stream;
}

TEST_F(DeviceNodeTest, ArchiveRoundTripKeepsThePresetIndex)
{
    TestBank bank("Bank", 8);
    BankNode node("Node", &bank);
    node.getPresetChoiceValue()->setValue(3);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(node.write(archive));
    }
    // name, 2, 1, int32 3
    ASSERT_EQ(stream.getSize(), int64_t(4 + 5 + 1 + 1 + 4));
    // The name fills bytes 0 to 8, so the version stands at 9 and the mark for a choice at 10. The
    // index takes 11 to 14 with its highest byte first, which puts the 3 at 14.
    EXPECT_EQ(stream.getBuffer()[9], 2);
    EXPECT_EQ(stream.getBuffer()[10], 1);
    EXPECT_EQ(stream.getBuffer()[14], 3);
    stream.rewind();
    BankNode copy("Other", &bank);
    {
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(copy.read(archive));
    }
    EXPECT_STREQ(copy.getName().text(), "Node");
    ASSERT_NE(copy.getPresetChoiceValue(), nullptr);
    EXPECT_EQ(copy.getPresetChoiceValue()->getValue(), 3);

    // Without a bank the same bytes fail.
    stream.rewind();
    TestDevice bankless("B");
    FBinaryArchive archive(&stream, false);
    EXPECT_FALSE(bankless.read(archive));
}

TEST_F(DeviceNodeTest, ArchiveVersionsZeroOneAndTwo)
{
    TestBank bank("Bank", 8);
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> bytes;
        int32_t index;
        bool result;
        int32_t choice; // -2: none
    };
    // The first byte is the version. After version 2, the next byte tells whether an index
    // follows. After version 0, the next byte may be 0 or 1 with the same effect, and 2 is
    // refused.
    const Case cases[] = {
        {"version 2 without a choice", {2, 0}, -1, true, -2},
        {"version 2 with a choice", {2, 1}, 5, true, 5},
        {"version 0 then 0", {0, 0}, -1, true, -2},
        {"version 0 then 1", {0, 1}, 6, true, 6},
        {"version 0 then 2 is damage", {0, 2}, -1, false, -2},
        {"version 0 at the end", {0}, -1, false, -2},
        {"version 2 truncated index", {2, 1}, -1, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FMemoryStream* stream = nodeBytes("Stored", c.bytes, c.index);
        BankNode node("Node", &bank);
        FBinaryArchive archive(stream, false);
        EXPECT_EQ(node.read(archive), c.result);
        // The name comes before the version byte, so a record that is refused later has already
        // renamed the node.
        EXPECT_STREQ(node.getName().text(), "Stored");
        if (c.choice == -2)
            EXPECT_EQ(node.getPresetChoiceValue() ? node.getPresetChoiceValue()->getValue() : -1,
                      bank.current); // none read: made on demand from the bank
        else
            EXPECT_EQ(node.getPresetChoiceValue()->getValue(), c.choice);
        stream->release();
    }
}

TEST_F(DeviceNodeTest, ArchiveVersionOneReadsAndDropsTheOldPresetList)
{
    FMemoryStream stream;
    {
        // The archive and the raw writes share one stream, so the order of the calls is the order
        // of the bytes: name, version, old list, marker.
        FBinaryArchive writer(&stream, true);
        CmStr("Old").writeRaw(stream);
        stream.writeUInt8(1);
        CmObject* old = FClassRegistry::getRegistry().createObject("PAvailableNodePresets");
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(writer.writeObject(old, false));
        old->release();
        stream.writeUInt8(0x55); // whatever follows belongs to the next reader
    }
    stream.rewind();
    TestBank bank("Bank", 4);
    BankNode node("Node", &bank);
    FBinaryArchive reader(&stream, false);
    EXPECT_TRUE(node.read(reader));
    EXPECT_STREQ(node.getName().text(), "Old");
    uint8_t next = 0;
    // Finding the marker shows that the node took the old list to its last byte and no further.
    // One byte too many or too few would shift whatever is read next.
    ASSERT_TRUE(stream.readUInt8(next));
    EXPECT_EQ(next, 0x55);
}

TEST_F(DeviceNodeTest, AttributesKeepTheSelectedPreset)
{
    TestBank bank("Bank", 8);
    BankNode node("Node", &bank);
    node.getPresetChoiceValue()->setValue(4);
    FAttributes attributes;
    ASSERT_TRUE(node.saveAttributes(attributes));
    // The key is part of the saved form: under another name, stored attributes would no longer
    // bring back the choice.
    EXPECT_EQ(attributes.getInt("Selected Preset"), 4);
    BankNode copy("Copy", &bank);
    ASSERT_TRUE(copy.loadAttributes(attributes));
    // The 4 can only come from the attributes, since the bank itself answers -1.
    EXPECT_EQ(copy.getPresetChoiceValue()->getValue(), 4);
}

TEST_F(DeviceNodeTest, TheDeviceTreeHasItsRootAndName)
{
    PDeviceTree tree;
    ASSERT_NE(tree.getRootNode(), nullptr);
    EXPECT_STREQ(tree.getRoot()->getName().text(), "Device Root");
    EXPECT_STREQ(tree.getName().text(), "Devices");
    auto* device = new TestDevice("D");
    EXPECT_TRUE(tree.addDevice(device));
    EXPECT_EQ(device->getParent(), tree.getRoot());
    auto* copy = static_cast<PDeviceTree*>(tree.clone());
    // A clone shares the root instead of copying the devices, so both trees show the same nodes.
    EXPECT_EQ(copy->getRoot(), tree.getRoot());
    copy->release();
    EXPECT_TRUE(tree.removeDevice(device));
    // Removal leaves the device with one reference, which now belongs to the test.
    EXPECT_EQ(device->getRetainCount(), 1);
    device->release();
}

}} // namespace
} // namespace lumetra::test
