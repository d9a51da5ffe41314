/*
 * Works out where a drag would land in a viewer and draws the marks for it. The constructor
 * measures the grab once; after that, showing and moving first compute the position, then prepare
 * label and sign, then draw. What was drawn is remembered as one clipped rectangle, which erasing
 * and the next move use to restore the view beneath.
 */
#include "framework/editors/GDropFeedback.h"

#include "framework/GSelection.h"
#include "framework/editors/EditorDrawing.h"
#include "framework/editors/GView.h"
#include "framework/editors/GViewer.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"

namespace lumetra {

namespace {

// The union of two rectangles, an empty one adding nothing.
URect joined(const URect& a, const URect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    URect r = a;
    r.join(b);
    return r;
}

// Empty when nothing of the rectangle is visible, which callers take as nothing to draw or erase.
URect clipped(URect r, const GViewer& view)
{
    URect visible;
    if (!view.getVisibleRect(visible) || !r.intersect(visible))
        return URect();
    return r;
}

} // namespace

// For the view's own objects extent_ is the offset from the outline's corner to the drop position;
// for foreign ones it is the outline's size.
GDropFeedback::GDropFeedback(GViewer* viewer, UDragPack* drag) : view_(viewer)
{
    if (!view_ || !drag)
        return;
    URect rect;
    if (drag->isSource(view_)) {
        GSelection* selection = view_->getSelection();
        if (!view_->getSelectionRect(selection, rect))
            return;
        drag->setDragRect(rect);
        view_->getGrabOffset(rect.topLeft(), drag, extent_);
        const UPoint m = startOf(*drag);
        grab_.x = m.x - (rect.left + extent_.x);
        if (view_->getViewerFlags() & GView::kPlacesVertically) {
            grab_.y = m.y - (rect.top + extent_.y);
        } else {
            // Here the vertical position is the snapped one. With the top at 100, the mouse at 130
            // and snapping to 120, extent_.y is 20 and grab_.y is 10, so the position is 120 and
            // the outline's top is again 100.
            UPoint adjusted = m;
            view_->snapPoint(adjusted, drag);
            extent_.y = adjusted.y - rect.top;
            grab_.y = m.y - adjusted.y;
        }
        position_ = UPoint(m.x - grab_.x, m.y - grab_.y);
    } else if (view_->getObjectRect(drag, rect)) {
        extent_ = UPoint(rect.getWidth(), rect.getHeight());
    }
}

UPoint GDropFeedback::startOf(const UDragPack& drag) const
{
    UPoint start = drag.getStartPoint();
    view_->globalToLocal(start);
    return start;
}

bool GDropFeedback::computePosition(UDragPack* drag, const UPoint& mouse, UPoint& out) const
{
    UPoint p = mouse;
    view_->globalToLocal(p);
    p.x -= grab_.x;
    if (view_->getViewerFlags() & GView::kPlacesVertically)
        p.y -= grab_.y;
    // Snapping comes before the axis locks, so a locked coordinate goes back exactly to its
    // starting value.
    view_->snapPoint(p, drag);
    const UPoint start = startOf(*drag);
    if (drag->getFlags() & UDragPack::kVertical)
        p.x = start.x - grab_.x;
    if (drag->getFlags() & UDragPack::kHorizontal)
        p.y = start.y - grab_.y;
    // Compared before `out` is written, because show and move pass position_ itself as `out`.
    const bool differs = p != position_;
    out = p;
    return differs;
}

void GDropFeedback::drawOutline(UDragPack* drag, URect& rect, bool draw)
{
    if (drag->isSource(view_)) {
        const URect& outline = drag->getDragRect();
        // The top is held at 0: position 5 with extent 20 would give -15. The outline keeps its
        // full height.
        const UPoint topLeft(position_.x - extent_.x, std::max(0, position_.y - extent_.y));
        rect = URect(topLeft, outline.getWidth(), outline.getHeight());
    } else {
        rect = URect(position_, extent_.x, extent_.y);
    }
    // The rectangle is already set here, so a caller can ask for the area without drawing.
    if (!draw || rect.isEmpty())
        return;
    UDrawPort port(view_);
    UPen pen(0);
    pen.width = 1;
    port.setPen(pen);
    port.moveTo(UPoint(rect.left, rect.top));
    // Right and bottom lie just outside the rectangle: from left 10 with width 20, right is 30 and
    // the last column is 29.
    port.lineTo(UPoint(rect.right - 1, rect.top));
    port.lineTo(UPoint(rect.right - 1, rect.bottom - 1));
    port.lineTo(UPoint(rect.left, rect.bottom - 1));
    port.lineTo(UPoint(rect.left, rect.top));
}

URect GDropFeedback::getLabelRect() const
{
    if (label_.isEmpty() || !view_)
        return URect();
    UDrawPort port(view_);
    // Measured in the font the label is drawn with, or the box would not fit its text.
    port.setFont(feedbackFont(*view_));
    URect box;
    port.getTextBounds(label_.text(), box);
    const int32_t width = box.getWidth() + 10, height = box.getHeight();
    // Right of and above the mouse: a 40 by 12 text with the mouse at (100, 80) gives a 50 by 12
    // box at (105, 65), its bottom 3 above the mouse.
    return URect(UPoint(mouse_.x + 5, mouse_.y - 3 - height), width, height);
}

URect GDropFeedback::getSignRect() const
{
    if (!(options_ & kCopySign))
        return URect();
    return URect(UPoint(mouse_.x + 7, mouse_.y + 15), kSignSize, kSignSize);
}

// Needs position_ to be up to date, since the viewer's text is asked for that position.
void GDropFeedback::prepareMarks(UDragPack* drag, const UPoint& mouse)
{
    mouse_ = mouse;
    view_->globalToLocal(mouse_);
    CmStr text;
    label_ = view_->getDropText(position_, drag, text) ? text : CmStr();
    options_ = (drag->getFlags() & UDragPack::kCopyReported) ? (options_ | kCopySign) : (options_ & ~kCopySign);
}

void GDropFeedback::drawMarks(UDragPack* drag)
{
    URect outline;
    drawOutline(drag, outline, true);
    UDrawPort port(view_);
    const URect label = getLabelRect();
    if (!label.isEmpty()) {
        drawFeedbackLabel(port, label, label_.text(), feedbackFont(*view_));
    }
    const URect sign = getSignRect();
    if (!sign.isEmpty()) {
        port.setPen(UPen(0));
        const int32_t middle = sign.left + sign.getWidth() / 2;
        const int32_t across = sign.top + sign.getWidth() / 2;
        // In the 9 pixel square both strokes run from offset 2 to 6 and cross at 4, the centre.
        port.moveTo(UPoint(middle, sign.top + 2));
        port.lineTo(UPoint(middle, sign.bottom - 3));
        port.moveTo(UPoint(sign.left + 2, across));
        port.lineTo(UPoint(sign.right - 3, across));
    }
    drawn_ = clipped(joined(joined(outline, label), sign), *view_);
}

void GDropFeedback::show(UDragPack* drag)
{
    if (!view_ || !drag)
        return;
    const UPoint mouse = drag->getMousePoint();
    computePosition(drag, mouse, position_);
    drawn_ = URect();
    prepareMarks(drag, mouse);
    drawMarks(drag);
}

void GDropFeedback::erase()
{
    if (!view_ || drawn_.isEmpty())
        return;
    // While a button is held, the area is redrawn at once; otherwise it is only marked for a later
    // redraw.
    if (view_->getMouseButtons() == 0)
        view_->invalidate(drawn_);
    else
        view_->update(drawn_);
    drawn_ = URect();
}

void GDropFeedback::move(UDragPack* drag, const UPoint& mouse)
{
    if (!view_ || !drag)
        return;
    computePosition(drag, mouse, position_);
    prepareMarks(drag, mouse);
    URect outline;
    drawOutline(drag, outline, false);
    // Takes in the old marks as well as the new, so drawn_ must not be reset before this.
    const URect area = clipped(joined(joined(joined(drawn_, outline), getLabelRect()), getSignRect()), *view_);
    if (area.isEmpty()) {
        drawn_ = URect();
        return;
    }
    // The view beneath and the new marks go to the screen in one copy.
    auto* offscreen = new UOffscreen(view_, area);
    UDrawPort port(view_, offscreen, &area, 0);
    // The view's content covers the old marks, and the new ones then go on top.
    view_->drawView(area);
    drawn_ = URect();
    drawMarks(drag);
}

} // namespace lumetra
