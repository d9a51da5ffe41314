/*
 * Draws the score's staves, elements, selections and marker, and connects the score model to this
 * drawing. An entry point sets the zoom, makes a context and publishes it as the current pass; the
 * staves then draw themselves, and the model's hooks bring their elements and lines back here
 * through that pass. Each element is drawn in its staff's offset and dimensions with a context of
 * its own. Symbol layers and selections come after all staves, led by redraw marks on the staves
 * that are cleared once served.
 */
#include "score/draw/ScoreDrawing.h"

#include "score/draw/ScoreElementPainter.h"
#include "score/draw/ScoreGeometry.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreLines.h"
#include "score/draw/ScoreSymbols.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UGeometry.h"

#include <optional>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kLinewStaves = 1;
// The drag state of a drag copy being drawn.
constexpr int16_t kDrawingDragCopy = 4386;
constexpr uint32_t kMeasureRunEnds = 0x0400;
constexpr uint32_t kMeasureRunStarts = 0x0200;

// The context of the drawing pass under way: the model's elements and staves draw through it.
ScoreGraphics* gPass = nullptr;

class PassScope {
public:
    // Remembers the pass that was current, so a drawing started inside another one gives the outer
    // pass back when it ends.
    explicit PassScope(ScoreGraphics& ctx) : saved_(gPass) { gPass = &ctx; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
    ~PassScope() { gPass = saved_; }

private:
    ScoreGraphics* saved_;
};

// Drawing in a staff's own coordinates: its position moves the offset while this lives.
class StaffOffset {
public:
    // The saver member is built before this body runs, so it holds the offset from before the move
    // and restores it at the end. The staff's position is cut to whole score units.
    explicit StaffOffset(const Voice& staff) { ScoreTransform::moveOffset(int32_t(staff.x), int32_t(staff.y)); }

private:
    ScoreTransformSaver saver_;
};

URect toURect(const ScRect& r) { return URect(r.left, r.top, r.right, r.bottom); }

void drawElementHook(Score&, El* element)
{
    if (gPass) {
        drawElement(*gPass, element);
        return;
    }
    // Without a pass the element is asked to draw directly, with no clip test, staff offset or
    // grey for invisible ones.
    ScRect bounds;
    if (element && !element->isHidden() && element->getBounds(bounds, 1))
        element->draw(bounds);
}

void drawStaffLinesHook(Voice& staff)
{
    // Lines need a context to draw in; outside a pass the request is dropped.
    if (gPass)
        drawStaffLines(*gPass, staff);
}

} // namespace

// Fills both hooks, installs the element painter and registers the follower of the score unit. It
// has to run before the model is asked to draw.
void installScoreDrawHooks()
{
    scoreDrawHooks().drawElement = &drawElementHook;
    scoreDrawHooks().drawStaffLines = &drawStaffLinesHook;
    installScoreElementPainter();
    addScoreUnitFollower(&followScoreUnit);
}

void drawRect(Score& score, UDrawDevice* device, const URect& rect, const ScoreDrawOptions& options)
{
    // The test is made in the view's pixels, before the rectangle is converted to score units.
    const URect visible = toURect(score.visibleRect);
    if (!device || !rect.overlaps(visible))
        return;
    URect r = rect;
    if (score.pageMode()) {
        URect page;
        pageSize(score, page);
        // The page is brought to screen pixels first, because it is cut with a rectangle that is
        // still in pixels.
        toScreen(score, page);
        if (!r.intersect(page))
            return;
    }
    toScore(score, r);
    const ScoreZoom zoom{score.zoomNum, score.zoomDen};
    ScoreTransformSaver saver(&zoom);
    ScoreGraphics ctx(&score, device);
    // The pass must be open before the staves draw: their elements and lines come back through the
    // hooks and look for it.
    PassScope pass(ctx);
    drawStaves(ctx, score, r);
    score.ensureCurrentStaffVisible();
    if (options.currentStaffMarker)
        drawCurrentStaffMarker(ctx, score);
}

void drawLooseElement(Score& score, UDrawDevice* device, El* element)
{
    if (!device || !element)
        return;
    const ScoreZoom zoom{score.zoomNum, score.zoomDen};
    ScoreTransformSaver saver(&zoom);
    ScoreGraphics ctx(&score, device);
    PassScope pass(ctx);
    drawElement(ctx, element);
}

void drawStaves(ScoreGraphics& ctx, Score& score, const URect&)
{
    const bool printing = ctx.isPrinting();
    if (score.pageMode() && !printing) {
        ctx.applyPen(false, 0.0f);
        URect page;
        pageSize(score, page);
        frameRect(ctx, page);
    }
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        drawElement(ctx, staff);
    // The symbol layers go over the notes of every staff.
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        // The mark limits the second walk to staves that asked for it. It is cleared afterwards,
        // so the layers are not repeated until the staff is marked again.
        if (!(staff->flags & Voice::kLayerRedraw))
            continue;
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->flags & El::kLayerMask)
                drawElement(ctx, e);
        staff->flags &= ~Voice::kLayerRedraw;
    }
    // Paper and drag copies show no selection. The selection marks stay set here for the next pass
    // on the screen.
    if (printing || ScoreTransform::state().dragState == kDrawingDragCopy)
        return;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (staff->flags & Voice::kSelectionRedraw) {
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->isSelected() && !e->isHidden())
                    invertSelection(ctx, *e);
            // Inverting twice would bring back the plain picture, so the mark goes as soon as the
            // selection has been shown.
            staff->flags &= ~Voice::kSelectionRedraw;
        }
        if (staff->isSelected())
            invertSelection(ctx, *staff);
    }
}

void invertSelection(ScoreGraphics& ctx, El& element)
{
    Voice* staff = element.getStaff();
    ScRect bounds;
    if (!staff || !element.getBounds(bounds, 1))
        return;
    // There is room for 16 rectangles; an element's getSelectionRects must not write more.
    ScRect rects[16];
    const int16_t count = element.getSelectionRects(bounds, rects);
    // The rectangles are in the staff's coordinates, so the offset has to stand before they are
    // inverted.
    StaffOffset inStaff(*staff);
    for (int16_t i = 0; i < count; ++i)
        invertRect(ctx, URect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom));
}

namespace {

void drawElementAnyway(ScoreGraphics& ctx, El* element);

} // namespace

void drawElement(ScoreGraphics& ctx, El* element)
{
    if (!element || element->isHidden())
        return;
    // While something is dragged the selected elements are left out here; drawDragCopy shows them
    // by calling drawElementAnyway, which lacks this test.
    if (ScoreTransform::state().dragState != 0 && element->isSelected())
        return;
    drawElementAnyway(ctx, element);
}

void drawDragCopy(Score& score, UDrawDevice* device, const UPoint& shift)
{
    if (!device)
        return;
    int16_t& dragState = ScoreTransform::state().dragState;
    // The earlier state is put back after the block, when the context and the transform saver have
    // already ended.
    const int16_t saved = dragState;
    dragState = kDrawingDragCopy;
    {
        const ScoreZoom zoom{score.zoomNum, score.zoomDen};
        ScoreTransformSaver saver(&zoom, &shift);
        ScoreGraphics ctx(&score, device);
        PassScope pass(ctx);
        // A staff's header is not among its elements: a selected staff is no picture to drag.
        for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->isSelected() && !e->isHidden())
                    drawElementAnyway(ctx, e);
    }
    dragState = saved;
}

namespace {

void drawElementAnyway(ScoreGraphics& ctx, El* element)
{
    // Elements draw in their staff's coordinates and dimensions; a staff itself in the score's.
    Voice* staff = element->getKind() == kElVoice ? nullptr : element->getStaff();
    std::optional<StaffOffset> inStaff;
    if (staff)
        inStaff.emplace(*staff);
    // Opened before getBounds, so that the box is measured at the same staff size at which the
    // element is then drawn.
    std::optional<DimScope> dims;
    if (Voice* own = staff ? staff : static_cast<Voice*>(element->getKind() == kElVoice ? element : nullptr))
        dims.emplace(own, false);
    ScRect bounds;
    if (!element->getBounds(bounds, 1))
        return;
    // The element's own context keeps the colour it is given here to its draw.
    ScoreGraphics own(ctx.getScore(), ctx.getDevice());
    // Methods of the painter find this context while the element draws. A nested element sets its
    // own and hands this one back.
    ElementDrawScope drawing(own);
    if (!element->isVisible() && element->getKind() != kElVoice)
        ScoreTransform::state().currentColor = UColor(UColor::kGray50);
    // A staff's box is in its own coordinates while it draws in the score's: it is seen
    // where the staff stands.
    URect shown = toURect(bounds);
    if (element->getKind() == kElVoice) {
        const auto* header = static_cast<const Voice*>(element);
        shown.offset(int32_t(header->x), int32_t(header->y));
    }
    // Just the copy used for the clip test was moved; the element receives its box as it was
    // measured.
    if (own.isRectVisible(shown))
        element->draw(bounds);
}

} // namespace

void drawStaffLines(ScoreGraphics& ctx, Voice& staff)
{
    if ((staff.voiceFlags & Voice::kFurtherVoice) || staff.numLines <= 0)
        return;
    StaffOffset inStaff(staff);
    ctx.applyPen(false, ScSpacingSet::global().widths[kLinewStaves]);
    const int32_t lineEnd = staff.length - staff.scaledUnit();
    // The runs of the lines: one from 0 to the end, or those the bars leave.
    struct Run {
        int32_t from, to;
    };
    std::vector<Run> runs;
    int32_t start = 0;
    // Say the lines end at 990, a bar centred at 300 ends a run and one at 500 starts a run. The
    // first pushes 0 to 300 and sets the start to 990, the second sets it to 500, and the step
    // after the loop adds 500 to 990. A run ended and not started again leaves start at the line
    // end, so nothing follows.
    if (staff.flags & Voice::kInterruptedLines) {
        for (El* e = staff.firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElMeasure)
                continue;
            ScRect box;
            e->getBounds(box, 1);
            const int32_t centre = int32_t(e->x) + (box.right - box.left) / 2;
            if ((e->flags & kMeasureRunEnds) && !(e->flags & kMeasureRunStarts)) {
                if (start < centre)
                    runs.push_back({start, centre});
                start = lineEnd;
            } else if (e->flags & kMeasureRunStarts) {
                start = centre;
            }
        }
    }
    if (start < lineEnd)
        runs.push_back({start, lineEnd});
    int32_t bottom = 0;
    // staffTop answers the top line and writes the bottom through its argument; here the further
    // lines are counted from the top by the line distance.
    const int32_t top = staff.staffTop(bottom);
    for (int32_t i = 0; i < staff.numLines; ++i)
        for (const Run& run : runs)
            drawHLine(ctx, run.from, top + i * staff.lineDist(), run.to, false);
}

void drawCurrentStaffMarker(ScoreGraphics& ctx, Score& score)
{
    Voice* staff = score.currentStaff;
    if (!staff)
        return;
    StaffOffset inStaff(*staff);
    const int32_t u = staff->scaledUnit();
    int32_t bottom = 0;
    const int32_t top = staff->paddedStaffTop(bottom);
    // With u = 10, top 0 and bottom 240 the band goes from (10, -20) to (40, 260).
    invertRect(ctx, URect(u, top - 2 * u, 4 * u, bottom + 2 * u));
}

} // namespace lumetra
