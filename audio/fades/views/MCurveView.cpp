/*
 * Shows an interpolator's curve in a view and edits its points with the mouse. A change of the
 * model arrives in update, which renews the copy through syncCopy and then draws from that copy
 * alone. In the editor, onMouseDown runs the whole drag: hitTest picks an index, movePointTo
 * applies each step, and points dragged far outside are removed. One index, dragIndex_, addresses
 * both model and copy, so the two must hold the same points in the same order after every step.
 */
#include "audio/fades/views/MCurveView.h"

#include "audio/fades/MInterpolator.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

#include <cmath>

namespace lumetra {

int32_t MCurveView::toPixel(double value)
{
    // fmin passes over a NaN operand, so without this test a NaN would come out as the upper
    // limit.
    if (std::isnan(value))
        return 0;
    // A cast from a double outside the int32_t range is undefined; 2^30 fits and leaves room to
    // add a handle's radius.
    constexpr double limit = 1 << 30;
    return int32_t(std::trunc(std::fmax(-limit, std::fmin(limit, value))));
}

// ---- MCurveView

MCurveView::MCurveView(const URect& frame, MInterpolator* model, int32_t colour, int32_t style)
    : UView(frame, nullptr), colour_(colour), style_(style)
{
    model_.set(model, this);
    // The base constructor cannot reach this class's override, and syncCopy needs the final width
    // and height, so the bounds are set between the two.
    updateBounds();
    if (model)
        syncCopy(true);
}

MCurveView::~MCurveView()
{
    if (copy_)
        copy_->release();
    model_.set(nullptr, nullptr);
}

MInterpolator* MCurveView::getModel() const { return dynamic_cast<MInterpolator*>(model_.getPreset()); }

// Without a new clone the present copy is rescaled from its old frame to the new one. In a 100 x
// 50 view of a model framed 0..100 by 0..100, the model point (30, 40) becomes (30, 20). The
// recomputation comes last because it has to see the rescaled points.
void MCurveView::syncCopy(bool takeNewCopy)
{
    MInterpolator* model = getModel();
    if (takeNewCopy) {
        if (copy_)
            copy_->release();
        copy_ = model ? static_cast<MInterpolator*>(model->clone()) : nullptr;
    }
    if (!copy_)
        return;
    // A model frame of no width cannot be rescaled: the copy keeps the model's values.
    copy_->setRanges(0, getWidth(), 0, getHeight());
    copy_->pointsChanged();
}

void MCurveView::update(CmObject* sender, int32_t hint)
{
    if (!sender || sender != model_.getPreset()) {
        (void)hint;
        return;
    }
    syncCopy(true);
    // A hidden view skips only the drawing; its copy is already renewed, so a later draw shows the
    // current curve.
    if (isInWindow() && isShown())
        redrawNow();
    changed(1);
}

void MCurveView::redrawNow()
{
    URect area;
    getLocalRect(area);
    if (isUpdateDeferred()) {
        invalidate(area);
        return;
    }
    // Drawn whole into an offscreen and copied at once, so that a drag does not flicker.
    auto* offscreen = new UOffscreen(this, area);
    // This port has to live until draw returns: draw opens its own port on the view and is not
    // told of the offscreen.
    UDrawPort port(this, offscreen, &area, 0);
    draw(area);
}

// Paints the whole view whatever area is asked for. The fill covers everything and so goes first,
// and the handles come last to lie on top of the line.
void MCurveView::draw(const URect&)
{
    UDrawPort port(this);
    drawFill(port);
    if (!copy_)
        return;
    // drawFill sets the pen in the framed style only, so the curve cannot rely on it.
    port.setPenColor(0);
    drawCurve(port);
    drawHandles(port);
}

void MCurveView::drawHandles(UDrawDevice& device)
{
    if (!copy_ || !(curveFlags_ & kDrawHandles))
        return;
    device.setBrushColor(colour_ == 0 ? 1 : 0);
    const int32_t h = getHeight();
    const int32_t count = copy_->getPointCount();
    const bool ends = curveFlags_ & kEndPointHandles;
    // Without the end points the loop covers 1 to count - 2, which is indices 1 and 2 of four
    // points and nothing at all for two or fewer.
    for (int32_t i = ends ? 0 : 1; i < (ends ? count : count - 1); ++i) {
        const MPoint* p = copy_->getPoint(i);
        const int32_t px = toPixel(p->x);
        // Copy values count upwards and pixels downwards: in a height of 50 the value 20 lies on
        // row 30.
        const int32_t py = toPixel(h - p->y);
        device.fillOval(URect(px - kHandleRadius, py - kHandleRadius, px + kHandleRadius, py + kHandleRadius));
    }
}

void MCurveView::drawFill(UDrawDevice& device)
{
    const URect all(0, 0, getWidth(), getHeight());
    device.setBrushColor(colour_);
    device.fillRect(all);
    if (style_ == kStyleFramed) {
        device.setPenColor(0);
        device.frameRect(all);
    }
}

// Takes one sample per pixel column from 0 to w - 1, so the value at x = w is not drawn. The copy
// must exist; draw checks that first.
void MCurveView::drawCurve(UDrawDevice& device)
{
    const int32_t w = getWidth();
    const double h = getHeight();
    UPolygon line;
    line.moveTo(UPoint(0, toPixel(h - copy_->getValueAt(0))));
    for (int32_t x = 1; x < w; ++x)
        line.lineTo(UPoint(x, toPixel(h - copy_->getValueAt(x))));
    device.drawPolyline(line);
}

bool MCurveView::drawBackground(const URect&)
{
    if (style_ < kStyleListBox)
        return true;
    UDrawPort port(this);
    port.updateOrigin();
    // The frame is drawn around the full frame size, while the bounds are inset by 2 pixels, so
    // drawFill does not paint over it.
    if (UScheme* scheme = getScheme())
        scheme->drawListBoxFrame(&port, URect(0, 0, frame_.getWidth(), frame_.getHeight()), false);
    return true;
}

void MCurveView::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    // A mere move keeps the copy as it is; only a new size changes its pixel frame.
    if (oldBounds.getWidth() != getWidth() || oldBounds.getHeight() != getHeight())
        syncCopy(false);
}

void MCurveView::updateBounds()
{
    const int32_t w = frame_.getWidth();
    const int32_t h = frame_.getHeight();
    // A 100 x 50 frame in the list-box style gives bounds of (2, 2, 98, 48), a drawing area of 96
    // x 46.
    bounds_ = style_ < kStyleListBox ? URect(0, 0, w, h) : URect(2, 2, w - 2, h - 2);
}

// Needs a model and a view with area, since it divides by both sizes. In a 100 x 50 view of the
// frame 0..100 by 0..100, pixel (30, 30) is the model point (30, 40) and the copy point (30, 20).
void MCurveView::pixelToPoints(const UPoint& pixel, double& modelX, double& modelY, double& copyX,
                               double& copyY) const
{
    const MInterpolator* model = getModel();
    const double w = getWidth();
    const double h = getHeight();
    modelX = model->getXMin() + pixel.x * (model->getXMax() - model->getXMin()) / w;
    modelY = model->getYMin() + (h - pixel.y) * (model->getYMax() - model->getYMin()) / h;
    copyX = pixel.x;
    copyY = h - pixel.y;
}

// ---- MCurveEditor

MCurveEditor::MCurveEditor(const URect& frame, MInterpolator* model, int32_t colour, int32_t style)
    : MCurveView(frame, model, colour, style)
{
    curveFlags_ |= kDrawHandles;
}

void MCurveEditor::setEndPointMode(int16_t mode)
{
    endPointMode_ = mode;
    if (mode != 0)
        curveFlags_ |= kEndPointHandles;
}

int32_t MCurveEditor::hitTest(const UPoint& pixel) const
{
    if (!copy_)
        return -1;
    const int32_t count = copy_->getPointCount();
    const bool ends = curveFlags_ & kEndPointHandles;
    int32_t best = -1;
    int32_t bestDistance = 0;
    for (int32_t i = ends ? 0 : 1; i < (ends ? count : count - 1); ++i) {
        // The fraction is dropped, so a point 15.9 pixels away counts as 15 and is still picked.
        const int32_t distance = toPixel(std::fabs(copy_->getPoint(i)->x - pixel.x));
        // The points are sorted: once the distance stops shrinking it only grows.
        if (best >= 0 && distance >= bestDistance)
            break;
        best = i;
        bestDistance = distance;
    }
    // With no candidate at all the result is -1 whatever the flags, which callers must expect even
    // without kCreateOnClick.
    if (best < 0 || bestDistance <= kPickDistance)
        return best;
    return (curveFlags_ & kCreateOnClick) ? -1 : best;
}

void MCurveEditor::movePointTo(const UPoint& pixel, bool create)
{
    MInterpolator* model = getModel();
    if (!model || !copy_)
        return;
    MPoint modelPoint;
    MPoint copyPoint;
    pixelToPoints(pixel, modelPoint.x, modelPoint.y, copyPoint.x, copyPoint.y);
    int32_t index = -1;
    int32_t copyIndex = -1;
    if (create) {
        copyIndex = copy_->addPoint(copyPoint);
        index = model->addPoint(modelPoint);
    } else {
        const MPoint* current = model->getPoint(dragIndex_);
        if (!current)
            return;
        const bool vertical = endPointMode_ & kEndPointsMoveVertically;
        // End points keep their x on the frame's edge. Unless the vertical bit is set their y is
        // pinned too, the first to the minimum and the last to the maximum. With mode 3, dragging
        // the last point to pixel (90, 30) in the example above gives (100, 40).
        if (dragIndex_ == 0) {
            modelPoint.x = model->getXMin();
            copyPoint.x = 0;
            if (!vertical) {
                modelPoint.y = model->getYMin();
                copyPoint.y = 0;
            }
        } else if (dragIndex_ == model->getPointCount() - 1) {
            modelPoint.x = model->getXMax();
            copyPoint.x = getWidth();
            if (!vertical) {
                modelPoint.y = model->getYMax();
                copyPoint.y = getHeight();
            }
        }
        // A step that leaves the point where it is ends here, without notifying or redrawing.
        if (modelPoint.x == current->x && modelPoint.y == current->y)
            return;
        // Moving past a neighbour re-sorts the points, so the returned index can differ from the
        // old one; a negative index means the move was refused, as on the x of another point.
        index = model->movePoint(dragIndex_, modelPoint);
        copyIndex = copy_->movePoint(dragIndex_, copyPoint);
    }
    if (index < 0) {
        // The copy took a step the model refused: take the model's points again.
        if (copyIndex >= 0)
            syncCopy(true);
        return;
    }
    dragIndex_ = index;
    // The view is not told of its own change; everyone else who shows the model is.
    model_.setOwner(nullptr);
    // If the indices differ, dragIndex_ would name different points in the two curves, so the copy
    // is cloned again. Either way it is recomputed before the redraw below.
    if (copyIndex != index)
        syncCopy(true);
    else
        copy_->pointsChanged();
    model->pointsChanged();
    redrawNow();
    // From here on the view hears changes made by others again; leaving before this line would cut
    // it off from the model.
    model_.setOwner(this);
}

bool MCurveEditor::onMouseDown(const UPoint& where)
{
    MInterpolator* model = getModel();
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    if (!model || !copy_ || w <= 0 || h <= 0)
        return false;
    dragIndex_ = hitTest(where);
    // A click that picks nothing is still taken, but does nothing unless it may create a point.
    if (dragIndex_ == -1 && !(curveFlags_ & kCreateOnClick))
        return true;
    // In mode 0 the limit stops one pixel short of the left and right edges, so an inner point
    // cannot land on the x of an end point: in a width of 100 it stays within 1..99.
    const URect limit = endPointMode_ == 0 ? URect(1, 0, w - 1, h) : URect(0, 0, w, h);
    URect deleteArea(0, 0, w, h);
    // A negative inset grows the rectangle: 100 x 50 becomes (-18, -18, 118, 68), where x = 117 is
    // inside and x = 118 is out.
    deleteArea.inset(-kDeleteMargin);

    UPoint last = where;
    last.bound(limit);
    // The press itself already moves the picked point under the mouse, or creates one there,
    // before any drag.
    movePointTo(last, dragIndex_ == -1);
    UController* controller = UController::getController();
    while (controller && controller->stillDown() != 0 && controller->processUpdates()) {
        UPoint now;
        getMousePosition(now);
        UPoint clamped = now;
        clamped.bound(limit);
        if (dragIndex_ >= 0) {
            const int32_t count = model->getPointCount();
            // The unclamped position is tested, as the clamped one never leaves the view. End
            // points are never removed, and at the minimum count the point follows along the edge
            // instead.
            if (!deleteArea.pointInside(now) && count > minimumPointCount_ && dragIndex_ > 0 &&
                dragIndex_ < count - 1) {
                copy_->removePoint(dragIndex_);
                model->removePoint(dragIndex_);
                copy_->pointsChanged();
                model->pointsChanged();
                dragIndex_ = -1;
            } else if (clamped != last) {
                movePointTo(clamped, false);
                last = clamped;
            }
        } else if (deleteArea.pointInside(now)) {
            // After a deletion dragIndex_ is -1 and the button is still down, so coming back picks
            // the nearest point, which moves from the next new position on. If hitTest finds none,
            // a point is created at the clamped position.
            dragIndex_ = hitTest(now);
            if (dragIndex_ == -1) {
                movePointTo(clamped, true);
                last = clamped;
            }
        }
    }
    changed(1);
    return true;
}

// Instances made through these records come from the default constructors and have no copy, which
// is why drawing and mouse handling test for one.
void registerCurveViewClasses()
{
    registerClass<MCurveView>(UView::classRecord(), &createDefaultInstance<MCurveView>);
    registerClass<MCurveEditor>(MCurveView::classRecord(), &createDefaultInstance<MCurveEditor>);
}

} // namespace lumetra
