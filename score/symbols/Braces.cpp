/*
 * Makes, measures, draws and drags the braces and brackets that join staves. placeSystemBraces
 * takes the group masks from the layout in page mode, deletes the generated braces and calls
 * createSystemBraces once per system, which turns pairs of mask bits into elements that hold only
 * slot numbers. Bounds look the staff lines up again through those slots, so they follow the
 * staves when these move. getBounds decides the rectangle that draw's shapes are fitted to and
 * that handleAction tests for hits, and a change to its margins has to be matched in draw.
 */
#include "score/symbols/Braces.h"

#include "foundation/object/FClass.h"
#include "score/layout/LayoutCommands.h"
#include "score/layout/MLayout.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/symbols/LayoutValues.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra {

// In numbers: x from -80 to -16, y from 0 to 640, before getBounds scales it.
const ScRect Brace::kDefaultRect{-5 * kUnit, 0, -kUnit, 40 * kUnit};

// The upper half runs from the tip (y 20) up to the top end, the lower half is its mirror.
const ScPoint Brace::kOutline[16] = {
    {-2 * kUnit, 20 * kUnit}, {4 * kUnit, 0},           {12 * kUnit, 15 * kUnit}, {-16 * kUnit, 10 * kUnit},
    {4 * kUnit, 0},           {-2 * kUnit, 20 * kUnit}, {-10 * kUnit, 10 * kUnit}, {16 * kUnit, 15 * kUnit},
    {-2 * kUnit, 20 * kUnit}, {4 * kUnit, 40 * kUnit},  {12 * kUnit, 25 * kUnit}, {-16 * kUnit, 30 * kUnit},
    {4 * kUnit, 40 * kUnit},  {-2 * kUnit, 20 * kUnit}, {-10 * kUnit, 30 * kUnit}, {16 * kUnit, 25 * kUnit},
};

namespace {

// The staff line of the slot in the system that `line` belongs to; null when there is none.
Voice* lineAtSlot(Voice* line, int32_t slot)
{
    // The walk ends at systemLast, since nextStaff runs on into the next system, where the same
    // slots occur again. Further voices share a staff's slot and are passed over.
    for (Voice* s = line ? line->systemFirst : nullptr; s; s = s->nextStaff) {
        if (s->verticalSlot == slot && !(s->voiceFlags & Voice::kFurtherVoice))
            return s;
        if (s == s->systemLast)
            break;
    }
    return nullptr;
}

// How far a staff's outline reaches past its top and bottom line: 18u without lines, 6u with
// one to three.
int32_t linePad(const Voice& staff)
{
    const int32_t u = symbols::staffSize(&staff);
    return staff.numLines <= 0 ? 18 * u : staff.numLines <= 3 ? 6 * u : 0;
}

} // namespace

bool slotBit(const uint32_t (&mask)[4], int32_t slot)
{
    // Slot 37, for example, is bit 5 of word 1. The range test comes first, so a slot outside the
    // mask never reaches the array.
    return slot >= 0 && slot < 128 && (mask[slot / 32] & (1u << (slot % 32))) != 0;
}

void setSlotBit(uint32_t (&mask)[4], int32_t slot, bool on)
{
    if (slot < 0 || slot >= 128)
        return;
    const uint32_t bit = 1u << (slot % 32);
    mask[slot / 32] = on ? mask[slot / 32] | bit : mask[slot / 32] & ~bit;
}

void braceOutline(const ScRect& r, ScPoint out[16])
{
    // Multiplies before dividing to keep precision in integers. For a width of 64, the outline x
    // of 64 lands 64 * 64 / 96 = 42 from the left. Some outline points have an x below 0 or above
    // the outline width, so points may fall outside r.
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    for (int32_t i = 0; i < 16; ++i)
        out[i] = ScPoint{r.left + w * Brace::kOutline[i].x / Brace::kOutlineWidth,
                         r.top + h * Brace::kOutline[i].y / Brace::kOutlineHeight};
}

Score* Brace::score()
{
    Voice* staff = getStaff();
    return staff ? staff->score : nullptr;
}

int32_t Brace::scoreUnitT()
{
    Score* s = score();
    // A unit of 16 at 50 percent gives 8; without a score the unit is taken at full size.
    return int32_t(scoreUnit()) * (s ? s->sizePercent : 100) / 100;
}

Voice* Brace::firstStaff() { return lineAtSlot(getStaff(), firstSlot); }
Voice* Brace::lastStaff() { return lineAtSlot(getStaff(), lastSlot); }

float Brace::getDistance()
{
    // An x of exactly 0 means the brace has no distance of its own, so it follows later changes of
    // the default.
    if (coord.x != 0.0f)
        return coord.x;
    Score* s = score();
    return s ? s->braceDistances[isCurly() ? 0 : 1] : 0.0f;
}

uint16_t Brace::getBounds(ScRect& out, int16_t mode)
{
    Score* s = score();
    if (!s || !(s->pageMode() || (s->displayFlags & kShowBraces)))
        return 0;
    Voice* first = firstStaff();
    // The first staff's dimensions scale the default rectangle; the current ones step in when that
    // staff or its dimensions are missing.
    const ScDimInfo* dims = first && first->dims ? first->dims : ScDimInfo::current();
    out = ScRect{dims->scaleValue(kDefaultRect.left), dims->scaleValue(kDefaultRect.top),
                 dims->scaleValue(kDefaultRect.right), dims->scaleValue(kDefaultRect.bottom)};
    if (mode == 2 || mode == 3) {
        out.top = 0;
        out.bottom = ScDimInfo::current()->dims[3];
        return 2;
    }
    if (mode != 1)
        return 2;
    if (first) {
        int32_t bottom = 0;
        // Vertical values are relative to the first staff, which is the one the brace is inserted
        // in.
        out.top = first->staffTop(bottom) - linePad(*first);
    }
    out.bottom = 0;
    if (Voice* last = lastStaff(); last && first) {
        int32_t bottom = 0;
        last->staffTop(bottom);
        // Brings the last staff's bottom into the first staff's coordinates: a bottom of 64 with
        // the staves at y 300 and 100 gives 264, plus the padding. Without a last staff the bottom
        // stays 0.
        out.bottom = bottom + int32_t(last->y) - int32_t(first->y) + linePad(*last);
    }
    if (!isCurly()) {
        const int32_t t = scoreUnitT();
        // Room for the hooks; draw takes 4t of it back at each end.
        out.top -= 8 * t;
        out.bottom += 8 * t;
        out.right += 8 * t;
    }
    // The distance counts only in page mode. Elsewhere a bracket isn't shifted at all.
    if (s->pageMode())
        out.offset(int32_t(getDistance()), int32_t(coord.y));
    else if (isCurly())
        out.offset(-20, 0);
    return 2;
}

void Brace::draw(const ScRect& r)
{
    ScorePainter* painter = scorePainter();
    Score* s = score();
    if (!painter || !s)
        return;
    // The draw percent is shared state: it is set to the score's size for this brace and put back
    // at the end, so a return added in between would have to restore it too.
    const int16_t savedPercent = scoreDrawPercent();
    setScoreDrawPercent(s->sizePercent);
    const int32_t t = scoreUnitT();
    if (!isCurly()) {
        // The bounds reach 8t past the staves, so a stem inset by 4t still stands 4t beyond them
        // at each end. The hooks are placed at the same two points.
        if (s->pageMode())
            painter->drawSymbolLine(r.left, r.top + 4 * t, r.left, r.bottom - 4 * t, 2.7f);
        else
            painter->fillScoreRect(ScRect{r.left, r.top + 4 * t, r.left + 2 * t, r.bottom - 4 * t});
        // A named local, so that it lives until both hooks are drawn.
        ScGlyphFontState glyphSize(*s);
        painter->drawGraphicGlyph(kUpperHook, r.left, r.top + 4 * t);
        painter->drawGraphicGlyph(kLowerHook, r.left, r.bottom - 4 * t);
    } else if (s->scoreOptions & kPolylineBraces) {
        const ScPoint points[4] = {{r.right, r.top - 2 * t}, {r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom + 2 * t}};
        // Four points give three strokes: the upper arm, the vertical line and the lower arm.
        for (int32_t i = 0; i < 3; ++i)
            painter->drawSymbolLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, 0.0f);
    } else {
        ScPoint outline[16];
        braceOutline(r, outline);
        // The outline is filled as two halves of eight points, the second being the lower one.
        painter->fillBraceHalf(outline);
        painter->fillBraceHalf(outline + 8);
    }
    setScoreDrawPercent(savedPercent);
}

uint16_t Brace::supports(int16_t code)
{
    switch (code) {
    case 3: case 6: case 7: case 10: case 17: return 1;
    // The one answer that depends on the score: yes in page mode only, no without a score.
    case 0: {
        Score* s = score();
        return s && s->pageMode() ? 1 : 0;
    }
    default: return 0;
    }
}

intptr_t Brace::handleAction(ScoreAction& action)
{
    Score* s = action.score ? action.score : score();
    if (!s)
        return 0;
    switch (action.code) {
    case 6: {
        ScRect r;
        // getBounds answers 0 when it has no rectangle to give, which here means no hit.
        if (!s->pageMode() || !getBounds(r, 1))
            return 0;
        r.right += 2 * int32_t(scoreUnit());
        return r.contains(action.staffPoint.x, action.staffPoint.y) ? reinterpret_cast<intptr_t>(this) : 0;
    }
    case 9:
        if (s->helper)
            s->helper->invalidateScoreCaches();
        return 1;
    case 3:
    case 10: {
        if (!s->pageMode())
            return 0;
        if (action.modifiers & kStoreAsDefault) {
            // With the option key the distance the brace was dragged to becomes the default of
            // every brace of its kind, kept with the layout; braces with distances of their
            // own keep them.
            MLayout* layout = s->layout.layout;
            if (!layout || !s->mode)
                return 0;
            // Adds the move to the distance in force, own or default: -10 moved by -6 becomes -16.
            const float distance = float(action.moveDelta.x) + getDistance();
            // The finite test is needed beside the limit, because a comparison with NaN is false
            // and would let it through.
            if (!std::isfinite(distance) || std::fabs(distance) > MLayout::kMaxBraceDistance)
                return 0;
            // The old area is invalidated before the command runs, because afterwards getBounds
            // may answer with the new distance.
            if (ScRect area; getStaff() && getBounds(area, 1))
                s->mode->invalidate(getStaff()->rectToDevice(area));
            s->mode->performCommand(new LayoutBraceDistance(layout, isCurly() ? 0 : 1, distance),
                                    LayoutBraceDistance::kName);
            return reinterpret_cast<intptr_t>(this);
        }
        // Dragged sideways through the layout tool: a layout event at the brace's place holds
        // its own distance from the system, which starts from the default for its kind.
        ScoreAction drag = action;
        drag.moveDelta.y = 0;
        // The record still holds 0 here, so the default is added to the move; otherwise a default
        // of -10 dragged by -6 would end at -6 instead of -16.
        if (coord.x == 0.0f)
            drag.moveDelta.x += int32_t(getDistance());
        return dragWithSpacer(*this, &coord, drag) ? reinterpret_cast<intptr_t>(this) : 0;
    }
    default:
        return 0;
    }
}

bool BezierBrace::accept(ElVisitor& visitor) { return visitor.visitBezierBrace(this); }
bool BracketBrace::accept(ElVisitor& visitor) { return visitor.visitBracketBrace(this); }

int32_t createSystemBraces(Score& score, Voice* firstLine)
{
    if (!firstLine)
        return 0;
    // Working copies, since bits are cleared as groups are dealt with and the score's masks must
    // last for the next system.
    uint32_t brackets[4], curly[4];
    std::copy(std::begin(score.bracketMask), std::end(score.bracketMask), brackets);
    std::copy(std::begin(score.braceMask), std::end(score.braceMask), curly);
    // The highest slot in this system bounds the search for opening bits below.
    int32_t lastSlot = -1;
    for (Voice* s = firstLine->systemFirst; s; s = s->nextStaff) {
        lastSlot = std::max<int32_t>(lastSlot, s->verticalSlot);
        if (s == s->systemLast)
            break;
    }
    int32_t made = 0;
    for (int32_t slot = 0; slot <= lastSlot && slot < 128;) {
        // A slot may open a bracket and a brace: the bracket is made first, then the slot is
        // looked at again.
        const bool isBracket = slotBit(brackets, slot);
        if (!isBracket && !slotBit(curly, slot)) {
            // Opening bits stand at even slots, so the step is two.
            slot += 2;
            continue;
        }
        uint32_t(&mask)[4] = isBracket ? brackets : curly;
        // Clearing the opening bit is what ends the repeated look at this slot; without it the
        // loop would never move on after a continue.
        setSlotBit(mask, slot, false);
        Voice* top = lineAtSlot(firstLine, slot);
        if (!top)
            continue;
        // Steps through the closing bits at odd positions. A group opened at 0 and closed by bit 5
        // stops with end 4; without a closing bit, end runs up to 128.
        int32_t end = slot;
        while (end < 127 && !slotBit(mask, end + 1))
            end += 2;
        // A group that is never closed spans nothing.
        if (end >= 127)
            continue;
        // A used closing bit is taken out so that a later group of the same kind looks past it.
        // With openings at 0 and 2 and closings at 5 and 9, the groups end at 4 and 8.
        setSlotBit(mask, end + 1, false);
        if (top->verticalSlot > end)
            continue;
        // The staff at the odd slot after the group's last even one belongs to the group if the
        // system has it: closing bit 5 gives last slot 5, otherwise 4.
        Voice* lower = lineAtSlot(firstLine, end + 1);
        const int32_t last = lower ? end + 1 : end;
        Voice* bottom = lineAtSlot(firstLine, last);
        // A curly brace needs two different staves; a bracket may stand at one.
        if (!isBracket && (!bottom || bottom == top))
            continue;
        Brace* brace = isBracket ? static_cast<Brace*>(new BracketBrace) : new BezierBrace;
        // Slots stay at 127 or below here, so they fit into int8_t.
        brace->firstSlot = int8_t(slot);
        brace->lastSlot = int8_t(last);
        brace->time = top->time;
        // Marks the brace for removal by the next placeSystemBraces.
        brace->flags |= Brace::kGenerated;
        brace->insertInStaff(top, top->time);
        ++made;
    }
    return made;
}

int32_t placeSystemBraces(Score& score)
{
    // The brace groups and their default distances are the layout's: a page shows the ones
    // stored with it.
    if (const MLayout* layout = score.layout.layout; layout && score.pageMode()) {
        for (int32_t i = 0; i < MLayout::kSetWords; ++i) {
            score.bracketMask[i] = uint32_t(layout->bracketMask[i]);
            score.braceMask[i] = uint32_t(layout->braceMask[i]);
        }
        // Index 0 is for curly braces and 1 for brackets, as getDistance reads them.
        score.braceDistances[0] = layout->braceDistances[0];
        score.braceDistances[1] = layout->braceDistances[1];
    }
    // Old braces go before the masks are tested, so clearing the last group also removes its
    // braces. They are gathered first because deleting during the walk would break it.
    std::vector<El*> old;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->isKindOf(kElBrace) && (e->flags & Brace::kGenerated))
                old.push_back(e);
    for (El* e : old)
        e->unlinkAndDelete();
    const auto any = [](const uint32_t (&mask)[4]) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; };
    if (!any(score.bracketMask) && !any(score.braceMask))
        return 0;
    int32_t made = 0;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        if (line == line->systemFirst)
            made += createSystemBraces(score, line);
    return made;
}

void registerBraceClasses()
{
    // Brace is abstract and can't be instantiated, so it is registered without a factory, as the
    // parent of the two concrete kinds.
    registerClass<Brace>(El::classRecord(), nullptr);
    registerClass<BezierBrace>(Brace::classRecord(), &createDefaultInstance<BezierBrace>);
    registerClass<BracketBrace>(Brace::classRecord(), &createDefaultInstance<BracketBrace>);
}

} // namespace lumetra
