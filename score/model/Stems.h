#pragma once
// The stem of a chord drawn without a beam: where it meets the heads, how long it is, which
// flag glyphs or strokes it carries, and the stem-length element that stores a dragged end.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Chord;
class Voice;

// Indices of the staff dimensions the stems read.
enum : int32_t {
    kDimLineDistance = 0,
    kDimStepHeight = 1,
    kDimColumnWidth = 2,
    kDimStaffHeight = 3,
    kDimBeamStemLength = 4,
    kDimStemLength = 5,
    kDimMinColumnDistance = 6,
    kDimGraceColumnWidth = 10,
    kDimSmallBeamStemLength = 11,
    kDimSmallStemLength = 12,
};
// Chord flags of stems.
enum : uint16_t { kChordSmall = 0x1000 };
// Chord style switches the stems read.
enum : uint16_t {
    kStyleStemGap = 0x0001,
    kStyleFlagStrokes = 0x0004,
    kStyleSlantedStrokes = 0x0008,
    kStyleRestsInBeams = 0x0040,
};
// Flag glyph families: up and down stems, normal and small.
enum : int16_t { kFlagUp = 20, kFlagDown = 25, kSmallFlagUp = 107, kSmallFlagDown = 112 };
// A new stem-length element's value stays within these.
constexpr int32_t kNewStemLengthMin = -255;
constexpr int32_t kNewStemLengthMax = 256;
// The score event kinds of stem lengths.
constexpr int16_t kStemLengthEventKind = 28;
constexpr int16_t kGraceStemLengthEventKind = 29;

// An articulation at a chord: its flags (0x2 forces the stem side, 0x4 the head side), its
// code character and whether the symbol table centres it.
struct StemSymbol {
    uint16_t flags = 0;
    char code = 0;
    bool centred = false;
};
enum : uint16_t { kSymbolForcesStemSide = 0x2, kSymbolForcesHeadSide = 0x4 };
// Score switches of articulations: the stem side follows the stem; symbols go on the stem side.
enum : uint32_t { kSwitchStemSideFollowsStem = 0x100000, kSwitchSymbolsOnStemSide = 0x80000 };
// Where an articulation goes: above or below, on the stem side or the head side (side 2 or
// 4), off the staff lines, moved by a note step.
struct SymbolPlacement {
    bool above = false;
    bool avoidLines = true;
    float offset = 0.0f;
    bool onStemSide = false;
    int16_t side = 4;
};
// `switches` is the score switches' "Flags".
SymbolPlacement symbolPlacement(const Chord& chord, const StemSymbol& symbol, uint32_t switches);
// The y of an articulation's origin at the chord (staff units, down from the top line):
// `box` is the symbol's box about its origin, `other` the bounds of a symbol already at the
// chord on the same side (null: none). Codes 'u' to 'y' sit at the first note; another
// symbol stacks it 2 units beyond; otherwise it stands off the extreme note (head side) or
// the stem's end (stem side), off the staff lines when it avoids them, never nearer the
// note than a step and 2 units beyond its box, moved a step further when centred.
int32_t symbolAnchorY(const Chord& chord, const StemSymbol& symbol, const SymbolPlacement& placement,
                      const ScRect& box, const ScRect* other);

// The note-head table: each head shape's symbol and width class; the class's bits 0x2 and
// 0x4 attach an up stem at the top or the bottom of the head's box, 0x10 and 0x20 a down
// stem (those two only with 0x2 or 0x4).
struct NoteHeadRow {
    int16_t symbol;
    int16_t widthClass;
};
enum : int16_t { kAttachUpTop = 0x2, kAttachUpBottom = 0x4, kAttachDownTop = 0x10, kAttachDownBottom = 0x20 };
constexpr int32_t kNoteHeadShapes = 31;
// The row of a head shape, limited to the table.
const NoteHeadRow& noteHeadRow(int32_t shape);

int32_t staffDim(const Voice* staff, int32_t index);
// The y of the note nearest the stem's end (the highest for an up stem), or of the one
// farthest from it.
int32_t extremeNoteY(const Chord& chord, bool nearEnd);
// The y where the stem meets the heads.
int32_t stemBase(const Chord& chord, uint16_t styleSwitches);
// Stem x, end and the draggable flag 0x8000 for each chord of the chain from `chord`.
void computeStems(Chord& chord, uint16_t styleSwitches, bool dragging);
// Chord flag of a stem the collision check turned.
enum : uint16_t { kChordStemTurned = 0x4000 };
// The y (staff units) stored for the chord's stem end by its stem-length element at its tick
// (Necklen for a plain chord, GraceNecklen for a grace chord); false without one.
bool storedStemEnd(const Chord& chord, int32_t& y);
// Turns the stem of each chord of the chain whose notes lie beyond its stem end (toggles
// its direction, sets flag 0x4000, lays its heads and accidentals out again and moves its
// stem); a group with a note moved to another staff marks every chord cross-staff. Whether
// any stem turned.
bool turnCollidingStems(Chord& head);
// The flag glyph of the chord's value and direction; -1 for a quarter or longer.
int16_t flagGlyph(const Chord& chord);
// The number of flags (one for an eighth ... five for a 128th); 0 for a quarter or longer.
int32_t flagCount(int32_t duration);
// The length of one flag stroke drawn instead of a glyph (style switch 0x4).
int32_t flagStrokeLength(const Chord& chord);

} // namespace lumetra
