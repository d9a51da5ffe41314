#include "ui/windows/UKeyCode.h"

#include <cstring>
#include <string>

#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

const char* const kKeyNames[UKeyCode::kNamedKeyCount] = {
    "",        "Back",     "Tab",       "Clear",       "Return",     "Pause",     "Esc",   "Space",
    "Next",    "End",      "Home",      "Left Arrow",  "Up Arrow",   "Right Arrow", "Down Arrow", "PgUp",
    "PgDown",  "Select",   "Print",     "Enter",       "Snapshot",   "Insert",    "Del",   "Help",
    "Pad0",    "Pad1",     "Pad2",      "Pad3",        "Pad4",       "Pad5",      "Pad6",  "Pad7",
    "Pad8",    "Pad9",     "Pad *",     "Pad +",       "Separator",  "Pad -",     "Pad .", "Pad /",
    "F1",      "F2",       "F3",        "F4",          "F5",         "F6",        "F7",    "F8",
    "F9",      "F10",      "F11",       "F12",         "NumLock",    "Scroll",    "Shift", "Command",
    "Option",  "Equals",
};

// The modifiers in text order, with their English names (the stored form, as the
// controller names them) and the names the shown form gives them: the names the keys carry
// on a PC keyboard, since Command is the Ctrl key, Option the Alt key and Control the Super
// key.
struct ModifierName {
    uint8_t bit;
    const char* english;
    const char* shown;
};
constexpr ModifierName kModifiers[4] = {{UKeyCode::kCommand, "Command", "Ctrl"},
                                        {UKeyCode::kControl, "Control", "Super"},
                                        {UKeyCode::kOption, "Option", "Alt"},
                                        {UKeyCode::kShift, "Shift", "Shift"}};

// The translated tables; empty until the start-up hook ran (the untranslated names are shown
// then).
struct Tables {
    const char* keys[UKeyCode::kNamedKeyCount] = {};
    const char* modifiers[4] = {};
    bool filled = false;
};

Tables& tables()
{
    static Tables* t = new Tables;
    return *t;
}

// The Command and Option keys themselves read as the keys they are.
const char* shownKeyName(int32_t key)
{
    switch (key) {
    case UKeyCode::kCommandKey: return "Ctrl";
    case UKeyCode::kOptionKey: return "Alt";
    default: return kKeyNames[key];
    }
}

const char* modifierName(int index, bool translated)
{
    if (!translated)
        return kModifiers[index].english;
    const Tables& t = tables();
    return t.filled ? t.modifiers[index] : kModifiers[index].shown;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool startKeyCodes()
{
    fillKeyCodeTables();
    return true;
}

} // namespace

void fillKeyCodeTables()
{
    Tables& t = tables();
    UTranslator& translator = UTranslator::instance();
    for (int32_t key = 0; key < UKeyCode::kNamedKeyCount; ++key) {
        const char* name = shownKeyName(key);
        if (key == 0 || (key >= 40 && key <= 51)) {
            t.keys[key] = name;
            continue;
        }
        const std::string tagged = std::string(name) + "[Key]";
        const char* translated = translator.translate(tagged.c_str());
        // The translator answers the text it was given when it knows none, and that text
        // does not outlive this loop.
        if (translated == tagged.c_str() || std::strcmp(translated, tagged.c_str()) == 0)
            translated = translator.translate(name);
        t.keys[key] = translated;
    }
    for (int i = 0; i < 4; ++i)
        t.modifiers[i] = translator.translate(kModifiers[i].shown);
    t.filled = true;
}

void registerKeyCodes()
{
    static FInitializer hook(&startKeyCodes, "UKeyCode");
    (void)hook;
}

const char* UKeyCode::getKeyName(int32_t namedKey)
{
    return namedKey >= 0 && namedKey < kNamedKeyCount ? kKeyNames[namedKey] : "";
}

const char* UKeyCode::getKeyName(int32_t namedKey, bool translated)
{
    if (namedKey < 0 || namedKey >= kNamedKeyCount)
        return "";
    if (!translated)
        return kKeyNames[namedKey];
    const Tables& t = tables();
    return t.filled ? t.keys[namedKey] : shownKeyName(namedKey);
}

bool UKeyCode::equals(const UKeyCode& other) const
{
    if (modifiers != other.modifiers)
        return false;
    if (virtualKey || other.virtualKey)
        return virtualKey == other.virtualKey;
    return upper(char(character)) == upper(char(other.character));
}

int32_t UKeyCode::toInt() const
{
    const uint32_t mods = uint32_t(modifiers) * 0x1000000u;
    if (virtualKey)
        return int32_t(uint32_t(virtualKey) * 0x10000u + mods);
    // The character as its byte: a signed character above 127 would borrow from the
    // modifier bits and unpack as another key.
    return int32_t(uint32_t(uint8_t(character)) + mods);
}

void UKeyCode::fromInt(int32_t packed)
{
    const uint32_t bits = uint32_t(packed);
    modifiers = uint8_t(bits >> 24);
    virtualKey = uint8_t(bits >> 16);
    character = int8_t(uint8_t(bits));
}

void UKeyCode::getText(std::string& text, bool translated, bool modifiersOnly) const
{
    text.clear();
    for (int i = 0; i < 4; ++i) {
        if (!(modifiers & kModifiers[i].bit))
            continue;
        if (modifiersOnly && !text.empty())
            text += '+';
        text += modifierName(i, translated);
        if (!modifiersOnly)
            text += '+';
    }
    if (modifiersOnly)
        return;
    if (virtualKey) {
        text += getKeyName(virtualKey, translated);
        return;
    }
    if (character < 1) {
        text.clear();
        return;
    }
    text += upper(char(character));
}

void UKeyCode::parse(const char* text, bool translated)
{
    set(0, 0, 0);
    if (!text)
        return;
    uint32_t mods = 0;
    if (translated) {
        for (int i = 0; i < 4; ++i) {
            const char* name = modifierName(i, true);
            if (*name && std::strstr(text, name))
                mods |= kModifiers[i].bit;
        }
    } else {
        mods = UController::textToModifiers(text);
    }

    const size_t length = std::strlen(text);
    size_t keyStart = 0;
    if (mods) {
        const char* last = std::strrchr(text, '+');
        if (!last) {
            // Words that look like modifiers but no "+": the whole text names the key.
            mods = 0;
        } else if (size_t(last - text) + 1 == length) {
            // "Command++": the key is the "+" after the one that ends the modifiers.
            size_t before = size_t(last - text);
            while (before > 0 && text[before - 1] != '+')
                --before;
            keyStart = before > 0 ? before : length;
        } else {
            keyStart = size_t(last - text) + 1;
        }
    }
    modifiers = uint8_t(mods);

    const char* keyPart = text + keyStart;
    for (int32_t key = 1; key < kNamedKeyCount; ++key) {
        const char* name = getKeyName(key, translated);
        if (*name && std::strstr(keyPart, name) && std::strcmp(keyPart, name) == 0) {
            virtualKey = uint8_t(key);
            return;
        }
    }
    if (*keyPart)
        character = int8_t(lower(keyPart[0]));
}

} // namespace lumetra
