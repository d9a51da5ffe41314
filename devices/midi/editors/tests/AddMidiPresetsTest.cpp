// "Add Multiple Presets": the range grammar and its merging, the order and names of the
// presets made, and the limit on their count.
#include "devices/midi/editors/tests/EditorsFixture.h"

#include "devices/midi/editors/PAddMidiPresets.h"

#include <vector>

namespace lumetra::testing {
namespace {

class AddMidiPresets : public EditorsTest {};

TEST_F(AddMidiPresets, RangeTextsAreReadClampedAndMergedIntoAscendingRanges)
{
    struct Case {
        const char* text;
        const char* stored; // the range text read back
        bool shown;         // the row's values go into the names
    };
    const Case cases[] = {
        {"0-127", "0-127", false},
        {"1,5", "1,5", true},
        {"5", "5", false},
        {"100-300", "100-127", false},   // clamped to the 7-bit value
        {"3-1", "1-3", false},           // ordered
        {"1-3,2-5", "1-5", false},       // an overlap extends the stored range
        {"4-6,1-3", "1-6", false},       // adjacent before: the start moves
        {"1-3,5-7,4", "1-4,5-7", true},  // only the one range is adjusted
        {"9,2,5", "2,5,9", true},        // inserted before the first that starts later
        {"2-8,3", "2-8", false},         // covered: nothing added
        {"3,1-9", "1-9", false},         // covering: replaces it
        {"5-", "", false},               // a dash without its end adds nothing
        {"-5", "5", false},              // a dash before any digit is ignored
        {"abc", "", false},              // no digits: no ranges
        {"126", "126", false},           // below, at and above the maximum
        {"127", "127", false},
        {"128", "127", false},
        {"99999999999999", "127", false}, // typed digits saturate
    };
    PAddMidiPresetsController controller(nullptr);
    ASSERT_EQ(controller.getRowCount(), 1) << "the default template's program change";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(controller.setRowRange(0, c.text));
        EXPECT_EQ(controller.getRangeText(0), c.stored);
        EXPECT_EQ(controller.getRow(0)->disp, c.shown);
    }
    ASSERT_TRUE(controller.setRowRange(0, "7"));
    EXPECT_FALSE(controller.setRowRange(0, "")) << "an empty text changes nothing";
    EXPECT_EQ(controller.getRangeText(0), "7");
    EXPECT_FALSE(controller.setRowRange(1, "1")) << "a row without message";
}

std::vector<std::string> namesOf(const PMidiRomBank& bank, int32_t from)
{
    std::vector<std::string> names;
    for (int32_t i = from; i < bank.getPresetCount(); ++i)
        names.push_back(bank.getPresetName(i));
    return names;
}

TEST_F(AddMidiPresets, TheDefaultTemplateAdds128ProgramsNamedInOrder)
{
    PMidiRomBank bank("Bank");
    PAddMidiPresetsController controller(&bank);
    EXPECT_EQ(controller.getRangeText(0), "0-127");
    ASSERT_TRUE(controller.generate());
    ASSERT_EQ(bank.getPresetCount(), 129) << "Off and the 128 new ones";
    EXPECT_STREQ(bank.getPresetName(1), "Preset 0");
    EXPECT_STREQ(bank.getPresetName(128), "Preset 127");
    EXPECT_EQ(bytes(*bank.getPreset(1)), "C0 00|");
    EXPECT_EQ(bytes(*bank.getPreset(128)), "C0 7F|");
}

TEST_F(AddMidiPresets, EveryCombinationBecomesOnePresetNamedByTheValuesThatVary)
{
    struct Case {
        const char* second; // the second row's range text; null: no second row
        std::vector<std::string> names;
        const char* firstBytes;
    };
    const Case cases[] = {
        // One value: its message in every preset, the names unchanged.
        {"2", {"Preset 0", "Preset 1"}, "C0 00|B0 07 02|"},
        {"0-1", {"Preset 0 0", "Preset 0 1", "Preset 1 0", "Preset 1 1"}, "C0 00|B0 07 00|"},
        {"1,5", {"Preset 0 1", "Preset 0 5", "Preset 1 1", "Preset 1 5"}, "C0 00|B0 07 01|"},
        // A new row's range is 0: its message with value 0 in every preset.
        {nullptr, {"Preset 0", "Preset 1"}, "C0 00|B0 07 00|"},
        // No digits: the row has no ranges, so no preset is made.
        {"x", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second ? c.second : "(new row)");
        PMidiRomBank bank("Bank");
        PAddMidiPresetsController controller(&bank);
        ASSERT_TRUE(controller.setRowRange(0, "0-1"));
        MidiKnownMessage* volume = newMessage(midi_catalogue::getController(7));
        ASSERT_NE(volume, nullptr);
        ASSERT_TRUE(controller.setRowMessage(1, volume));
        EXPECT_FALSE(controller.setRowMessage(1, volume)) << "the row holds it already";
        volume->release();
        EXPECT_EQ(controller.getRangeText(1), "0");
        if (c.second) {
            ASSERT_TRUE(controller.setRowRange(1, c.second));
        }
        EXPECT_EQ(controller.generate(), !c.names.empty());
        EXPECT_EQ(namesOf(bank, 1), c.names);
        if (c.firstBytes && bank.getPresetCount() > 1) {
            EXPECT_EQ(bytes(*bank.getPreset(1)), c.firstBytes);
        }
    }
}

TEST_F(AddMidiPresets, TheCountIsKnownFirstAndRefusedAboveTheLimit)
{
    struct Case {
        std::vector<const char*> ranges;
        int64_t count;
        bool made;
    };
    const Case cases[] = {
        {{"0-2", "0-42", "0-126"}, 16383, true},
        {{"0-127", "0-127"}, 16384, true},
        {{"0-4", "0-28", "0-112"}, 16385, false},
        // Ten full rows would overflow a plain product.
        {{"0-127", "0-127", "0-127", "0-127", "0-127", "0-127", "0-127", "0-127", "0-127", "0-127"}, 16385, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        PMidiRomBank bank("Bank");
        PAddMidiPresetsController controller(&bank);
        for (size_t row = 0; row < c.ranges.size(); ++row) {
            if (row > 0) {
                MidiKnownMessage* message = newMessage(midi_catalogue::getController(7));
                ASSERT_TRUE(controller.setRowMessage(int32_t(row), message));
                message->release();
            }
            ASSERT_TRUE(controller.setRowRange(int32_t(row), c.ranges[row]));
        }
        EXPECT_EQ(std::min(controller.countPresets(), PAddMidiPresetsController::kMaxPresets + 1), c.count);
        EXPECT_EQ(controller.generate(), c.made);
        EXPECT_EQ(bank.getPresetCount(), 1 + (c.made ? c.count : 0));
    }
    PAddMidiPresetsController controller(nullptr);
    EXPECT_FALSE(controller.generate()) << "no bank";
}

TEST_F(AddMidiPresets, TheTemplateHoldsTenRowsAtMost)
{
    PAddMidiPresetsController controller(nullptr);
    for (int32_t row = 1; row < PAddMidiPresetsController::kMaxRows; ++row) {
        MidiKnownMessage* message = newMessage(midi_catalogue::getController(10));
        EXPECT_TRUE(controller.setRowMessage(row, message)) << row;
        message->release();
    }
    MidiKnownMessage* eleventh = newMessage(midi_catalogue::getController(10));
    EXPECT_FALSE(controller.setRowMessage(PAddMidiPresetsController::kMaxRows, eleventh));
    eleventh->release();
    EXPECT_EQ(controller.getRowCount(), 10);
    EXPECT_TRUE(controller.removeRow(9));
    EXPECT_FALSE(controller.removeRow(9));
    EXPECT_EQ(controller.getRowCount(), 9);
}

} // namespace
} // namespace lumetra::testing
