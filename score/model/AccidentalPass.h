#pragma once
// The accidental pass: after a rebuild it decides, for every note of a range, its staff step
// and the accidental it shows, by the key, the clef, the note's enharmonic choice, what the
// bar already showed and the accidental mode; it also sorts each chord's notes, marks cue
// chords, resolves automatic heads and removes keys and clefs that repeat the one in force.

#include "score/model/ElVisitor.h"
#include "score/model/VoiceAssignment.h"

#include <cstdint>

namespace lumetra {

class Chord;
class Note;

// Accidental codes of a note.
enum : uint8_t { kAccNone = 0, kAccDoubleFlat = 2, kAccFlat = 3, kAccSharp = 4, kAccDoubleSharp = 5, kAccNatural = 6 };
// Bit of a naming table entry that marks a scale tone of the row's key.
constexpr uint8_t kScaleTone = 0x80;
// What the bar memory holds where nothing is in force.
constexpr int8_t kNoAccidental = 127;

// The naming table in force: 16 key codes by 12 pitch classes.
uint8_t namingEntry(int16_t keyCode, int32_t pitchClass);
// Gives the five chromatic degrees of every key their sharp or flat spelling (prefs[i] set:
// the sharp side) and keeps the scale tones; the accidental settings' five choices.
void rebuildNamingTable(const int8_t prefs[5]);
// The table's first contents (the five default choices give the same).
void resetNamingTable();

// The semitones a code lowers the written letter by (the natural letter lies there).
int32_t accidentalAlteration(int32_t code);
// The code a key writes the pitch class with as a scale tone; -1 when it is none.
int16_t keyAccidental(int32_t pitchClass, int16_t signedKey);
// The diatonic position of the pitch class written with the code in octave o, C flat and
// C double flat one octave higher and B sharp and B double sharp one lower; 0 for a code that
// does not name a letter.
int32_t diatonicPosition(int32_t pitchClass, int32_t octave, int32_t code);

// What the pass reads from the score's settings and the staff's.
struct AccidentalOptions {
    // 0 every accidental and natural, 1 repeated at every note, 3 cautionary in the next
    // bar, other values: to the end of the bar.
    int8_t mode = 2;
    bool showAll = false;
};
struct AccidentalStaffOptions {
    bool singleLineDrums = false;
    bool quiet = false;
    bool tablature = false;
    int8_t lowerPitch = 60;
    int8_t upperPitch = 72;
};
AccidentalStaffOptions accidentalStaffOptions(const Voice& staff);

// The working record of one staff.
struct AccidentalState {
    static constexpr int32_t kPositions = 75;
    struct Position {
        int8_t code = kNoAccidental;
        uint8_t pending = 0;
    };
    Score* score = nullptr;
    Voice* staff = nullptr;
    Position stepAccidental[kPositions];
    int16_t degreeAccidental[7] = {};
    int16_t baseKey = 0;
    int32_t octaveLineEnd = 0;
    int16_t key = 0;
    int8_t pitchStep[128] = {};
    int16_t clefRef = 0;
    int16_t previousClefRef = 0;
    AccidentalOptions options;
    AccidentalStaffOptions staffOptions;

    void resetAll();
    // From the chord back to the bar line before any note: the bar's memory starts afresh.
    void resetBar(El* chord);
    void setKey(int16_t code);
    void setClef(int16_t kind, bool tablature);
    // The written code of the pitch from the key (and the bar's base key); r the printed one.
    int16_t defaultAccidental(int32_t pitch, int16_t& printed) const;
    // The note's enharmonic choice; -1 when it makes none.
    int16_t enharmonicAccidental(const Note& note, int32_t pitchClass, int16_t& printed) const;
    // -1 keeps the printed code, 0 shows nothing, else the code to show.
    int16_t barAccidental(int32_t position, int16_t written, int16_t printed);
    void placeChord(Chord& chord);
    int16_t placeNote(Note& note);
};

class AccidentalPass : public ElVisitor {
public:
    AccidentalPass(Score* score, int32_t from, int32_t to);

    bool beginStaff(Voice* staff, int16_t) override;
    bool isDone(El* element) override;
    bool visitVoice(El* element) override;
    bool visitNote(El* element) override;
    bool visitChord(El* element) override { return chord(element); }
    bool visitGraceChord(El* element) override { return chord(element); }
    bool visitGraphicNoteChord(El* element) override { return chord(element); }
    bool visitKey(El* element) override;
    bool visitClef(El* element) override;
    bool visitChangeClef(El* element) override;
    // A rebuilt time signature measures itself again; an octave line starts afresh.
    bool visitTimeSign(El* element) override;
    bool visitOctaveSym(El* element) override;

    // The staff's options; a test may give its own.
    virtual AccidentalStaffOptions staffOptions(const Voice& staff) const { return accidentalStaffOptions(staff); }

    Voice* currentStaff = nullptr;
    bool cueVoice = false;
    AccidentalState state;
    StaffState staffState;
    int16_t lastKey = -1;
    int16_t lastClef = -1;
    int16_t lastTransposition = kNoTranspositionShown;
    static constexpr int16_t kNoTranspositionShown = 127;

private:
    bool chord(El* element);
    void sortNotes(Chord& chord);
    // Moves a clef change to where it takes effect; true when it was moved.
    bool alignClefChange(El* change);
};

// The pass over the masked staves (all without a mask) and [from, to]; false when a visitor
// operation ended it. Raises ScoreError 1 for a chord directly followed by a chord.
bool runAccidentalPass(Score& score, const uint32_t* staffMask, int32_t from, int32_t to);

} // namespace lumetra
