/*
 * Shows the controller's whole range scaled to the view's width, with a box marking the part
 * currently visible. A press in the lower half moves the box or drags one of its edges, while a
 * press in the upper half sweeps out a new visible range. Both gestures run their own event loop
 * until the button is released and hand the result to the controller. The box is never stored in
 * pixels: it is worked out from the two shared time values, and a notice from either one repaints
 * the view.
 */
#include "editors/timeview/PTimeOverview.h"

#include <algorithm>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/object/FClass.h"
#include "transport/values/TTimeValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/URubberBand.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

PTimeOverview::PTimeOverview(const URect& rect, const char* name, PTimeEditController* controller)
    : PTimeView(rect, name), controller_(controller)
{
    auto* scale = new PTimeScale();
    setTimeScale(scale);
    // Drops the creating reference; later getTimeScale() calls rely on the one the view holds.
    scale->release();
    if (!controller_)
        return;
    for (auto [field, value] : {std::pair{&visibleStart_, controller_->getVisibleStartValue()},
                                std::pair{&visibleEnd_, controller_->getVisibleEndValue()}})
        if (value) {
            // Each value is both retained and observed, and the destructor undoes the two
            // together.
            value->retain();
            value->addDependent(this);
            *field = value;
        }
    fitToWidth();
}

PTimeOverview::~PTimeOverview()
{
    for (TTimeValue* value : {visibleStart_, visibleEnd_})
        if (value) {
            // Unregister first, since release() may give up the last reference.
            value->removeDependent(this);
            value->release();
        }
}

void PTimeOverview::fitToWidth()
{
    PTimeScale* scale = getTimeScale();
    if (!scale || !controller_)
        return;
    TTime start, end;
    controller_->getRangeStart(start);
    controller_->getRangeEnd(end);
    scale->setStart(start);
    scale->setEnd(end);
    // A view without width keeps its old resolution, which avoids dividing by zero; onResized()
    // fits it again. A range of 600 domain units over 300 pixels gives 2 units per pixel.
    if (getWidth() > 0) {
        const TTimeDomain& domain = scale->getScaleDomain();
        scale->setResolution((end.convertInto(domain) - start.convertInto(domain)) / getWidth());
    }
}

void PTimeOverview::onResized(const URect& oldBounds)
{
    PTimeView::onResized(oldBounds);
    fitToWidth();
    if (isInWindow())
        invalidateAll();
}

void PTimeOverview::update(CmObject* sender, int32_t)
{
    // The null test matters because a null sender would otherwise match a value that was never
    // set.
    if (sender && (sender == visibleStart_ || sender == visibleEnd_))
        invalidateAll();
}

void PTimeOverview::boxPixels(int32_t& x0, int32_t& x1) const
{
    // Without a scale or either value, both edges stay at 0.
    x0 = x1 = 0;
    PTimeScale* scale = getTimeScale();
    if (!scale || !visibleStart_ || !visibleEnd_)
        return;
    scale->timeToPixel(visibleStart_->getTime(), x0);
    scale->timeToPixel(visibleEnd_->getTime(), x1);
}

void PTimeOverview::draw(const URect& area)
{
    UDrawPort port(this);
    port.setBrush(getBackgroundBrush());
    port.fillRect(area);
    drawRangeSelection(port, area);
    drawOverviewContent(port, area);
    // The box comes last so that it lies on top of the selection and content.
    int32_t x0 = 0, x1 = 0;
    boxPixels(x0, x1);
    const int32_t h = getHeight();
    // A box this narrow has no room for two nested frames, so two adjacent vertical lines mark its
    // start instead.
    if (x1 - x0 < kNarrowBox) {
        for (auto [x, colour] : {std::pair{x0, kBoxOuterColor}, std::pair{x0 + 1, kBoxInnerColor}}) {
            port.setPenColor(colour);
            port.moveTo(UPoint(x, 0));
            port.lineTo(UPoint(x, h - 1));
        }
        return;
    }
    URect box(x0, 0, x1, h);
    port.setPen(UPen(kBoxOuterColor));
    port.frameRect(box);
    box.inset(1, 1);
    port.setPen(UPen(kBoxInnerColor));
    port.frameRect(box);
}

bool PTimeOverview::onMouseMove(const UPoint& where)
{
    int32_t x0 = 0, x1 = 0;
    boxPixels(x0, x1);
    // These zones must match those in onMouseDown() and dragBox(), or the cursor would promise a
    // different gesture.
    if (where.y > getHeight() / 2)
        setCursor(UCursor::getThemeCursor(where.x < x0 + kEdgeReach || where.x > x1 - kEdgeReach ? kEdgeCursor
                                                                                                   : kMoveCursor));
    else
        setCursor(UCursor::createStandard());
    return true;
}

bool PTimeOverview::onMouseDown(const UPoint& where)
{
    if (!controller_ || !getTimeScale())
        return true;
    if (where.y > getHeight() / 2)
        dragBox(where);
    else
        dragBand(where);
    return true;
}

void PTimeOverview::dragBox(const UPoint& where)
{
    enum { kMove, kLeftEdge, kRightEdge } mode = kMove;
    int32_t x0 = 0, x1 = 0;
    boxPixels(x0, x1);
    // The left edge wins for a box narrower than both reaches.
    if (where.x < x0 + kEdgeReach)
        mode = kLeftEdge;
    else if (where.x > x1 - kEdgeReach)
        mode = kRightEdge;
    const int32_t width = getWidth();
    PTimeScale* scale = getTimeScale();
    UController* application = UController::getController();
    TTime start = visibleStart_->getTime(), end = visibleEnd_->getTime();
    UPoint previous = where, mouse = where;
    // An edge drag applies once even if the mouse never moves, so the edge jumps to the press
    // point. A plain click inside the box changes nothing.
    bool first = mode != kMove;
    // The release point counts as the last move.
    for (bool down = true; application && down;) {
        down = getMouseButtons() != 0;
        getMousePosition(mouse);
        if (first || mouse.x != previous.x) {
            if (mode == kMove) {
                // Offsets are taken from the press point and the original edges, so clamping at a
                // border doesn't build up drift. Moving a box at 20..60 left by 30 gives -10..30,
                // which is shifted to 0..40 and keeps its width.
                int32_t left = x0 + (mouse.x - where.x), right = x1 + (mouse.x - where.x);
                if (left < 0) {
                    right -= left;
                    left = 0;
                }
                if (right > width) {
                    left -= right - width;
                    right = width;
                }
                scale->pixelToTime(left, start);
                scale->pixelToTime(right, end);
            } else if (mode == kRightEdge) {
                scale->pixelToTime(std::min(mouse.x, width), end);
            } else {
                scale->pixelToTime(std::max(mouse.x, 0), start);
            }
            controller_->setVisibleRange(start, end, true, false);
            previous = mouse;
            first = false;
        }
        // Events are handled between samples; a false result ends the drag early, keeping the
        // range set so far.
        if (down && !application->runOnce())
            break;
    }
}

void PTimeOverview::dragBand(const UPoint& where)
{
    UController* application = UController::getController();
    // This one-pixel starting band also serves below to recognise a click without a drag.
    const URect startBand(where.x, 0, where.x + 1, getHeight());
    auto* band = new URubberBand(this, startBand, where, kBandFlags);
    UPoint mouse = where;
    while (application && getMouseButtons()) {
        if (!application->runOnce())
            break;
        getMousePosition(mouse);
        // Keeping the press point's y makes the tracking purely horizontal.
        band->trackTo(UPoint(mouse.x, where.y));
    }
    // Reads the position once more, because the mouse may have moved since the loop's last sample.
    getMousePosition(mouse);
    band->trackTo(UPoint(mouse.x, where.y));
    band->erase();
    URect r;
    band->getRect(r);
    band->release();
    if (r == startBand)
        return;
    // Widens an empty band to one pixel so that start and end come from different pixels.
    if (r.right <= r.left)
        r.right = r.left + 1;
    TTime start, end;
    getTimeScale()->pixelToTime(r.left, start);
    getTimeScale()->pixelToTime(r.right, end);
    controller_->setVisibleRange(start, end, true, false);
}

void registerTimeOverviewClasses()
{
    registerClass<PTimeOverview>(PTimeView::classRecord(), &createDefaultInstance<PTimeOverview>);
}

} // namespace lumetra
