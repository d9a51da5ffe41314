#pragma once
// Global texts: a score text (a score event of kind 40 with its ScGlobalTextAttrib) that
// belongs to the whole system and is shown on each staff its placement record names, every
// copy with its own offset.

#include "score/data/ScMarkRecords.h"
#include "score/data/ScSymbolPalette.h"
#include "score/elements/ScTextEl.h"

#include <cstdint>

namespace lumetra {

class Score;

class ScGlobalText : public ScTextEl {
    LUMETRA_DECLARE_CLASS(ScGlobalText, ScTextEl)
public:
    static constexpr int16_t kEventKind = 40;

    explicit ScGlobalText(const ScEventRef* ref = nullptr) : ScTextEl(ref) {}
    ScGlobalText(const ScGlobalText& other) = default;
    CmObject* clone() const override { return new ScGlobalText(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElScGlobalText; }
    // Mode 1: the union of the copies' boxes; otherwise the text's own box.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    // One copy on each staff that shows the text.
    void draw(const ScRect& bounds) override;
    uint16_t supports(int16_t code) override { return code == 12 ? 1 : ScTextEl::supports(code); }
    intptr_t handleAction(ScoreAction& action) override;

    // The record's placement with its staves refilled (the offsets kept).
    StaffPlacementList placement() const;
    // Each copy's offset from the text itself, in the staff's coordinates; their count.
    int32_t copyOffsets(ScPoint out[StaffPlacementList::kEntries]);
    const ScGlobalTextAttrib* globalRecord() const;
};

class GlobalTextSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(GlobalTextSymbol, ScSymbol)
public:
    GlobalTextSymbol() : ScSymbol(8521, 6, 0, 40) {}
    GlobalTextSymbol(const GlobalTextSymbol& other) = default;
    CmObject* clone() const override { return new GlobalTextSymbol(*this); }
    const char* getElementClass() const override { return "ScGlobalText"; }
    int16_t getEventKind() const override { return ScGlobalText::kEventKind; }
};

// The room of the marks repeated on several staves (rehearsal marks and global texts): each
// copy gets a placeholder on the staff it is shown on, holding its box in that staff's
// coordinates, so that the staff's extent takes it in (a global text's own box counts on its
// own staff already). The placeholders of the last placing go first; the count made.
int32_t placeMultiStaffPlaceholders(Score& score);

void registerGlobalTextClasses();

} // namespace lumetra
