// MIDI presets, ROM banks and the banks and devices made from patch-name scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/devicemanager/PSoundScript.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/PMidiRomBank.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace {

// Records the index shifts a bank tree announces.
struct ShiftWatch : CmObject {
    CmObject* clone() const override { return nullptr; }
    void update(CmObject* sender, int32_t hint) override
    {
        // Hint 1 tells of an index shift, which is read from the sender at once, during the call.
        // The cast is unchecked, so the watch may only depend on preset banks.
        if (hint != 1)
            return;
        int32_t first = 0, delta = 0;
        static_cast<PPresetBank*>(sender)->getIndexShift(first, delta);
        shifts.push_back({first, delta});
    }
    // Pairs of the first global index concerned and the change in count, negative for removals:
    // {5, -3} is three presets gone from index 5.
    std::vector<std::pair<int32_t, int32_t>> shifts;
};

class MidiRomBankTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override { PMidiDeviceManager::install(&manager); }
    void TearDown() override
    {
        // Index 0 is removed again and again since the rest move down; this runs while the manager
        // is still the installed one.
        while (manager.getDeviceCount() > 0)
            manager.removeDeviceAt(0);
        PMidiDeviceManager::install(nullptr);
    }
    // -1 for the program, the MSB or the LSB means that the script gave no such number.
    static PSoundScriptPatch patch(const char* name, int32_t program, int8_t msb, int8_t lsb)
    {
        return testing::scriptPatch(name, program, msb, lsb);
    }
    // Writes each message as hex followed by a bar, so one message of six bytes differs from two
    // of three: "B0 00 01 B0 20 02 | " is a single combined message. No messages give an empty
    // text.
    static std::string bytes(const PMidiPreset& preset)
    {
        std::string out;
        for (int32_t i = 0; i < preset.getMessageCount(); ++i)
            out += stored::hex(stored::bytesOf(*preset.getMessage(i))) + "| ";
        return out;
    }
    PMidiDeviceManager manager;
};

TEST_F(MidiRomBankTest, ScriptPatchesBecomeBankSelectThenProgram)
{
    struct Case {
        const char* title;
        PSoundScriptPatch patch;
        bool added;
        const char* messages; // channel 1 (0) as made
    };
    // The first byte is the status for channel 0, B0 for a controller and C0 for a program; 20 is
    // controller 32 in hex and 7F is 127. Program 0 must not be taken for a missing number, which
    // is -1.
    const Case cases[] = {
        {"both bank numbers: one 14-bit bank select", patch("Both", 5, 1, 2), true, "B0 00 01 B0 20 02 | C0 05 | "},
        {"only the MSB: controller 0", patch("Msb", 5, 3, -1), true, "B0 00 03 | C0 05 | "},
        {"only the LSB: controller 32", patch("Lsb", -1, -1, 4), true, "B0 20 04 | "},
        {"only a program", patch("Program", 127, -1, -1), true, "C0 7F | "},
        {"program 0 is a program", patch("Zero", 0, -1, -1), true, "C0 00 | "},
        {"no numbers: skipped", patch("None", -1, -1, -1), false, ""},
        {"no name: skipped", patch("", 5, 1, 2), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        PSoundscriptBank bank;
        EXPECT_EQ(bank.addPatch(c.patch), c.added);
        // A script bank starts empty, without the preset that a root PMidiRomBank has, so the
        // count shows directly if the patch went in.
        ASSERT_EQ(bank.getPresetCount(), c.added ? 1 : 0);
        if (c.added) {
            EXPECT_STREQ(bank.getPresetName(0), c.patch.name.text());
            EXPECT_EQ(bytes(*bank.getPreset(0)), c.messages);
        }
    }
}

TEST_F(MidiRomBankTest, RootBanksStartWithOffWhichKeepsItsName)
{
    PMidiRomBank root("Root");
    ASSERT_EQ(root.getPresetCount(), 1);
    EXPECT_STREQ(root.getPresetName(0), "Off");
    EXPECT_EQ(root.getPreset(0)->getMessageCount(), 0);
    EXPECT_FALSE(root.setPresetName("On", 0));
    EXPECT_FALSE(root.isPresetEditable(0));
    // -1 appends the sub-bank after the existing ones. Unlike the root, it starts without an Off
    // preset, so its index 0 can be renamed.
    PPresetBank* sub = root.newSubBank("Sub", -1);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getPresetCount(), 0);
    EXPECT_FALSE(sub->newPreset(nullptr, nullptr)) << "no source";
    static_cast<PMidiRomBank*>(sub)->addPreset(new PMidiPreset("First"));
    EXPECT_TRUE(sub->setPresetName("Renamed", 0));
    EXPECT_STREQ(sub->getPresetName(0), "Renamed");
    EXPECT_TRUE(sub->isPresetEditable(0));
    EXPECT_FALSE(sub->setPresetName(nullptr, 0));
    EXPECT_FALSE(sub->setPresetName("Beyond", 1));
    // A script bank cannot be edited, so it keeps its name.
    PSoundscriptBank script;
    // setName sets the name without asking, while rename refuses on a bank that cannot be edited.
    script.setName("Script");
    EXPECT_FALSE(script.rename("Other"));
    EXPECT_STREQ(script.getName().text(), "Script");
    EXPECT_TRUE(root.rename("New Root"));
    EXPECT_STREQ(root.getName().text(), "New Root");
}

TEST_F(MidiRomBankTest, NumberingIsDepthFirstAndShiftsAreAnnounced)
{
    // 3 presets of its own, then a sub-bank of 2 and one of 4: global 0-2, 3-4, 5-8.
    auto* root = new PMidiRomBank("Root");
    root->addPreset(new PMidiPreset("A"));
    root->addPreset(new PMidiPreset("B"));
    auto* two = static_cast<PMidiRomBank*>(root->newSubBank("Two", -1));
    two->addPresets({new PMidiPreset("C"), new PMidiPreset("D")});
    auto* four = static_cast<PMidiRomBank*>(root->newSubBank("Four", -1));
    four->addPresets({new PMidiPreset("E"), new PMidiPreset("F"), new PMidiPreset("G"), new PMidiPreset("H")});
    EXPECT_EQ(root->getTotalCount(), 9);
    EXPECT_EQ(two->getBaseIndex(), 3);
    EXPECT_EQ(four->getBaseIndex(), 5);
    EXPECT_EQ(four->toGlobalIndex(0), 5);

    ShiftWatch watch;
    // Watching the root is enough: removals in its sub-banks are announced there too, with global
    // indices.
    root->addDependent(&watch);
    // Removing global 5, 6 and 7 in one call (in any order) is one run: one shift of -3.
    CmLinkedList list;
    list.add(four->getPreset(1));
    list.add(four->getPreset(0));
    list.add(four->getPreset(2));
    EXPECT_TRUE(four->removePresets(&list));
    EXPECT_EQ(watch.shifts, (std::vector<std::pair<int32_t, int32_t>>{{5, -3}}));
    EXPECT_EQ(four->getPresetCount(), 1);
    EXPECT_STREQ(four->getPresetName(0), "H");

    // Non-adjacent removals are separate runs; a run at position 0 is announced too.
    watch.shifts.clear();
    CmLinkedList apart;
    // Positions 0 and 2 are not adjacent. After the first is gone the second has moved to 1, hence
    // {1, -1}. The Off preset can be removed though it cannot be renamed.
    apart.add(root->getPreset(0));
    apart.add(root->getPreset(2));
    EXPECT_TRUE(root->removePresets(&apart));
    EXPECT_EQ(watch.shifts, (std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {1, -1}}));

    // Appending and sub-banks shift where they start.
    watch.shifts.clear();
    // The root now has 1 preset of its own, so Two holds global 1 and 2 and the new preset comes
    // at 3. Removing Two then takes 3 presets from index 1.
    EXPECT_TRUE(two->addPreset(new PMidiPreset("New")));
    EXPECT_TRUE(root->removeSubBank(two));
    EXPECT_EQ(watch.shifts, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {1, -3}}));
    // A bank never moves into itself or below itself.
    EXPECT_FALSE(four->insertSubBank(four, -1));
    EXPECT_FALSE(four->insertSubBank(root, -1));
    // The watch is a local, so it is taken off before the root it depends on goes.
    root->removeDependent(&watch);
    root->release();
}

TEST_F(MidiRomBankTest, PresetsDifferingOnlyInChannelAreEqualAndKeepTheirMessages)
{
    PSoundscriptBank one, other;
    ASSERT_TRUE(one.addPatch(patch("Same", 5, 1, 2)));
    ASSERT_TRUE(other.addPatch(patch("Same", 5, 1, 2)));
    PMidiPreset* a = one.getPreset(0);
    PMidiPreset* b = other.getPreset(0);
    MidiKnownMessage* program = b->getMessage(1);
    // Moves the program message of b to channel 3, so that C0 05 becomes C3 05 and the presets
    // differ in nothing else.
    program->getCreator()->findValue(0)->writeTo(*program, 3);
    const std::string before = bytes(*b);
    EXPECT_TRUE(a->isEqual(b));
    // The comparison must look past the channel without leaving a changed one in b.
    EXPECT_EQ(bytes(*b), before);
    // b is not in this bank; it is found as an equal of the preset there.
    EXPECT_EQ(one.indexOfPreset(b), 0);

    PSoundscriptBank third;
    ASSERT_TRUE(third.addPatch(patch("Same", 6, 1, 2)));
    EXPECT_FALSE(a->isEqual(third.getPreset(0)));
    ASSERT_TRUE(third.addPatch(patch("Other", 5, 1, 2)));
    // Equal messages under another name do not make equal presets.
    EXPECT_FALSE(a->isEqual(third.getPreset(1)));
}

TEST_F(MidiRomBankTest, AScriptInstallsADeviceOfItsModes)
{
    testing::TempFolder folder;
    const std::string file = folder / "synth.txt";
    // Three modes make three banks. Drums has Room inside the group Kits, so it has one child and,
    // with Off, a total of 2. [mode3] counts channels from 1 and so means channel 2 below.
    testing::writeFile(file, "[parser version 1]\n[script name]Synth\n[define patchnames]\n"
                             "[mode]All\n[p1,0,-1]Piano\n[mode3]Drums\n[g2]Kits\n[p3,1,0,0]Room\n"
                             "[mode3]Later Drums\n[p1,2,-1]Ignored\n[end]\n");
    PSoundScript script{FNPath(file.c_str(), kPathFile)};
    ASSERT_TRUE(manager.installScriptDevice(&script, nullptr));
    // The install gives back what it loads, so the same script can be installed again below.
    EXPECT_EQ(script.getLoadCount(), 0);
    ASSERT_EQ(manager.getDeviceCount(), 1);
    PMidiParameterDevice* device = manager.getDevice(0);
    EXPECT_STREQ(device->getName().text(), "Synth");
    ASSERT_EQ(device->getBankCount(), 3);
    PPresetBank* all = device->getBank(0);
    EXPECT_STREQ(all->getName().text(), "All");
    EXPECT_STREQ(all->getPresetCategory(), "Midi Soundscript Presets");
    ASSERT_EQ(all->getPresetCount(), 2);
    EXPECT_STREQ(all->getPresetName(0), "Off");
    EXPECT_STREQ(all->getPresetName(1), "Piano");
    PPresetBank* drums = device->getBank(1);
    ASSERT_EQ(drums->getChildCount(), 1);
    EXPECT_EQ(drums->getTotalCount(), 2);
    ASSERT_EQ(device->getRoot()->getChildCount(), 16);
    for (int32_t channel = 0; channel < 16; ++channel) {
        SCOPED_TRACE(channel);
        auto* node = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(channel));
        ASSERT_EQ(node->getPresetBankCount(), 1);
        // The first mode 3 keeps channel 2; the later one does not take it.
        EXPECT_EQ(node->getPresetBank(0), channel == 2 ? drums : all);
    }
    EXPECT_EQ(device->getNumOutputs(), 1);
    EXPECT_EQ(device->getNumInputs(), 1);

    // A given name wins; a script that does not load installs nothing.
    ASSERT_TRUE(manager.installScriptDevice(&script, "Named"));
    EXPECT_STREQ(manager.getDevice(1)->getName().text(), "Named");
    // This text stops without [end], which makes the load fail; the next one ends properly but has
    // no groups to make banks from.
    testing::writeFile(file, "[parser version 1]\n[define patchnames]\n[p1,0,-1]A\n");
    EXPECT_FALSE(manager.installScriptDevice(&script, nullptr));
    testing::writeFile(file, "[parser version 1]\n[define patchnames]\n[end]\n");
    EXPECT_FALSE(manager.installScriptDevice(&script, nullptr)) << "no root groups, no banks";
    EXPECT_EQ(manager.getDeviceCount(), 2);
}

TEST_F(MidiRomBankTest, PresetsKeepTheirAttributes)
{
    PSoundscriptBank made;
    ASSERT_TRUE(made.addPatch(patch("Both", 5, 1, 2)));
    FAttributes attributes;
    ASSERT_TRUE(made.getPreset(0)->saveAttributes(attributes));
    int32_t count = 0;
    // Two messages: the combined bank select counts as one, the program as the other.
    ASSERT_TRUE(attributes.getInt32("CountMsgs", count));
    EXPECT_EQ(count, 2);
    PMidiPreset back;
    ASSERT_TRUE(back.loadAttributes(attributes));
    EXPECT_TRUE(back.isEqual(made.getPreset(0)));
    // Fewer messages than counted read as failed.
    attributes.setInt("CountMsgs", 3);
    // Two stored messages against a count of 3: the third is not found, so the load fails.
    PMidiPreset short_;
    EXPECT_FALSE(short_.loadAttributes(attributes));
}

} // namespace
} // namespace lumetra
