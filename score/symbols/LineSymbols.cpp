/*
 * Lays out, draws and edits the marks that span a range of ticks, from octave lines and trills to
 * hairpins and tuplet brackets. The line itself lives in an event and its record; an element is
 * one segment of it on one system, and prepareLayout first reads the record through
 * adjustToSystem, then lets layout set the frame. That frame is the line's span grown by the
 * kind's addDecoration, and endPoints takes the growth off again to give drawing, hit tests and
 * drags the bare ends. A line that outlasts its system is carried on by continueOnSystem, and
 * kContinuation, kCutStart and kGoesOn tell which ends are not real ones. New lines go from
 * handleAction through insertLine and LineEventMaker into an event.
 */
#include "score/symbols/LineSymbols.h"

#include "foundation/object/FClass.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lumetra {

namespace {

// Held to 1 or more, so that the handle boxes and the growth of a plain line never shrink to
// nothing.
int32_t drawingUnit() { return std::max<int32_t>(scoreUnit(), 1); }

// Ticks outside the staff's range give the x of its nearer end, so a segment never reaches out of
// its system.
int32_t xOfTick(Voice& staff, int32_t tick) { return symbols::tickX(staff, std::clamp(tick, staff.time, staff.end)); }

// A score font glyph's box from its origin (its baseline start); empty without the painter.
ScRect glyphBox(int16_t glyph)
{
    // A failed call resets the box to empty, so callers see a glyph of width and height 0 and need
    // no painter check of their own.
    ScRect box{0, 0, 0, 0};
    if (ScorePainter* painter = scorePainter(); !painter || !painter->graphicGlyphBox(glyph, box))
        box = ScRect{0, 0, 0, 0};
    return box;
}

// A glyph drawn with its top at y.
void drawGlyphFromTop(int16_t glyph, int32_t x, int32_t top)
{
    // The painter wants the baseline, and a box's top is measured from there: with a top of -12, a
    // glyph whose top shall stand at 50 is drawn at baseline 62.
    if (ScorePainter* painter = scorePainter())
        painter->drawGraphicGlyph(glyph, x, top - glyphBox(glyph).top);
}

// The box of a text in the line marks' style, measured from its origin like glyphBox; callers
// offset it to its place by taking off its own left and top.
ScRect textBox(Score* score, const char* text)
{
    ScRect box{0, 0, 0, 0};
    if (ScorePainter* painter = scorePainter(); !painter || !painter->textStyleBox(score, ScLine::kTextStyle, text, box))
        box = ScRect{0, 0, 0, 0};
    return box;
}

// Takes a box already moved to its place and hands the painter its left and bottom, so the text
// stands on the box's lower edge.
void drawText(Score* score, const char* text, const ScRect& at)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawTextStyle(score, ScLine::kTextStyle, text, at.left, at.bottom);
}

void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawSymbolLine(x0, y0, x1, y1, 0.0f);
}

void dashed(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t dash)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawDashedSymbolLine(x0, y0, x1, y1, dash);
}

int32_t width(const ScRect& r) { return r.right - r.left; }
int32_t height(const ScRect& r) { return r.bottom - r.top; }

constexpr int16_t kTrillSign = 70, kTrillWave = 120;

} // namespace

// ---- ScLine

int32_t ScLine::toLayout(int32_t stored, int32_t unit) { return int32_t(float(stored) * float(unit) / 16.0f); }

// The inverse of toLayout: records hold sixteenths of the staff's unit, which keeps a line's shape
// when the staff size changes. With a unit of 10, 15 laid out is stored as 24, and 24 gives 15
// again. Both ways cut the fraction off, so at other sizes a round trip can lose a little: with a
// unit of 7, 10 lays out as 4 and is stored back as 9. A unit of 0 or less stores the value
// unscaled.
int32_t ScLine::toStored(int32_t laidOut, int32_t unit)
{
    return unit > 0 ? int32_t(16.0f * float(laidOut) / float(unit)) : laidOut;
}

// Before adjustToSystem has set the staff, the current dimensions stand in for the staff's own.
int32_t ScLine::spaceUnit() const
{
    return staff_ ? symbols::staffSize(staff_) : ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
}

// Takes the segment's state afresh from the event and its record. False without a line record, and
// then neither staff nor flags are touched; layout relies on this check, as it reads the record
// without one of its own.
bool ScLine::adjustToSystem(Voice& staff)
{
    const auto* data = eventRef ? dynamic_cast<const ScLineData*>(eventRef->getScoreData(-1)) : nullptr;
    if (!data)
        return false;
    staff_ = &staff;
    // On a system of ticks 3840 to 7680, a segment at 3840 of a line from 1920 to 9600 gets length
    // 5760 and both flags. The length may thus run past the system; layout holds it to the staff's
    // end.
    const int32_t eventEnd = eventRef->getEndTicks();
    length = std::max(eventEnd - time, 0);
    if (time > eventRef->getStartTicks())
        flags |= kCutStart;
    else
        flags &= ~kCutStart;
    // An end exactly at the system's end is a real end: the line does not go on.
    if (eventEnd > staff.end)
        flags |= kGoesOn;
    else
        flags &= ~kGoesOn;
    lineType = data->style;
    attach(&staff);
    return true;
}

// A further voice keeps its segment but does not show it. The flag is only set here, never
// cleared.
void ScLine::attach(Voice* staff)
{
    if (onSecondaryStaff(staff))
        flags |= kHidden;
}

// Undoes continueOnSystem: a continuation goes, while the line's first segment gets its full
// length back and ends for itself again.
void ScLine::removeContinuation()
{
    if (flags & kContinuation) {
        // Left in its list until the score's clean-up: the caller may be this copy's own edit.
        flags |= kDeleted | kHidden;
        // Deselected as well, so that the element about to be cleaned up is no longer marked as
        // selected.
        flags &= ~uint32_t(kSelected);
        if (Score* score = getScore())
            score->cleanupPending = 1;
        return;
    }
    if (eventRef)
        length = std::max(eventRef->getEndTicks() - time, 0);
    flags &= ~uint32_t(kGoesOn);
}

// Needs the event and its line record, which prepareLayout makes sure of through adjustToSystem.
// Heights come from the record alone, x from the ticks plus the record's offsets.
void ScLine::layout(Voice& staff)
{
    const auto* data = dynamic_cast<const ScLineData*>(eventRef->getScoreData(-1));
    const int32_t u = symbols::staffSize(&staff);
    const int32_t startY = toLayout(data->y1, u);
    endY = toLayout(data->y2, u);
    y = float(startY);
    int32_t startX = xOfTick(staff, time);
    // The stored x offsets belong to the line's real ends. Where the line is cut by a system
    // break, the segment starts or stops at the system's own edge.
    if (!(flags & kContinuation))
        startX += toLayout(data->value1, u);
    const int32_t endTick = std::min(time + length, staff.end);
    int32_t endX = xOfTick(staff, endTick);
    if (!(flags & kGoesOn))
        endX += toLayout(data->value2, u);
    x = float(startX);
    // endY may lie above the start, so the frame takes the lesser and greater of the two;
    // endPoints later finds out from y and endY which end was the upper one.
    frame = ScRect{startX, std::min(startY, endY), endX, std::max(startY, endY)};
    addDecoration(frame, startY, ScPoint{endX, endY});
}

// The context's staff goes before the element's own. Without a staff or a record the old frame
// stays, and the answer is true all the same.
bool ScLine::prepareLayout(ScLayoutContext& context)
{
    Voice* staff = context.staff ? context.staff : getStaff();
    if (staff && adjustToSystem(*staff))
        layout(*staff);
    return true;
}

// Answers 0 for a frame without any extent, such as that of a line with no layout yet.
uint16_t ScLine::getBounds(ScRect& out, int16_t)
{
    out = frame;
    return frame.right > frame.left || frame.bottom > frame.top ? 1 : 0;
}

// Gets the bare ends back from the decorated frame. This works because each kind's addDecoration
// adds amounts that do not depend on the rectangle it is given; an override that did otherwise
// would shift the ends.
void ScLine::endPoints(ScPoint& p1, ScPoint& p2) const
{
    ScRect decoration{0, 0, 0, 0};
    // Growing an empty rectangle shows how far the decoration reaches up. For a hairpin from y 40
    // to 60 with a unit of 5, the frame's top is 20 and the decoration's -20, so the upper end is
    // at 40; the rise of -20 then puts the second end at 60.
    const_cast<ScLine*>(this)->addDecoration(decoration, int32_t(y), ScPoint{frame.right, endY});
    const int32_t top = frame.top - decoration.top;
    const auto startY = int32_t(y);
    const int32_t rise = int32_t(float(startY) - float(endY));
    p1 = {frame.left, startY <= endY ? top : top + rise};
    p2 = {frame.right, endY <= startY ? top : top - rise};
}

void ScLine::draw(const ScRect&)
{
    // During a drag the frame also takes in the preview, so endPoints would not give the line's
    // ends; the stored preview points are drawn instead.
    if (previewing_) {
        drawLine(previewFrom_, previewTo_, previewFlipped_);
        return;
    }
    ScPoint p1, p2;
    endPoints(p1, p2);
    drawLine(p1, p2, false);
}

// Shows the line between two dragged points without touching its record. The points are copies, so
// the caller's own stay as dragged and finishHandleDrag can still see that they crossed.
void ScLine::preview(ScPoint p1, ScPoint p2)
{
    // Past the other end, a line that can turn round is shown turned (a hairpin flipped).
    const bool flipped = p1.x >= p2.x && canReverse();
    if (flipped)
        std::swap(p1, p2);
    // After a swap the ends are in order again; for a line that cannot turn round this pushes the
    // end out past its sign or label.
    limitEndPoint(p1, p2);
    previewFrom_ = p1;
    previewTo_ = p2;
    previewFlipped_ = flipped;
    previewing_ = true;
    // The element is drawn only where its bounds are seen: they take in the preview.
    ScRect shown{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
    addDecoration(shown, p1.y, p2);
    // The frame only grows from step to step, so places the preview has already left stay within
    // the bounds too.
    frame = ScRect{std::min(frame.left, shown.left), std::min(frame.top, shown.top), std::max(frame.right, shown.right),
                   std::max(frame.bottom, shown.bottom)};
}

// Entry 0 is the start handle and entry 1 the end handle, the order handleAt counts on. Kinds with
// a sign or label add it as entry 2, which is all the array has room for.
int16_t ScLine::getHitRects(ScRect out[3])
{
    ScPoint p1, p2;
    endPoints(p1, p2);
    const int32_t half = 3 * drawingUnit();
    out[0] = {p1.x - half, p1.y - half, p1.x + half, p1.y + half};
    out[1] = {p2.x - half, p2.y - half, p2.x + half, p2.y + half};
    return 2;
}

// Carries the line over to the next system. For a line from 960 to 5760 and a system starting at
// 3840, the copy gets tick 3840 and length 1920, and this segment is cut to 2880. A line that ends
// exactly at 3840 gets no copy.
void ScLine::continueOnSystem(const ScSystemContext& context)
{
    Voice* next = context.next;
    if (!next || !eventRef || (flags & kDeleted))
        return;
    const int32_t end = eventRef->getEndTicks();
    if (end <= next->time)
        return;
    // A continuation of the same event already at the system's start is kept, so running the
    // layout again does not pile up copies. One marked deleted does not count.
    for (El* e = next->next; e && !e->isListEnd() && e->time <= next->time; e = e->next)
        if (e->getKind() == getKind() && (e->flags & kContinuation) && !(e->flags & kDeleted) && e->eventRef &&
            *e->eventRef == *eventRef)
            return;
    auto* copy = static_cast<ScLine*>(clone());
    // kGoesOn is cleared because it described this segment's end; the copy's own adjustToSystem
    // sets it again if the line outlasts that system too.
    copy->flags = (copy->flags | kContinuation | kCutStart) & ~(uint32_t(kGoesOn) | kSelected);
    copy->time = next->time;
    copy->length = end - next->time;
    length = next->time - time;
    flags |= kGoesOn;
    // The copy goes behind the measure symbols that stand at the same tick, keeping them first in
    // the staff's list.
    El* anchor = next;
    for (El* e = next->next; e && !e->isListEnd() && e->time == next->time && e->isMeasureSymbol(); e = e->next)
        anchor = e;
    copy->insertAfter(anchor);
}

// Answers a non-null value when the action was taken: the staff for a new line, the element for a
// change to this one. Changes to the line go through its event, not through this segment's own
// fields.
intptr_t ScLine::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    switch (action.code) {
    case 1:
    case 11: {
        Voice* staff = action.staff;
        const auto* symbol = dynamic_cast<const ScLineSymbol*>(static_cast<const ScSymbol*>(action.symbol));
        int32_t tick = 0;
        if (!score || !staff || !symbol || !symbols::tickUnder(*staff, action.staffPoint.x, tick))
            return 0;
        // Clamped after the snap, which can round past the system; the last tick allowed is one
        // before the end, so at least one tick is left for the line.
        tick = std::clamp(score->snapTick(tick), staff->time, staff->end - 1);
        return insertLine(*staff, *symbol, tick, symbol->defaultLength, action.staffPoint.y, action.staffPoint.y)
                   ? reinterpret_cast<intptr_t>(staff)
                   : 0;
    }
    case 2: {
        // The hidden segments on further voices refuse to be deleted, moved or hit, so the line is
        // edited only where it shows.
        if (!score || !score->mode || !eventRef || onSecondaryStaff(getStaff()))
            return 0;
        if (!(flags & kContinuation))
            return deleteEvent(*score) ? reinterpret_cast<intptr_t>(this) : 0;
        // A continuation is not deleted: its line is cut to end where this system begins.
        MCommand* shorten = eventRef->makeSizeCommand(std::max(time - eventRef->getStartTicks(), 0));
        // With a line starting at 960 and this segment at 3840, the event is sized to 2880.
        if (!shorten)
            return 0;
        score->mode->performCommand(shorten, "Shorten Line");
        ScMask update;
        update.kind = ScMask::kFull;
        update.score = score;
        // Segments on several systems may change with the event's length, so all staves are
        // updated.
        update.setAllStaves();
        score->mode->postUpdate(update);
        return reinterpret_cast<intptr_t>(this);
    }
    case 3:
    case 10: {
        // The whole line, by the drag's offset; a continuation stays with its line.
        if (!score || (flags & kContinuation) || onSecondaryStaff(getStaff()))
            return 0;
        ScPoint p1, p2;
        endPoints(p1, p2);
        p1 = {p1.x + action.moveDelta.x, p1.y + action.moveDelta.y};
        p2 = {p2.x + action.moveDelta.x, p2.y + action.moveDelta.y};
        // Only the start is said to move; applyMove derives the end from the old length.
        return applyMove(*score, p1, p2, kMoveStart) ? reinterpret_cast<intptr_t>(this) : 0;
    }
    case 5:
    case 12: {
        // Without a score the handle counts as missed. Once a handle is hit the action is taken,
        // even if the drag is then given up.
        const int16_t handle = score ? handleAt(action.staffHitRect) : int16_t(-1);
        if (handle < 0)
            return 0;
        dragHandle(*score, handle, action.mouse);
        return reinterpret_cast<intptr_t>(this);
    }
    case 6:
        return !onSecondaryStaff(getStaff()) && hits(action.staffHitRect) ? reinterpret_cast<intptr_t>(this) : 0;
    case 7:
    case 8:
    case 15:
    case 16:
        // Selected or deselected: so are the line's segments on the other systems.
        El::standardEdit(action.code, this);
        return 0;
    case 9:
        return score && editLabel(*score) ? reinterpret_cast<intptr_t>(this) : 0;
    case 4: {
        // A copy moved by the drag's offset, of this segment's length.
        Voice* staff = action.staff ? action.staff : getStaff();
        const auto* data = eventRef ? dynamic_cast<const ScLineData*>(eventRef->getScoreData(-1)) : nullptr;
        int32_t tick = 0;
        // The tick under the moved start is used as it is, not snapped as for a line from the
        // palette.
        if (!score || !staff || !data || !symbols::tickUnder(*staff, int32_t(x) + action.moveDelta.x, tick))
            return 0;
        const auto* event = dynamic_cast<const MScoreEvent*>(eventRef->getEvent());
        if (!event)
            return 0;
        // A passing symbol describes the copy to insertLine, which needs it only during the call.
        const ScLineSymbol symbol(0, 0, lineType, getClassName(), int16_t(event->getKind()));
        return insertLine(*staff, symbol, tick, length, int32_t(y) + action.moveDelta.y, endY + action.moveDelta.y)
                   ? reinterpret_cast<intptr_t>(staff)
                   : 0;
    }
    default:
        return 0;
    }
}

// ---- the kinds

bool OctaveSym::accept(ElVisitor& visitor) { return visitor.visitOctaveSym(this); }

// Whether a line at this height counts as above the staff; y grows downwards. With the staff's top
// at 100 and a step of 5 the limit is 120: 119 is above, 120 is not. Without a staff it counts as
// above.
bool OctaveSym::isAbove(int32_t at) const
{
    if (!staff_)
        return true;
    int32_t bottom = 0;
    const int32_t top = staff_->staffTop(bottom);
    return at < top + 4 * staff_->stepHeight;
}

// Above the staff types 0 and 1 have signs of their own; below it each type but 0 shares one.
int16_t OctaveSym::glyph(bool above) const
{
    if (above)
        return lineType == 0 ? 95 : lineType == 1 ? 96 : 98;
    return lineType == 0 ? 97 : 98;
}

// Must match drawLine: above the staff the sign hangs down from the line's y, below it the sign
// stands up from it. The growth therefore goes down in one case and up in the other.
void OctaveSym::addDecoration(ScRect& rect, int32_t at, ScPoint)
{
    const bool above = isAbove(at);
    const int32_t h = height(glyphBox(glyph(above)));
    if (above)
        rect.bottom += h;
    else
        rect.top -= h;
}

// Keeps the end at least the sign's width to the right of the start, so the dashes never run
// backwards into the sign.
void OctaveSym::limitEndPoint(const ScPoint& start, ScPoint& end) const
{
    end.x = std::max(end.x, start.x + width(glyphBox(glyph(isAbove(start.y)))));
}

void OctaveSym::drawLine(ScPoint p1, ScPoint p2, bool)
{
    const int32_t u = spaceUnit();
    const bool above = isAbove(p1.y);
    const int16_t sign = glyph(above);
    const ScRect box = glyphBox(sign);
    const int32_t w = width(box), h = height(box);
    if (above) {
        drawGlyphFromTop(sign, p1.x, p1.y);
        dashed(p1.x + w, p1.y, p2.x - u, p1.y, u);
        // The closing hook marks the line's real end, so a segment that goes on leaves it out. The
        // sign, in contrast, is drawn on each segment.
        if (!(flags & kGoesOn))
            dashed(p2.x - u, p1.y, p2.x - u, p1.y + h, u);
    } else {
        drawGlyphFromTop(sign, p1.x, p1.y - h);
        dashed(p1.x + w, p1.y - u, p2.x - u, p1.y - u, u);
        if (!(flags & kGoesOn))
            dashed(p2.x - u, p1.y - h, p2.x - u, p1.y, u);
    }
}

int16_t OctaveSym::getHitRects(ScRect out[3])
{
    const int16_t count = ScLine::getHitRects(out);
    // The frame's top left is the sign's corner on either side of the staff, since addDecoration
    // has grown the frame upwards by the sign's height when it stands below.
    ScRect box = glyphBox(glyph(isAbove(int32_t(y))));
    box.offset(frame.left - box.left, frame.top - box.top);
    out[count] = box;
    return int16_t(count + 1);
}

bool Triller::accept(ElVisitor& visitor) { return visitor.visitTriller(this); }

// The box of the sign at the line's start. False for an unknown type, with the box left as it was,
// so callers either test the answer or pass in an empty box.
bool Triller::signBox(ScRect& box) const
{
    switch (lineType) {
    case 0:
        box = glyphBox(kTrillSign);
        return true;
    case 1:
        box = glyphBox(kTrillWave);
        return true;
    case 2:
    case 3:
        // Both text signs are measured with the same letters, as in drawLine, so types 2 and 3
        // take up the same room.
        box = textBox(const_cast<Triller*>(this)->getScore(), "NS");
        return true;
    default:
        return false;
    }
}

void Triller::addDecoration(ScRect& rect, int32_t, ScPoint)
{
    ScRect box;
    if (signBox(box))
        rect.bottom += height(box);
}

void Triller::limitEndPoint(const ScPoint& start, ScPoint& end) const
{
    ScRect box{0, 0, 0, 0};
    signBox(box);
    // The extra three units leave some of the line to be seen behind the sign.
    end.x = std::max(end.x, start.x + width(box) + 3 * drawingUnit());
}

void Triller::drawLine(ScPoint p1, ScPoint p2, bool)
{
    const int32_t u = spaceUnit();
    if (lineType == 0 || lineType == 1) {
        int32_t at = p1.x;
        if (lineType == 0) {
            drawGlyphFromTop(kTrillSign, at, p1.y);
            at += width(glyphBox(kTrillSign));
        }
        // Each wave after the one before; a glyph without width still moves on.
        const int32_t advance = std::max(width(glyphBox(kTrillWave)), 1);
        // A wave is drawn whole if it starts before the end, so the last one may stick out. From
        // 100 to 130 with a sign 12 wide and waves of 8, they start at 112, 120 and 128 and reach
        // 136.
        for (; at < p2.x; at += advance)
            drawGlyphFromTop(kTrillWave, at, p1.y);
        return;
    }
    if (lineType != 2 && lineType != 3)
        return;
    Score* score = getScore();
    ScRect box = textBox(score, "NS");
    const int32_t w = width(box), h = height(box);
    box.offset(p1.x - box.left, p1.y - box.top);
    drawText(score, lineType == 2 ? "HS" : "NS", box);
    dashed(p1.x + w, p1.y, p2.x, p1.y, u);
    if (!(flags & kGoesOn))
        line(p2.x - u, p1.y, p2.x - u, p1.y + h);
}

int16_t Triller::getHitRects(ScRect out[3])
{
    const int16_t count = ScLine::getHitRects(out);
    ScRect box;
    if (!signBox(box))
        return count;
    box.offset(frame.left - box.left, frame.top - box.top);
    out[count] = box;
    return int16_t(count + 1);
}

bool Ending::accept(ElVisitor& visitor) { return visitor.visitEnding(this); }

// Empty when the record is not an ending's, so callers can measure and draw the result without a
// null check.
const char* Ending::label() const
{
    const auto* data = eventRef ? dynamic_cast<const ScEndingData*>(eventRef->getScoreData(-1)) : nullptr;
    return data ? data->text.text() : "";
}

// The label stands three units right of and two below the line's start: with a unit of 10 and a
// start at (100, 50), its top left is (130, 70).
ScRect Ending::labelRect(ScPoint p1) const
{
    const int32_t u = spaceUnit();
    ScRect box = textBox(const_cast<Ending*>(this)->getScore(), label());
    box.offset(p1.x + 3 * u - box.left, p1.y + 2 * u - box.top);
    return box;
}

void Ending::addDecoration(ScRect& rect, int32_t, ScPoint)
{
    // Reaches down to labelRect's lower edge, text height plus the same two units.
    rect.bottom += height(textBox(getScore(), label())) + 2 * spaceUnit();
}

void Ending::limitEndPoint(const ScPoint& start, ScPoint& end) const { end.x = std::max(end.x, labelRect(start).right); }

void Ending::drawLine(ScPoint p1, ScPoint p2, bool)
{
    const int32_t u = spaceUnit();
    line(p1.x, p1.y, p2.x - u, p1.y);
    const ScRect label = labelRect(p1);
    const int32_t h = height(label);
    // Bit 0x100 gives the opening hook with the label, bit 0x200 the closing hook. Either is left
    // out where the line is cut by a system break, so the label shows on the first segment only.
    if ((lineType & 0x100) && !(flags & kContinuation)) {
        line(p1.x, p1.y, p1.x, p1.y + h);
        drawText(getScore(), this->label(), label);
    }
    if ((lineType & 0x200) && !(flags & kGoesOn))
        line(p2.x - u, p1.y, p2.x - u, p1.y + h);
}

int16_t Ending::getHitRects(ScRect out[3])
{
    const int16_t count = ScLine::getHitRects(out);
    // The decoration grows an ending only downwards, so for a level line the frame's top left is
    // its start.
    out[count] = labelRect({frame.left, frame.top});
    return int16_t(count + 1);
}

bool ScoreLine::accept(ElVisitor& visitor) { return visitor.visitScoreLine(this); }

// The added unit gives even a line whose ends meet in one point a frame with some height, which
// getBounds needs to answer 1.
void ScoreLine::addDecoration(ScRect& rect, int32_t, ScPoint) { rect.bottom += drawingUnit(); }

void ScoreLine::drawLine(ScPoint p1, ScPoint p2, bool)
{
    if (lineType == 0)
        line(p1.x, p1.y, p2.x, p2.y);
    else
        dashed(p1.x, p1.y, p2.x, p2.y, spaceUnit());
}

bool ScCresc::accept(ElVisitor& visitor) { return visitor.visitScCresc(this); }

// While the score's display flag 0x4 is set, the handle tracker holds both ends at one height.
bool ScCresc::isHorizontal() const
{
    const Score* score = const_cast<ScCresc*>(this)->getScore();
    return score && (score->displayFlags & 0x4) != 0;
}

void ScCresc::addDecoration(ScRect& rect, int32_t, ScPoint)
{
    // Four units is the widest opening drawLine uses, on either side of the axis.
    const int32_t u = spaceUnit();
    rect.top -= 4 * u;
    rect.bottom += 4 * u;
}

void ScCresc::drawLine(ScPoint p1, ScPoint p2, bool flag)
{
    const int32_t u = spaceUnit();
    // Flipping the lowest bit turns the hairpin round: 0 and 1 change places, as do 2 and 3. This
    // serves the preview; lineType itself stays.
    const int16_t type = flag ? int16_t(lineType ^ 1) : lineType;
    const int32_t mid = p1.x + (p2.x - p1.x) / 2;
    auto pair = [](ScPoint a, int32_t aOpen, ScPoint b, int32_t bOpen) {
        line(a.x, a.y - aOpen, b.x, b.y - bOpen);
        line(a.x, a.y + aOpen, b.x, b.y + bOpen);
    };
    switch (type) {
    case 0:
        // A hairpin carried over from the system before starts half open instead of at a point;
        // type 1 likewise stays half open where it goes on.
        pair(p1, (flags & (kCutStart | kContinuation)) ? 2 * u : 0, p2, 4 * u);
        break;
    case 1:
        pair(p1, 4 * u, p2, (flags & kGoesOn) ? 2 * u : 0);
        break;
    case 2:
        // The double hairpins leave a gap of four units in the middle: from 100 to 200 with a unit
        // of 5, the first half ends at 140 and the second starts at 160. Each half is level at the
        // height of its own end.
        pair(p1, 0, {mid - 2 * u, p1.y}, 4 * u);
        pair({mid + 2 * u, p2.y}, 4 * u, p2, 0);
        break;
    case 3:
        pair(p1, 4 * u, {mid - 2 * u, p1.y}, 0);
        pair({mid + 2 * u, p2.y}, 0, p2, 4 * u);
        break;
    default:
        break;
    }
}

bool ScBeamLine::accept(ElVisitor& visitor) { return visitor.visitScBeamLine(this); }

int32_t ScBeamLine::beamThickness() const
{
    const ScDimInfo* dims = staff_ && staff_->dims ? staff_->dims : ScDimInfo::current();
    return dims->dims[6];
}

// The height of the whole group of beams: type 2 with a thickness of 4 gives 24. Types outside 0
// to 3 count as a single beam, as they do in drawLine.
int32_t ScBeamLine::groupHeight() const
{
    constexpr int32_t kFactor[4] = {1, 3, 6, 8};
    const int32_t b = beamThickness();
    return lineType >= 0 && lineType < 4 ? kFactor[lineType] * b : b;
}

void ScBeamLine::addDecoration(ScRect& rect, int32_t, ScPoint)
{
    const int32_t half = groupHeight() / 2;
    rect.top -= half;
    rect.bottom += half;
}

void ScBeamLine::drawLine(ScPoint p1, ScPoint p2, bool)
{
    ScorePainter* painter = scorePainter();
    if (!painter)
        return;
    const int32_t u = spaceUnit();
    const int32_t t = beamThickness() + (painter->beamStyle() == 3 ? u : 0);
    // Half the group's height up, so that the handles' line runs through the group and not along
    // its first beam.
    const int32_t raise = groupHeight() / 2;
    int32_t y1 = p1.y - raise, y2 = p2.y - raise;
    const int32_t beams = lineType >= 0 && lineType < 4 ? lineType + 1 : 1;
    for (int32_t i = 0; i < beams; ++i) {
        painter->drawBeamStroke(p1.x, y1, p2.x, y2, t);
        y1 += t + 2 * u;
        y2 += t + 2 * u;
    }
}

bool ScTupletLine::accept(ElVisitor& visitor) { return visitor.visitScTupletLine(this); }

void ScTupletLine::addDecoration(ScRect& rect, int32_t, ScPoint)
{
    const int32_t u = spaceUnit();
    // Room on both sides, since the hooks may point either way.
    rect.top -= 10 * u;
    rect.bottom += 10 * u;
}

void ScTupletLine::drawLine(ScPoint p1, ScPoint p2, bool)
{
    ScorePainter* painter = scorePainter();
    if (!painter)
        return;
    const ScPoint points[2] = {p1, p2};
    // Kept in a local because the painter is given a pointer into it. A number of 0 draws the
    // bracket without one.
    const std::string text = number() != 0 ? std::to_string(number()) : std::string();
    // The painter's hooks go up for a mark below the notes.
    painter->drawTupletMark(getScore(), number() != 0 ? text.c_str() : nullptr, points, number(), true, !hooksDown());
}

// Puts a typed number into the type word and keeps the hook bit 0x8000: type 0x8005 with "7" gives
// 0x8007, with "1" 0x8002 and with "200" 0x807F. Only the leading number is read, so "3:2" gives
// 3; a text without one, or null, leaves the type as it is.
int16_t tupletLineTypeFromText(int16_t type, const char* text)
{
    long number = 0;
    if (!text || std::sscanf(text, "%ld", &number) != 1)
        return type;
    number = std::clamp<long>(number, 2, 127);
    return int16_t((uint16_t(type) & 0x8000) | uint16_t(number));
}

// ---- the event, its record and the palette

int16_t lineElementKind(int32_t eventKind)
{
    switch (eventKind) {
    case MScoreEvent::kOctave:
        return kElOctaveSym;
    case MScoreEvent::kTrill:
        return kElTriller;
    case MScoreEvent::kEnding:
        return kElEnding;
    case MScoreEvent::kLine:
        return kElScoreLine;
    case MScoreEvent::kCrescendo:
        return kElScCresc;
    case MScoreEvent::kBeamLine:
        return kElScBeamLine;
    case MScoreEvent::kTupletLine:
        return kElScTupletLine;
    default:
        return -1;
    }
}

// Makes an empty segment for the event; the caller owns it. Null for a kind that is no line, which
// covers the -1 of lineElementKind.
ScLine* makeLineElement(int16_t kind, const ScEventRef* ref)
{
    switch (kind) {
    case kElOctaveSym:
        return new OctaveSym(ref);
    case kElTriller:
        return new Triller(ref);
    case kElEnding:
        return new Ending(ref);
    case kElScoreLine:
        return new ScoreLine(ref);
    case kElScCresc:
        return new ScCresc(ref);
    case kElScBeamLine:
        return new ScBeamLine(ref);
    case kElScTupletLine:
        return new ScTupletLine(ref);
    default:
        return nullptr;
    }
}

namespace {

// A new line event of the symbol's kind with its record, its length held to the staff's end.
class LineEventMaker : public ScEventInserter {
public:
    // Keeps references to the staff and the symbol, so it must not outlive the call that made it.
    LineEventMaker(Voice& staff, const ScLineSymbol& symbol, int32_t length, int32_t y, int32_t endY)
        : staff_(staff), symbol_(symbol), length_(length), y_(y), endY_(endY)
    {
    }
    ScAttrib* createData(const ScEventRef& ref) override
    {
        const int32_t start = ref.getStartTicks();
        // A line of 1920 ticks put at 3000 on a staff ending at 4000 is cut to 1000.
        const int32_t end = std::min(start + length_, staff_.end);
        if (MEvent* event = ref.getEvent())
            event->setLength(ref.ticksToLocal(end) - ref.ticksToLocal(start));
        ScLineData* record = newData();
        const int32_t u = symbols::staffSize(&staff_);
        record->y1 = ScLine::toStored(y_, u);
        record->y2 = ScLine::toStored(endY_, u);
        record->style = symbol_.lineType;
        if (auto* ending = dynamic_cast<ScEndingData*>(record))
            ending->text = (symbol_.lineType & 0x200) ? "1." : "2.";
        return record;
    }
    int16_t getEventKind() const override { return symbol_.getEventKind(); }
    MEvent* createEvent() override { return new MLineEvent(); }
    Voice* getStaff() const override { return &staff_; }
    // An ending needs the record type that holds a text: Ending casts to it for its label and its
    // label editor.
    ScLineData* newData() const
    {
        return symbol_.getEventKind() == MScoreEvent::kEnding ? new ScEndingData() : new ScLineData();
    }

private:
    Voice& staff_;
    const ScLineSymbol& symbol_;
    int32_t length_;
    int32_t y_;
    int32_t endY_;
};

} // namespace

// Puts a new line into the score by way of its event. True only when the insertion gave an event.
bool insertLine(Voice& staff, const ScLineSymbol& symbol, int32_t tick, int32_t length, int32_t y, int32_t endY)
{
    Voice* target = &staff;
    if (symbol.getEventKind() == MScoreEvent::kOctave) {
        // An octave line stands on the staff's main voice, whose further voices show it
        // hidden: the first staff from here on that is no further voice, in this system.
        while (target && ScLine::onSecondaryStaff(target))
            target = target->nextStaff;
        // Walking down past the last staff, or into another system, finds no main voice, and
        // nothing is inserted.
        if (!target || target->systemFirst != staff.systemFirst)
            return false;
    }
    LineEventMaker maker(*target, symbol, length, y, endY);
    return insertScoreEvent(maker, tick, 0, nullptr).getEvent() != nullptr;
}

// ScLine and ScLineSymbol get no factory: they are registered as bases or made directly with their
// arguments.
void registerLineClasses()
{
    registerClass<ScLine>(El::classRecord(), nullptr);
    registerClass<OctaveSym>(ScLine::classRecord(), &createDefaultInstance<OctaveSym>);
    registerClass<Triller>(ScLine::classRecord(), &createDefaultInstance<Triller>);
    registerClass<Ending>(ScLine::classRecord(), &createDefaultInstance<Ending>);
    registerClass<ScoreLine>(ScLine::classRecord(), &createDefaultInstance<ScoreLine>);
    registerClass<ScCresc>(ScLine::classRecord(), &createDefaultInstance<ScCresc>);
    registerClass<ScBeamLine>(ScLine::classRecord(), &createDefaultInstance<ScBeamLine>);
    registerClass<ScTupletLine>(ScLine::classRecord(), &createDefaultInstance<ScTupletLine>);
    registerClass<ScLineSymbol>(ScSymbol::classRecord(), nullptr);
    // A static's initializer runs once, so calling this again does not add the palette's symbols
    // twice.
    static const bool added = [] {
        struct Row {
            int16_t glyph, group, type;
            const char* element;
            int16_t kind;
        };
        // The type column is the lineType a new line gets, so its bits must agree with the kind's
        // drawLine. A tuplet type holds the hook bit 0x8000 and the number, 0 for none. Hairpin
        // type 3 has no row; drawLine reaches it when a type 2 is shown turned round.
        static constexpr Row kRows[] = {
            {8540, 3, 0, "OctaveSym", MScoreEvent::kOctave},
            {8541, 3, 1, "OctaveSym", MScoreEvent::kOctave},
            {8542, 3, 0, "Triller", MScoreEvent::kTrill},
            {8543, 3, 1, "Triller", MScoreEvent::kTrill},
            {8830, 3, 2, "Triller", MScoreEvent::kTrill},
            {8831, 3, 3, "Triller", MScoreEvent::kTrill},
            {8508, 3, 0x300, "Ending", MScoreEvent::kEnding},
            {8509, 3, 0x100, "Ending", MScoreEvent::kEnding},
            {8566, 3, 0, "ScoreLine", MScoreEvent::kLine},
            {8578, 3, 1, "ScoreLine", MScoreEvent::kLine},
            {8560, 2, 0, "ScCresc", MScoreEvent::kCrescendo},
            {8561, 2, 1, "ScCresc", MScoreEvent::kCrescendo},
            {8919, 2, 2, "ScCresc", MScoreEvent::kCrescendo},
            {8553, 3, 0, "ScBeamLine", MScoreEvent::kBeamLine},
            {8554, 3, 1, "ScBeamLine", MScoreEvent::kBeamLine},
            {8555, 3, 2, "ScBeamLine", MScoreEvent::kBeamLine},
            {8556, 3, 3, "ScBeamLine", MScoreEvent::kBeamLine},
            {8911, 3, 0, "ScTupletLine", MScoreEvent::kTupletLine},
            {8910, 3, int16_t(0x8000), "ScTupletLine", MScoreEvent::kTupletLine},
            {8545, 3, 5, "ScTupletLine", MScoreEvent::kTupletLine},
            {8544, 3, int16_t(0x8005), "ScTupletLine", MScoreEvent::kTupletLine},
            {8508, 6, 0x300, "Ending", MScoreEvent::kEnding},
            {8509, 6, 0x100, "Ending", MScoreEvent::kEnding},
            {8508, 7, 0x300, "Ending", MScoreEvent::kEnding},
            {8509, 7, 0x100, "Ending", MScoreEvent::kEnding},
        };
        for (const Row& row : kRows)
            ScSymbolPalette::instance().addSymbol(new ScLineSymbol(row.glyph, row.group, row.type, row.element, row.kind));
        return true;
    }();
    (void)added;
}

} // namespace lumetra
