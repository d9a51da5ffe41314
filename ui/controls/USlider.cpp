/*
 * Maps one value to a thumb position and back: getThumbRect turns the normalised value into
 * pixels, and offsetAt turns a mouse point into an offset from the minimum. A press in onMouseDown
 * settles the mode, then dragLoop or rampLoop changes the value while the button is held. Painting
 * relies on shownPosition_, the position last recorded for the screen, where a negative number
 * means no thumb is shown; update compares it with the value and repaints only what moved. The
 * bitmap variant replaces the drawing steps and thumb size but inherits the mouse and keyboard
 * handling.
 */
#include "ui/controls/USlider.h"

#include <algorithm>
#include <cmath>

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UControlModes.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
constexpr int32_t kTrackColour = SchemeElement::kWindowBack; // 13
constexpr int32_t kThumbBrush = SchemeElement::kButtonFace;  // 0
constexpr int32_t kThumbElement = 4;

// Widened before subtracting, because a span such as INT32_MIN..INT32_MAX does not fit in 32 bits.
int64_t rangeOf(const UValue* value) { return int64_t(value->getMax()) - int64_t(value->getMin()); }

bool holds(const URect& r, const UPoint& p) { return r.pointInside(p); }
} // namespace

// What one mouse gesture keeps from the press to the release.
struct USlider::Gesture {
    UValue* value;
    int64_t range;
    // Pixels the thumb can move, as getThumbRect reports them; offsetAt divides by it, so the
    // loops run only when it is above 0.
    int32_t travel;
    // Pixels to take off the mouse coordinate to get the thumb's place along its travel. It
    // includes the leading end zone, if there is one.
    int32_t grab;
    // The offset from the minimum that was last written. rampLoop counts it from the maximum
    // instead while it works on a flipped slider.
    int64_t cur;
};

USlider::USlider() = default;

USlider::USlider(const URect& frame, uint32_t style, UValue* value) : UControl(frame, nullptr, value), style_(style)
{
    initDefaults();
}

USlider::USlider(const URect& frame, uint32_t style, int32_t initial, int32_t min, int32_t max)
    : UControl(frame, nullptr, initial, min, max), style_(style)
{
    initDefaults();
}

USlider::~USlider() = default;

bool USlider::initDefaults()
{
    // Both vertical styles and the small horizontal one get the 10 pixel thumb, the rest the 16
    // pixel one. A bitmap slider overrides this later in its own constructor.
    thumbSize_ = (style_ & (kVertical | kVerticalDown | kHorizontalSmall)) ? kSmallThumb : kLargeThumb;
    updateBounds();
    const UValue* value = getValue();
    // The default is the middle of the range, rounded down: 0..127 gives 63. Callers that want
    // another one use setDefaultValue afterwards.
    defaultValue_ = int32_t(value->getMin() + rangeOf(value) / 2);
    shownPosition_ = 0.0f;
    return true;
}

void USlider::updateBounds()
{
    // The list box frame takes two pixels on each side, so the slider's own area shrinks by that
    // much and drawBackground paints the border outside it.
    const int32_t i = (style_ & kListBoxFrame) ? 2 : 0;
    bounds_ = URect(i, i, frame_.getWidth() - i, frame_.getHeight() - i);
}

void USlider::onAttached(UView* parent)
{
    const UValue* value = getValue();
    // Takes the position from the value without painting, so that the first draw shows the right
    // place; -1 stands for a disabled value, which shows no thumb.
    shownPosition_ = value->isEnabled() ? value->getNormalized() : -1.0f;
    UControl::onAttached(parent);
}

bool USlider::isReversed() const
{
    return (getValue()->getType() & UValue::kTypeReversedNumber) && !(style_ & kIgnoreReversed);
}

// The thumb's length and both end zones come off the size to leave the travel. A horizontal slider
// 100 wide with the 16 pixel thumb and no zones has a travel of 84, so position 0.5 puts the thumb
// at 42..58. With zones and the 10 pixel thumb the travel is 66, and position 1 ends at 88, where
// the right zone begins.
void USlider::getThumbRect(URect& out, float n, int32_t* travel) const
{
    const int32_t w = getWidth(), h = getHeight(), t = thumbSize_;
    const int32_t e = hasEndZones() ? kEndZone : 0;
    if (!isVertical()) {
        const int32_t l = w - t - 2 * e;
        const int32_t p = int32_t(isReversed() ? std::floor(float(l) - float(l) * n) : std::floor(float(l) * n));
        out = URect(p + e, 0, p + e + t, h);
        if (travel)
            *travel = l;
        return;
    }
    const int32_t l = h - t - 2 * e;
    // Either condition alone turns the direction round; a kVerticalDown slider over a reversed
    // value still has its minimum at the top, so the two do not cancel out.
    const bool down = (style_ & kVerticalDown) || isReversed();
    const int32_t p = int32_t(down ? std::floor(float(l) * n) : std::floor(float(l) - float(l) * n));
    out = URect(0, p + e, w, p + e + t);
    if (travel)
        *travel = l;
}

bool USlider::onMouseDown(const UPoint& c)
{
    UValue* value = getValue();
    if (!value->isEnabled())
        return true;
    UController* controller = UController::getController();
    const uint32_t m = controller ? controller->getModifiers() : 0;
    if (m & UKeyCode::kCommand) {
        if (value->getValue() != defaultValue_) {
            value->beginEdit();
            value->changeValue(value->getValue());
            value->endEdit();
            value->changeValue(defaultValue_);
        }
        return true;
    }
    URect thumb;
    int32_t travel = 0;
    getThumbRect(thumb, value->getNormalized(), &travel);

    // The style flags are tested in the order jump, touch, ramp, and the first one set wins over
    // the process-wide mode.
    int32_t mode = UControlModes::getSliderMode();
    if (style_ & kAlwaysJump)
        mode = UControlModes::kJump;
    else if (style_ & kAlwaysTouch)
        mode = UControlModes::kTouch;
    else if (style_ & kAlwaysRamp) {
        mode = UControlModes::kRamp;
        // With end zones, ramping is kept for the outer 12 pixels at either end: on a 100 pixel
        // slider a click from 12 up to 88 jumps, and only one outside that ramps.
        if (hasEndZones()) {
            URect middle(0, 0, getWidth(), getHeight());
            if (isVertical())
                middle.top += kEndZone, middle.bottom -= kEndZone;
            else
                middle.left += kEndZone, middle.right -= kEndZone;
            if (holds(middle, c))
                mode = UControlModes::kJump;
        }
    }
    const bool option = (m & UKeyCode::kOption) != 0;
    const bool onThumb = holds(thumb, c);
    // Option lifts the touch rule, and further down it also turns a ramp into a jump. A thumb of 4
    // pixels or less need not be hit at all.
    if (mode == UControlModes::kTouch && !option && thumbSize_ > 4 && !onThumb)
        return true;

    Gesture gesture{value, rangeOf(value), travel, thumbSize_ / 2, 0};
    // On the thumb, the point that was hit stays under the mouse, so the press alone does not
    // shift it. Beside the thumb, the grab is about half its length, which centres the thumb on
    // the mouse.
    if (onThumb)
        gesture.grab = isVertical() ? c.y - thumb.top : c.x - thumb.left;
    else if (!isVertical())
        gesture.grab = thumbSize_ / 2 - 1;
    // getThumbRect places the thumb after the leading zone, so the zone has to come off the mouse
    // coordinate too before it is measured against the travel.
    if (hasEndZones())
        gesture.grab += kEndZone;
    gesture.cur = int64_t(value->getValue()) - value->getMin();
    // The edit opened here stays open through the whole nested loop and is closed once below, also
    // when there is no travel and no loop runs.
    value->beginEdit();
    value->changeValue(value->getValue());
    // A slider no longer than its thumb (or its end zones) has no travel to map the mouse on.
    if (travel > 0) {
        if (mode == UControlModes::kRamp && !option && !onThumb)
            rampLoop(gesture, c, thumb);
        else
            dragLoop(gesture, c);
    }
    value->endEdit();
    value->changeValue(value->getValue());
    return true;
}

// The inverse of getThumbRect. The result may lie below 0 or above the range when the mouse leaves
// the slider; dragLoop limits it.
int64_t USlider::offsetAt(const Gesture& g, const UPoint& p) const
{
    const int64_t r = g.range, l = g.travel;
    if (isVertical()) {
        if (style_ & kVerticalDown)
            return r * (p.y - g.grab) / l;
        if (isReversed())
            return r * (p.y - g.grab + 1) / l;
        // Multiplying before dividing keeps the precision, and 64 bits keep the product from
        // overflowing. With range 100 and travel 84, a thumb 21 pixels from the top gives 100 * 63
        // / 84 = 75.
        return r * (l - (p.y - g.grab)) / l;
    }
    // Doubling, adding 1 and halving rounds to the nearest step: with range 100 and travel 84,
    // pixel 10 is 11.9, which becomes 24 / 2 = 12 where plain truncation would give 11.
    const int64_t v = int64_t(double(p.x - g.grab) / double(l) * double(2 * r) + 1.0) / 2;
    return isReversed() ? r - v : v;
}

// The first pass uses the press point as it is, so a click takes effect even if the button is
// already up again. Later passes poll the mouse and let the controller process updates, and the
// loop ends on release, when processUpdates returns false or without a controller.
void USlider::dragLoop(Gesture& g, UPoint p)
{
    UController* controller = UController::getController();
    int64_t anchor = g.cur;
    const int32_t min = g.value->getMin();
    for (bool first = true;; first = false) {
        if (!first) {
            if (!controller || getMouseButtons() == 0 || !controller->processUpdates())
                break;
            getMousePosition(p);
        }
        int64_t v = offsetAt(g, p);
        // Shift moves a tenth of the way from the last offset reached without it: from anchor 40 a
        // mouse offset of 70 gives 43. The anchor stays fixed while Shift is down; if Shift was
        // down from the press, it is the starting value.
        const bool fine = controller && (controller->getModifiers() & UKeyCode::kShift);
        if (fine)
            v = anchor + (v - anchor) / 10;
        else
            anchor = v;
        // The sum is brought into 32 bits before the cast, then limit() applies the value's own
        // bounds. Comparing the limited offset with g.cur avoids repeated changes while the mouse
        // rests or is beyond an end.
        const int64_t wanted = std::clamp<int64_t>(int64_t(min) + v, INT32_MIN, INT32_MAX);
        v = int64_t(g.value->limit(int32_t(wanted))) - min;
        if (v != g.cur) {
            g.value->changeValue(int32_t(min + v));
            g.cur = v;
        }
    }
}

// Steps the value toward the press until the thumb reaches the mouse. The direction is fixed at
// the start, so moving the mouse to the other side of the thumb stops the ramp instead of turning
// it round.
void USlider::rampLoop(Gesture& g, UPoint p, const URect& clickThumb)
{
    UController* controller = UController::getController();
    const bool vertical = isVertical();
    // The direction the thumb runs in for a growing offset: up the screen, or right.
    const bool flipped = vertical ? ((style_ & kVerticalDown) || isReversed()) : isReversed();
    // One fine step is a third of a percent of the range, at least 1, and a normal step is three
    // of them: range 1000 gives 3 and 9, range 100 gives 1 and 3. Below 30 both are 1, so that
    // short ranges do not skip values.
    int64_t fine = std::max<int64_t>(1, int64_t(0.01 * double(g.range) / 3.0));
    const bool before = vertical ? p.y > clickThumb.bottom : p.x < clickThumb.left; // below or left
    int64_t sign = before ? -1 : 1;
    if (g.range < 30)
        fine = 1;
    const int64_t coarse = g.range < 30 ? 1 : 3 * fine;
    // Whether the offset grows as the thumb goes up or right: a flipped slider runs the
    // other way, so the ramp steps its offset from the far end.
    if (flipped)
        g.cur = g.range - g.cur;
    const int32_t min = g.value->getMin();
    URect thumb = clickThumb;
    int32_t delay = kRampFirstDelayMs;
    int32_t last = UController::getMilliseconds();
    int32_t steps = 0;
    for (;;) {
        const int32_t now = UController::getMilliseconds();
        // The first step comes at once, the second after more than 500 ms, and later ones after
        // more than 50 ms, so a short click moves the value by a single step.
        if (steps == 0 || now - last > delay) {
            const int32_t at = vertical ? thumb.bottom - g.grab : thumb.left + g.grab;
            const bool reached = vertical ? (sign > 0 ? p.y > at : p.y <= at) : (sign > 0 ? at > p.x : at <= p.x);
            if (reached)
                break;
            const bool shift = controller && (controller->getModifiers() & UKeyCode::kShift);
            g.cur = std::clamp<int64_t>(g.cur + sign * (shift ? fine : coarse), 0, g.range);
            g.value->changeValue(int32_t(min + (flipped ? g.range - g.cur : g.cur)));
            getMousePosition(p);
            // The value may have limited or rounded the step, so the thumb is measured from it
            // again before the next test against the mouse.
            getThumbRect(thumb, g.value->getNormalized());
            last = now;
            if (++steps == 2)
                delay = kRampRepeatMs;
        }
        if (!controller || getMouseButtons() == 0 || !controller->processUpdates())
            break;
    }
}

// A disabled value consumes the key, while a slider that does not want focus passes it on. The
// keys act on the value and not on the screen direction: on a kVerticalDown slider, Up still
// increments.
bool USlider::onKeyDown(const UKeyCode& key)
{
    UValue* value = getValue();
    if (!value->isEnabled())
        return true;
    if (!(getFlags() & kWantFocus))
        return false;
    switch (key.virtualKey) {
    case UKeyCode::kSpace: value->changeValue(defaultValue_); return true;
    case UKeyCode::kEnd: value->changeValue(value->getMin()); return true;
    case UKeyCode::kHome: value->changeValue(value->getMax()); return true;
    case UKeyCode::kLeft:
    case UKeyCode::kDown: value->decrement(); return true;
    case UKeyCode::kUp:
    case UKeyCode::kRight: value->increment(); return true;
    // Ten separate increments, so each one goes through the value's own stepping.
    case UKeyCode::kPageUp:
        for (int i = 0; i < 10; ++i)
            value->increment();
        return true;
    case UKeyCode::kPageDown:
        for (int i = 0; i < 10; ++i)
            value->decrement();
        return true;
    default: return false;
    }
}

void USlider::draw(const URect& area)
{
    UDrawPort port(this);
    drawTrack(port, area, false);
    if (getValue()->isEnabled() && shownPosition_ >= 0.0f) {
        URect thumb;
        getThumbRect(thumb, shownPosition_);
        drawThumb(port, thumb, false);
    }
}

bool USlider::update(const URect& area)
{
    if (!isShown())
        return true;
    const UValue* value = getValue();
    // While updates are deferred nothing is painted here; the new position is recorded so that the
    // later draw places the thumb correctly.
    if (isUpdateDeferred()) {
        if (value->isEnabled())
            shownPosition_ = value->getNormalized();
        invalidate(area);
        return true;
    }
    UDrawPort port(this);
    if (!value->isEnabled()) {
        shownPosition_ = -1.0f;
        drawTrack(port, area, true);
        return true;
    }
    const float n = value->getNormalized();
    URect now;
    getThumbRect(now, n);
    if (shownPosition_ < 0.0f) {
        drawThumb(port, now, true);
    } else {
        URect old;
        getThumbRect(old, shownPosition_);
        // Compared in pixels: a change too small to move the thumb paints nothing.
        if (old == now)
            return true;
        // Only the strip of the old thumb that the new one leaves uncovered needs the track.
        if ((isVertical() ? now.top > old.top : now.left > old.left) && old.overlaps(now)) {
            if (isVertical())
                old.bottom = now.top;
            else
                old.right = now.left;
        }
        drawTrack(port, old, true);
        drawThumb(port, now, true);
    }
    shownPosition_ = n;
    return true;
}

bool USlider::drawBackground(const URect&)
{
    if (style_ & kListBoxFrame) {
        UDrawPort port(this);
        port.focus();
        UScheme& scheme = controlScheme(*this);
        const URect all(0, 0, frame_.getWidth(), frame_.getHeight());
        port.setBrush(scheme.getBrush(kTrackColour));
        port.fillRect(all);
        scheme.drawListBoxFrame(&port, all, false);
    }
    return true;
}

void USlider::drawTrack(UDrawPort& port, const URect& area, bool)
{
    UScheme& scheme = controlScheme(*this);
    port.setBrush(UBrush(scheme.getColor(kTrackColour)));
    port.fillRect(area);
    // The groove is drawn at full length each time, and the clip confines it to the area being
    // repainted. The clip is widened again before the end zone triangles are drawn.
    port.setClipRect(area);
    const int32_t w = getWidth(), h = getHeight(), t = thumbSize_;
    URect groove(0, 0, w, h);
    const bool vertical = isVertical(), zones = hasEndZones();
    if (vertical) {
        // Half a thumb is left free at either end, so the groove runs between the thumb's centres
        // at its two extremes.
        groove.inset(w / 2 - 1, t / 2);
        if (zones)
            groove.top += 6, groove.bottom -= 7;
    } else {
        groove.inset(t / 2, h / 2 - 1);
        if (zones)
            groove.left += 6, groove.right -= 7;
    }
    draw3DFrame(&scheme, &port, groove, false);
    port.setClipRect(URect(0, 0, w, h));
    if (!zones)
        return;
    const int32_t s = (vertical ? w : h) / 5;
    const UColor black{int(UColor::kBlack)};
    port.setPen(UPen(black));
    port.setBrush(UBrush(black));
    auto triangle = [&](UUpDownBox::Direction direction, int32_t left, int32_t top) {
        UPolygon shape;
        UUpDownBox::makeTriangle(direction, s, shape);
        shape.offset(left, top);
        port.fillPolygon(shape);
        port.framePolygon(shape);
    };
    if (vertical) {
        const int32_t left = (w - 2 * s) / 2 - 1;
        triangle(UUpDownBox::Direction::kUp, left, 3);
        triangle(UUpDownBox::Direction::kDown, left, h - 4 - s);
    } else {
        const int32_t top = (h - 2 * s) / 2 - 1;
        triangle(UUpDownBox::Direction::kLeft, 3, top);
        triangle(UUpDownBox::Direction::kRight, w - 4 - s, top);
    }
}

void USlider::drawThumb(UDrawPort& port, URect& thumb, bool)
{
    UScheme& scheme = controlScheme(*this);
    port.setBrush(scheme.getBrush(kThumbBrush));
    port.fillRect(thumb);
    scheme.drawElement(&port, thumb, kThumbElement, nullptr);
    thumb.inset(2, 2);
    thumb.right -= 1;
    thumb.bottom -= 1;
}

// --- UBitmapSlider ----------------------------------------------------------------------

UBitmapSlider::UBitmapSlider() = default;

UBitmapSlider::UBitmapSlider(const URect& frame, uint32_t style, UValue* value, UBitmap* thumb, UBitmap* track,
                             const UPoint& sourceOffset)
    : USlider(frame, style & ~0x400u, value), track_(track), thumb_(thumb), sourceOffset_(sourceOffset)
{
    if (track_)
        track_->retain();
    if (thumb_) {
        thumb_->retain();
        // Replaces the size chosen by the base constructor, so that the travel and the mouse
        // mapping match the picture.
        setThumbSize(isVertical() ? thumb_->getHeight() : thumb_->getWidth());
    }
    controlScheme(*this).getColorOrDefault("lightstrip", UColor::kGreen, lightColour_);
}

UBitmapSlider::~UBitmapSlider()
{
    if (track_)
        track_->release();
    if (thumb_)
        thumb_->release();
}

void UBitmapSlider::drawTrack(UDrawPort& port, const URect& area, bool)
{
    if (!track_)
        return;
    // Copies only the part of the track picture that lies under the area, shifted by the source
    // offset; this is how update erases the old thumb.
    URect source = area;
    source.offset(sourceOffset_.x, sourceOffset_.y);
    port.drawBitmap(track_, source, area, 4);
}

void UBitmapSlider::drawThumb(UDrawPort& port, URect& thumb, bool)
{
    if (style_ & (kLightFromStart | kLightFromCentre)) {
        URect light;
        getLightRect(thumb, light);
        port.setBrush(UBrush(lightColour_));
        port.fillRect(light);
    }
    if (thumb_)
        port.drawBitmapAt(thumb_, UPoint(thumb.left, thumb.top), 4);
}

// From the start, the light fills the side of the minimum on an unreversed slider: left of the
// thumb, or below it. From the centre, it fills the gap between thumb and middle: with bounds
// 0..100, a thumb at 20..36 lights 36..50 and one at 70 lights 50..70.
void UBitmapSlider::getLightRect(const URect& thumb, URect& out) const
{
    out = bounds_;
    const int32_t tw = thumb.getWidth(), th = thumb.getHeight();
    if (style_ & (kHorizontal | kHorizontalSmall)) {
        if (style_ & kLightFromStart) {
            out.right = thumb.left;
        } else if (style_ & kLightFromCentre) {
            const int32_t c = (out.left + out.right) / 2;
            if (thumb.left < c)
                out.left = thumb.left + tw, out.right = c;
            else
                out.left = c, out.right = thumb.left;
        }
        out.top += 2, out.bottom -= 2;
    } else if (style_ & (kVertical | kVerticalDown)) {
        if (style_ & kLightFromStart) {
            out.top = thumb.top + th;
        } else if (style_ & kLightFromCentre) {
            const int32_t c = (out.top + out.bottom) / 2;
            if (thumb.top < c)
                out.top = thumb.top + th, out.bottom = c;
            else
                out.top = c, out.bottom = thumb.top;
        }
        out.left += 2, out.right -= 2;
    }
}

bool UBitmapSlider::update(const URect& area)
{
    // The base runs first to bring shownPosition_ up to date. A thumb with a transparent colour
    // then needs the area redrawn in full, so that what lies behind shows through, and the window
    // is told to do it at once.
    USlider::update(area);
    if (thumb_ && thumb_->hasTransparentColor() && isInWindow()) {
        invalidate(area);
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
    }
    return true;
}

namespace {
UView* makeSchemeSlider(const URect& rect, int32_t style, UValue* value, const char*)
{
    return new USlider(rect, uint32_t(style), value);
}
} // namespace

void registerSliderClasses()
{
    // The base goes first, since the bitmap class names USlider's record as its parent.
    registerClass<USlider>(UControl::classRecord(), &createDefaultInstance<USlider>);
    registerClass<UBitmapSlider>(USlider::classRecord(), &createDefaultInstance<UBitmapSlider>);
    UScheme::registerControlFactory(5, &makeSchemeSlider);
}

} // namespace lumetra
