#pragma once
// The note element: one MIDI note of a part shown as a head in a chord, with its notation
// details taken from the event's display options.

#include "score/data/ScSymbolPalette.h"
#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Chord;

class Note : public El {
    LUMETRA_DECLARE_CLASS(Note, El)
public:
    enum : uint16_t {
        kHeadDisplaced = 0x0002,
        kTieForward = 0x0004,
        kTieBack = 0x0008,
        // A later part of an event split by bars: it has no event of its own for editing.
        kContinuation = 0x0010,
        kTieAbove = 0x0020,
        kFromEvent = 0x0100,
        kGraceMark = 0x0200,
        kCurveUp = 0x0400,
        kCurveDown = 0x0800,
        kHeadBracketed = 0x1000,
        kExplicitLength = 0x4000,
    };
    // El flags a note sets from its event and display options.
    enum : uint32_t {
        kMarkedColour = 0x0080,
        kEventMuted = 0x0800,
        kAccidentalBracketed = 0x1000,
        kCue = 0x8000,
    };
    // The head byte that means "none chosen".
    static constexpr int8_t kNoHead = 99;
    static constexpr int32_t kHeadTableSize = 31;
    // Heads of 100 and above are tablature fret numbers plus this.
    static constexpr int8_t kFretHead = 100;
    static constexpr int32_t kMaxFret = 27;
    static constexpr int32_t kMaxStrings = 6;

    // A note without an event: a quarter with the automatic head.
    explicit Note(const ScEventRef* ref = nullptr) : El(ref) {}
    // The note of the referenced event at a tick of the score, with its display options.
    Note(const ScEventRef& ref, int32_t tick);
    Note(const Note& other) = default;
    CmObject* clone() const override { return new Note(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElNote; }
    int16_t getOrder() const override { return 16; }
    ScEventRef* getEventRef() const override { return isContinuation() ? nullptr : eventRef; }
    bool isNoteOrRest() const override { return true; }
    bool isNoteRestOrChord() const override { return true; }
    bool isVoiceBound() const override { return true; }
    bool isContinuation() const { return (noteFlags & kContinuation) != 0; }
    // 0 (select) not for a continuation; 1 and 11 (insert) always; 7 and 10 only with the
    // spacer tool, 8 and 9 only without it; nothing else.
    uint16_t supports(int16_t operation) override;
    // Takes the staff; a note reaching more than 120 ticks past the shown end ties on, and a
    // staff move counts only in page mode.
    void attach(Voice* staff) override;
    static constexpr int32_t kTieOnReach = 120;
    // Drawn on the relinked staff, or the staff its staff move names when that exists.
    void relink(ScRelinkContext& context) override;
    // The head's bounds at the note, from the drawing layer's symbols; 0 without it.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    // Notes are drawn by their chords, which hand them the bounds.
    void draw(const ScRect& bounds) override;
    // The chord before the note in its list; null when a list end comes first.
    Chord* getChord() const;
    // The head line: step × the staff's step height, moved by a staff move.
    int32_t getStepY() const;
    // Deleting a note deletes its event ("Delete Event"), and with a chord's last note the
    // chord and its length and grouping symbols; deleting a later part of an event instead
    // shortens the event to end where the part starts ("Edit Note Length"), clears an
    // explicit display length ("Set Display Length") and widens the posted range by a quarter
    // on both sides. Either posts the event's range; answers the note. Every other edit is
    // the score's.
    intptr_t handleAction(ScoreAction& action) override;
    // With the chord's last note: the chord (hidden) and the stem length and grouping symbols
    // at its tick (their events deleted); a grace chord's own length symbol instead.
    void deleteChordSymbols(Score& score);
    // A new MIDI note in the staff's part at the tick ("Insert Note"): a copy of the source
    // note's event, or a note of velocity 100, selected, on the staff's channel, with the
    // pitch clamped to 0 ... 127; the tick snapped to the editor's grid when asked. An empty
    // reference when no part of the staff's track holds the tick.
    static ScEventRef insertNoteEvent(Voice& staff, const Note* source, int32_t tick, int32_t length, int32_t pitch,
                                      bool snap);
    static constexpr int32_t kNewVelocity = 100;
    // The pitch of the note's event; -1 without one.
    int32_t pitch() const;

    // The head chosen by the display length: 3840 and more a breve, 1920 a whole, a half
    // value a half, anything shorter a filled head.
    static int8_t automaticHead(int32_t displayLength);
    // The head index drawn: the chosen one, else the automatic one.
    int8_t getHeadSymbol() const { return head >= 0 ? head : automaticHead(displayLength); }
    // The head byte of a display options record: 99, and bytes that name no head and no fret
    // (31 to 99, negative), leave the head automatic.
    static int8_t headFromRecord(int8_t stored);
    // The stored staff move: above 32 it counts down from 64.
    static int8_t staffMoveFromRecord(int8_t stored);
    // The string of `openPitches` (highest first, at most six, a 0 ends them) from `hint` on
    // whose open pitch is at or below the pitch: the fret head on its line, or head 2 at the
    // pitch itself when the fret would be above 27. False when no string fits (nothing changes).
    bool computeTabHead(int32_t pitchValue, int32_t hint, const uint8_t* openPitches, int32_t lineCount);

    // A curved tie's ends by stem direction and bow: the neighbouring note that decides
    // (-1 the previous, +1 the next) and the start and end offsets in scaled units.
    struct TieRow {
        int8_t neighbour;
        int8_t startUnits;
        int8_t endUnits;
    };
    static const TieRow& tieRow(bool stemUp, bool tieAbove);
    // A curve's depth: one scaled unit less for each of 40, 30 and 20 units its span falls
    // below.
    static int32_t curveDepth(int32_t depth, int32_t span, int32_t unit);

    // Where an augmentation dot goes from the head, by the stem and the displaced heads
    // beside the note: x moves a column (w) right, y half a line (s) off a line.
    static ScPoint dotOffset(bool stemUp, bool displaced, bool aboveDisplaced, bool belowDisplaced, bool lowerVoice,
                             int32_t step, int32_t s, int32_t w);

    int8_t step = 0;
    int8_t head = -1;
    int16_t headOffset = 0;
    uint8_t displayPitch = 0;
    int8_t accidentalShift = 0;
    int8_t accidentalColumn = 0;
    int8_t attrValue16 = 0;
    int32_t displayLength = 480;
    int16_t rightExtent = 0;
    uint16_t noteFlags = 0;
    // Move to another staff, in staves (page mode).
    int8_t staffMove = 0;
    uint8_t accidental = 0;
    uint8_t colorIndex = 0;
    // 1-based; 0: no string chosen.
    uint8_t tabString = 0;
    int16_t enharmonic = 0;
    // The staff the note is drawn on.
    Voice* staff = nullptr;
};

// Where a note ends, while the builder cleans up lengths.
class NoteOff : public El {
    LUMETRA_DECLARE_CLASS(NoteOff, El)
public:
    explicit NoteOff(Note* note = nullptr) : note(note) {}
    NoteOff(const NoteOff& other) = default;
    CmObject* clone() const override { return new NoteOff(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElNoteOff; }
    int16_t getOrder() const override { return 8; }
    bool isVoiceBound() const override { return true; }
    // Placed at the note's end, at most one tick before the built range's end.
    static int32_t timeFor(const Note& note, int32_t rangeEnd);

    // Not owned.
    Note* note = nullptr;
};

// The palette symbol that stands for notes.
class ScNoteSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(ScNoteSymbol, ScSymbol)
public:
    ScNoteSymbol() : ScSymbol(-1, 11, 0, 0) {}
    ScNoteSymbol(const ScNoteSymbol& other) = default;
    CmObject* clone() const override { return new ScNoteSymbol(*this); }
    const char* getElementClass() const override { return "Note"; }
    int16_t getEventKind() const override { return 0; }
};

// Adds the note symbol to the program's palette, once.
void registerNoteSymbol();

// The line pitches of the tablature strings on a five-line staff, highest first.
extern const uint8_t kTabLinePitches[Note::kMaxStrings];

// Whether the element is a note that continues an event (it does not count for selections).
inline bool isContinuationNote(const El* e)
{
    const auto* note = e->getKind() == kElNote ? dynamic_cast<const Note*>(e) : nullptr;
    return note && note->isContinuation();
}

} // namespace lumetra
