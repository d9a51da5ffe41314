/*
 * Draws, measures and edits one text that appears on several staves, and reserves room for its
 * copies. The record holds a list of staff entries with offsets; placement refills the staves in a
 * copy of that list, copyOffsets turns it into distances from the text, and getBounds in mode 1
 * and draw both work from those. handleAction changes offsets on a clone of the record that it
 * hands to replaceRecord, and inserts new texts through GlobalTextInserter.
 * placeMultiStaffPlaceholders covers the whole score, removing the old placeholders before it
 * makes new ones.
 */
#include "score/symbols/GlobalTexts.h"

#include "foundation/object/FClass.h"
#include "score/data/ScTextAttrib.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <vector>

namespace lumetra {

namespace {

// A new global text in the palette's word style, at the click's height.
class GlobalTextInserter : public ScEventInserter {
public:
    // The staff and the style are held by reference and the entries by pointer, so all three must
    // outlive the inserter.
    GlobalTextInserter(Voice& staff, const ScTextStyle& style, float y, const StaffPlacementList* entries = nullptr)
        : staff_(staff), style_(style), y_(y), entries_(entries)
    {
    }
    ScAttrib* createData(const ScEventRef&) override
    {
        auto* record = new ScGlobalTextAttrib();
        record->style = style_;
        // The tick carries the horizontal place, so x starts at zero; the height is stored
        // relative to the staff's size.
        record->style.position.x = 0.0f;
        record->style.position.y = ScCoord::scaleToRelative(y_, symbols::staffSize(&staff_));
        // A copy keeps the source's entries; a new text starts with none.
        if (entries_)
            record->staffList = *entries_;
        return record;
    }
    int16_t getEventKind() const override { return ScGlobalText::kEventKind; }
    Voice* getStaff() const override { return &staff_; }

private:
    Voice& staff_;
    const ScTextStyle& style_;
    float y_;
    const StaffPlacementList* entries_;
};

} // namespace

bool ScGlobalText::accept(ElVisitor& visitor) { return visitor.visitScGlobalText(this); }

// Null when the text has no record or one of another type, so callers test it before use.
const ScGlobalTextAttrib* ScGlobalText::globalRecord() const
{
    return dynamic_cast<const ScGlobalTextAttrib*>(textRecord());
}

StaffPlacementList ScGlobalText::placement() const
{
    const ScGlobalTextAttrib* record = globalRecord();
    StaffPlacementList list = record ? record->staffList : StaffPlacementList();
    // Fills the local list, so the record's own list is left alone.
    fillStaffSlots(list, const_cast<ScGlobalText*>(this)->getScore());
    return list;
}

// Entries whose slot gives no staff are skipped and the rest close up, so an index into out is not
// an entry index. With the text's staff at y 100, a copy's staff at 180 and b at -5, the vertical
// offset is 80 - 5 = 75.
int32_t ScGlobalText::copyOffsets(ScPoint out[StaffPlacementList::kEntries])
{
    Voice* own = getStaff();
    if (!own)
        return 0;
    const StaffPlacementList list = placement();
    int32_t count = 0;
    for (int32_t i = 0; i < StaffPlacementList::kEntries; ++i)
        if (Voice* shown = staffOfSlot(*own, list.staff[i]))
            out[count++] = {list.a[i], int32_t(shown->y - own->y) + list.b[i]};
    return count;
}

uint16_t ScGlobalText::getBounds(ScRect& out, int16_t mode)
{
    ScRect own;
    if (!ScTextEl::getBounds(own, mode) || own.isEmpty()) {
        out = ScRect::empty();
        return 0;
    }
    if (mode != 1) {
        out = own;
        return 2;
    }
    ScPoint offsets[StaffPlacementList::kEntries];
    const int32_t count = copyOffsets(offsets);
    if (count == 0) {
        out = ScRect::empty();
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        ScRect r = own;
        r.offset(offsets[i].x, offsets[i].y);
        // The first copy starts the union, not the text's own box, which must not count when its
        // own staff is not among the copies. A box from 0 to 20 with copies at 0 and 75 gives 0 to
        // 95.
        if (i == 0) {
            out = r;
            continue;
        }
        out.left = std::min(out.left, r.left);
        out.top = std::min(out.top, r.top);
        out.right = std::max(out.right, r.right);
        out.bottom = std::max(out.bottom, r.bottom);
    }
    return 2;
}

void ScGlobalText::draw(const ScRect& bounds)
{
    ScPoint offsets[StaffPlacementList::kEntries];
    const int32_t count = copyOffsets(offsets);
    // The base class draws at x and y, so each copy is set from the saved place and the place is
    // put back at the end; adding to x and y directly would pile the offsets up.
    const float atX = x, atY = y;
    for (int32_t i = 0; i < count; ++i) {
        x = atX + float(offsets[i].x);
        y = atY + float(offsets[i].y);
        ScTextEl::draw(bounds);
    }
    x = atX;
    y = atY;
}

intptr_t ScGlobalText::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    if (!score || !score->mode)
        return 0;
    const ScGlobalTextAttrib* record = globalRecord();
    switch (action.code) {
    case 1:
    case 11: {
        Voice* staff = action.staff;
        int32_t tick = 0;
        if (!staff || !symbols::tickUnder(*staff, action.staffPoint.x, tick))
            return 0;
        ScTextStyle style;
        ScSymbolPalette::instance().getCurrentWordStyle(style);
        GlobalTextInserter inserter(*staff, style, float(action.staffPoint.y));
        return symbols::insertMark(inserter, nullptr, tick) ? reinterpret_cast<intptr_t>(staff) : 0;
    }
    case 3: {
        // A whole-text drag starts the copies from the text again.
        if (record) {
            auto* copy = static_cast<ScGlobalTextAttrib*>(record->clone());
            bool moved = false;
            for (int32_t i = 0; i < StaffPlacementList::kEntries; ++i) {
                // Has to be read before the next line clears the entry.
                moved = moved || copy->staffList.a[i] != 0 || copy->staffList.b[i] != 0;
                copy->staffList.a[i] = copy->staffList.b[i] = 0;
            }
            // When the offsets were zero already no command is made, and the spare clone is
            // released here.
            if (moved)
                symbols::replaceRecord(*this, *score, copy, "Move Event");
            else
                copy->release();
        }
        return ScTextEl::handleAction(action);
    }
    case 10: {
        // One staff's copy: its entry's offsets, through a copy of the record (the record is
        // shared with the undo history).
        const int32_t entry = action.hitIndex;
        if (!record || entry < 0 || entry >= StaffPlacementList::kEntries)
            return 0;
        auto* copy = static_cast<ScGlobalTextAttrib*>(record->clone());
        // The sum is clamped before it is narrowed: 32760 moved by 20 stops at 32767 instead of
        // wrapping to a negative offset.
        copy->staffList.a[entry] = int16_t(std::clamp<int32_t>(copy->staffList.a[entry] + action.moveDelta.x, -32768, 32767));
        copy->staffList.b[entry] = int16_t(std::clamp<int32_t>(copy->staffList.b[entry] + action.moveDelta.y, -32768, 32767));
        symbols::replaceRecord(*this, *score, copy, "Move Event");
        return reinterpret_cast<intptr_t>(this);
    }
    case 4: {
        // A global text again, at the element moved by the drag's offset.
        Voice* staff = action.staff ? action.staff : getStaff();
        const ScPoint at{int32_t(x) + action.moveDelta.x, int32_t(y) + action.moveDelta.y};
        int32_t tick = 0;
        if (!staff || !record || !symbols::tickUnder(*staff, at.x, tick))
            return 0;
        // The entries go along, so the new text keeps the offsets of the source's copies; the
        // inserter replaces the position in the style.
        GlobalTextInserter inserter(*staff, record->style, float(at.y), &record->staffList);
        return symbols::insertMark(inserter, nullptr, tick) ? reinterpret_cast<intptr_t>(staff) : 0;
    }
    case 5:
    case 12:
        return 0;
    default:
        return ScTextEl::handleAction(action);
    }
}

int32_t placeMultiStaffPlaceholders(Score& score)
{
    // Collected first and deleted afterwards, because deleting during the walk would take away the
    // link to the next element.
    std::vector<El*> old;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElScMultiElPlaceholder)
                old.push_back(e);
    for (El* e : old)
        e->unlinkAndDelete();
    // The box is in the coordinates of the staff that shows the copy, not of the staff the event
    // stands in.
    struct Copy {
        Voice* staff;
        int32_t time;
        ScRect box;
    };
    std::vector<Copy> copies;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next) {
            const int16_t kind = e->getKind();
            if (kind != kElRehearsal && kind != kElScGlobalText)
                continue;
            ScLayoutContext context;
            context.staff = line;
            e->prepareLayout(context);
            if (e->isHidden())
                continue;
            if (kind == kElRehearsal) {
                // A mark holds no room of its own (its extent box is empty): every copy gets one.
                auto* mark = static_cast<Rehearsal*>(e);
                ScRect rects[StaffPlacementList::kEntries];
                Voice* staves[StaffPlacementList::kEntries] = {};
                // The two arrays are read in parallel; the smaller count keeps the loop to copies
                // that have both a rectangle and a staff.
                const int32_t count = std::min(mark->placementRects(rects, 1), mark->copyStaves(staves));
                for (int32_t i = 0; i < count; ++i) {
                    ScRect r = rects[i];
                    // From the mark's staff to the copy's: a top of 70 with the staves at 100 and
                    // 180 becomes -10.
                    r.offset(0, -int32_t(staves[i]->y - line->y));
                    copies.push_back({staves[i], e->time, r});
                }
                continue;
            }
            auto* text = static_cast<ScGlobalText*>(e);
            ScRect own;
            // The base class is named because the override would give the union of the copies in
            // mode 1.
            if (!text->ScTextEl::getBounds(own, 1) || own.isEmpty())
                continue;
            const StaffPlacementList list = text->placement();
            for (int32_t i = 0; i < StaffPlacementList::kEntries; ++i) {
                Voice* staff = staffOfSlot(*line, list.staff[i]);
                if (!staff || staff == line)
                    continue;
                ScRect r = own;
                // No staff distance is added, unlike in copyOffsets, since the box is kept
                // relative to the copy's own staff.
                r.offset(list.a[i], list.b[i]);
                copies.push_back({staff, e->time, r});
            }
        }
    // Inserted after the walk, so the lists do not change while they are read.
    for (const Copy& c : copies) {
        auto* placeholder = new ScMultiElPlaceholder(c.box);
        placeholder->time = c.time;
        placeholder->insertInStaff(c.staff, c.time);
    }
    return int32_t(copies.size());
}

void registerGlobalTextClasses()
{
    registerClass<ScGlobalText>(ScTextEl::classRecord(), &createDefaultInstance<ScGlobalText>);
    registerClass<GlobalTextSymbol>(ScSymbol::classRecord(), nullptr);
    // The static's initialiser runs once, so a repeated call adds no second palette symbol.
    static const bool added = [] {
        ScSymbolPalette::instance().addSymbol(new GlobalTextSymbol());
        return true;
    }();
    (void)added;
}

} // namespace lumetra
