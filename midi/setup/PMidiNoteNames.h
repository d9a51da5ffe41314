#pragma once
// The names of the twelve pitch classes under the program-wide note name style, and the
// table of common translated words that menus, column titles and labels share.

#include <cstdint>

namespace lumetra {

class UValue;
struct UTranslatedString;

// The styles of the preference "Note Name Style", in their stored order.
enum NoteNameStyle : int16_t {
    kNoteStyleMidi = 0,
    kNoteStyleMidiAndValue = 1,
    kNoteStyleSolfege = 2,
    kNoteStyleClassic = 3,
    kNoteStyleClassicGerman = 4,
};
inline constexpr int32_t kNoteNameStyleCount = 5;

// The name of pitch class 0..11 (C = 0) under the current style; null for any other number.
const char* getNoteName(int32_t pitchClass);
// The name of a pitch class in a given style (any other style gives the English names).
const char* getNoteNameInStyle(int32_t pitchClass, int32_t style);
// Styles 3 and 4 mark octaves with apostrophes and commas instead of numbers.
bool isClassicNoteStyle();
int16_t getNoteNameStyle();
// Any number is kept; those outside 0..4 name notes like style 0.
void setNoteNameStyle(int16_t style);
// The text of a style in the preference's list (the program's 8-bit encoding); null
// outside 0..4.
const char* getNoteNameStyleText(int32_t style);

// The preference's link: kFill gives the style to the value, kTake copies the value's
// number into the style.
void noteNameStyleCallback(UValue* value, int32_t direction);
// The start-up hook "NoteNameStyle": the list preference under "Event Display" > "MIDI",
// stored under the category "MIDI" and the key "Note Values".
bool registerNoteNameStylePreference();

// The common words, in the table's order.
enum CommonWord : int32_t {
    kWordStartPosition,
    kWordSubtract,
    kWordAdd,
    kWordMuted,
    kWordMute,
    kWordPercent,
    kWordDescription,
    kWordPlay,
    kWordStart,
    kWordStop,
    kWordEnd,
    kWordSnap,
    kWordSnapPosition,
    kWordLength,
    kWordOffset,
    kWordFadeIn,
    kWordFadeOut,
    kWordLoop,
    kWordActive,
    kWordSolo,
    kWordName,
    kWordSizeEvents,
    kWordMoveEvents,
    kWordID,
    kWordPosition,
    kWordChannel,
    kWordChannels,
    kWordType,
    kWordImage,
    kWordNote,
    kWordVelocity,
    kWordInfo,
    kWordMode,
    kWordMono,
    kWordStereo,
    kWordLeft,
    kWordRight,
    kWordVolume,
    kWordKeep,
    kWordModify,
    kWordDontSave,
    kWordProcess,
    kWordProceed,
    kWordAudio,
    kWordVideo,
    kWordMIDI,
    kWordNetwork,
    kWordTrash,
    kWordFile,
    kWordEdit,
    kWordClose,
    kWordUndo,
    kWordRedo,
    kWordCut,
    kWordCopy,
    kWordPaste,
    kWordClear,
    kWordDuplicate,
    kWordAll,
    kWordSelect,
    kWordSelectInLoop,
    kWordZoom,
    kWordZoomIn,
    kWordZoomOut,
    kWordZoomFull,
    kWordZoomToSelection,
    kWordZoomToEvent,
    kWordSplitAtCursor,
    kWordSplitLoop,
    kWordSampleRate,
    kWordColon,
    kWordNoteNames,
    kWordMarker,
    kWordLock,
    kWordDirectoryReadOnly,
    kWordPlus,
    kWordMinus,
    kWordFrames,
    kWordPath,
    kWordStyleMidi,
    kWordStyleMidiAndValue,
    kWordStyleSolfege,
    kWordStyleClassic,
    kWordStyleClassicGerman,
    kWordNoteNameStyle,
    kWordEventDisplay,
    kCommonWordCount,
};

// The record of a common word (translated at its first use); word outside the table: the
// empty record.
UTranslatedString& commonWord(CommonWord word);
// Its text to show.
const char* commonText(CommonWord word);

void registerNoteNameClasses();

} // namespace lumetra
