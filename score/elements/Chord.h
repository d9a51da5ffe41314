#pragma once
// The chord element: the notes (or the rest) of one voice at one tick, which follow it in the
// staff list, with the room it needs, its stem and its beam links; the placeholder chord that
// closes every staff list; grace chords and graphic-note chords.

#include "score/model/El.h"

#include <vector>

namespace lumetra {

class Chord : public El {
    LUMETRA_DECLARE_CLASS(Chord, El)
public:
    // El flags: a placeholder chord (no notes; skipped by staff and chord searches), and a
    // chord of a beam group with cross-staff notes.
    enum : uint32_t { kPlaceholder = 0x8000, kCrossStaffBeam = 0x4000 };
    enum : uint16_t {
        // A note chord (clear: a rest chord).
        kNoteChord = 0x0001,
        kStemUp = 0x0002,
        kNoStem = 0x0020,
        kNoLedgerLines = 0x0040,
        // The chord heads a beam group.
        kBeamGroupHead = 0x0080,
        kStemDraggable = 0x8000,
    };
    // Staff rows of moved notes that ledger lines are collected for.
    static constexpr int32_t kFirstLedgerRow = -8;
    static constexpr int32_t kLastLedgerRow = 7;

    Chord() = default;
    Chord(const Chord& other) = default;
    CmObject* clone() const override { return new Chord(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElChord; }
    int16_t getOrder() const override { return 15; }
    uint16_t supports(int16_t operation) override;
    // None for a placeholder; a rest chord's are its rest's; otherwise over the notes (the
    // whole beam group for a group head in mode 1), answering 2.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    // Nothing for a placeholder. 13 hands the stem's free end to the action (its staff point,
    // 16-bit values); 10 drags it by the action's vertical delta (see stemDragDelta) for the
    // stem's owner. Answers the chord for both.
    intptr_t handleAction(ScoreAction& action) override;
    // Whose stem a drag on this chord changes: the last note chord of a beamed group for its
    // head (none for an unbeamed head), else the farthest note chord back to the group head.
    Chord* stemOwner();
    // Whether the chain from this chord holds two note chords (rests count when style
    // switch 0x40 says so).
    bool isBeamed(bool restsInBeams = false) const;
    // Stores the stem end (y in score units) as the chord's stem-length element: the one at
    // its tick takes the new value as an undoable "Edit Stem"; else a note chord gets a new
    // one, its value limited to -255 ... 256. False when nothing was stored.
    bool setStemLength(int32_t y);
    // Applies a dragged stem end and posts the chord's range (and its owner's) as changed.
    void setGroupStem(Chord* owner, int32_t newEnd);
    // Takes the staff, ends its beam at the staff's end, and with a pending element at the
    // staff's start leaves a placeholder chord (Purge) at the staff's end tick after the
    // pending element's predecessor, which the chord before the previous staff's end sees
    // as simultaneous.
    void relink(ScRelinkContext& context) override;
    // A chord without notes that closes a staff or stands in for one (Purge unless `keep`).
    static Chord* makePlaceholder(bool keep);
    // The notes or the rest with the ledger lines, through the drawing layer.
    void draw(const ScRect& bounds) override;
    bool isNoteRestOrChord() const override { return true; }
    bool isVoiceBound() const override { return true; }
    int32_t getLength() const override { return duration; }
    bool isPlaceholder() const { return (flags & kPlaceholder) != 0; }
    // The elements of the chord's block: from the one after it up to its last member.
    template <typename Visit>
    void forEachMember(Visit visit) const
    {
        for (El* e = next; e && !e->isListEnd(); e = e->next) {
            if (!attachAnchor && (e->time != time || e->isKindOf(kElChord)))
                break;
            visit(e);
            if (e == attachAnchor)
                break;
        }
    }

    // The rectangle around the notes from `low` to `high` (none: a rest chord) with the
    // room left and right of the chord, 5 units more beside a note that ties, curves or
    // moves, and the stem's end when asked for or outside a cross-staff beam.
    ScRect chordBounds(const El* low, const El* high, bool withStem) const;
    // The stem end's move for a drag of `delta`: its 16-bit value, and one scaled unit
    // (down unless the full delta is negative) when that is 0.
    static int16_t stemDragDelta(int32_t delta, int16_t unit);
    // A rest chord's stem offset with the stem down, in scaled units, by its note value.
    static uint8_t restHeadWidthUnits(int32_t duration);
    // The stem's offset from x in scaled units (the drawing layer measures the heads); 0
    // without the drawing layer.
    uint8_t headWidthUnits() const;
    // The rest after a rest chord; null for a note chord.
    El* restMember() const;
    // Where a tuplet's number line (or a slur) meets the chord on a side (set: above): mode 0
    // at the stem's end on the stem side, else by the notes; mode 1 right of the stem, mode 2
    // left of it or of the heads.
    int32_t attachX(bool side, int16_t mode) const;
    int32_t attachY(bool side, int16_t mode) const;
    // Ends the chord's beam when the chord reaches the end of its staff line: beams never
    // run past it, so the next chord heads a group of its own.
    void breakBeamAtStaffEnd(int32_t staffEnd);
    // The y of the ledger lines above a staff's top line and below its bottom line, every
    // `distance`, out to the highest and lowest note.
    static std::vector<int32_t> ledgerLines(int32_t top, int32_t bottom, int32_t distance, int32_t highest,
                                            int32_t lowest);
    // The same lines handed to `visit` one by one, above the staff first.
    template <typename Visit>
    static void forEachLedgerLine(int32_t top, int32_t bottom, int32_t distance, int32_t highest, int32_t lowest,
                                  Visit visit)
    {
        if (distance <= 0)
            return;
        for (int32_t y = top - distance; y >= highest; y -= distance)
            visit(y);
        for (int32_t y = bottom + distance; y <= lowest; y += distance)
            visit(y);
    }

    int32_t duration = 0;
    int16_t fixedOffset = 0;
    int16_t slack = 0;
    int16_t graceOffset = 0;
    int16_t accidentalWidth = 0;
    int16_t leftExtent = 0;
    int16_t rightExtent = 0;
    // The stem's free end: x and the end's y relative to the staff's top line.
    ScPoint stem;
    uint16_t chordFlags = 0;
    uint8_t stemOffset = 0;
    uint8_t symbolCount = 0;
    // Subtracted from the length of a selected run that ends with this chord.
    int16_t trailingOffset = 0;
    // The chord's last member: its last note or rest, or the last element after them at its time.
    El* attachAnchor = nullptr;
    El* nextColumn = nullptr;
    El* nextSimultaneous = nullptr;
    Voice* staff = nullptr;
    Chord* nextInBeam = nullptr;
    // Set by the beam layout: the chord's stem is drawn with its group's beams.
    bool inDrawnBeam = false;
};

// Grace notes drawn small before their main chord.
class GraceChord : public Chord {
    LUMETRA_DECLARE_CLASS(GraceChord, Chord)
public:
    GraceChord() = default;
    GraceChord(const GraceChord& other) = default;
    CmObject* clone() const override { return new GraceChord(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElGraceChord; }
    int16_t getOrder() const override { return 11; }
};

// Notes that are shown but take no time, after the chord before them.
class GraphicNoteChord : public Chord {
    LUMETRA_DECLARE_CLASS(GraphicNoteChord, Chord)
public:
    GraphicNoteChord() = default;
    GraphicNoteChord(const GraphicNoteChord& other) = default;
    CmObject* clone() const override { return new GraphicNoteChord(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElGraphicNoteChord; }
    int16_t getOrder() const override { return 13; }
    bool isVoiceBound() const override { return false; }
};

} // namespace lumetra
