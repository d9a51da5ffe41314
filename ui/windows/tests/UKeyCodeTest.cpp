// Key codes: packing, equality, the readable form and its parser, the modifier texts,
// the translated name tables, and the virtual-key table of the event dispatch.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/text/UTranslator.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Each row is parsed and then written out again by getText, so it holds both directions at once.
// The two texts differ where several spellings lead to one key: "x" reads back as "X", and
// modifiers come back in the order Command, Control, Option, Shift.
TEST(KeyCode, ParsesAndReadsBackTheReadableForms)
{
    // The modifier bits are Shift 1, Option 2, Command 4 and Control 8, and a row expects their
    // sum. "Ctrl+Alt+Meta+Return" gives 4 + 2 + 8 = 14, because Ctrl is read as Command and Meta
    // as Control. No row sets both a character and a named key. In "Command++" the first plus
    // separates and the second is the character, while the plus in "Pad +" belongs to the key's
    // name.
    struct Case {
        const char* text;
        int8_t character;
        uint8_t named;
        uint8_t modifiers;
        const char* readBack;
    } cases[] = {
        {"Command+Shift+F1", 0, 40, 5, "Command+Shift+F1"},
        {"Shift+Command+F1", 0, 40, 5, "Command+Shift+F1"}, // text order is the reader's
        {"Command++", '+', 0, 4, "Command++"},
        {"Shift++", '+', 0, 1, "Shift++"},
        {"Shift+Left Arrow", 0, 11, 1, "Shift+Left Arrow"},
        {"Control+Pad +", 0, 35, 8, "Control+Pad +"},
        {"F5", 0, 44, 0, "F5"},
        {"x", 'x', 0, 0, "X"},
        {"Command+a", 'a', 0, 4, "Command+A"},
        {"Command+A", 'a', 0, 4, "Command+A"},
        {"Ctrl+Alt+Meta+Return", 0, 4, 14, "Command+Control+Option+Return"},
        {"Shift", 0, 54, 0, "Shift"}, // a modifier word without "+" names the key
        {"Shift+", 0, 0, 1, ""},      // modifiers without a key read as nothing
        {"", 0, 0, 0, ""},
        {"Left Arrows", 'l', 0, 0, "L"}, // a name must be the whole key part
    };
    for (const Case& c : cases) {
        // A new key for each row keeps a field that parse might leave alone from showing the
        // previous row's value.
        UKeyCode key;
        key.parse(c.text);
        EXPECT_EQ(key.character, c.character) << c.text;
        EXPECT_EQ(key.virtualKey, c.named) << c.text;
        EXPECT_EQ(key.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(key.getText(), c.readBack) << c.text;
    }
    UKeyCode key(0, 40, UKeyCode::kCommand | UKeyCode::kShift);
    // The second argument asks for the modifiers alone: key 40 is dropped and no plus is left at
    // the end.
    EXPECT_EQ(key.getText(false, true), "Command+Shift");
    EXPECT_EQ(UKeyCode(0, 0, UKeyCode::kCommand).getText(false, true), "Command");
    // A character above 127 is negative as a signed byte and reads as nothing.
    EXPECT_EQ(UKeyCode(int8_t(0xE9), 0, 0).getText(), "");
    EXPECT_EQ(UKeyCode(int8_t(0xE9), 0, UKeyCode::kCommand).getText(), "");
}

// Two keys are equal when their modifiers match and their named keys match; the characters decide
// only when neither has a named key, and then without regard to case.
TEST(KeyCode, EqualityPackingAndUnpacking)
{
    const UKeyCode commandA('a', 0, 4), commandUpperA('A', 0, 4), commandB('b', 0, 4), plainA('a', 0, 0);
    EXPECT_TRUE(commandA.equals(commandUpperA));
    EXPECT_FALSE(commandA.equals(commandB));
    EXPECT_FALSE(commandA.equals(plainA));
    EXPECT_FALSE(UKeyCode(0, 40, 1).equals(UKeyCode(0, 41, 1)));
    // With a named key the characters do not count.
    EXPECT_TRUE(UKeyCode('x', 40, 1).equals(UKeyCode('y', 40, 1)));
    // The same character does not help here, since one side has named key 40 and the other has
    // none.
    EXPECT_FALSE(UKeyCode('x', 40, 1).equals(UKeyCode('x', 0, 1)));

    // The packed form holds the modifiers in bits 24 to 31, the named key in bits 16 to 23 and the
    // character in the lowest byte. Command with Return is 4 << 24 | 4 << 16 = 0x04040000. Adding
    // the character 'r' gives the same number, because a named key drops the character.
    EXPECT_EQ(UKeyCode(0, UKeyCode::kReturn, UKeyCode::kCommand).toInt(), 0x04040000);
    EXPECT_EQ(UKeyCode('r', UKeyCode::kReturn, UKeyCode::kCommand).toInt(), 0x04040000);
    EXPECT_EQ(UKeyCode('a', 0, 0).toInt(), 'a');
    EXPECT_EQ(UKeyCode('a', 0, 15).toInt(), 0x0F000000 + 'a');
    // Modifiers of 0xFF reach the top bit, the sign bit of a signed 32-bit number, so the
    // comparison is made unsigned.
    EXPECT_EQ(uint32_t(UKeyCode(0, 57, 0xFF).toInt()), 0xFF390000u);
    // The characters 0xE9 and 0xFF are negative as int8_t. Widened with their sign they would fill
    // the upper three bytes with ones and overwrite the modifiers and the named key, so these keys
    // survive the round trip only if the character is cut to one byte.
    for (const UKeyCode& key : {UKeyCode('a', 0, 4), UKeyCode(0, 57, 15), UKeyCode(int8_t(0xE9), 0, 2),
                                UKeyCode(int8_t(0xFF), 0, 0), UKeyCode(0, 1, 8)}) {
        UKeyCode back;
        back.fromInt(key.toInt());
        EXPECT_EQ(back, key) << key.getText();
    }
    UKeyCode unpacked;
    // 0x05 is Command + Shift (4 + 1), and 0x28 is 40, the number of F1.
    unpacked.fromInt(0x05280000);
    EXPECT_EQ(unpacked, UKeyCode(0, 40, 5));
}

TEST(KeyCode, ModifierTexts)
{
    // The order here is Shift, Command, Option, Control, which is not the order getText uses for
    // the same bits.
    EXPECT_STREQ(UController::modifiersToText(15), "Shift+Command+Option+Control");
    EXPECT_STREQ(UController::modifiersToText(0), "");
    EXPECT_STREQ(UController::modifiersToText(UKeyCode::kOption | UKeyCode::kShift), "Shift+Option");
    // Names are matched in their exact case, so "shift" and "CTRL" give 0, and a word that is no
    // modifier adds nothing: "Ctrl+Alt+X" is 4 + 2 = 6. Ctrl sets the Command bit, while Control,
    // Meta and Super all set bit 8.
    struct Case {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"Ctrl+Alt+X", 6}, {"Meta", 8},     {"Control", 8},  {"Command", 4}, {"Option", 2},
        {"Shift", 1},      {"shift", 0},    {"CTRL", 0},     {"", 0},        {"Shift+Option+Command+Control", 15},
        {"Super", 8},      {"Ctrl+Super+Alt+Shift", 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UController::textToModifiers(c.text), c.bits) << c.text;
    EXPECT_EQ(UController::textToModifiers(nullptr), 0u);
}

// Shown (menus, the key-commands dialog) the modifiers are the keys of this keyboard:
// Command is Ctrl, Option is Alt, Control is Super; files keep the English names.
TEST(KeyCode, TheShownFormNamesTheKeysOfThisKeyboard)
{
    constexpr uint8_t cmd = UKeyCode::kCommand, ctrl = UKeyCode::kControl, opt = UKeyCode::kOption,
                      shift = UKeyCode::kShift;
    // Ctrl and Control are different modifiers here: the shown "Ctrl" is Command (4), and the
    // stored "Control" (8) is shown as "Super". Reading a text with the wrong set of names would
    // therefore give another key.
    struct Case {
        UKeyCode key;
        bool modifiersOnly;
        const char* shown;
        const char* stored;
    } cases[] = {
        {UKeyCode('n', 0, cmd), false, "Ctrl+N", "Command+N"},
        {UKeyCode('v', 0, opt), false, "Alt+V", "Option+V"},
        {UKeyCode(0, UKeyCode::kTab, ctrl), false, "Super+Tab", "Control+Tab"},
        {UKeyCode('e', 0, cmd | shift), false, "Ctrl+Shift+E", "Command+Shift+E"},
        {UKeyCode(0, UKeyCode::kF1, 15), false, "Ctrl+Super+Alt+Shift+F1", "Command+Control+Option+Shift+F1"},
        {UKeyCode(0, UKeyCode::kCommandKey, 0), false, "Ctrl", "Command"},
        {UKeyCode(0, UKeyCode::kOptionKey, 0), false, "Alt", "Option"},
        {UKeyCode(0, UKeyCode::kShiftKey, 0), false, "Shift", "Shift"},
        {UKeyCode(0, 0, cmd | opt), true, "Ctrl+Alt", "Command+Option"},
    };
    // In English the shown names translate to themselves.
    UTranslator::instance().resetForTesting("us");
    fillKeyCodeTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(c.key.getText(true, c.modifiersOnly), c.shown);
        EXPECT_EQ(c.key.getText(false, c.modifiersOnly), c.stored);
        // A text of modifiers alone cannot make the round trip: its last word has no plus after
        // it, and parse takes such a word for the name of a key.
        if (c.modifiersOnly)
            continue;
        UKeyCode shown, stored;
        shown.parse(c.shown, true);
        stored.parse(c.stored, false);
        EXPECT_TRUE(shown.equals(c.key));
        EXPECT_TRUE(stored.equals(c.key));
    }
}

TEST(KeyCode, TranslatedNamesPreferTheKeyEntryAndKeepFunctionKeysEnglish)
{
    // The translator is one instance shared by the tests of this program, so the language set here
    // lasts until it is set again.
    UTranslator& translator = UTranslator::instance();
    translator.resetForTesting("de");
    translator.addTranslations("<?xml version=\"1.0\"?>"
                               "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>"
                               "<StringTable>"
                               "<String Key=\"End[Key]\"><de>Ende</de></String>"
                               "<String Key=\"Home\"><de>Pos1</de></String>"
                               "<String Key=\"F1\"><de>Hilfe</de></String>"
                               "<String Key=\"Ctrl\"><de>Strg</de></String>"
                               "</StringTable>",
                               0);
    // The names are looked up when the tables are filled, so this must come after the translations
    // are added.
    fillKeyCodeTables();
    EXPECT_STREQ(UKeyCode::getKeyName(9, true), "Ende");
    EXPECT_STREQ(UKeyCode::getKeyName(10, true), "Pos1"); // no [Key] entry: the plain name's
    EXPECT_STREQ(UKeyCode::getKeyName(40, true), "F1");
    // Without any entry in the table the English name stays.
    EXPECT_STREQ(UKeyCode::getKeyName(11, true), "Left Arrow");
    EXPECT_EQ(UKeyCode(0, 9, UKeyCode::kCommand).getText(true), "Strg+Ende");
    EXPECT_EQ(UKeyCode(0, 9, UKeyCode::kCommand).getText(false), "Command+End");
    EXPECT_STREQ(UKeyCode::getKeyName(UKeyCode::kCommandKey, true), "Strg"); // the Ctrl key itself
    UKeyCode parsed;
    parsed.parse("Strg+Ende", true);
    EXPECT_EQ(parsed, UKeyCode(0, 9, UKeyCode::kCommand));
    // Puts English back for the tests that follow; the tables need refilling too, or they would
    // keep the German names.
    translator.resetForTesting("us");
    fillKeyCodeTables();
}

TEST(KeyCode, TheVirtualKeyTableHasItsFortySevenPairs)
{
    const std::pair<uint8_t, uint8_t> pairs[] = {
        {1, 0x33},  {2, 0x30},  {4, 0x24},  {5, 0x71},  {6, 0x35},  {7, 0x31},  {9, 0x77},  {10, 0x73},
        {11, 0x7B}, {12, 0x7E}, {13, 0x7C}, {14, 0x7D}, {15, 0x74}, {16, 0x79}, {18, 0x69}, {19, 0x4C},
        {21, 0x72}, {22, 0x75}, {24, 0x52}, {25, 0x53}, {26, 0x54}, {27, 0x55}, {28, 0x56}, {29, 0x57},
        {30, 0x58}, {31, 0x59}, {32, 0x5B}, {33, 0x5C}, {34, 0x43}, {35, 0x45}, {37, 0x4E}, {38, 0x41},
        {39, 0x4B}, {40, 0x7A}, {41, 0x78}, {42, 0x63}, {43, 0x76}, {44, 0x60}, {45, 0x61}, {46, 0x62},
        {47, 0x64}, {48, 0x65}, {49, 0x6D}, {50, 0x67}, {51, 0x6F}, {52, 0x47}, {57, 0x51},
    };
    // Stops the build when a row is lost or added, so the loop over the pairs cannot quietly check
    // fewer of them.
    static_assert(std::size(pairs) == 47);
    std::set<uint8_t> produced;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop. A
    // result of 0 means that the native code has no named key.
    for (int native = 0; native < 256; ++native)
        if (uint8_t vk = UController::virtualKeyOf(uint8_t(native)))
            produced.insert(vk);
    for (const auto& [program, native] : pairs)
        EXPECT_EQ(UController::virtualKeyOf(native), program) << int(native);
    // The pairs already account for 47 different numbers, so a set of exactly this size proves
    // that no other number is produced.
    EXPECT_EQ(produced.size(), 47u);
    // The help key is Insert; Help, Clear, Next, Select, Snapshot, Separator and Scroll come
    // from nothing here.
    for (uint8_t never : {3, 8, 17, 20, 23, 36, 53, 54, 55, 56})
        EXPECT_EQ(produced.count(never), 0u) << int(never);

    // Only the key code is passed in, so an expected character such as '5' for 0x17 has to come
    // from the key code. Keypad digits and the point give up their character for the named key,
    // while the keypad's * keeps both.
    struct Case {
        const char* what;
        uint8_t keyCode;
        int8_t character;
        uint8_t virtualKey;
    } cases[] = {
        {"keypad 5 loses its character", 0x57, 0, 29},
        {"main 5 keeps it", 0x17, '5', 0},
        {"keypad . loses it", 0x41, 0, 38},
        {"keypad * keeps it", 0x43, '*', 34},
        {"help key", 0x72, 0x05, 21},
        {"F1", 0x7A, 0x10, 40},
        {"letter a", 0x00, 'a', 0},
    };
    for (const Case& c : cases) {
        int8_t character = 0;
        uint8_t virtualKey = 0;
        // The key code sits in bits 8 to 15 of the message, above the character byte, which is 0
        // here.
        const bool any = UController::translateKey(uintptr_t(c.keyCode) << 8, character, virtualKey);
        EXPECT_EQ(virtualKey, c.virtualKey) << c.what;
        // For the help key only the named key is compared.
        if (c.keyCode != 0x72) {
            EXPECT_EQ(character, c.character) << c.what;
        }
        EXPECT_TRUE(any) << c.what;
    }
    // A modifier key on its own yields nothing.
    int8_t character = 0;
    uint8_t virtualKey = 0;
    // 56 is a native code here (0x38), not one of the program's numbers, and no pair above
    // contains it.
    EXPECT_FALSE(UController::translateKey(uintptr_t(56) << 8, character, virtualKey));
}

}} // namespace
} // namespace lumetra
