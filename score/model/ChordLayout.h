#pragma once
// Chord heads a second apart put on the other side of the stem, and a chord's accidentals
// set in columns left of its heads so that none overlaps a head or another accidental.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Chord;
class Note;
class Voice;

// Chord flags of the layout: the accidental width is known, heads on both sides of the stem.
enum : uint16_t { kChordAccidentalsMeasured = 0x0008, kChordHeadsBothSides = 0x0010 };

// Puts the second, fourth ... head of each run of seconds to the other side of the stem (up
// stems walk from the lowest note, down stems from the highest); always true.
bool displaceSeconds(Chord& chord);
// The chord's last note; `hasTieOrCurve` tells whether a note of it ties or curves.
Note* lastNoteOfChord(El* firstNote, bool& hasTieOrCurve);

// The boxes of the ten accidental glyphs (2 to 6 and their cue sizes 99 to 103) as they stand
// left of a head, measured once per staff percent and module unit.
struct AccidentalBoxes {
    struct Box {
        int16_t x = 0, y = 0, w = 0, h = 0;
    };
    Box boxes[10];
    int16_t bracketWidth = 0;
    int16_t percent = -1;
    int16_t unit = -1;
    int32_t builds = 0;
    // The box of an accidental code (2 to 6).
    const Box& of(int32_t code) const { return boxes[std::max(0, std::min(code - 2, 4))]; }
    void update(const Voice* staff);
    static AccidentalBoxes& instance();
};

// Places the accidentals of `chord` (the heads of `partner` as further obstacles when given)
// and answers the widest distance from the heads' reference x that a column needs.
int16_t stackAccidentals(Chord& chord, Chord* partner = nullptr, int16_t accToAcc = 0);

constexpr int32_t kMaxAccidentalBoxes = 25;
constexpr int32_t kMaxStackedNotes = 10;

} // namespace lumetra
