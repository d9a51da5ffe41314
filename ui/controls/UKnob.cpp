/*
 * Converts between an integer value and a point on a 270-degree arc, paints the result and runs
 * the mouse drag that edits the value. valueToPoint and pointToValue are the two directions of
 * that conversion and both take radius_ as the centre, so a subclass that changes radius_ shifts
 * both. Painting goes body first, pointer second; drawPointer stores its point in lastPointer_,
 * which the bitmap knob reads at its next update to cover the old handle. The drag is a loop
 * inside onMouseDown that lasts while a button is held, between beginEdit and endEdit.
 */
#include "ui/controls/UKnob.h"

#include <cmath>

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UControlModes.h"
#include "ui/controls/UPopupSlider.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {
constexpr double kSweep = 4.71238898038469;          // 3π/2
// Angles run clockwise from straight up, so this is the lower left. The middle of the range lands
// on 225 + 135 = 360 degrees, the top.
constexpr float kStartAngle = 3.9269907474517822f;   // 5π/4
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kBodyPen = 6;
constexpr int32_t kBodyBrush = 0;
constexpr int32_t kShadowColour = 9;
constexpr int32_t kPointerColour = UColor::kWhite;
constexpr int32_t kPopupStyle = 1;

// Widened before subtracting, since the span of two int32_t limits can exceed int32_t.
int64_t rangeOf(const UValue* value) { return int64_t(value->getMax()) - int64_t(value->getMin()); }
} // namespace

UKnob::UKnob() = default;

UKnob::UKnob(const URect& frame, uint16_t style, UValue* value)
    : UControl(frame, nullptr, value), radius_(frame.getWidth() / 2), style_(style)
{
    // Read back through getValue() because the value argument may be null. The reset value is the
    // middle of the range, rounded down: 50 for 0..100, 0 for 0..1.
    const UValue* bound = getValue();
    defaultValue_ = int32_t(bound->getMin() + rangeOf(bound) / 2);
}

UKnob::~UKnob() = default;

float UKnob::valueAngle() const
{
    const UValue* value = getValue();
    const int64_t range = rangeOf(value);
    if (range == 0)
        return kStartAngle;
    // With 50 in 0..100 the sweep is 2.356, and adding the start angle gives 2π, straight up.
    const float sweep = float(kSweep / double(range) * double(int64_t(value->getValue()) - value->getMin()));
    return sweep + kStartAngle;
}

void UKnob::valueToPoint(UPoint& p) const
{
    // The caller's point stays as it was, so callers must initialise it; draw and update pass (0,
    // 0).
    if (rangeOf(getValue()) == 0)
        return;
    const float a = valueAngle();
    const double r = radius_;
    p.x = int32_t(r + r * std::sin(a));
    p.y = int32_t(r - r * std::cos(a));
}

int32_t UKnob::pointToValue(const UPoint& p) const
{
    const UValue* value = getValue();
    // dy is positive upward. The steps below build a counterclockwise angle from the right-hand
    // side: right 0, up π/2, left π, down 3π/2. A zero dy is handled apart to avoid the division.
    const double dx = double(p.x - radius_), dy = double(radius_ - p.y);
    double a;
    if (dy == 0.0)
        a = dx > 0 ? -kPi / 2 : kPi / 2;
    else
        a = -std::atan(dx / dy);
    a += kPi / 2;
    if (dy < 0)
        a += kPi;
    double t = a / (2 * kPi);
    // As a fraction of a full turn, 0.625 to 0.875 is the gap at the bottom. Its left half gives
    // the minimum and its right half the maximum.
    if (t > 0.625 && t < 0.875)
        return t < 0.75 ? value->getMin() : value->getMax();
    // Moves the zero to the lower right end and stretches the remaining three quarters to 0..1,
    // counted back from the maximum. Straight up is 0.25, then 0.375, then 0.5: the middle of the
    // range.
    t = t >= 0.875 ? t - 0.875 : t + 0.125;
    t *= 1.3333333333333333;
    const double range = double(rangeOf(value));
    return int32_t(value->getMin() + int64_t(range - t * range));
}

float UKnob::getPixelStep(bool fine) const
{
    // For 0..100 this is 0.5 per pixel, or about 0.29 when fine. The fraction matters, so callers
    // must multiply by the distance before rounding.
    return float(double(rangeOf(getValue())) * double(fine ? kFinePixelStep : kPixelStep));
}

void UKnob::draw(const URect&)
{
    UDrawPort port(this);
    UPoint p(0, 0);
    valueToPoint(p);
    drawBody(port, false);
    drawPointer(port, p, false);
}

bool UKnob::update(const URect& area)
{
    if (!isShown())
        return true;
    // While updates are deferred the area is only invalidated; otherwise the knob paints at once
    // through its own port.
    if (isUpdateDeferred()) {
        invalidate(area);
        return true;
    }
    UDrawPort port(this);
    UPoint p(0, 0);
    valueToPoint(p);
    drawBodyForUpdate(port, true);
    drawPointer(port, p, true);
    return true;
}

void UKnob::drawBody(UDrawPort& port, bool)
{
    UScheme& scheme = controlScheme(*this);
    URect oval(0, 0, getWidth(), getHeight());
    port.setPen(scheme.getPen(kBodyPen));
    port.frameOval(oval);
    oval.inset(1, 1);
    port.setBrush(scheme.getBrush(kBodyBrush));
    port.fillOval(oval);
}

void UKnob::drawBodyForUpdate(UDrawPort& port, bool updating) { drawBody(port, updating); }

void UKnob::drawPointer(UDrawPort& port, const UPoint& p, bool)
{
    const UPoint c(getWidth() / 2, getHeight() / 2);
    port.setPen(UPen(UColor(kShadowColour)));
    port.moveTo(UPoint(p.x - 1, p.y));
    port.lineTo(UPoint(c.x - 1, c.y));
    port.setPen(UPen(UColor(kPointerColour)));
    port.moveTo(UPoint(p.x, p.y - 1));
    port.lineTo(UPoint(c.x, c.y - 1));
    lastPointer_ = p;
}

bool UKnob::onMouseDown(const UPoint& where)
{
    UValue* value = getValue();
    UController* controller = UController::getController();
    const uint32_t m = controller ? controller->getModifiers() : 0;
    const int32_t v = value->getValue();
    if (m & UKeyCode::kCommand) {
        if (v != defaultValue_) {
            value->beginEdit();
            value->changeValue(v);
            value->changeValue(defaultValue_);
            value->endEdit();
        }
        return true;
    }
    // Option must be the sole modifier here. Option together with Shift falls through to the drag,
    // where it swaps linear and circular.
    if (((style_ & kPopupSlider) && controller && controller->getClickButton() == 1) || m == UKeyCode::kOption) {
        UPoint at(getWidth() - 1, where.y);
        localToGlobal(at);
        runPopupSlider(*this, at, kPopupStyle);
        return true;
    }
    value->beginEdit();
    value->changeValue(v);
    const int16_t mode = UControlModes::getKnobMode();
    bool fine = (m & UKeyCode::kShift) != 0;
    bool linear = mode == UControlModes::kLinear;
    bool relative = mode == UControlModes::kRelativeCircular;
    // Shift without Option swaps the two circular modes; in linear mode it leaves relative false
    // and just selects the fine step.
    if (m & UKeyCode::kOption)
        linear = !linear;
    else if (fine)
        relative = mode == UControlModes::kCircular;
    // A start point unlike the usual mouse position lets the first pass through the loop, so in
    // plain circular mode a press without movement already sets the value.
    UPoint lastMouse(-1, -1);
    float step = 0.0f;
    int32_t base = v;
    UPoint start = where;
    int64_t halfRange = 0;
    int32_t lastTarget = 0;
    if (linear) {
        step = getPixelStep(fine);
    } else {
        // More than half the range between two targets counts as a jump over the gap. In 0..100,
        // going from 90 to 10 gives 100 and keeps lastTarget at 90, so the value stays pinned
        // until the mouse comes back to within 50 of it.
        halfRange = rangeOf(value) / 2;
        lastTarget = relative ? v : pointToValue(where);
    }
    bool firstPass = true;
    float cosD = 1.0f, sinD = 0.0f;
    const double r = radius_;
    while (controller && getMouseButtons() != 0 && controller->processUpdates()) {
        UPoint mouse;
        getMousePosition(mouse);
        if (mouse == lastMouse)
            continue;
        lastMouse = mouse;
        int32_t target;
        if (linear) {
            const bool shift = (controller->getModifiers() & UKeyCode::kShift) != 0;
            // Pressing or releasing Shift during the drag restarts the measurement from the
            // current value and mouse position; otherwise the new step would apply to the whole
            // distance and the value would jump.
            if (shift != fine) {
                fine = shift;
                step = getPixelStep(fine);
                base = value->getValue();
                start = mouse;
            }
            // Up and right both increase. The distance is taken from the start point, not the last
            // pass, so fractions are not lost: from 50 in 0..100, 20 pixels up and 10 right give
            // 50 + 15 = 65.
            target = base + int32_t(step * float((start.y - mouse.y) + (mouse.x - start.x)));
        } else {
            if (!relative) {
                target = pointToValue(mouse);
            } else if (firstPass) {
                // Finds the angle from the mouse to the drawn pointer. Later passes turn the mouse
                // point by that angle, so the knob follows the movement from where it stood
                // instead of jumping to the press.
                UPoint p(0, 0);
                valueToPoint(p);
                const float am = float(std::atan2(r - mouse.y, mouse.x - r));
                const float ap = float(std::atan2(r - p.y, p.x - r));
                const float d = ap - am;
                cosD = std::cos(d);
                sinD = std::sin(d);
                target = value->getValue();
            } else {
                const double dx = mouse.x - r, dy = r - mouse.y;
                const UPoint turned(int32_t(cosD * dx - sinD * dy + r), int32_t(r - (sinD * dx + cosD * dy)));
                target = pointToValue(turned);
            }
            // A jump across the dead zone pins the value at the end it came from.
            if (int64_t(lastTarget) - target > halfRange)
                target = value->getMax();
            else if (int64_t(target) - lastTarget > halfRange)
                target = value->getMin();
            else
                lastTarget = target;
        }
        firstPass = false;
        if (target != value->getValue())
            value->changeValue(target);
    }
    value->endEdit();
    value->changeValue(value->getValue());
    return true;
}

// --- UBitmapKnob --------------------------------------------------------------------------

UBitmapKnob::UBitmapKnob(const URect& frame, uint16_t style, UValue* value, UBitmap* handle, UBitmap* background,
                         const UPoint& offset)
    : UKnob(frame, style, value), handle_(handle), background_(background), offset_(offset)
{
    // Held, so that a skin reload cannot free the handle under the knob.
    if (handle_) {
        handle_->retain();
        // The pointer point is now the handle's top-left corner, so the arc shrinks to keep the
        // handle inside. A 40-pixel frame with a 10-pixel handle gives radius 15 and corners from
        // 0 to 30.
        radius_ = (frame.getWidth() - handle_->getWidth()) / 2;
    }
    if (background_)
        background_->retain();
    if ((style_ & kRotateHandle) && handle_) {
        const UPoint size(handle_->getWidth(), handle_->getHeight());
        rotationSource_ = new UDIBitmap(size, 24);
        const URect all(0, 0, size.x, size.y);
        // Each drawing rotates afresh from this copy, so rotation losses do not build up.
        rotationSource_->copyFrom(handle_, all, all, 0);
        rotation_ = new UDIBitmap(size, 24);
    }
}

UBitmapKnob::~UBitmapKnob()
{
    if (rotation_)
        rotation_->release();
    if (rotationSource_)
        rotationSource_->release();
    if (handle_)
        handle_->release();
    if (background_)
        background_->release();
}

void UBitmapKnob::drawBody(UDrawPort& port, bool updating)
{
    if (((getFlags() & 0x800) && !updating) || !background_)
        return;
    const URect source(offset_.x, offset_.y, offset_.x + getWidth(), offset_.y + getHeight());
    port.drawBitmap(background_, source, URect(0, 0, getWidth(), getHeight()), 4);
}

void UBitmapKnob::drawBodyForUpdate(UDrawPort& port, bool updating)
{
    if (((getFlags() & 0x800) && !updating) || !background_)
        return;
    // Restores just the background under the previous handle, with one extra pixel right and
    // below. An x of -1 means no handle has been drawn yet, and the whole body is painted instead.
    if (handle_ && lastPointer_.x != -1) {
        const URect old(lastPointer_.x, lastPointer_.y, lastPointer_.x + handle_->getWidth() + 1,
                        lastPointer_.y + handle_->getHeight() + 1);
        URect source = old;
        // The background may hold more than this knob, so the control's coordinates are shifted by
        // offset_ to find the matching part.
        source.offset(offset_.x, offset_.y);
        port.drawBitmap(background_, source, old, 4);
        return;
    }
    drawBody(port, updating);
}

void UBitmapKnob::drawPointer(UDrawPort& port, const UPoint& p, bool updating)
{
    if (!handle_) {
        UKnob::drawPointer(port, p, updating);
        return;
    }
    if (rotation_) {
        // White fills the buffer before the turn and is then made transparent, so the corners the
        // turned handle leaves uncovered show the background.
        const UColor key{int(UColor::kWhite)};
        rotation_->fillColor(key);
        rotation_->rotate(rotationSource_, valueAngle());
        rotation_->setTransparentColor(key);
        port.drawBitmapAt(rotation_, p, 3);
    } else {
        port.drawBitmapAt(handle_, p, 3);
    }
    lastPointer_ = p;
}

// --- UAnimatedKnob ------------------------------------------------------------------------

UAnimatedKnob::UAnimatedKnob(const URect& frame, uint16_t style, UValue* value, UFilmStrip* strip)
    : UKnob(frame, style, value), strip_(strip)
{
    if (strip_)
        strip_->retain();
}

UAnimatedKnob::~UAnimatedKnob()
{
    if (strip_)
        strip_->release();
}

void UAnimatedKnob::drawPointer(UDrawPort& port, const UPoint& p, bool)
{
    // The frame follows the normalized value and is drawn at the control's origin; the point is
    // just recorded.
    if (strip_)
        strip_->drawAtNormalized(&port, UPoint(0, 0), getValue()->getNormalized());
    lastPointer_ = p;
}

void registerKnobClasses()
{
    registerClass<UKnob>(UControl::classRecord(), &createDefaultInstance<UKnob>);
    registerClass<UBitmapKnob>(UKnob::classRecord(), &createDefaultInstance<UBitmapKnob>);
    registerClass<UAnimatedKnob>(UKnob::classRecord(), &createDefaultInstance<UAnimatedKnob>);
}

} // namespace lumetra
