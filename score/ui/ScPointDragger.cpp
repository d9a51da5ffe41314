/*
 * Drags a point of a score symbol with the mouse and shows the result live. track polls the mouse
 * while the button is down and calls redraw, which turns the mouse's way into staff units, asks
 * rejectPoint, stores an accepted point in the caller's array and draws the score with the
 * feedback over it. BarLineDragger adds the width limits, the rows of a whole system and the final
 * move of the two bars. dragBarLine finds the bar line under a click, then runs track and, if the
 * point moved, apply.
 */
#include "score/ui/ScPointDragger.h"

#include "score/elements/Measure.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/Xmarker.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UController.h"
#include "ui/windows/UView.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumetra {

namespace {

// Pixels either side of a bar line that still take it.
constexpr int32_t kBarLineReach = 3;

// The view rows of the headers the predicate takes, in view pixels; empty without any.
template <class Takes>
URect rowsOf(const Score& score, Takes takes)
{
    // These extremes leave top above bottom when no staff is taken, which gives the empty result
    // below. Left and right are 0 in a filled result too, so the callers must set them.
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (!takes(staff))
            continue;
        // paddedStaffTop returns the upper edge and hands back the lower one through its argument.
        int32_t lower = 0;
        const int32_t upper = staff->paddedStaffTop(lower);
        top = std::min(top, staff->staffToDeviceY(upper));
        bottom = std::max(bottom, staff->staffToDeviceY(lower));
    }
    return top <= bottom ? URect(0, top, 0, bottom) : URect();
}

} // namespace

ScPointDragger::ScPointDragger(UPoint* points, int32_t count, int32_t index, const ScSymbolContext& context)
    : points_(points), count_(count), index_(index), context_(context)
{
    // With a bad index the points are never read; track and redraw make the same check and then do
    // nothing.
    if (points_ && index_ >= 0 && index_ < count_)
        dragged_ = start_ = points_[index_];
}

bool ScPointDragger::rejectPoint(const UPoint&) { return false; }

URect ScPointDragger::rowArea(const UView& view) const
{
    URect visible;
    if (!view.getVisibleRect(visible))
        return URect();
    const Voice* staff = context_.staff;
    if (!context_.score || !staff)
        return visible;
    // Comes out empty when the staff is not in the score's list or is scrolled out of view; redraw
    // then takes the whole visible area.
    URect row = rowsOf(*context_.score, [staff](const Voice* s) { return s == staff; });
    row.left = visible.left;
    row.right = visible.right;
    row.intersect(visible);
    return row;
}

void ScPointDragger::redraw(UView& view, const UPoint& mouse)
{
    if (!points_ || index_ < 0 || index_ >= count_)
        return;
    // Each candidate is worked out from the start point and the click, not from the last place, so
    // rounding does not add up and a grab beside the point does not make it jump. With a start x
    // of 100, a click at staff x 240 and the mouse at 255, the candidate is 115.
    if (const Voice* staff = context_.staff) {
        // The mouse's way from the click, in the staff's units.
        const UPoint candidate(start_.x + staff->deviceToStaffX(mouse.x) - staff->deviceToStaffX(context_.click.x),
                               start_.y + staff->deviceToStaffY(mouse.y) - staff->deviceToStaffY(context_.click.y));
        // A refused place leaves the point at the last accepted one, and the feedback is still
        // drawn there.
        if (!rejectPoint(candidate))
            dragged_ = points_[index_] = candidate;
    }
    URect visible;
    if (!view.getVisibleRect(visible))
        return;
    URect row = rowArea(view);
    if (row.isEmpty())
        row = visible;
    // The score as it stands erases the last feedback; both reach the screen together.
    UDrawPort port(&view, new UOffscreen(&view, visible), &row, 0);
    view.draw(visible);
    drawFeedback(points_, count_, port);
}

bool ScPointDragger::track(UView& view)
{
    UController* controller = UController::getController();
    if (!controller || !points_ || index_ < 0 || index_ >= count_)
        return false;
    // Taken anew for each drag, since the point may have changed since construction.
    dragged_ = start_ = points_[index_];
    // No real mouse position has these values, so the first pass always draws the feedback.
    UPoint last(INT32_MIN, INT32_MIN);
    UPoint mouse;
    while (controller->stillDown()) {
        if (!controller->processUpdates())
            continue;
        view.getMousePosition(mouse);
        // A mouse at rest causes no redraw.
        if (mouse.x == last.x && mouse.y == last.y)
            continue;
        last = mouse;
        redraw(view, mouse);
    }
    // Takes in any movement between the last poll and the release.
    view.getMousePosition(mouse);
    redraw(view, mouse);
    // Compares the end with the start, so a point dragged away and back counts as not moved.
    return dragged_.x != start_.x || dragged_.y != start_.y;
}

// ---- BarLineDragger

BarLineDragger::BarLineDragger(UPoint* point, const ScSymbolContext& context, Xmarker& before, Xmarker& after)
    : ScPointDragger(point, 1, 0, context), before_(before), after_(after)
{
}

// Only x matters. With widths of 120 and 90 and natural widths of 100 and 80, shifts from -20 to
// 10 are accepted. A bar already below its natural width refuses every shift that does not bring
// it back up to it.
bool BarLineDragger::rejectPoint(const UPoint& point)
{
    const double shift = double(point.x) - double(start_.x);
    return double(before_.width) + shift < double(before_.naturalWidth) ||
           double(after_.width) - shift < double(after_.naturalWidth);
}

// Covers all staves of the system, not just the clicked one, because the feedback line runs
// through them all. Staves without a marker are left out.
URect BarLineDragger::rowArea(const UView& view) const
{
    URect visible;
    if (!view.getVisibleRect(visible) || !context_.score || !context_.staff || !context_.staff->marker)
        return URect();
    const GrandStaff* system = context_.staff->marker->owner;
    URect rows = rowsOf(*context_.score, [system](const Voice* s) { return s->marker && s->marker->owner == system; });
    rows.left = visible.left;
    rows.right = visible.right;
    rows.intersect(visible);
    return rows;
}

void BarLineDragger::drawFeedback(const UPoint* points, int32_t count, UDrawPort& port)
{
    if (count < 1 || !context_.staff || !port.getView())
        return;
    const URect rows = rowArea(*port.getView());
    const int32_t x = context_.staff->staffToDeviceX(points[0].x);
    port.setPenColor(UColor::kBlue);
    // Two strokes side by side, offset after the conversion to pixels, so the second lies one
    // pixel to the right at every zoom.
    for (int32_t dx = 0; dx < 2; ++dx) {
        port.moveTo(UPoint(x + dx, rows.top));
        port.lineTo(UPoint(x + dx, rows.bottom));
    }
}

bool BarLineDragger::apply()
{
    Score* score = context_.score;
    const int32_t moved = shift();
    if (!score || !score->layout.tree || moved == 0)
        return false;
    LayoutMarkerTree& tree = *score->layout.tree;
    // The bar before keeps its left edge and the bar after keeps its right edge. With bars at x 0,
    // width 120, and x 120, width 90, a shift of 10 gives width 130, and x 130 with width 80; the
    // pair still ends at 210.
    tree.moveBar(before_, before_.x, before_.width + float(moved), score->mode);
    tree.moveBar(after_, after_.x + float(moved), after_.width - float(moved), score->mode);
    if (score->mode) {
        ScMask update;
        update.kind = ScMask::kFull;
        update.from = before_.start;
        // The range runs in score time from the start of the first bar to the end of the second,
        // so both are rebuilt.
        update.to = after_.start + after_.length;
        update.score = score;
        score->mode->rebuildRange(update);
    }
    return true;
}

bool dragBarLine(UView& view, Score& score, const UPoint& where)
{
    if (!score.pageMode())
        return false;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (!staff->marker || !staff->marker->owner)
            continue;
        // The element list may finish with an end marker instead of null, so both are checked.
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElMeasure || e->isHidden())
                continue;
            ScRect r;
            if (!e->getBounds(r, 1))
                continue;
            // The bounds are in staff units and the click is in view pixels, so they are converted
            // before comparing. The extra reach applies sideways only.
            const ScRect d = staff->rectToDevice(r);
            if (where.x < d.left - kBarLineReach || where.x > d.right + kBarLineReach || where.y < d.top ||
                where.y > d.bottom)
                continue;
            // The bar line between two bars of this line: the bar ending at it and the one
            // starting at it.
            Xmarker* before = nullptr;
            Xmarker* after = nullptr;
            // The bars are matched by time: for a bar line at 1920, the bar starting at 0 with
            // length 1920 is the one before, and the bar starting at 1920 the one after.
            LayoutMarkerTree::forEachBar(*staff->marker->owner, [&](Xmarker& bar) {
                if (bar.start + bar.length == e->time)
                    before = &bar;
                if (bar.start == e->time)
                    after = &bar;
            });
            // The first or last bar line of a line has a bar on one side only, so there is no
            // border to move.
            if (!before || !after)
                return false;
            // The dragger keeps a pointer to this local, which therefore has to outlive it. The
            // middle of the bounds serves as the start, and only its x affects the move.
            UPoint point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            ScSymbolContext context{&score, staff, where};
            BarLineDragger dragger(&point, context, *before, *after);
            // Without a move nothing is rebuilt, so the view is invalidated to clear the feedback
            // line.
            if (dragger.track(view))
                dragger.apply();
            else
                view.invalidate(view.getBounds());
            // The press counts as handled even when the bar line ended where it began.
            return true;
        }
    }
    return false;
}

} // namespace lumetra
