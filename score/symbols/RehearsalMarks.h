#pragma once
// Rehearsal marks: a score event of kind 39 with its ScRehearsalData record, shown as a
// letter (A, B, ... without J) or a number that counts the marks of its kind before it in
// its part, repeated on the staves the placement record names.

#include "score/data/ScMarkRecords.h"
#include "score/data/ScSymbolPalette.h"
#include "score/model/El.h"

#include <cstdint>
#include <string>

namespace lumetra {

class Score;
class Voice;

class Rehearsal : public El {
    LUMETRA_DECLARE_CLASS(Rehearsal, El)
public:
    static constexpr int16_t kEventKind = 39;
    // The score text style of the marks.
    static constexpr int16_t kTextStyle = 4;

    explicit Rehearsal(const ScEventRef* ref = nullptr) : El(ref) {}
    Rehearsal(const Rehearsal& other) = default;
    CmObject* clone() const override { return new Rehearsal(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElRehearsal; }
    ScoreCoord* getSymbolRecord() override { return &coord; }
    uint16_t supports(int16_t operation) override { return operation == 12 ? 1 : 0; }
    // The union of the copies' boxes (mode 1), or the mark's own box; 2, or 0 without text.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    bool prepareLayout(ScLayoutContext& context) override;
    intptr_t handleAction(ScoreAction& action) override;

    void adjustToSystem();
    void layout(Voice& staff);
    std::string text() const;
    // The mark's box at its place and, for mode 1, one per staff that shows it; their count.
    int32_t placementRects(ScRect out[StaffPlacementList::kEntries], int16_t mode);
    // The staves of the copies, in the order placementRects gives their mode-1 boxes.
    int32_t copyStaves(Voice* out[StaffPlacementList::kEntries]);

    ScoreCoord coord;
    int32_t mode = 0;
    int32_t ordinal = 0;
};

// Letters in base 25 without J (0 A, 8 I, 9 K, 24 Z, 25 BA), or the ordinal + 1 for a mode
// other than 0.
std::string rehearsalText(int32_t mode, int32_t ordinal);
// How many marks of the mode stand before the event in its part.
int32_t rehearsalOrdinal(const ScEventRef& ref, int32_t mode);
// The placement's staves from the score's staves for repeated marks (staff n at slot 2n, at
// most eight; the system's first staff when none is named); the offsets stay.
void fillStaffSlots(StaffPlacementList& placement, const Score* score);
// The staff of the system that holds the slot (staff n at slot 2n); none when the system has
// no such staff.
Voice* staffOfSlot(Voice& staff, int16_t slot);

// Holds the room of a mark repeated on a staff: its rectangle, drawn as nothing.
class ScMultiElPlaceholder : public El {
    LUMETRA_DECLARE_CLASS(ScMultiElPlaceholder, El)
public:
    // Made by the score, as its other generated elements are.
    explicit ScMultiElPlaceholder(const ScRect& rect = ScRect{}) : area(rect) { flags |= kPurge; }
    ScMultiElPlaceholder(const ScMultiElPlaceholder& other) = default;
    CmObject* clone() const override { return new ScMultiElPlaceholder(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElScMultiElPlaceholder; }
    uint16_t getBounds(ScRect& out, int16_t) override
    {
        out = area;
        return 1;
    }

    ScRect area;
};

class RehearsalSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(RehearsalSymbol, ScSymbol)
public:
    RehearsalSymbol(int16_t glyph, int16_t mode) : ScSymbol(glyph, 6, 0, 0), mode(mode) {}
    RehearsalSymbol(const RehearsalSymbol& other) = default;
    CmObject* clone() const override { return new RehearsalSymbol(*this); }
    const char* getElementClass() const override { return "Rehearsal"; }
    int16_t getEventKind() const override { return Rehearsal::kEventKind; }
    int16_t mode = 0;
};

// Inserts a mark of the mode at the tick, its stored place from (x, y) on the staff.
bool insertRehearsal(Voice& staff, int32_t tick, int32_t mode, int32_t second, ScPoint at);

void registerRehearsalClasses();

} // namespace lumetra
