/*
 * Lets one handle edit two values, one by its horizontal place and one by its vertical. The pad is
 * a dependent of both: a drag or the wheel changes a value between beginEdit and endEdit, and the
 * change returns through update, which wipes the handle's old place and draws the new. lastX_ and
 * lastY_ hold the normalized place last painted; painting the handle must store them, or the next
 * update would wipe the wrong spot. The bitmap pad overrides the two drawing methods and sizes its
 * handle by the bitmap.
 */
#include "ui/controls/UJoyPad.h"

#include <algorithm>
#include <cmath>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr int32_t kPadBrush = SchemeElement::kWindowBack; // scheme brush 13
constexpr int32_t kHandleBrush = SchemeElement::kButtonFace;
constexpr int32_t kBevelElement = 4;     // released small bevel button
constexpr int32_t kFrameElement = 7;     // inactive edit-text frame
constexpr int32_t kCopyMode = 4;
constexpr int32_t kTransparentCopy = 3;

// The middle of the range, as sliders and knobs reset.
int32_t middleOf(const UValue* v)
{
    // The difference is taken in 64 bits because a range over all of int32 would overflow. A range
    // of 0 to 127 gives 63.
    return v ? int32_t(v->getMin() + (int64_t(v->getMax()) - v->getMin()) / 2) : 0;
}

uint32_t modifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

} // namespace

UJoyPad::UJoyPad() { setWantsFocus(true); }

UJoyPad::UJoyPad(const URect& frame, UValue* x, UValue* y, uint32_t style)
    : UControl(frame, nullptr, nullptr), style_(style), resetX_(middleOf(x)), resetY_(middleOf(y)), x_(x), y_(y)
{
    if (x_)
        x_->addDependent(this);
    if (y_)
        y_->addDependent(this);
    lastX_ = normalizedX();
    lastY_ = normalizedY();
    initDefaults();
}

UJoyPad::~UJoyPad()
{
    if (x_)
        x_->removeDependent(this);
    if (y_)
        y_->removeDependent(this);
}

float UJoyPad::normalizedX() const { return x_ ? x_->getNormalized() : 0.0f; }
float UJoyPad::normalizedY() const { return y_ ? y_->getNormalized() : 0.0f; }

bool UJoyPad::initDefaults()
{
    handleSize_ = kDefaultHandleSize;
    updateBounds();
    setWantsFocus(true);
    return true;
}

void UJoyPad::updateBounds()
{
    // A framed pad of 100 × 80 gets the bounds 2, 2, 98, 78, which leaves a border of 2 for
    // drawBackground.
    const int32_t b = (style_ & kFramed) ? 2 : 0;
    bounds_ = URect(b, b, frame_.getWidth() - b, frame_.getHeight() - b);
}

void UJoyPad::getHandleRect(URect& out, float nx, float ny) const
{
    const int32_t h = getHandleSize();
    // The handle travels over the width less its own size: width 110, size 10 and nx 0.5 give left
    // 50 and right 61. The extra 1 makes the rectangle one unit larger than the handle size.
    out.left = int32_t(nx * float(getWidth() - h));
    out.right = out.left + h + 1;
    out.top = int32_t(ny * float(getHeight() - h));
    out.bottom = out.top + h + 1;
}

void UJoyPad::drawPad(UDrawPort& port, const URect& rect, bool)
{
    port.setBrush(UBrush(controlScheme(*this).getBrush(kPadBrush).color));
    port.fillRect(rect);
}

void UJoyPad::drawHandle(UDrawPort& port, const URect& rect, bool)
{
    UScheme& scheme = controlScheme(*this);
    URect inside = rect;
    inside.inset(1, 1);
    port.setBrush(scheme.getBrush(kHandleBrush));
    port.fillRect(inside);
    scheme.drawElement(&port, rect, kBevelElement, nullptr);
}

// In local coordinates: a framed pad's bounds lie inside its frame.
void UJoyPad::draw(const URect& area)
{
    UDrawPort port(this);
    const float nx = normalizedX(), ny = normalizedY();
    drawPad(port, area, false);
    URect handle;
    getHandleRect(handle, nx, ny);
    drawHandle(port, handle, false);
    lastX_ = nx;
    lastY_ = ny;
}

bool UJoyPad::drawBackground(const URect&)
{
    // An unframed pad has no border to fill; draw paints its whole area.
    if (!(style_ & kFramed))
        return true;
    UDrawPort port(this);
    port.focus(); // frame coordinates
    const URect frameRect(0, 0, frame_.getWidth(), frame_.getHeight());
    UScheme& scheme = controlScheme(*this);
    port.setBrush(scheme.getBrush(kPadBrush));
    port.fillRect(frameRect);
    scheme.drawElement(&port, frameRect, kFrameElement, nullptr);
    return true;
}

bool UJoyPad::update(const URect& area)
{
    if (!isShown())
        return true;
    // lastX_ and lastY_ stay as they are here, since nothing has been painted yet; draw stores
    // them later.
    if (isUpdateDeferred())
        return invalidate(area);
    UDrawPort port(this);
    const float nx = normalizedX(), ny = normalizedY();
    URect before, after;
    getHandleRect(before, lastX_, lastY_);
    getHandleRect(after, nx, ny);
    // Compared as rectangles, so a value change too small to move the handle by a whole unit draws
    // nothing.
    if (before == after)
        return true;
    // The wipe must come first: the two places often overlap, and the other order would cut into
    // the new handle.
    drawPad(port, before, true);
    drawHandle(port, after, true);
    lastX_ = nx;
    lastY_ = ny;
    return true;
}

void UJoyPad::update(CmObject* sender, int32_t hint)
{
    UControl::update(sender, hint);
    // The null test matters: with an axis that has no value, a null sender would otherwise match
    // it.
    if (!sender || (sender != x_ && sender != y_))
        return;
    if (hint == UValue::kHintDestroyed) {
        // One value may serve both axes, so both pointers are tested. Clearing them keeps the
        // destructor and later draws off the dead value.
        sender->removeDependent(this);
        if (sender == x_)
            x_ = nullptr;
        if (sender == y_)
            y_ = nullptr;
        return;
    }
    // The view's own update: only the handle's old and new places are drawn.
    URect all;
    getLocalRect(all);
    update(all);
}

bool UJoyPad::onMouseDown(const UPoint& where)
{
    UValue* axes[2] = {x_, y_};
    // With the command key a press resets instead of dragging. Each axis goes to the middle its
    // value had when the pad was built, and one already there gets no edit.
    if (modifiers() & UKeyCode::kCommand) {
        const int32_t resets[2] = {resetX_, resetY_};
        for (int32_t i = 0; i < 2; ++i) {
            UValue* v = axes[i];
            if (!v || v->getValue() == resets[i])
                continue;
            v->beginEdit();
            v->changeValue(v->getValue());
            v->changeValue(resets[i]);
            v->endEdit();
        }
        return true;
    }
    // The loop below lets other code run while the button is held; this reference keeps the pad
    // alive until the release at the end.
    retain();
    const int32_t h = getHandleSize();
    const int32_t spans[2] = {getWidth() - h, getHeight() - h};
    float factor[2] = {0.0f, 0.0f}, last[2] = {0.0f, 0.0f};
    for (int32_t i = 0; i < 2; ++i) {
        UValue* v = axes[i];
        if (!v)
            continue;
        // A pad no wider (or higher) than its handle has no room to move the handle in.
        if (spans[i] > 0)
            factor[i] = float(int64_t(v->getMax()) - v->getMin()) / float(spans[i]);
        // Kept as a distance from the minimum, the same measure as f in follow, so the two can be
        // compared.
        last[i] = float(int64_t(v->getValue()) - v->getMin());
        v->beginEdit();
        v->changeValue(v->getValue());
    }
    auto follow = [&](const UPoint& p) {
        const int32_t at[2] = {p.x, p.y};
        for (int32_t i = 0; i < 2; ++i) {
            UValue* v = axes[i];
            if (!v || spans[i] <= 0)
                continue;
            // Half the handle size is taken off to centre the handle on the pointer. With a span
            // of 100, a size of 10 and a range of 0 to 127, the pointer at 55 gives 1.27 × 50 =
            // 63.5, sent as 63.
            const float f = factor[i] * float(at[i] - h / 2);
            // An axis on which the pointer has not moved sends no change.
            if (f == last[i])
                continue;
            // Protects the conversion to int32 when the pointer is far outside the pad. The upper
            // limit is the largest float below 2^31; 2147483647 would round up to 2^31 and not
            // fit.
            const float target = std::clamp(f + float(v->getMin()), -2147483648.0f, 2147483520.0f);
            v->changeValue(int32_t(target));
            last[i] = f;
        }
    };
    follow(where);
    UController* controller = UController::getController();
    UPoint at;
    // Runs until the buttons are up, and processUpdates lets the windows repaint meanwhile.
    // Without a controller the press just moves the handle once.
    while (controller && controller->getMouseButtons() != 0) {
        getMousePosition(at);
        follow(at);
        controller->processUpdates();
    }
    for (UValue* v : axes) {
        if (!v)
            continue;
        v->endEdit();
        v->changeValue(v->getValue());
    }
    release();
    return true;
}

bool UJoyPad::handleMessage(FMessage* message)
{
    if (!message || !message->is("Wheel"))
        return UControl::handleMessage(message);
    const uint32_t mods = modifiers();
    UValue* v = (mods & UKeyCode::kCommand) ? y_ : x_;
    // A wheel message for an axis without a value still counts as handled.
    if (!v)
        return true;
    const float step = (mods & UKeyCode::kShift) ? kFineWheelStep : kWheelStep;
    v->beginEdit();
    v->changeValue(v->getValue());
    // A positive distance lowers the value. With a step of, say, 0.1, a place of 0.9 and a
    // distance of -2 make 1.1, held at 1.
    const float n = std::clamp(v->getNormalized() - float(message->getInt("Distance")) * step, 0.0f, 1.0f);
    v->setNormalized(n);
    v->changeValue(v->getValue());
    v->endEdit();
    return true;
}

// --- UBitmapJoyPad -------------------------------------------------------------------------

UBitmapJoyPad::UBitmapJoyPad(const URect& frame, UValue* x, UValue* y, UBitmap* handle, UBitmap* background,
                             const UPoint& offset)
    : UJoyPad(frame, x, y, 0), offset_(offset)
{
    retainInto(handle_, handle);
    retainInto(background_, background);
    // The width alone sets the size, since the handle's rectangle is square.
    if (handle_)
        setHandleSize(handle_->getWidth());
}

UBitmapJoyPad::~UBitmapJoyPad()
{
    retainInto(handle_, nullptr);
    retainInto(background_, nullptr);
}

void UBitmapJoyPad::drawPad(UDrawPort& port, const URect& rect, bool updating)
{
    // With this flag set, a full draw leaves the background out, but an update still paints it,
    // since the handle's old place has to be wiped.
    if (((flags_ & 0x100) && !updating) || !background_)
        return;
    URect source = rect;
    // The offset picks the part of the background that lies under the pad: with an offset of 5, 0
    // the pad's left edge shows column 5. Wiping uses the same shift, so the repaired spot matches
    // its surroundings.
    source.offset(offset_);
    port.drawBitmap(background_, source, rect, kCopyMode);
}

void UBitmapJoyPad::drawHandle(UDrawPort& port, const URect& rect, bool)
{
    if (handle_)
        port.drawBitmapAt(handle_, UPoint(rect.left, rect.top), kTransparentCopy);
}

void registerJoyPadClasses()
{
    // Registered first, as the bitmap pad's parent record is this class's.
    registerClass<UJoyPad>(UControl::classRecord(), &createDefaultInstance<UJoyPad>);
    registerClass<UBitmapJoyPad>(UJoyPad::classRecord(), &createDefaultInstance<UBitmapJoyPad>);
}

} // namespace lumetra
