/*
 * Exercises a device laid over a tree of nodes: the port pairs made for the tree, the path of an
 * event from an input to an output, the preset banks shared out to the nodes, and the stored
 * bytes. Most tests start from sixteenChannels, whose root has sixteen channel children. Ports
 * exist only after createPorts has run on the root, and it has to run again when port-level nodes
 * are added. The tests release the device and not the nodes below it, but they do release the
 * banks they made.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PPresetBank.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "ui/controls/UValue.h"

using namespace lumetra;
using lumetra::stored::Fixture;
using lumetra::testing::sixteenChannels;

namespace {

// A bank of no presets: the device's banks are only held and handed on here.
class Bank : public PPresetBank {
public:
    explicit Bank(const char* name) : PPresetBank(name) {}
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return 0; }
    const char* getPresetName(int32_t) const override { return nullptr; }
    int32_t findCurrentPreset(PDeviceNode*) override { return -1; }
};

// Keeps only the first data byte, the note number of a note event, and ignores the index, so each
// input under test needs a sink of its own.
class Sink : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override { notes.push_back(event->getData1()); }
    std::vector<int32_t> notes;
};

class MidiParameterDeviceTest : public ::testing::Test {
protected:
    // Runs once, before the first test makes a device.
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
};

} // namespace

TEST_F(MidiParameterDeviceTest, TheRootOfSixteenChannelsGetsTheOnlyPortPair)
{
    PMidiParameterDevice* device = sixteenChannels("Synth");
    PMidiDeviceNode* root = device->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getDevice(), device);
    EXPECT_TRUE(root->createPorts());
    ASSERT_EQ(device->getNumOutputs(), 1);
    ASSERT_EQ(device->getNumInputs(), 1);
    EXPECT_STREQ(device->getOutput(0)->getPortName().text(), "Synth");
    EXPECT_EQ(static_cast<PParamDeviceOutput*>(device->getOutput(0))->getIndex(), 0);
    EXPECT_EQ(static_cast<PParamDeviceInput*>(device->getInput(0))->getInputIndex(), 0);
    for (int32_t i = 0; i < 16; ++i) {
        auto* channel = static_cast<PMidiDeviceNode*>(root->getChild(i));
        EXPECT_EQ(channel->getRouting().index, i);
        EXPECT_EQ(channel->getDevice(), device);
        // Channel nodes make no ports of their own; all sixteen share the output made for the
        // root.
        EXPECT_EQ(channel->getOutputPort(), device->getOutput(0));
    }
    // Made once.
    EXPECT_TRUE(root->createPorts());
    EXPECT_EQ(device->getNumOutputs(), 1);

    // A port-level node below a group is named device + " " + node; the index is the
    // number of inputs before it.
    auto* group = new PMidiDeviceNode(nullptr, "Group", root, -1);
    // Two nodes join the tree but only one pair is added: the group itself gets no ports, and the
    // part inside it gets the pair with index 1.
    root->addChild(group);
    auto* part = new PMidiDeviceNode(nullptr, "Part A", group, -1);
    group->addChild(part);
    EXPECT_TRUE(root->createPorts());
    ASSERT_EQ(device->getNumOutputs(), 2);
    EXPECT_STREQ(device->getOutput(1)->getPortName().text(), "Synth Part A");
    EXPECT_EQ(static_cast<PParamDeviceOutput*>(device->getOutput(1))->getIndex(), 1);

    // Renaming the device renames root and ports, keeping what followed the old name.
    device->setName("Lead");
    EXPECT_STREQ(device->getName().text(), "Lead");
    EXPECT_STREQ(root->getName().text(), "Lead");
    EXPECT_STREQ(device->getOutput(0)->getPortName().text(), "Lead");
    EXPECT_STREQ(device->getOutput(1)->getPortName().text(), "Lead Part A");
    // Inputs are renamed along with the outputs: "Synth" is cut from the front of "Synth Part A"
    // and " Part A" stays behind the new name.
    EXPECT_STREQ(device->getInput(1)->getPortName().text(), "Lead Part A");
    device->release();

    // A node outside any device makes no ports.
    auto* lonely = new PMidiDeviceNode(nullptr, "Alone", nullptr, -1);
    EXPECT_FALSE(lonely->createPorts());
    lonely->release();
}

// The second port pair is needed to tell routing by index from sending to every output.
TEST_F(MidiParameterDeviceTest, AnEventAtAnInputLeavesOnTheOutputOfItsIndexOnly)
{
    PMidiParameterDevice* device = sixteenChannels("Synth");
    auto* group = new PMidiDeviceNode(nullptr, "Group", device->getRoot(), -1);
    device->getRoot()->addChild(group);
    auto* part = new PMidiDeviceNode(nullptr, "B", group, -1);
    group->addChild(part);
    ASSERT_TRUE(device->getRoot()->createPorts());
    ASSERT_EQ(device->getNumInputs(), 2);
    Sink first, second;
    auto* in0 = new PMidiInput(nullptr, "Hardware 1", &first);
    auto* in1 = new PMidiInput(nullptr, "Hardware 2", &second);
    ASSERT_TRUE(device->getOutput(0)->connect(in0));
    ASSERT_TRUE(device->getOutput(1)->connect(in1));
    auto* note = new PMidiEvent(0x90, 60, 100);
    // The event enters at input 1, the device passes it to output 1, and the connected in1 hands
    // it to the second sink.
    device->getInput(1)->receiveEvent(note);
    EXPECT_TRUE(first.notes.empty());
    EXPECT_EQ(second.notes, (std::vector<int32_t>{60}));
    device->handleMidiEvent(7, note); // no output of that index: dropped
    EXPECT_EQ(second.notes.size(), 1u);
    note->release();
    // The connections are undone while both ends still exist; the inputs are released after that.
    device->getOutput(0)->disconnectAll();
    device->getOutput(1)->disconnectAll();
    in0->release();
    in1->release();
    device->release();
}

// Fifteen channels start on bank A and channel 5 is moved to B beforehand, so removing A meets
// both nodes that need a replacement and one that already has it.
TEST_F(MidiParameterDeviceTest, RemovingABankRetargetsTheNodesThatUsedIt)
{
    auto* a = new Bank("A");
    auto* b = new Bank("B");
    PMidiParameterDevice* device = sixteenChannels("Synth", a);
    // A null bank is refused, and the bank count below shows that it left no entry.
    EXPECT_FALSE(device->addBank(nullptr));
    device->addBank(a);
    device->addBank(b);
    auto* other = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(5));
    other->removeBank(a);
    other->addBank(b);

    EXPECT_TRUE(device->removeBank(a));
    // A bank that is no longer listed gives false, and the second call leaves the nodes as they
    // are.
    EXPECT_FALSE(device->removeBank(a));
    EXPECT_EQ(device->getBankCount(), 1);
    for (int32_t i = 0; i < 16; ++i) {
        auto* node = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(i));
        // Exactly one bank each: the fifteen others get B in place of A, and node 5 does not
        // receive B a second time.
        ASSERT_EQ(node->getPresetBankCount(), 1) << i;
        EXPECT_EQ(node->getPresetBank(0), b) << i;
    }
    // With no bank left the nodes keep none: nothing null takes its place.
    EXPECT_TRUE(device->removeBank(b));
    auto* first = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(0));
    EXPECT_EQ(first->getPresetBankCount(), 0);
    device->release();
    // The test holds its own reference to each bank, so these releases are needed although the
    // device has gone.
    a->release();
    b->release();
}

// The menu's value is an index into the device's bank list, while the node holds the bank itself.
// Choosing an entry turns the index into a bank, and reading the value turns the bank back into an
// index.
TEST_F(MidiParameterDeviceTest, AChannelNodesBankMenuListsTheDevicesBanksAndMakesTheChosenOneCurrent)
{
    auto* a = new Bank("A");
    auto* b = new Bank("B");
    auto* c = new Bank("C");
    PMidiParameterDevice* device = sixteenChannels("Synth", a);
    for (Bank* bank : {a, b, c})
        device->addBank(bank);
    auto* channel = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(3));
    EXPECT_EQ(device->getRoot()->getBankMenuValue(), nullptr) << "the root is no channel node";
    UStringListValue* menu = channel->getBankMenuValue();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->countStrings(), 3);
    EXPECT_STREQ(menu->getStringAt(2), "C");
    EXPECT_EQ(menu->getValue(), 0);
    EXPECT_TRUE(menu->isEnabled());

    // Entry 2, as the option menu chooses it: the third bank leads the node's banks.
    menu->changeValue(2);
    // The chosen bank replaces the old one instead of joining it, so the count stays at 1 and the
    // neighbouring channel keeps A.
    ASSERT_EQ(channel->getPresetBankCount(), 1);
    EXPECT_EQ(channel->getPresetBank(0), c);
    EXPECT_EQ(static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(4))->getPresetBank(0), a);
    EXPECT_EQ(channel->getBankMenuValue()->getValue(), 2);
    menu->changeValue(0);
    EXPECT_EQ(channel->getPresetBank(0), a);
    device->release();

    // A device without banks offers a disabled menu.
    PMidiParameterDevice* bare = sixteenChannels("Bare");
    UStringListValue* none = static_cast<PMidiDeviceNode*>(bare->getRoot()->getChild(0))->getBankMenuValue();
    // Having no banks is not the same as being no channel node: the menu exists here but is empty
    // and disabled, where the root above returned null.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->countStrings(), 0);
    EXPECT_FALSE(none->isEnabled());
    bare->release();
    for (Bank* bank : {a, b, c})
        bank->release();
}

TEST_F(MidiParameterDeviceTest, ADeviceIsStoredAsItsRootItsStateAndItsBanks)
{
    auto* root = new PMidiDeviceNode(nullptr, "Synth", nullptr, -1);
    auto* device = new PMidiParameterDevice(root, "Synth");
    // Builds the expected bytes by hand, with the root's record nested inside the device's. The
    // version argument goes into the device's record only; the root's stays the same in every
    // case.
    auto record = [](int32_t version) {
        Fixture f;
        f.begin({"PMidiParameterDevice", "PDevice", "PDeviceNode", "FNode", "FShared", "CmObject"})
            .i32(0x4D504420).i32(version);
        f.begin({"PMidiDeviceNode", "PDeviceNode"}).i32(0x504D444E).i32(0).i8(-1).i16(0).i32(0);
        f.i32(2).text("").text("").i32(-1).i32(0).i32(0).text("Synth").raw({2, 0}).end();
        f.text("Synth").raw({2, 0}).i32(0).end();
        return f;
    };
    // A new device is written as version 0. Comparing hex text makes a mismatch readable in the
    // failure message.
    EXPECT_EQ(stored::hex(stored::written(device)), stored::hex(record(0).bytes));
    device->release();

    // Tests both edges of the accepted range: 0 and 100 load, while -1 and 101, one step outside,
    // give no device.
    for (auto [version, loads] : {std::pair{-1, false}, {0, true}, {100, true}, {101, false}}) {
        // A failed read and an object of the wrong class both end as null here, so one check
        // covers the two.
        auto* back = dynamic_cast<PMidiParameterDevice*>(stored::readBack(record(version).bytes, "PDevice"));
        EXPECT_EQ(back != nullptr, loads) << version;
        if (!back)
            continue;
        ASSERT_NE(back->getRoot(), nullptr);
        // Loading must also link the root back to the device that read it, not just restore the
        // tree.
        EXPECT_EQ(back->getRoot()->getDevice(), back);
        EXPECT_STREQ(back->getName().text(), "Synth");
        back->release();
    }
    // Without a root nothing is written.
    auto* empty = new PMidiParameterDevice();
    // Writing a device with no root leaves the output empty, without even a class header.
    EXPECT_TRUE(stored::written(empty).empty());
    empty->release();
}
