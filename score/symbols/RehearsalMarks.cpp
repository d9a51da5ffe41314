/*
 * Numbers, places, draws and edits rehearsal marks. A mark's text is not stored: each layout reads
 * the mode from the event's record and counts the earlier marks of that mode, so inserting or
 * deleting one can change the text of others and the whole score is then posted for update. The
 * record also holds a list of staves with offsets, from which one box per shown staff is built for
 * bounds and drawing. Edits replace the record with a changed clone instead of writing to it.
 */
#include "score/symbols/RehearsalMarks.h"

#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

namespace lumetra {

namespace {

// Null when the event's attributes are of another type, so callers have to test the result.
const ScRehearsalData* dataOf(const MEvent* event)
{
    return dynamic_cast<const ScRehearsalData*>(getScoreAttributes(event, -1));
}

bool isRehearsalEvent(const MEvent* event)
{
    const auto* score = dynamic_cast<const MScoreEvent*>(event);
    return score && score->getKind() == Rehearsal::kEventKind;
}

// Needs a score with a mode; handleAction checks that before any of its cases gets here.
void postWholeScore(Score& score)
{
    ScMask update;
    update.kind = ScMask::kFull;
    update.score = &score;
    update.setAllStaves();
    score.mode->postUpdate(update);
}

// Hands the insert routine the event kind, the staff and a new record with the given mode, second
// value and place. It keeps a reference to the staff, so it must not outlive the insert call.
class RehearsalInserter : public ScEventInserter {
public:
    RehearsalInserter(Voice& staff, int32_t mode, int32_t second, ScCoord coord)
        : staff_(staff), mode_(mode), second_(second), coord_(coord)
    {
    }
    ScAttrib* createData(const ScEventRef&) override
    {
        auto* record = new ScRehearsalData();
        record->value1 = mode_;
        record->value2 = second_;
        record->coord = coord_;
        return record;
    }
    int16_t getEventKind() const override { return Rehearsal::kEventKind; }
    Voice* getStaff() const override { return &staff_; }

private:
    Voice& staff_;
    int32_t mode_;
    int32_t second_;
    ScCoord coord_;
};

} // namespace

// Builds the letters from the last digit to the first, putting each in front. Ordinal 60 gives 60
// % 25 = 10, an L, then 60 / 25 = 2, a C, so the text is CL. The loop body runs once even for 0,
// which gives A, and a negative ordinal counts as 0 for letters.
std::string rehearsalText(int32_t mode, int32_t ordinal)
{
    // Widened before adding 1, so the largest ordinal can't overflow.
    if (mode != 0)
        return std::to_string(int64_t(ordinal) + 1);
    static constexpr char kDigits[] = "ABCDEFGHIKLMNOPQRSTUVWXYZ";
    std::string text;
    uint32_t value = uint32_t(std::max(ordinal, 0));
    do {
        text.insert(text.begin(), kDigits[value % 25]);
        value /= 25;
    } while (value > 0);
    return text;
}

// Walks the container in its own order and stops at the event itself. With earlier marks of modes
// 0, 1 and 0, a mark of mode 0 gets 2 and shows C, while one of mode 1 gets 1 and shows 2. Without
// a container the ordinal is 0.
int32_t rehearsalOrdinal(const ScEventRef& ref, int32_t mode)
{
    MDataNode* node = ref.containerNode();
    if (!node)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        MEvent* event = node->getEvent(i);
        if (event == ref.getEvent())
            break;
        if (!isRehearsalEvent(event))
            continue;
        const ScRehearsalData* data = dataOf(event);
        // A mark without a record counts as mode 0, the lettered kind.
        if ((data ? data->value1 : 0) == mode)
            ++count;
    }
    return count;
}

// Turns the score's bit set into a list of flags whose length ends at the highest staff set. With
// staves 0 and 2 chosen, the count is 3 and entry 1 stays false. A null score gives a count of 0.
void fillStaffSlots(StaffPlacementList& placement, const Score* score)
{
    bool selected[StaffPlacementList::kMaxSelected] = {};
    int32_t count = 0;
    for (int32_t n = 0; score && n < StaffPlacementList::kMaxSelected; ++n)
        if (score->repeatedStaves[n / 32] & (1u << (n % 32))) {
            selected[n] = true;
            count = n + 1;
        }
    // Refilling clears the entries; the offsets stay with them.
    const StaffPlacementList before = placement;
    placement.fillFrom(selected, count);
    std::copy(std::begin(before.a), std::end(before.a), placement.a);
    std::copy(std::begin(before.b), std::end(before.b), placement.b);
}

// Slot 4 means the third staff of the system. Odd or negative slots name no staff and give null.
Voice* staffOfSlot(Voice& staff, int16_t slot)
{
    if (slot < 0 || (slot & 1))
        return nullptr;
    int16_t index = 0;
    for (Voice* s = staff.systemFirst ? staff.systemFirst : &staff; s; s = s->nextStaff) {
        if (index == slot / 2)
            return s;
        ++index;
        // Ends at the system's last staff; the chain may go on past it, and a staff from beyond
        // must not be returned.
        if (s == s->systemLast)
            break;
    }
    return nullptr;
}

bool Rehearsal::accept(ElVisitor& visitor) { return visitor.visitRehearsal(this); }

// Without a record the mode and ordinal keep their values. The ordinal taken here is provisional:
// layout() replaces it with the counted one.
void Rehearsal::adjustToSystem()
{
    const ScRehearsalData* data = eventRef ? dataOf(eventRef->getEvent()) : nullptr;
    if (!data)
        return;
    mode = data->value1;
    ordinal = data->value2;
}

// The stored offset is scaled to the staff size and added to the tick's x, so the mark follows its
// tick when the spacing changes. The mode must be up to date before this runs, because the count
// at the end depends on it.
void Rehearsal::layout(Voice& staff)
{
    const ScRehearsalData* data = eventRef ? dataOf(eventRef->getEvent()) : nullptr;
    if (!data)
        return;
    const int16_t size = symbols::staffSize(&staff);
    coord.copyScaled(data->coord, size, false);
    y = coord.y;
    x = float(symbols::tickX(staff, time)) + coord.x;
    ordinal = rehearsalOrdinal(*eventRef, mode);
}

bool Rehearsal::prepareLayout(ScLayoutContext& context)
{
    Voice* staff = context.staff ? context.staff : getStaff();
    // Comes before layout(), which counts marks of the mode set here. Without a staff the mark
    // keeps its old place and the stored second value as ordinal.
    adjustToSystem();
    if (staff)
        layout(*staff);
    return true;
}

std::string Rehearsal::text() const { return rehearsalText(mode, ordinal); }

// Measures the text once and shifts that box for each staff. Mode 0 gives the box unplaced, mode 1
// one box per staff found, and mode 2 none, which getBounds answers with an empty rectangle and
// the result 2.
int32_t Rehearsal::placementRects(ScRect out[StaffPlacementList::kEntries], int16_t boundsMode)
{
    ScorePainter* painter = scorePainter();
    Score* score = getScore();
    ScRect box;
    if (!painter || !painter->textStyleBox(score, kTextStyle, text().c_str(), box))
        return 0;
    if (boundsMode > 0)
        box.offset(int32_t(x), int32_t(y));
    if (boundsMode == 2)
        return 0;
    if (boundsMode != 1) {
        out[0] = box;
        return 1;
    }
    Voice* own = getStaff();
    const ScRehearsalData* data = eventRef ? dataOf(eventRef->getEvent()) : nullptr;
    if (!own || !data)
        return 0;
    // Works on a copy, so filling in the score's present staves leaves the event's record as it
    // is.
    StaffPlacementList placement = data->staffList;
    fillStaffSlots(placement, getScore());
    int32_t count = 0;
    for (int32_t i = 0; i < StaffPlacementList::kEntries; ++i) {
        Voice* shown = staffOfSlot(*own, placement.staff[i]);
        if (!shown)
            continue;
        ScRect r = box;
        // Moves the box by the distance between the two staves plus the entry's own offsets. With
        // the own staff at y 100, the other at 180 and an entry offset of 5, the copy lies 85
        // lower. Entries without a staff are skipped and leave no gap in the output.
        r.offset(placement.a[i], int32_t(shown->y - own->y) + placement.b[i]);
        out[count++] = r;
    }
    return count;
}

// Must skip the same entries as placementRects, so that staff i here belongs to box i there. A
// change to one loop's conditions has to be made in the other too.
int32_t Rehearsal::copyStaves(Voice* out[StaffPlacementList::kEntries])
{
    Voice* own = getStaff();
    const ScRehearsalData* data = eventRef ? dataOf(eventRef->getEvent()) : nullptr;
    if (!own || !data)
        return 0;
    StaffPlacementList placement = data->staffList;
    fillStaffSlots(placement, getScore());
    int32_t count = 0;
    for (int32_t i = 0; i < StaffPlacementList::kEntries; ++i)
        if (Voice* shown = staffOfSlot(*own, placement.staff[i]))
            out[count++] = shown;
    return count;
}

uint16_t Rehearsal::getBounds(ScRect& out, int16_t boundsMode)
{
    ScRect rects[StaffPlacementList::kEntries];
    const int32_t count = placementRects(rects, boundsMode);
    if (count == 0) {
        out = ScRect::empty();
        return boundsMode == 2 ? 2 : 0;
    }
    out = rects[0];
    for (int32_t i = 1; i < count; ++i) {
        out.left = std::min(out.left, rects[i].left);
        out.top = std::min(out.top, rects[i].top);
        out.right = std::max(out.right, rects[i].right);
        out.bottom = std::max(out.bottom, rects[i].bottom);
    }
    return 2;
}

void Rehearsal::draw(const ScRect&)
{
    ScorePainter* painter = scorePainter();
    if (!painter)
        return;
    ScRect rects[StaffPlacementList::kEntries];
    const int32_t count = placementRects(rects, 1);
    ScRect box;
    // The unplaced box tells how far the text's start lies from its box. If box.left is 2 and a
    // placed box starts at 102, the text is drawn from x 100.
    if (!painter->textStyleBox(getScore(), kTextStyle, text().c_str(), box))
        return;
    // Each box from its text's baseline start.
    for (int32_t i = 0; i < count; ++i)
        painter->drawTextStyle(getScore(), kTextStyle, text().c_str(), rects[i].left - box.left, rects[i].top - box.top);
}

bool insertRehearsal(Voice& staff, int32_t tick, int32_t mode, int32_t second, ScPoint at)
{
    const int16_t size = symbols::staffSize(&staff);
    ScCoord coord;
    // Only the distance from the tick is stored: a click at x 130 with the tick at 100 stores 30,
    // scaled by the staff size.
    coord.setRelativeX(size, float(at.x - symbols::tickX(staff, tick)));
    coord.setRelativeY(size, float(at.y));
    RehearsalInserter inserter(staff, mode, second, coord);
    return insertScoreEvent(inserter, tick, 0, nullptr).getEvent() != nullptr;
}

intptr_t Rehearsal::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    if (!score || !score->mode)
        return 0;
    switch (action.code) {
    case 1:
    case 11: {
        Voice* staff = action.staff;
        int32_t tick = 0;
        if (!staff || !symbols::tickUnder(*staff, action.staffPoint.x, tick))
            return 0;
        // Without a rehearsal symbol in the action, the mark is inserted with mode 0, as a letter.
        const auto* symbol = dynamic_cast<const RehearsalSymbol*>(static_cast<const ScSymbol*>(action.symbol));
        if (!insertRehearsal(*staff, tick, symbol ? symbol->mode : 0, 0, action.staffPoint))
            return 0;
        // Every later mark counts one more.
        postWholeScore(*score);
        // insertRehearsal reports only success, so the staff serves as the non-zero result.
        return reinterpret_cast<intptr_t>(staff);
    }
    case 2:
        if (!deleteEvent(*score))
            return 0;
        postWholeScore(*score);
        return reinterpret_cast<intptr_t>(this);
    case 3: {
        // The whole mark: the staves' own offsets go, then it moves by the drag. The record is
        // shared with the undo history, so a copy replaces it.
        const auto* record = eventRef ? dynamic_cast<const ScRehearsalData*>(eventRef->getScoreData(-1)) : nullptr;
        // A drag of zero length ends here, before any record is cloned or replaced.
        if (!record || (action.moveDelta.x == 0 && action.moveDelta.y == 0))
            return 0;
        auto* copy = static_cast<ScRehearsalData*>(record->clone());
        std::fill(std::begin(copy->staffList.a), std::end(copy->staffList.a), int16_t(0));
        std::fill(std::begin(copy->staffList.b), std::end(copy->staffList.b), int16_t(0));
        symbols::moveMark(*this, *score, copy, copy->coord, action.moveDelta.x, action.moveDelta.y, false);
        postWholeScore(*score);
        return reinterpret_cast<intptr_t>(this);
    }
    case 10: {
        // One staff's copy: its entry's offsets.
        const auto* record = eventRef ? dynamic_cast<const ScRehearsalData*>(eventRef->getScoreData(-1)) : nullptr;
        const int32_t entry = action.hitIndex;
        if (!record || entry < 0 || entry >= StaffPlacementList::kEntries)
            return 0;
        auto* copy = static_cast<ScRehearsalData*>(record->clone());
        // References into the clone, so the sums below change the new record and leave the old one
        // alone.
        int16_t& dx = copy->staffList.a[entry];
        int16_t& dy = copy->staffList.b[entry];
        // The sum is formed in 32 bits and then limited to the field's range: 32760 moved by 20
        // becomes 32767 instead of wrapping to a negative offset.
        dx = int16_t(std::clamp<int32_t>(dx + action.moveDelta.x, INT16_MIN, INT16_MAX));
        dy = int16_t(std::clamp<int32_t>(dy + action.moveDelta.y, INT16_MIN, INT16_MAX));
        symbols::replaceRecord(*this, *score, copy, "Move Event");
        return reinterpret_cast<intptr_t>(this);
    }
    case 4: {
        Voice* staff = action.staff ? action.staff : getStaff();
        // The copy starts from the mark's laid-out place plus the drag, and the tick is looked up
        // again at that x. It takes over the mode but not the offsets of the single staves, since
        // the insert makes a new record.
        const ScPoint at{int32_t(x) + action.moveDelta.x, int32_t(y) + action.moveDelta.y};
        int32_t tick = 0;
        if (!staff || !symbols::tickUnder(*staff, at.x, tick) || !insertRehearsal(*staff, tick, mode, 0, at))
            return 0;
        postWholeScore(*score);
        return reinterpret_cast<intptr_t>(staff);
    }
    default:
        return 0;
    }
}

bool ScMultiElPlaceholder::accept(ElVisitor& visitor) { return visitor.visitScMultiElPlaceholder(this); }

void registerRehearsalClasses()
{
    registerClass<Rehearsal>(El::classRecord(), &createDefaultInstance<Rehearsal>);
    registerClass<ScMultiElPlaceholder>(El::classRecord(), &createDefaultInstance<ScMultiElPlaceholder>);
    // No factory is given, as this class has no default constructor.
    registerClass<RehearsalSymbol>(ScSymbol::classRecord(), nullptr);
    // The initializer of a local static runs once, so a second call of this function doesn't add
    // the two palette symbols again.
    static const bool added = [] {
        ScSymbolPalette::instance().addSymbol(new RehearsalSymbol(8503, 0));
        ScSymbolPalette::instance().addSymbol(new RehearsalSymbol(8502, 1));
        return true;
    }();
    (void)added;
}

} // namespace lumetra
