// Preferences and the settings store: registration of initial values, loads with and
// without a change callback, editing through the edit value, the title forms, the record
// forms, and a real settings file written and read back.

#include "framework/GPreference.h"

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/tests/TempFolder.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A float value with a fixed range of 0 to 10. It can be built without arguments, which the
// registration in SetUp needs.
class UFineValue : public UFloatValue {
    LUMETRA_DECLARE_CLASS(UFineValue, UFloatValue)
public:
    UFineValue() : UFloatValue(0.0f, 10.0f) {}
};

// What the program's side of a callback saw, and the state it keeps.
struct Program {
    // A fill copies this number into the value; a take overwrites it.
    int32_t state = 0;
    std::vector<std::pair<int32_t, int32_t>> taken; // (tag, value) of direction 1
    std::vector<int32_t> fills;
};
// The callback gets no context argument, so it reaches the running test's state through this
// pointer. It is valid only between SetUp and TearDown.
Program* program = nullptr;

// One function serves both directions. On a fill the program writes its state into the value;
// otherwise the value brings a new setting, which is recorded with its tag and then becomes the
// state.
void programCallback(UValue* value, int32_t direction)
{
    if (direction == GPreferenceValue::kFill) {
        program->fills.push_back(value->getTag());
        value->setValue(program->state);
    } else {
        program->taken.emplace_back(value->getTag(), value->getValue());
        program->state = value->getValue();
    }
}

class PreferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A local static is initialized once per process, so the class is registered a single time
        // although SetUp runs for each test.
        static bool registered = [] {
            registerClass<UFineValue>(UFloatValue::classRecord(), &createDefaultInstance<UFineValue>);
            return true;
        }();
        (void)registered;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The variable set above points the settings file into the temporary folder. Emptying the
        // pool as well keeps entries of an earlier test from counting as already registered.
        FDefaultPool::resetForTesting();
        program = &state;
    }
    void TearDown() override
    {
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
        program = nullptr;
    }

    // A settings store read from the file (none the first time) and applied.
    static bool loadStore()
    {
        // The result is ignored because a missing file is normal on a first run; applyLoaded gives
        // the answer that counts.
        FDefaultPool::load("Defaults", "Test", 1); // false the first time: there is no file
        return FDefaultPool::applyLoaded();
    }

    // A member, so the folder outlives TearDown and is still there while the pool is reset.
    testing::TempFolder dir;
    Program state;
};

TEST_F(PreferenceTest, KindsMakeTheirValuesAndRegisterOnlyMissingEntries)
{
    struct Case {
        int32_t kind;
        const char* valueClass;
        // Not checked for kind 1, whose value is a text.
        int32_t max;
    };
    // With no value handed in, kinds 0 and 6 make a plain value from 0 to 1, kind 1 makes a text,
    // and the other kinds listed make an integer from 0 to 1000.
    for (const Case& c : {Case{0, "UValue", 1}, Case{1, "UStringValue", 0}, Case{2, "UIntValue", 1000},
                          Case{3, "UIntValue", 1000}, Case{5, "UIntValue", 1000}, Case{6, "UValue", 1},
                          Case{7, "UIntValue", 1000}}) {
        GPreferenceValue preference(c.kind, "Name", nullptr);
        ASSERT_NE(preference.getValue(), nullptr);
        EXPECT_TRUE(preference.getValue()->isTypeOf(c.valueClass)) << c.kind;
        EXPECT_TRUE(preference.getDefaultValue()->isTypeOf(c.valueClass)) << c.kind;
        EXPECT_EQ(preference.getDefaultValue()->getOwner(), &preference);
        EXPECT_EQ(preference.getDefaultValue()->getTag(), GPreferenceValue::kDefaultTag);
        if (c.kind != 1) {
            EXPECT_EQ(preference.getValue()->getMin(), 0) << c.kind;
            EXPECT_EQ(preference.getValue()->getMax(), c.max) << c.kind;
        }
    }
    // A text preference without its own value starts with the preference's name as its text.
    GPreferenceValue text(1, "Shown name", nullptr);
    EXPECT_STREQ(static_cast<UStringValue*>(text.getValue())->getText().text(), "Shown name");

    // Kind 3 registers its number only where the store has no entry yet.
    FDefaultPool::setInt("Audio", "Stored", 42);
    GPreferenceValue stored(3, "Stored", nullptr);
    // setKey must not write this 7 over the stored 42. The later load goes the other way and
    // replaces the 7 with 42.
    stored.getValue()->setValue(7);
    stored.setKey("Audio", "Stored");
    EXPECT_EQ(FDefaultPool::getSection("Audio", 0, false)->getInt("Stored"), 42);
    GPreferenceValue fresh(3, "Fresh", nullptr);
    // Set before setKey, because setKey registers the number the value holds at that moment. 1000
    // is also the top of the range.
    fresh.getValue()->setValue(1000);
    fresh.setKey("Audio", "Fresh");
    EXPECT_EQ(FDefaultPool::getSection("Audio", 0, false)->getInt("Fresh"), 1000);
    fresh.load();
    stored.load();
    EXPECT_EQ(stored.getValue()->getValue(), 42);
    EXPECT_EQ(fresh.getValue()->getValue(), 1000);
}

TEST_F(PreferenceTest, EntryTypeFollowsTheValueClass)
{
    GPreferenceValue text(1, "Text", nullptr);
    static_cast<UStringValue*>(text.getValue())->setText("abc");
    text.setKey("S", "Text");
    // The same kind as the number below, but with another value class. The entry becomes a double
    // here and an integer there, so the type comes from the value and not from the kind.
    GPreferenceValue fine(3, "Fine", new UFineValue());
    static_cast<UFloatValue*>(fine.getValue())->setFloatValue(2.5f);
    fine.setKey("S", "Fine");
    GPreferenceValue number(3, "Number", nullptr);
    number.getValue()->setValue(12);
    number.setKey("S", "Number");

    FDefaults* section = FDefaultPool::getSection("S", 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->findEntry("Text")->getType(), FDefaultEntry::kString);
    EXPECT_EQ(section->findEntry("Fine")->getType(), FDefaultEntry::kDouble);
    // 2.5, 7.25 and 1.5 are exact in binary, so passing between float and double loses nothing.
    EXPECT_DOUBLE_EQ(section->getDouble("Fine"), 2.5);
    EXPECT_EQ(section->findEntry("Number")->getType(), FDefaultEntry::kInteger);

    // The store is changed behind the preferences' backs; their values follow only when load is
    // called.
    section->setDouble("Fine", 7.25);
    section->setString("Text", "xyz");
    fine.load();
    text.load();
    EXPECT_FLOAT_EQ(static_cast<UFloatValue*>(fine.getValue())->getFloatValue(), 7.25f);
    EXPECT_STREQ(static_cast<UStringValue*>(text.getValue())->getText().text(), "xyz");
    static_cast<UFloatValue*>(fine.getValue())->setFloatValue(1.5f);
    fine.save();
    EXPECT_DOUBLE_EQ(section->getDouble("Fine"), 1.5);
}

TEST_F(PreferenceTest, CallbackLoadHandsATemporaryValueWithTheTag)
{
    // Must be set before construction, since the new preference asks the callback for its starting
    // number. The 300 then becomes the default and is what setKey registers.
    state.state = 300;
    GPreferenceValue preference(3, "Latency", &programCallback, 77, nullptr);
    EXPECT_EQ(preference.getValue()->getTag(), 77);
    EXPECT_EQ(preference.getDefaultValue()->getValue(), 300); // the program's state at construction
    preference.setKey("Audio", "Latency");
    EXPECT_EQ(FDefaultPool::getSection("Audio", 0, false)->getInt("Latency"), 300);

    FDefaultPool::setInt("Audio", "Latency", 512);
    state.fills.clear();
    preference.load();
    EXPECT_EQ(preference.getValue()->getValue(), 300); // the bound value is left alone
    ASSERT_EQ(state.taken.size(), 1u);
    // The temporary value carries the preference's own tag, so one callback can tell several
    // preferences apart.
    EXPECT_EQ(state.taken[0], std::make_pair(77, 512));
    EXPECT_EQ(state.state, 512);

    // Saving asks the program first.
    state.state = 640;
    // The fill puts 640 into the bound value, and that is written to the store. Before the call
    // the bound value held 300 and the store 512, so both checks show a real change.
    preference.save();
    EXPECT_EQ(FDefaultPool::getSection("Audio", 0, false)->getInt("Latency"), 640);
    EXPECT_EQ(preference.getValue()->getValue(), 640);
}

TEST_F(PreferenceTest, ResetKeepsTheSettingUntilApply)
{
    GPreferenceValue preference(3, "Count", nullptr);
    // Differs from the 250 set next, so a reset cannot be mistaken for a value that never moved.
    preference.getDefaultValue()->setValue(0);
    preference.getValue()->setValue(250);
    preference.prepareEditValue();
    ASSERT_NE(preference.getEditValue(), nullptr);
    EXPECT_EQ(preference.getEditValue()->getTag(), GPreferenceValue::kEditTag);
    EXPECT_EQ(preference.getEditValue()->getValue(), 250);

    // Reset writes the default into the edit value only. The bound value goes from 250 to 0 when
    // apply copies the edit value over.
    preference.resetToDefault();
    EXPECT_EQ(preference.getEditValue()->getValue(), 0);
    EXPECT_EQ(preference.getValue()->getValue(), 250);
    preference.apply();
    EXPECT_EQ(preference.getValue()->getValue(), 0);

    preference.getEditValue()->changeValue(900); // an edit stays in the edit value
    EXPECT_EQ(preference.getValue()->getValue(), 0);
    // Closing without apply discards the 900 along with the edit value.
    preference.closeEditor();
    EXPECT_EQ(preference.getEditValue(), nullptr);
    preference.apply(); // no editor: nothing
    EXPECT_EQ(preference.getValue()->getValue(), 0);
}

// A choice among texts: the editor's copy and the default offer the same texts as the
// bound value, the setting chosen, and a copy of the preference does too.
TEST_F(PreferenceTest, AChoiceListsItsTextsInTheEditValueAndTheDefault)
{
    // The null ends the list, so there are three texts, with indexes 0 to 2.
    const char* texts[] = {"Do Nothing", "Open Options Dialog", "Copy to Project Folder", nullptr};
    auto* list = new UStringListValue(texts);
    // Index 2 picks the last text. It is not the starting index, so a copy that lost the choice
    // would show another text.
    list->setValue(2);
    GPreferenceValue preference(2, "On Import", list);
    preference.prepareEditValue();
    // A value that is not a list gives an empty vector, so the comparison fails instead of the
    // test crashing on a null pointer.
    auto textsOf = [](UValue* value) {
        std::vector<std::string> out;
        if (auto* choices = dynamic_cast<UStringListValue*>(value))
            for (int32_t i = 0; i < choices->countStrings(); ++i)
                out.emplace_back(choices->getStringAt(i));
        return out;
    };
    const std::vector<std::string> expected(texts, texts + 3);
    // Copied while the original has an editor open; the copy then prepares its own.
    GPreferenceValue copy(preference);
    copy.prepareEditValue();
    for (GPreferenceValue* each : {&preference, &copy}) {
        EXPECT_EQ(textsOf(each->getEditValue()), expected);
        EXPECT_EQ(textsOf(each->getDefaultValue()), expected);
        EXPECT_EQ(textsOf(each->getValue()), expected);
        CmStr shown;
        each->getEditValue()->getString(shown);
        EXPECT_STREQ(shown.text(), "Copy to Project Folder");
        EXPECT_EQ(each->getEditValue()->getMax(), 2);
    }
}

TEST_F(PreferenceTest, LiveKindTakesEditsAtOnceAndIgnoresApplyAndReset)
{
    state.state = 0;
    GPreferenceValue button(6, "Panic", &programCallback, 5, nullptr);
    button.prepareEditValue();
    EXPECT_TRUE(state.taken.empty()); // preparing does not come back as a change
    // For this kind the change passes straight through without apply: the edit value turns 1, the
    // bound value follows, and the callback takes (5, 1).
    button.getEditValue()->changeValue(1);
    EXPECT_EQ(button.getValue()->getValue(), 1);
    ASSERT_EQ(state.taken.size(), 1u);
    EXPECT_EQ(state.taken[0], std::make_pair(5, 1));

    // The default of 0 differs from the current 1, so a reset that worked would show as a 0, and
    // an apply that worked as a second entry in taken.
    button.getDefaultValue()->setValue(0);
    button.resetToDefault();
    button.apply();
    EXPECT_EQ(button.getEditValue()->getValue(), 1);
    EXPECT_EQ(button.getValue()->getValue(), 1);
    EXPECT_EQ(state.taken.size(), 1u);
}

TEST_F(PreferenceTest, ApplyHandsTheSettingToTheCallback)
{
    GPreferenceValue preference(3, "Depth", &programCallback, 9, nullptr);
    preference.prepareEditValue();
    // The callback hears nothing yet. Apply moves the 33 into the bound value and hands it over
    // once, with tag 9.
    preference.getEditValue()->setValue(33);
    preference.apply();
    ASSERT_EQ(state.taken.size(), 1u);
    EXPECT_EQ(state.taken[0], std::make_pair(9, 33));
    // A change of the default reaches the bound value but not the program.
    preference.getDefaultValue()->changeValue(44);
    EXPECT_EQ(preference.getValue()->getValue(), 44);
    // Only the number is copied from the default. If its tag came along, later callbacks could no
    // longer tell which preference is meant.
    EXPECT_EQ(preference.getValue()->getTag(), 9);
    EXPECT_EQ(state.taken.size(), 1u);
}

TEST_F(PreferenceTest, TitleForms)
{
    GPreference keyed("Knob");
    // Without a title of its own, the preference joins section and key with nothing between them.
    keyed.setKey("GApplication", "Knob Mode");
    CmStr title("untouched");
    ASSERT_TRUE(keyed.getTitle(title));
    EXPECT_STREQ(title.text(), "GApplicationKnob Mode");

    GPreference named("Autosave");
    named.setKey("Section", "Key");
    // Setting a title replaces the key: the section is empty afterwards, and getTitle returns the
    // text as given.
    named.setTitle("GApplication - AutosaveOnOff");
    ASSERT_TRUE(named.getTitle(title));
    EXPECT_STREQ(title.text(), "GApplication - AutosaveOnOff");
    EXPECT_TRUE(named.getSection().isEmpty());

    // With neither key nor title, getTitle returns false and leaves the caller's string as it was.
    GPreference untitled("None");
    title = "kept";
    EXPECT_FALSE(untitled.getTitle(title));
    EXPECT_STREQ(title.text(), "kept");
    untitled.setKey("Section", "");
    EXPECT_FALSE(untitled.getTitle(title));

    // A titled value preference has no place in the store.
    GPreferenceValue value(3, "Titled", nullptr);
    value.setTitle("Only a title");
    value.getValue()->setValue(5);
    // A title clears the section, so save must create no entry and load must leave the 5 alone.
    value.save();
    value.load();
    EXPECT_EQ(FDefaultPool::getSection("", 0, false), nullptr);
    EXPECT_EQ(value.getValue()->getValue(), 5);
}

TEST_F(PreferenceTest, DescriptionIsKeptByCopies)
{
    GPreferenceValue snap(0, "Snap", nullptr);
    EXPECT_TRUE(snap.getDescription().isEmpty());
    snap.setDescription("Record");
    auto* copy = static_cast<GPreference*>(snap.clone());
    EXPECT_STREQ(copy->getDescription().text(), "Record");
    copy->release();
    // Null is accepted and clears the description.
    snap.setDescription(nullptr);
    EXPECT_TRUE(snap.getDescription().isEmpty());
}

TEST_F(PreferenceTest, RecordUsesTheEditValueWhileEditing)
{
    GPreferenceValue preference(3, "Steps", nullptr);
    preference.getValue()->setValue(10);
    FAttributes record;
    // No editor is open, so the record takes its number from the bound value.
    ASSERT_TRUE(preference.saveAttributes(record));
    int64_t value = 0;
    ASSERT_TRUE(record.getInt64("Value", value));
    EXPECT_EQ(value, 10);

    preference.prepareEditValue();
    // From here the edit value stands in for the bound one: the record gets 20 although the bound
    // value is still 10.
    preference.getEditValue()->setValue(20);
    FAttributes editing;
    preference.saveAttributes(editing);
    ASSERT_TRUE(editing.getInt64("Value", value));
    EXPECT_EQ(value, 20);

    FAttributes incoming;
    // The record carries the range with the number, and 30 lies within 0 to 1000.
    incoming.setInt("Value", 30);
    incoming.setInt("Min", 0);
    incoming.setInt("Max", 1000);
    preference.loadAttributes(incoming);
    EXPECT_EQ(preference.getEditValue()->getValue(), 30);
    EXPECT_EQ(preference.getValue()->getValue(), 10);
    preference.closeEditor();
    // The same record now reaches the bound value, because closing the editor removed the edit
    // value that took it before.
    preference.loadAttributes(incoming);
    EXPECT_EQ(preference.getValue()->getValue(), 30);
}

TEST_F(PreferenceTest, BoolPreferenceKeepsTheFlagInStep)
{
    // The preference works on this byte through a pointer, so the byte must outlive it. Declared
    // first, it is destroyed last.
    uint8_t flag = 1;
    GPrefBoolValue preference("Follow", &flag);
    EXPECT_EQ(preference.getKind(), 0);
    EXPECT_EQ(preference.getValue()->getValue(), 1);
    EXPECT_EQ(preference.getValue()->getOwner(), &preference);
    preference.setKey("Editing", "Follow");
    EXPECT_EQ(FDefaultPool::getSection("Editing", 0, false)->getInt("Follow"), 1);

    // Any nonzero number in the store loads as 1: 5 and -1 both give 1, and 0 gives 0. Flag and
    // bound value must agree after each load.
    for (auto [stored, expected] : {std::pair{5, 1}, std::pair{0, 0}, std::pair{-1, 1}, std::pair{1, 1}}) {
        FDefaultPool::setInt("Editing", "Follow", stored);
        preference.load();
        EXPECT_EQ(flag, expected) << stored;
        EXPECT_EQ(preference.getValue()->getValue(), expected) << stored;
    }
    // A change of the bound value is written through to the flag at once.
    preference.getValue()->changeValue(0);
    EXPECT_EQ(flag, 0);
    preference.save();
    EXPECT_EQ(FDefaultPool::getSection("Editing", 0, false)->getInt("Follow"), 0);

    // Written past the preference, whose bound value is still 0. The 1 in the record therefore
    // shows that saving reads the flag.
    flag = 1;
    FAttributes record;
    preference.saveAttributes(record);
    int64_t state = -1;
    ASSERT_TRUE(record.getInt64("State", state));
    EXPECT_EQ(state, 1);

    FAttributes clear;
    clear.setInt("State", 0);
    // With no editor open, the record sets both the flag and the bound value.
    preference.loadAttributes(clear);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(preference.getValue()->getValue(), 0);
    FAttributes nothing;
    flag = 1;
    // A record without a State entry leaves the flag alone instead of clearing it.
    preference.loadAttributes(nothing);
    EXPECT_EQ(flag, 1);

    // Editing reads the flag first.
    preference.prepareEditValue();
    // The bound value was last set to 0, so this 1 can only come from the flag.
    EXPECT_EQ(preference.getEditValue()->getValue(), 1);
    // While the editor is open the record goes into the edit value, and the flag keeps its 1.
    preference.loadAttributes(clear);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(preference.getEditValue()->getValue(), 0);
}

TEST_F(PreferenceTest, SettingsFileKeepsPreferencesAcrossRuns)
{
    {
        ASSERT_TRUE(loadStore());
        GPreferenceValue number(3, "Number", nullptr);
        number.setKey("Prefs", "Number");
        GPreferenceValue text(1, "Text", nullptr);
        text.setKey("Prefs", "Text");
        uint8_t flag = 0;
        GPrefBoolValue on("On", &flag);
        on.setKey("Prefs", "On");
        // Set after setKey, so the store holds only the starting values until save is called on
        // each preference.
        number.getValue()->setValue(617);
        static_cast<UStringValue*>(text.getValue())->setText("kept text");
        flag = 1;
        number.save();
        text.save();
        on.save();
        // Comes after the single saves: those write into the pool, and this writes the pool to the
        // file.
        ASSERT_TRUE(FDefaultPool::save());
    }
    // Emptying the pool stands for a new run. What is read after this can only come from the file.
    FDefaultPool::resetForTesting();
    ASSERT_TRUE(loadStore());
    // The entries are already loaded when setKey runs, so the starting values do not replace them.
    // Each load then fetches the stored setting.
    GPreferenceValue number(3, "Number", nullptr);
    number.setKey("Prefs", "Number");
    GPreferenceValue text(1, "Text", nullptr);
    text.setKey("Prefs", "Text");
    // Starts at 0, so the 1 checked at the end must come from the store.
    uint8_t flag = 0;
    GPrefBoolValue on("On", &flag);
    on.setKey("Prefs", "On");
    number.load();
    text.load();
    on.load();
    EXPECT_EQ(number.getValue()->getValue(), 617);
    EXPECT_STREQ(static_cast<UStringValue*>(text.getValue())->getText().text(), "kept text");
    EXPECT_EQ(flag, 1);
}

}} // namespace
} // namespace lumetra
