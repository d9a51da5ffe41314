#pragma once
// A key press as the toolkit passes it: the character (lower case for letters, 0 for
// none), the named key (1 to 57, 0 for a plain character key) and the modifier bits
// (1 Shift, 2 Option, 4 Command, 8 Control). Key-command tables keep it packed into 32
// bits; key-command files store it as text such as "Command+Shift+F1", and menus and
// dialogs show it as the keyboard names it, "Ctrl+Shift+F1".

#include <cstdint>
#include <string>

namespace lumetra {

struct UKeyCode {
    // Named keys.
    static constexpr uint8_t kBack = 1;
    static constexpr uint8_t kTab = 2;
    static constexpr uint8_t kClear = 3;
    static constexpr uint8_t kReturn = 4;
    static constexpr uint8_t kEscape = 6;
    static constexpr uint8_t kSpace = 7;
    static constexpr uint8_t kEnd = 9;
    static constexpr uint8_t kHome = 10;
    static constexpr uint8_t kLeft = 11;
    static constexpr uint8_t kUp = 12;
    static constexpr uint8_t kRight = 13;
    static constexpr uint8_t kDown = 14;
    static constexpr uint8_t kPageUp = 15;
    static constexpr uint8_t kPageDown = 16;
    static constexpr uint8_t kEnter = 19;
    static constexpr uint8_t kInsert = 21;
    static constexpr uint8_t kDelete = 22;
    static constexpr uint8_t kHelp = 23;
    static constexpr uint8_t kPad0 = 24;
    static constexpr uint8_t kPad9 = 33;
    static constexpr uint8_t kPadPoint = 38;
    static constexpr uint8_t kF1 = 40;
    static constexpr uint8_t kShiftKey = 54;
    static constexpr uint8_t kCommandKey = 55;
    static constexpr uint8_t kOptionKey = 56;
    static constexpr uint8_t kEquals = 57;
    static constexpr int32_t kNamedKeyCount = 58; // 0 to 57
    // Modifier bits.
    static constexpr uint8_t kShift = 1;
    static constexpr uint8_t kOption = 2;
    static constexpr uint8_t kCommand = 4;
    static constexpr uint8_t kControl = 8;

    int8_t character = 0;
    uint8_t virtualKey = 0;
    uint8_t modifiers = 0;

    constexpr UKeyCode() = default;
    constexpr UKeyCode(int8_t c, uint8_t named, uint8_t mods) : character(c), virtualKey(named), modifiers(mods) {}

    void set(int8_t c, uint8_t named, uint8_t mods)
    {
        character = c;
        virtualKey = named;
        modifiers = mods;
    }
    void assign(const UKeyCode& other) { *this = other; }
    // Same modifiers and, when either has a named key, the same named key (characters do
    // not count then); otherwise the characters compared in upper case.
    bool equals(const UKeyCode& other) const;

    // named key × 0x10000 + modifiers × 0x1000000 with a named key (the character is
    // dropped); otherwise the character's byte + modifiers × 0x1000000.
    int32_t toInt() const;
    void fromInt(int32_t packed);

    // The readable form: modifier names in the order Command, Control, Option, Shift,
    // each followed by "+", then the named key's name or the upper-case character. A key
    // without named key whose character is below 1 reads as the empty text. With
    // modifiersOnly, only the modifier names joined by "+". The English form (stored in
    // files) names Command, Control and Option; `translated` gives the shown form, with the
    // keys' names on this keyboard (Ctrl, Super, Alt, Shift; the Command and Option keys
    // read Ctrl and Alt) in the user's language once the start-up hook filled the tables.
    void getText(std::string& text, bool translated, bool modifiersOnly = false) const;
    std::string getText(bool translated = false, bool modifiersOnly = false) const
    {
        std::string text;
        getText(text, translated, modifiersOnly);
        return text;
    }
    // The key code of a readable form; "Command++" names the key "+". Text that names
    // no key gives its first character in lower case; empty text the empty key code.
    void parse(const char* text, bool translated = false);

    // The English name of a named key (0 to 57), "" for others.
    static const char* getKeyName(int32_t namedKey);
    // The name of a named key as getText shows it.
    static const char* getKeyName(int32_t namedKey, bool translated);

    friend constexpr bool operator==(const UKeyCode&, const UKeyCode&) = default;
};

// Places the start-up hook "UKeyCode", which fills the translated name tables.
void registerKeyCodes();
// Fills the translated tables now (what the hook does); tests call it after changing the
// translations.
void fillKeyCodeTables();

} // namespace lumetra
