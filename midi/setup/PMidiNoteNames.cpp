/*
 * Names pitch classes in one of five styles and holds the shared table of translated words. One
 * program-wide style number decides the names; the setter and the preference callback both write
 * it, and getNoteName reads it at each call, so a change affects the next lookup. The preference
 * takes its title and page names from the word table and is set up through a start-up hook, which
 * registerNoteNameClasses creates.
 */
#include "midi/setup/PMidiNoteNames.h"

#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"

#include <array>

namespace lumetra {

namespace {

int16_t gNoteNameStyle = kNoteStyleMidi;

constexpr std::array<const char*, 12> kEnglish = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr std::array<const char*, 12> kSolfege = {"Do",  "Do#", "Re",   "Re#", "Mi",  "Fa",
                                                  "Fa#", "Sol", "Sol#", "La",  "La#", "Si"};
// German naming calls pitch class 11 H, and sharps end in "is".
constexpr std::array<const char*, 12> kGerman = {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "H"};

// In the program's 8-bit encoding: 0xE9 is the accented E of the solfège style.
constexpr std::array<const char*, kNoteNameStyleCount> kStyleTexts = {"MIDI", "MIDI&Value", "DoR\xE9Mi", "Classic",
                                                                      "Classic (German)"};

// CommonWord values index this table directly, so both must keep the same order. An entry inserted
// in only one of them would shift the words after it.
UTranslatedString gCommonWords[kCommonWordCount] = {
    {"Start Position"},
    {"Subtract"},
    {"Add"},
    {"Muted"},
    {"Mute"},
    {"%"},
    {"Description"},
    {"Play"},
    {"Start"},
    {"Stop"},
    {"End"},
    {"Snap"},
    {"Snap Position"},
    {"Length"},
    {"Offset"},
    {"Fade In"},
    {"Fade Out"},
    {"Loop"},
    {"Active"},
    {"Solo"},
    {"Name"},
    {"Size Events"},
    {"Move Events"},
    {"ID"},
    {"Position"},
    {"Channel"},
    {"Channels"},
    {"Type"},
    {"Image"},
    {"Note"},
    {"Velocity"},
    {"Info"},
    {"Mode"},
    {"Mono"},
    {"Stereo"},
    {"Left"},
    {"Right"},
    {"Volume"},
    {"Keep"},
    {"Modify"},
    {"Don't Save"},
    {"Process"},
    {"Proceed"},
    {"Audio"},
    {"Video"},
    {"MIDI"},
    {"Network"},
    {"Trash"},
    {"File"},
    {"Edit"},
    {"Close"},
    {"Undo"},
    {"Redo"},
    {"Cut"},
    {"Copy"},
    {"Paste"},
    {"Clear"},
    {"Duplicate"},
    {"All"},
    {"Select"},
    {"Select in Loop"},
    {"Zoom"},
    {"Zoom In"},
    {"Zoom Out"},
    {"Zoom Full"},
    {"Zoom to Selection"},
    {"Zoom to Event"},
    {"Split at Cursor"},
    {"Split Loop"},
    {"Sample Rate"},
    {":"},
    {"C C# D D# E F F# G G# A A# B"},
    {"Marker"},
    {"Lock"},
    {"The directory you specified is read only!\n\nPlease make a new selection!"},
    {"+"},
    {"-"},
    {"frames"},
    {"Path"},
    {kStyleTexts[0]},
    {kStyleTexts[1]},
    {kStyleTexts[2]},
    {kStyleTexts[3]},
    {kStyleTexts[4]},
    {"Note Name Style"},
    {"Event Display"},
};

// Gives commonWord something to refer to for a number outside the table; all such calls share this
// one record.
UTranslatedString gNoWord{nullptr};

} // namespace

const char* getNoteNameInStyle(int32_t pitchClass, int32_t style)
{
    // Octaves are not folded: pitch 60 must arrive as 60 % 12 = 0, while 12 already yields null.
    if (pitchClass < 0 || pitchClass > 11)
        return nullptr;
    switch (style) {
    case kNoteStyleSolfege:
        return kSolfege[size_t(pitchClass)];
    case kNoteStyleClassicGerman:
        return kGerman[size_t(pitchClass)];
    // Covers both MIDI styles, the classic style and unknown numbers, which all use the English
    // names.
    default:
        return kEnglish[size_t(pitchClass)];
    }
}

const char* getNoteName(int32_t pitchClass) { return getNoteNameInStyle(pitchClass, gNoteNameStyle); }

bool isClassicNoteStyle() { return gNoteNameStyle == kNoteStyleClassic || gNoteNameStyle == kNoteStyleClassicGerman; }

int16_t getNoteNameStyle() { return gNoteNameStyle; }

void setNoteNameStyle(int16_t style) { gNoteNameStyle = style; }

const char* getNoteNameStyleText(int32_t style)
{
    // This is the text as written in the table, untranslated; the kWordStyle entries hold the same
    // texts as translatable words.
    return style >= 0 && style < kNoteNameStyleCount ? kStyleTexts[size_t(style)] : nullptr;
}

void noteNameStyleCallback(UValue* value, int32_t direction)
{
    if (!value)
        return;
    // Any direction other than kFill takes the number from the value.
    if (direction == GPreferenceValue::kFill)
        value->setValue(gNoteNameStyle);
    else
        gNoteNameStyle = int16_t(value->getValue());
}

bool registerNoteNameStylePreference()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    // Without a manager nothing is added, yet the hook still reports true.
    if (!manager)
        return true;
    // The texts are appended in style order, so an entry's place in the list is its NoteNameStyle
    // number and the callback can copy it without a mapping.
    auto* styles = new UStringListValue;
    for (const char* text : kStyleTexts)
        styles->appendString(text);
    auto* preference =
        new GPreferenceValue(2, commonText(kWordNoteNameStyle), &noteNameStyleCallback, 0, styles);
    // The storage key uses fixed literals, unlike the translated title, so it does not change with
    // the language.
    preference->setKey("MIDI", "Note Values");
    // The page path runs from the outer to the inner name and ends with a null pointer.
    const char* page[] = {commonText(kWordEventDisplay), commonText(kWordMIDI), nullptr};
    manager->addPreference(preference, page, nullptr);
    return true;
}

UTranslatedString& commonWord(CommonWord word)
{
    return word >= 0 && word < kCommonWordCount ? gCommonWords[word] : gNoWord;
}

const char* commonText(CommonWord word) { return commonWord(word).getText(); }

void registerNoteNameClasses()
{
    // Being static, the initializer is constructed on the first call only; later calls do not
    // register the hook again.
    static FInitializer start(&registerNoteNameStylePreference, "NoteNameStyle", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
