// Note names under each style, the style preference and the common words.
#include "midi/setup/PMidiNoteNames.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/object/FInitializer.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Checks the names given to the twelve pitch classes under each style, the texts of the styles,
// the table of common words and the preference that picks a style. The style is one global setting
// which the name lookup reads on each call, so both fixtures put it back to MIDI when a test ends.
// The preference tests work from the other side: a change in the list sets the global style, and a
// fill call copies the style into the list.
class NoteNames : public ::testing::Test {
protected:
    void TearDown() override { setNoteNameStyle(kNoteStyleMidi); }
};

TEST_F(NoteNames, EachStyleTakesItsColumn)
{
    // Each row holds a style and its twelve names, starting at C. The German row differs from the
    // English one in more than its sharps: pitch class 11 is "H", not "B".
    const struct {
        int16_t style;
        const char* names[12];
    } cases[] = {
        {kNoteStyleMidi, {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}},
        {kNoteStyleMidiAndValue, {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}},
        {kNoteStyleSolfege, {"Do", "Do#", "Re", "Re#", "Mi", "Fa", "Fa#", "Sol", "Sol#", "La", "La#", "Si"}},
        {kNoteStyleClassic, {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}},
        {kNoteStyleClassicGerman, {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "H"}},
        // A style outside the list names notes in English.
        {5, {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}},
        {-1, {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}},
    };
    for (const auto& c : cases) {
        setNoteNameStyle(c.style);
        for (int32_t p = 0; p < 12; ++p)
            EXPECT_STREQ(getNoteName(p), c.names[p]) << "style " << c.style << " pitch " << p;
        // The pitch class is checked before the style: 12 and -1 name nothing anywhere.
        EXPECT_EQ(getNoteName(12), nullptr) << c.style;
        EXPECT_EQ(getNoteName(-1), nullptr) << c.style;
        // Styles 0 and 3 give the same names, so only this flag tells them apart. The unknown
        // styles 5 and -1 do not count as classic.
        EXPECT_EQ(isClassicNoteStyle(), c.style == 3 || c.style == 4) << c.style;
    }
}

TEST_F(NoteNames, StyleTextsKeepTheirStoredBytes)
{
    EXPECT_STREQ(getNoteNameStyleText(0), "MIDI");
    EXPECT_STREQ(getNoteNameStyleText(1), "MIDI&Value");
    // The text holds one byte for the accented letter, 0xE9, as in Latin-1, which makes six bytes
    // in all. In UTF-8 it would take two bytes, and the size would be 7. The escape ends before
    // "M" because that is not a hex digit.
    EXPECT_EQ(std::string(getNoteNameStyleText(2)), std::string("DoR\xE9Mi"));
    EXPECT_EQ(std::string(getNoteNameStyleText(2)).size(), 6u);
    EXPECT_STREQ(getNoteNameStyleText(3), "Classic");
    EXPECT_STREQ(getNoteNameStyleText(4), "Classic (German)");
    // A style outside the list has no text at all, so callers must expect null here. An unknown
    // common word gives an empty string instead.
    EXPECT_EQ(getNoteNameStyleText(5), nullptr);
    EXPECT_EQ(getNoteNameStyleText(-1), nullptr);
}

TEST_F(NoteNames, CommonWordsFollowTheTableOrder)
{
    // The words are looked up by enum value, so the enum and the table must keep the same order.
    // Samples from across the list reveal a row that was added or dropped on one side only.
    EXPECT_STREQ(commonText(kWordStartPosition), "Start Position");
    EXPECT_STREQ(commonText(kWordPercent), "%");
    EXPECT_STREQ(commonText(kWordDontSave), "Don't Save");
    EXPECT_STREQ(commonText(kWordMIDI), "MIDI");
    EXPECT_STREQ(commonText(kWordColon), ":");
    EXPECT_STREQ(commonText(kWordNoteNames), "C C# D D# E F F# G G# A A# B");
    EXPECT_STREQ(commonText(kWordDirectoryReadOnly),
                 "The directory you specified is read only!\n\nPlease make a new selection!");
    EXPECT_STREQ(commonText(kWordPath), "Path");
    EXPECT_STREQ(commonText(kWordStyleSolfege), "DoR\xE9Mi");
    EXPECT_STREQ(commonText(kWordStyleClassicGerman), "Classic (German)");
    EXPECT_STREQ(commonText(kWordNoteNameStyle), "Note Name Style");
    EXPECT_STREQ(commonText(kWordEventDisplay), "Event Display");
    EXPECT_STREQ(commonText(CommonWord(kCommonWordCount)), "");
    EXPECT_STREQ(commonText(CommonWord(-1)), "");
}

class NoteNameStylePreference : public ::testing::Test {
protected:
    // A folder of each case's own, gone with it: shards of this program run side by side.
    ::lumetra::testing::TempFolder config_;
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        // The folder variable is already set at this point, so the pool and the manager start out
        // with the temporary folder in place.
        FDefaultPool::resetForTesting();
        manager = GPreferenceManager::createInstance();
    }
    void TearDown() override
    {
        manager->release();
        GPreferenceManager::resetForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
        // The tests change the style through the list, and resetting the manager and the pool is
        // not relied on to undo that.
        setNoteNameStyle(kNoteStyleMidi);
    }
    GPreferenceManager* manager = nullptr;
};

TEST_F(NoteNameStylePreference, IsAListUnderEventDisplayMidiThatSetsTheStyleAtOnce)
{
    // The library's registration placed the start-up hook.
    bool placed = false;
    // The hook is only found by its name and not run. The test registers the preference itself
    // below, on the manager made by the fixture.
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        placed = placed || std::string(FInitializer::getHook(i)->getName()) == "NoteNameStyle";
    EXPECT_TRUE(placed);

    ASSERT_TRUE(registerNoteNameStylePreference());
    // The path goes from the outer folder to the title and ends with a null pointer.
    const char* path[] = {"Event Display", "MIDI", "Note Name Style", nullptr};
    auto* preference = dynamic_cast<GPreferenceValue*>(manager->getPreference(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->getKind(), 2);
    EXPECT_STREQ(preference->getSection().text(), "MIDI");
    // The key differs from the title shown to the user, so changing one does not call for changing
    // the other.
    EXPECT_STREQ(preference->getKey().text(), "Note Values");
    auto* list = dynamic_cast<UStringListValue*>(preference->getValue());
    ASSERT_NE(list, nullptr);
    // A row number in the list is the style number itself, so the order of the rows must match the
    // styles.
    ASSERT_EQ(list->countStrings(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(list->getStringAt(i), getNoteNameStyleText(i));

    // No apply step follows: the change alone has to reach the global style.
    list->changeValue(3);
    EXPECT_EQ(getNoteNameStyle(), 3);
    EXPECT_TRUE(isClassicNoteStyle());
    list->changeValue(2);
    EXPECT_FALSE(isClassicNoteStyle());
    EXPECT_STREQ(getNoteName(7), "Sol");

    // Reading gives the style back to the control.
    setNoteNameStyle(kNoteStyleClassicGerman);
    // kFill runs the callback the other way, from the style to the control. The list was last
    // changed to 2 and must now show 4.
    noteNameStyleCallback(list, GPreferenceValue::kFill);
    EXPECT_EQ(list->getValue(), 4);
}

}} // namespace
} // namespace lumetra
