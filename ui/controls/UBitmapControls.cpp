/*
 * Draws the two kinds of check box and ties a skin bitmap's lifetime to its control. getFrameIndex
 * turns the on, enabled and pressed states into a frame number, and drawBox cuts that frame out of
 * the bitmap. The constructor's retain is paired with the destructor's release.
 */
#include "ui/controls/UBitmapControls.h"

#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

constexpr int32_t kFieldElement = 6;
constexpr int32_t kFieldElementInactive = 7;
constexpr int32_t kCrossPen = 10;
constexpr int32_t kImageMode = 4;
constexpr int32_t kFrameCount = 6;

} // namespace

void USchemeCheckBox::drawBox(UDrawPort& port)
{
    const int32_t y = (getHeight() - kBoxSize) / 2;
    URect r(0, y, kBoxSize, y + kBoxSize);
    UScheme& scheme = controlScheme(*this);
    scheme.drawElement(&port, r, isEnabled() && !isPressed() ? kFieldElement : kFieldElementInactive, nullptr);
    if (!isOn())
        return;
    UPen pen(scheme.getPen(kCrossPen));
    pen.width = 2;
    port.setPen(pen);
    // With a control height of 20 the box is (0, 3, 13, 16), and the cross ends up between (3, 6)
    // and (9, 12).
    r.inset(3);
    r.right -= 1;
    r.bottom -= 1;
    port.moveTo(UPoint(r.left, r.top));
    port.lineTo(UPoint(r.right, r.bottom));
    port.moveTo(UPoint(r.right, r.top));
    port.lineTo(UPoint(r.left, r.bottom));
}

UBitmapCheckBox::UBitmapCheckBox(const URect& frame, UValue* value, const char* name, UBitmap* bitmap)
    : UCheckBoxBase(frame, value, name), bitmap_(bitmap)
{
    if (bitmap_)
        bitmap_->retain();
}

UBitmapCheckBox::~UBitmapCheckBox()
{
    if (bitmap_)
        bitmap_->release();
}

int32_t UBitmapCheckBox::getBoxWidth() { return bitmap_ ? bitmap_->getWidth() : 0; }

int32_t UBitmapCheckBox::getFrameIndex() const
{
    return (isOn() ? 3 : 0) + (!isEnabled() ? 2 : isPressed() ? 1 : 0);
}

void UBitmapCheckBox::drawBox(UDrawPort& port)
{
    if (!bitmap_)
        return;
    const int32_t width = bitmap_->getWidth();
    // A bitmap 78 high gives frames of 13 rows; a box that is on and disabled takes frame 5, rows
    // 65 to 78.
    const int32_t fh = bitmap_->getHeight() / kFrameCount;
    const int32_t top = getFrameIndex() * fh;
    const int32_t y = (getHeight() - fh) / 2;
    port.drawBitmap(bitmap_, URect(0, top, width, top + fh), URect(0, y, width, y + fh), kImageMode);
}

bool UBitmapCheckBox::update(const URect& area)
{
    // Drawing directly bypasses the window, so it is kept to opaque bitmaps in a shown view with
    // no deferred update; other cases go to the base class.
    if (!bitmap_ || bitmap_->hasTransparentColor() || !isShown() || isUpdateDeferred())
        return UCheckBoxBase::update(area);
    UCheckBoxBase::draw(area);
    return true;
}

UBitmapRadioButton::UBitmapRadioButton(const URect& frame, UValue* value, const char* name, UBitmap* bitmap)
    : UBitmapCheckBox(frame, value, name, bitmap)
{
    setRadioMode(true);
    // The base constructor has already stored the bitmap, so getBoxWidth can report its width by
    // now.
    sizeToChildren(0, 0);
}

} // namespace lumetra
