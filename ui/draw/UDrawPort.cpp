#include "ui/draw/UDrawPort.h"

#include <algorithm>

#include "foundation/object/FClass.h"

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

UDrawPort::UDrawPort(const UView* view) : view_(view)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    if (!views || !view)
        return;
    device_ = views->getDrawDevice(view, origin_);
    if (!device_)
        return;
    device_->getClipRect(savedClip_);
    URect visible;
    views->getVisibleRect(view, visible);
    viewClip_ = intersection(visible, savedClipAt(origin_));
    setClipRect(viewClip_);
}

UDrawPort::~UDrawPort()
{
    if (!device_)
        return;
    device_->setClipRect(savedClip_);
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
    if (inFrameCoordinates_ || !device_ || !views)
        return;
    inFrameCoordinates_ = true;
    const URect bounds = views->getBounds(view_);
    origin_.x -= bounds.left;
    origin_.y -= bounds.top;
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
    const URect bounds = views->getBounds(view_);
    origin_.x += bounds.left;
    origin_.y += bounds.top;
    URect visible;
    views->getVisibleRect(view_, visible);
    viewClip_ = intersection(visible, savedClipAt(views->getWindowOffset(view_)));
    setClipRect(viewClip_);
}

// Without a device (a view outside any window) nothing is drawn and nothing is measured.

void UDrawPort::lineTo(const UPoint& to)
{
    if (!device_)
        return;
    device_->lineTo(map(to));
}

void UDrawPort::moveTo(const UPoint& to)
{
    if (!device_)
        return;
    device_->moveTo(map(to));
}

void UDrawPort::moveBy(const UPoint& delta)
{
    if (!device_)
        return;
    device_->moveBy(delta);
}

void UDrawPort::drawLines(int32_t* points, int32_t count)
{
    if (!device_)
        return;
    for (int32_t i = 0; i + 1 < count; i += 2) {
        points[i] += origin_.x;
        points[i + 1] += origin_.y;
    }
    device_->drawLines(points, count);
}

void UDrawPort::eraseRect(const URect& rect)
{
    if (!device_)
        return;
    device_->eraseRect(map(rect));
}

void UDrawPort::frameRect(const URect& rect)
{
    if (!device_)
        return;
    device_->frameRect(map(rect));
}

void UDrawPort::fillRect(const URect& rect)
{
    if (!device_)
        return;
    device_->fillRect(map(rect));
}

void UDrawPort::fillRoundRect(const URect& rect, int32_t radius)
{
    if (!device_)
        return;
    device_->fillRoundRect(map(rect), radius);
}

void UDrawPort::invertRect(const URect& rect)
{
    if (!device_)
        return;
    device_->invertRect(map(rect));
}

void UDrawPort::frameOval(const URect& rect)
{
    if (!device_)
        return;
    device_->frameOval(map(rect));
}

void UDrawPort::fillOval(const URect& rect)
{
    if (!device_)
        return;
    device_->fillOval(map(rect));
}

// Polygons are drawn from a mapped copy; the caller's points stay as they are.
UPolygon UDrawPort::map(const UPolygon& polygon) const
{
    UPolygon copy(polygon);
    copy.offset(origin_.x, origin_.y);
    return copy;
}

void UDrawPort::framePolygon(const UPolygon& polygon)
{
    if (!device_)
        return;
    device_->framePolygon(map(polygon));
}

void UDrawPort::fillPolygon(const UPolygon& polygon)
{
    if (!device_)
        return;
    device_->fillPolygon(map(polygon));
}

void UDrawPort::drawPolyline(const UPolygon& polygon)
{
    if (!device_)
        return;
    device_->drawPolyline(map(polygon));
}

void UDrawPort::setPen(const UPen& pen)
{
    if (!device_)
        return;
    device_->setPen(pen);
}

void UDrawPort::setPenColor(int32_t colour)
{
    if (!device_)
        return;
    device_->setPenColor(colour);
}

UPen& UDrawPort::getPen() { return device_->getPen(); }

void UDrawPort::setBrush(const UBrush& brush)
{
    if (!device_)
        return;
    device_->setBrush(brush);
}

void UDrawPort::setBrushColor(int32_t colour)
{
    if (!device_)
        return;
    device_->setBrushColor(colour);
}

UBrush& UDrawPort::getBrush() { return device_->getBrush(); }

void UDrawPort::setFont(const UFont& font)
{
    if (!device_)
        return;
    device_->setFont(font);
}

UFont& UDrawPort::getFont() { return device_->getFont(); }

void UDrawPort::drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset)
{
    if (!device_)
        return;
    device_->drawTextInRect(text, map(rect), flags, inset);
}

void UDrawPort::drawText(const char* text, const UPoint& at)
{
    if (!device_)
        return;
    device_->drawText(text, map(at));
}

void UDrawPort::drawChar(char c, const UPoint& at)
{
    if (!device_)
        return;
    device_->drawChar(c, map(at));
}

int32_t UDrawPort::getTextWidth(const char* text) { return device_ ? device_->getTextWidth(text) : 0; }

void UDrawPort::getTextBounds(const char* text, URect& bounds)
{
    bounds = URect();
    if (!device_)
        return;
    device_->getTextBounds(text, bounds);
}

void UDrawPort::getFontMetrics(int32_t metrics[4])
{
    std::fill(metrics, metrics + 4, 0);
    if (!device_)
        return;
    device_->getFontMetrics(metrics);
}

void UDrawPort::drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode)
{
    if (!device_)
        return;
    device_->drawBitmapAt(bitmap, map(at), mode);
}

void UDrawPort::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode)
{
    if (!device_)
        return;
    device_->drawBitmap(bitmap, source, map(destination), mode);
}

void UDrawPort::scrollRect(const URect& rect, const UPoint& delta)
{
    if (!device_)
        return;
    device_->scrollRect(map(rect), delta);
}

void UDrawPort::drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, float alpha,
                                  int32_t mode)
{
    if (!device_)
        return;
    device_->drawBitmapBlended(bitmap, source, map(destination), alpha, mode);
}

void UDrawPort::setClipRect(const URect& rect)
{
    if (!device_)
        return;
    device_->setClipRect(map(intersection(rect, viewClip_)));
}

void UDrawPort::getClipRect(URect& rect)
{
    rect = URect();
    if (!device_)
        return;
    device_->getClipRect(rect);
    rect.offset(-origin_.x, -origin_.y);
}

void registerDrawPortClasses()
{
    const FClass& device = registerClass<UDrawDevice>(FShared::classRecord(), nullptr);
    registerClass<UDrawPort>(&device, nullptr);
}

} // namespace lumetra
