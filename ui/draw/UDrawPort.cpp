/*
 * Turns the drawing calls of one view into calls on the device behind it. A constructor finds the
 * device, remembers a clip and works out viewClip_, the part of the view that may be painted; the
 * drawing methods then map coordinates through transform_ and forward them. setClipRect cuts its
 * argument to viewClip_, so code that changes the coordinate system updates transform_ and
 * viewClip_ before calling it. The destructor puts the clip back, copies a buffered picture to its
 * destination and gives up the device reference.
 */
#include "ui/draw/UDrawPort.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScreen.h"

namespace lumetra {

namespace {

// The common part; an empty one collapses onto its left and top edges.
URect intersection(const URect& a, const URect& b)
{
    URect r = a;
    r.intersect(b);
    return r;
}

} // namespace

UDrawPort::UDrawPort() = default;

UDrawPort::UDrawPort(const UView* view) : view_(view)
{
    attachViewDevice();
    open();
}

UDrawPort::UDrawPort(const UView* view, UOffscreen* target, const URect* targetRect, int16_t copyMode)
    : view_(view), copyMode_(copyMode)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    // focus() is tested last, so the target is asked for the buffer only when the rest of the
    // setup can succeed. On success device_ takes over the caller's reference, which the
    // destructor releases.
    if (views && view && target && targetRect && target->focus()) {
        device_ = target;
        physical_ = target;
        drawsIntoTarget_ = true;
        targetRect_ = *targetRect;
        transform_ = UTransform2D(views->getWindowOffset(view));
    } else {
        // The rect is copied out before release(), which may destroy the target; from then on the
        // pointer is only compared with null.
        const URect limit = target ? target->getRect() : URect();
        if (target)
            target->release();
        attachViewDevice();
        if (device_ && target) {
            // Put back on close, so that later ports on the device are not held to it.
            device_->getClipRect(unnarrowedClip_);
            narrowed_ = true;
            // Narrowing before open() makes this limit the savedClip_ it reads, so viewClip_ ends
            // up inside it as well.
            device_->setClipRect(limit);
        }
    }
    open();
}

// A null target passes a null rect, which sends the port to the view's own device.
UDrawPort::UDrawPort(const UView* view, UOffscreen* target, int32_t flags)
    : UDrawPort(view, target, target ? &target->getRect() : nullptr, int16_t(flags))
{
}

UDrawPort::UDrawPort(OnWindow, const UView* window) : view_(window)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    if (!views || !window)
        return;
    // The window's own port when it has one (the desktop overlay); else the current port.
    auto* screen = views->getWindowPort(window) ? new UScreen(window) : new UScreen(window, UScreen::kCurrentPort);
    device_ = screen;
    physical_ = screen;
    screen->beginDrawing();
    savedClip_ = views->getBounds(window);
    // Must be set before the call below, which intersects its argument with viewClip_.
    viewClip_ = savedClip_;
    setClipRect(viewClip_);
}

void UDrawPort::attachViewDevice()
{
    const UDrawPortViews* views = UDrawPortViews::get();
    if (!views || !view_)
        return;
    UPoint offset;
    device_ = views->getDrawDevice(view_, offset);
    if (!device_)
        return;
    physical_ = dynamic_cast<UPhysicalDrawDevice*>(device_);
    // An offscreen draws in window coordinates.
    if (dynamic_cast<UOffscreen*>(device_))
        offset = views->getWindowOffset(view_);
    transform_ = UTransform2D(offset);
}

void UDrawPort::open()
{
    const UDrawPortViews* views = UDrawPortViews::get();
    if (!device_ || !views)
        return;
    if (physical_)
        physical_->beginDrawing();
    device_->getClipRect(savedClip_);
    URect visible;
    views->getVisibleRect(view_, visible);
    // Both rects are in view coordinates here. With origin (100, 50), scale 1 and a saved clip of
    // (0, 0, 640, 480), the clip becomes (-100, -50, 540, 430); a visible part of (0, 0, 200, 100)
    // lies inside it, and setClipRect maps that to (100, 50, 300, 150) on the device.
    viewClip_ = intersection(visible, savedClipAt(getOrigin()));
    setClipRect(viewClip_);
}

UDrawPort::~UDrawPort()
{
    if (!device_)
        return;
    if (physical_)
        physical_->markDrawn(transform_.transformRect(viewClip_));
    // A narrowed port has the limit itself in savedClip_, so the clip from before the narrowing is
    // used instead.
    device_->setClipRect(narrowed_ ? unnarrowedClip_ : savedClip_);
    if (physical_) {
        physical_->applyClip();
        physical_->clearStateCache();
    }
    const UDrawPortViews* views = UDrawPortViews::get();
    if (drawsIntoTarget_ && views) {
        auto* offscreen = static_cast<UOffscreen*>(device_);
        UDrawDevice* destination = nullptr;
        if (UView* parent = views->getParent(view_)) {
            UPoint offset;
            // The offset goes unused: the rect copied below is already in window coordinates.
            // Either branch yields one reference, released after the copy.
            destination = views->getDrawDevice(parent, offset);
        } else {
            destination = new UScreen(view_);
        }
        if (destination) {
            const URect mapped = transform_.transformRect(targetRect_);
            URect clip;
            // Saved around the copy, so that the destination keeps its own clip whatever
            // copyToPort does to it.
            destination->getClipRect(clip);
            offscreen->copyToPort(destination, &mapped, copyMode_);
            destination->setClipRect(clip);
            destination->release();
        }
    }
    if (physical_)
        physical_->endDrawing();
    // Last, because physical_ and offscreen may name this same object and endDrawing still needs
    // it.
    device_->release();
}

URect UDrawPort::savedClipAt(const UPoint& at) const
{
    URect r = savedClip_;
    return r.offset(-at.x, -at.y);
}

void UDrawPort::focus()
{
    const UDrawPortViews* views = UDrawPortViews::get();
    if (inFrameCoordinates_ || !device_ || !views || !view_)
        return;
    // The flag makes a second focus() do nothing; otherwise the shift below would be applied
    // twice.
    inFrameCoordinates_ = true;
    const URect bounds = views->getBounds(view_);
    // At scale 1, a view whose bounds start at (20, 10) and whose local origin lies at (120, 60)
    // gets the origin (100, 50): the frame point (20, 10) then still lands on (120, 60). The saved
    // clip is moved to that same origin below.
    transform_.translate(UPoint(-bounds.left, -bounds.top));
    URect visible;
    views->getVisibleFrameRect(view_, visible);
    const UPoint offset = views->getWindowOffset(view_);
    viewClip_ = intersection(visible, savedClipAt(UPoint(offset.x - bounds.left, offset.y - bounds.top)));
    setClipRect(viewClip_);
}

void UDrawPort::updateOrigin()
{
    const UDrawPortViews* views = UDrawPortViews::get();
    if (!inFrameCoordinates_ || !device_ || !views)
        return;
    inFrameCoordinates_ = false;
    // The bounds are read afresh, so the view has to stay where it was since focus() for the two
    // shifts to cancel.
    const URect bounds = views->getBounds(view_);
    transform_.translate(UPoint(bounds.left, bounds.top));
    URect visible;
    views->getVisibleRect(view_, visible);
    viewClip_ = intersection(visible, savedClipAt(views->getWindowOffset(view_)));
    setClipRect(viewClip_);
}

void UDrawPort::scale(const UPoint& by) { transform_.scale(by); }

bool UDrawPort::prepareText() { return physical_ && physical_->prepareText(); }
bool UDrawPort::prepareFill() { return physical_ && physical_->prepareFill(); }

// Without a device (a view outside any window) nothing is drawn and nothing is measured.

void UDrawPort::lineTo(const UPoint& to)
{
    if (device_)
        device_->lineTo(transform_.transform(to));
}

void UDrawPort::moveTo(const UPoint& to)
{
    if (device_)
        device_->moveTo(transform_.transform(to));
}

void UDrawPort::moveBy(const UPoint& delta)
{
    if (device_)
        device_->moveBy(transform_.scaleDelta(delta));
}

void UDrawPort::drawLines(int32_t* points, int32_t count)
{
    if (!device_ || !points)
        return;
    // count is the number of integers, two to a point: 4 means two points. A last value without a
    // partner is passed on unmapped. Because the array is overwritten, handing it in a second time
    // would map it twice.
    for (int32_t i = 0; i + 1 < count; i += 2) {
        points[i] = transform_.mapX(points[i]);
        points[i + 1] = transform_.mapY(points[i + 1]);
    }
    device_->drawLines(points, count);
}

void UDrawPort::eraseRect(const URect& rect)
{
    if (!device_)
        return;
    const UDrawPortViews* views = UDrawPortViews::get();
    const UView* window = views ? views->getWindow(view_) : nullptr;
    if (const UBrush* background = window ? views->getBackgroundBrush(window) : nullptr)
        device_->setBrush(*background);
    // This class's fillRect does the mapping, so the rect is passed unmapped. Outside a window the
    // brush already on the device is used.
    fillRect(rect);
}

void UDrawPort::frameRect(const URect& rect)
{
    if (device_)
        device_->frameRect(transform_.transformRect(rect));
}

void UDrawPort::fillRect(const URect& rect)
{
    if (device_)
        device_->fillRect(transform_.transformRect(rect));
}

void UDrawPort::fillRoundRect(const URect& rect, int32_t radius)
{
    if (device_)
        device_->fillRoundRect(transform_.transformRect(rect), radius);
}

void UDrawPort::invertRect(const URect& rect)
{
    if (device_)
        device_->invertRect(transform_.transformRect(rect));
}

void UDrawPort::frameOval(const URect& rect)
{
    if (device_)
        device_->frameOval(transform_.transformRect(rect));
}

void UDrawPort::fillOval(const URect& rect)
{
    if (device_)
        device_->fillOval(transform_.transformRect(rect));
}

UPolygon UDrawPort::map(const UPolygon& polygon) const
{
    UPolygon copy(polygon);
    const int32_t* from = polygon.getValues();
    int32_t* to = copy.getMutableValues();
    for (int32_t i = 0; from && to && i + 1 < copy.getCount(); i += 2) {
        to[i] = transform_.mapX(from[i]);
        to[i + 1] = transform_.mapY(from[i + 1]);
    }
    return copy;
}

void UDrawPort::framePolygon(const UPolygon& polygon)
{
    if (device_)
        device_->framePolygon(map(polygon));
}

void UDrawPort::fillPolygon(const UPolygon& polygon)
{
    if (device_)
        device_->fillPolygon(map(polygon));
}

void UDrawPort::fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale)
{
    if (!device_)
        return;
    // One factor can serve both axes only when they agree: a glyph scale of 1.5 on a port scaled
    // by 2 becomes 3.
    if (transform_.scaleX == transform_.scaleY) {
        device_->fillGlyphPath(outline, UPoint(transform_.mapX(at.x), transform_.mapY(at.y)),
                               scale * float(transform_.scaleX));
        return;
    }
    // The qualified name selects the base version; a plain call would come back here without end.
    // The point and scale stay in port coordinates.
    UDrawDevice::fillGlyphPath(outline, at, scale);
}

void UDrawPort::drawPolyline(const UPolygon& polygon)
{
    if (device_)
        device_->drawPolyline(map(polygon));
}

void UDrawPort::setPen(const UPen& pen)
{
    if (device_)
        device_->getPen() = pen;
}

void UDrawPort::setPenColor(int32_t colour)
{
    if (device_)
        device_->getPen() = UPen(colour);
}

UPen& UDrawPort::getPen() { return device_->getPen(); }

void UDrawPort::setBrush(const UBrush& brush)
{
    if (device_)
        device_->getBrush() = brush;
}

void UDrawPort::setBrushColor(int32_t colour)
{
    // The device's own operation: a new brush's fields, the bitmap pattern released.
    if (device_)
        device_->setBrushColor(colour);
}

UBrush& UDrawPort::getBrush() { return device_->getBrush(); }

void UDrawPort::setFont(const UFont& font)
{
    if (!device_)
        return;
    if (transform_.scaleY == 1) {
        device_->setFont(font);
        return;
    }
    UFont scaled(font);
    // Size 12 at a vertical scale of 2 is set as 24. getFont then answers 24, so handing its
    // result back to setFont scales it again.
    scaled.size *= transform_.scaleY;
    device_->setFont(scaled);
}

UFont& UDrawPort::getFont() { return device_->getFont(); }

void UDrawPort::drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset)
{
    if (device_)
        device_->drawTextInRect(text, transform_.transformRect(rect), flags, inset);
}

void UDrawPort::drawText(const char* text, const UPoint& at)
{
    if (device_)
        device_->drawText(text, transform_.transform(at));
}

void UDrawPort::drawChar(char c, const UPoint& at)
{
    if (device_)
        device_->drawChar(c, transform_.transform(at));
}

int32_t UDrawPort::getTextWidth(const char* text) { return device_ ? device_->getTextWidth(text) : 0; }

void UDrawPort::getTextBounds(const char* text, URect& bounds)
{
    bounds = URect();
    if (device_)
        device_->getTextBounds(text, bounds);
}

void UDrawPort::getFontMetrics(int32_t metrics[4])
{
    std::fill(metrics, metrics + 4, 0);
    if (device_)
        device_->getFontMetrics(metrics);
}

void UDrawPort::drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode)
{
    if (device_)
        device_->drawBitmapAt(bitmap, transform_.transform(at), mode);
}

void UDrawPort::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode)
{
    // The source rect is in the bitmap's own pixels, so only the destination is mapped.
    if (device_)
        device_->drawBitmap(bitmap, source, transform_.transformRect(destination), mode);
}

void UDrawPort::scrollRect(const URect& rect, const UPoint& delta)
{
    if (device_)
        device_->scrollRect(transform_.transformRect(rect), delta);
}

void UDrawPort::drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, int32_t alpha,
                                  int32_t mode)
{
    if (device_)
        device_->drawBitmapBlended(bitmap, source, transform_.transformRect(destination), alpha, mode);
}

void UDrawPort::setClipRect(const URect& rect)
{
    // Intersected before mapping, because viewClip_ is in port coordinates. With viewClip_ (0, 0,
    // 200, 100), a request for (150, 50, 300, 300) is cut to (150, 50, 200, 100).
    if (device_)
        device_->setClipRect(transform_.transformRect(intersection(rect, viewClip_)));
}

void UDrawPort::getClipRect(URect& rect)
{
    rect = URect();
    if (!device_)
        return;
    device_->getClipRect(rect);
    transform_.untransformRect(rect);
}

void registerDrawPortClasses()
{
    // Registered first because its record is the parent of the port's; it gets no factory.
    const FClass& device = registerClass<UDrawDevice>(FShared::classRecord(), nullptr);
    registerClass<UDrawPort>(&device, &createDefaultInstance<UDrawPort>);
}

} // namespace lumetra
