// The program trees of an instrument: MIDI channel nodes for an omni or a multi-channel
// plug-in, categories nested under their parents, the searches by program and bank and by
// the plug-in's current program, selecting a preset through the instrument's input, and a
// tree rebuilt when the plug-in reports new programs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/instruments/ZovSynthPrograms.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The category is an index into the plug-in's category list, or -1 for none. A bank byte of -1
// means that the program has no bank select.
struct Program {
    const char* name;
    int32_t category;
    int8_t msb, lsb, program;
};
// The parent is an index into the same list; -1 makes a top-level category.
struct Category {
    const char* name;
    int32_t parent;
};

// A plug-in that names its programs and categories.
struct NamingSynth {
    ZovEffectRecord record{};
    bool omni = false;
    bool changed = false;
    int32_t current = 0;
    std::vector<Program> programs;
    std::vector<Category> categories;
    std::vector<ZovMidiEvent> events;

    NamingSynth()
    {
        record.magic = kEffectMagic;
        record.dispatcher = &dispatch;
        record.numOutputs = 2;
        record.flags = effFlagsIsSynth;
        // The record points back to this object, so a NamingSynth must stay where it was
        // constructed; a copy's record would still lead to the original.
        record.object = this;
    }
    // A static function, so it finds its instance through the record's object pointer. What ptr
    // points to depends on the opcode, and each case casts it accordingly.
    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t, intptr_t, void* ptr, float)
    {
        auto* self = static_cast<NamingSynth*>(r->object);
        switch (op) {
        case effCanDo:
            return std::strcmp(static_cast<const char*>(ptr), "midiProgramNames") == 0 ? 1 : 0;
        case effGetMidiProgramName:
        case effGetCurrentMidiProgram: {
            auto* name = static_cast<ZovMidiProgramName*>(ptr);
            // One query reports the plug-in's own current program, the other reads the index that
            // the caller wrote into the structure.
            const int32_t index = op == effGetCurrentMidiProgram ? self->current : name->thisProgramIndex;
            // Set before the range check, so the omni flag is answered even when there is no such
            // program.
            name->flags = self->omni ? kZovMidiIsOmni : 0;
            if (index < 0 || index >= int32_t(self->programs.size()))
                return op == effGetCurrentMidiProgram ? index : 0;
            const Program& p = self->programs[size_t(index)];
            name->thisProgramIndex = index;
            std::snprintf(name->name, sizeof name->name, "%s", p.name);
            name->midiProgram = p.program;
            name->midiBankMsb = p.msb;
            name->midiBankLsb = p.lsb;
            name->parentCategoryIndex = p.category;
            // A query by index returns the number of programs, which tells the caller how far to
            // go on; the query for the current program returns its index.
            return op == effGetCurrentMidiProgram ? index : int32_t(self->programs.size());
        }
        case effGetMidiProgramCategory: {
            auto* category = static_cast<ZovMidiProgramCategory*>(ptr);
            const int32_t index = category->thisCategoryIndex;
            if (index < 0 || index >= int32_t(self->categories.size()))
                return 0;
            std::snprintf(category->name, sizeof category->name, "%s", self->categories[size_t(index)].name);
            category->parentCategoryIndex = self->categories[size_t(index)].parent;
            return int32_t(self->categories.size());
        }
        case effHasMidiProgramsChanged: {
            // Reading the flag clears it, so one change is reported once and does not cause a
            // rebuild at every query.
            const bool was = self->changed;
            self->changed = false;
            return was ? 1 : 0;
        }
        case effProcessEvents: {
            auto* list = static_cast<ZovEvents*>(ptr);
            for (int32_t i = 0; i < list->numEvents; ++i)
                self->events.push_back(*reinterpret_cast<ZovMidiEvent*>(zovEventList(list)[i]));
            return 1;
        }
        default:
            return 0;
        }
    }
};

class ZovSynthProgramsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "Warm" and "Other" share program 5 and differ only in their bank. "Loose" has neither
        // category nor bank, and "Stray" names category 9, which does not exist.
        plugIn.programs = {{"Piano", 0, 0, 0, 0},
                           {"Warm", 2, 2, 2, 5},
                           {"Other", 1, 1, 2, 5},
                           {"Loose", -1, -1, -1, 7},
                           {"Stray", 9, 0, 0, 9}};
        plugIn.categories = {{"Keys", -1}, {"Pads", -1}, {"Soft Pads", 1}};
        effect.attachEffect(&plugIn.record);
        effect.setKind(kInstrumentKind);
        effect.setActive(true);
    }
    void TearDown() override
    {
        // Releases only the last instrument made. A test that calls make() twice has to release
        // the first one itself, since make() overwrites the pointer.
        if (synth)
            synth->release();
    }
    // Returns the root bank of the first MIDI channel. The reference belongs to the instrument's
    // tree and must not be used after the instrument is released.
    ZovSynthChannelPresets& make()
    {
        synth = new ZovSynth("Names", 0, &effect);
        EXPECT_GT(synth->getChildCount(), 0);
        return *static_cast<ZovSynthMidiChannel*>(synth->getChild(0))->getPrograms();
    }
    static ZovSynthChannelPresets* sub(ZovSynthChannelPresets& bank, int32_t index)
    {
        // Gives null when there is no such sub-bank or it is of another type, so tests check the
        // count before they rely on the result.
        return dynamic_cast<ZovSynthChannelPresets*>(bank.getSubBank(index));
    }
    static std::vector<std::string> names(const ZovSynthChannelPresets& bank)
    {
        std::vector<std::string> out;
        for (const ZovSynthChannelPreset& p : bank.getPrograms())
            out.push_back(p.name);
        return out;
    }

    testing::RecordingEngine engine;
    NamingSynth plugIn;
    ANEffect effect{"Names"};
    ZovSynth* synth = nullptr;
};

TEST_F(ZovSynthProgramsTest, AnOmniInstrumentHasOneMidiChannelNodeAndOthersSixteen)
{
    plugIn.omni = true;
    make();
    ASSERT_EQ(synth->getChildCount(), 1);
    EXPECT_STREQ(synth->getChild(0)->getName().text(), "MIDI Channel 1");
    synth->release();
    plugIn.omni = false;
    make();
    ASSERT_EQ(synth->getChildCount(), 16);
    EXPECT_STREQ(synth->getChild(15)->getName().text(), "MIDI Channel 16");
    auto* channel = static_cast<ZovSynthMidiChannel*>(synth->getChild(3));
    // A channel offers a single bank, the root of its program tree; the categories hang below it.
    // Index 1 is therefore past the end and gives null.
    EXPECT_EQ(channel->getPresetBankCount(), 1);
    EXPECT_EQ(channel->getPresetBank(0), channel->getPrograms());
    EXPECT_EQ(channel->getPresetBank(1), nullptr);
    // A negative channel index leaves the number out of the name.
    EXPECT_STREQ(ZovSynthMidiChannel(-1, nullptr).getName().text(), "MIDI Channel");
}

TEST_F(ZovSynthProgramsTest, CategoriesNestUnderTheirParentsAndUndescribedOnesGoToTheRoot)
{
    ZovSynthChannelPresets& root = make();
    EXPECT_STREQ(root.getName().text(), "Channel Programs");
    EXPECT_EQ(names(root), (std::vector<std::string>{"Loose", "Stray"}));
    ASSERT_EQ(root.getSubBankCount(), 2);
    EXPECT_STREQ(sub(root, 0)->getName().text(), "Keys");
    EXPECT_EQ(names(*sub(root, 0)), (std::vector<std::string>{"Piano"}));
    ZovSynthChannelPresets* pads = sub(root, 1);
    EXPECT_EQ(names(*pads), (std::vector<std::string>{"Other"}));
    ASSERT_EQ(pads->getSubBankCount(), 1);
    EXPECT_STREQ(sub(*pads, 0)->getName().text(), "Soft Pads");
    EXPECT_EQ(names(*sub(*pads, 0)), (std::vector<std::string>{"Warm"}));
    // The root itself holds just two presets, so index 5 is out of range and gives null instead of
    // a preset from a category.
    EXPECT_EQ(root.getPresetName(5), nullptr);

    // A plug-in that reports a change gets its tree again.
    plugIn.programs = {{"Only", -1, 0, 0, 1}};
    plugIn.changed = true;
    // Asking for the count is what makes the bank query the plug-in and rebuild. The root stays
    // the same object with new contents, while the sub-banks found above are no longer in the
    // tree.
    EXPECT_EQ(root.getPresetCount(), 1);
    EXPECT_EQ(root.getSubBankCount(), 0);
    EXPECT_STREQ(root.getPresetName(0), "Only");
}

TEST_F(ZovSynthProgramsTest, ProgramAndBankAndTheCurrentProgramFindTheirPresets)
{
    ZovSynthChannelPresets& root = make();
    ZovSynthChannelPresets* warm = sub(*sub(root, 1), 0);
    ZovSynthChannelPresets* pads = sub(root, 1);
    // Bank MSB x 128 + LSB: 258 is MSB 2 and LSB 2, not MSB 1 and LSB 2.
    EXPECT_EQ(root.presetForProgram(5, 258), warm->toGlobalIndex(0));
    EXPECT_EQ(root.presetForProgram(5, 130), pads->toGlobalIndex(0));
    EXPECT_EQ(root.presetForProgram(6, 258), -1);

    PDeviceNode* target = static_cast<PDeviceNode*>(synth->getChild(0));
    plugIn.current = 2; // "Other", in the second top-level category
    EXPECT_EQ(root.getCurrentPreset(target), pads->toGlobalIndex(0));
    // The changed flag stays false, so the tree is not rebuilt: the plug-in now places "Other"
    // under "Keys", while the tree still has it under "Pads".
    plugIn.programs[2].category = 0; // no node holds it under that category any more
    EXPECT_EQ(root.getCurrentPreset(target), -1);
    PDeviceNode stranger("Stranger", nullptr);
    EXPECT_EQ(root.getCurrentPreset(&stranger), 0) << "not a node of the instrument";
}

TEST_F(ZovSynthProgramsTest, SelectingSendsBankSelectAndProgramChangeToTheInput)
{
    // The presets reach the instrument's input through the shared device, so it has to exist and
    // hold the effect's ports before anything is selected.
    ZOVSynthDevice::startup();
    ZOVSynthDevice* device = ZOVSynthDevice::get();
    ASSERT_TRUE(device->addEffectPorts(&effect));
    ZovSynthChannelPresets& root = make();
    auto* target = static_cast<PDeviceNode*>(synth->getChild(0));
    // One event for "Loose", a bare program change. "Warm" takes three, controller 0 with the MSB,
    // controller 32 with the LSB and then the program change, which makes the four counted below.
    root.selectPreset(0, target); // "Loose": no bank
    ZovSynthChannelPresets* warm = sub(*sub(root, 1), 0);
    warm->selectPreset(0, target);
    // Selecting only queues the events; the plug-in receives them when a block is rendered.
    device->renderBlockAt(0, 512);
    ASSERT_EQ(plugIn.events.size(), 4u);
    // The feeder repeats a program change's program in the third byte.
    const uint8_t expected[4][3] = {{0xC0, 7, 7}, {0xB0, 0, 2}, {0xB0, 32, 2}, {0xC0, 5, 5}};
    for (size_t i = 0; i < 4; ++i)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(uint8_t(plugIn.events[i].midiData[b]), expected[i][b]) << i << " byte " << b;
    PDeviceNode stranger("Stranger", nullptr);
    // A node outside the instrument gives no channel to send on, so the selection is refused.
    EXPECT_FALSE(root.selectPreset(0, &stranger));
    // The ports go while the device still exists, then the device is shut down; the instrument
    // itself is released later in TearDown.
    device->removeEffectPorts(&effect);
    ZOVSynthDevice::shutdown();
}

}} // namespace
} // namespace lumetra
