/*
 * A scroll bar split in two: the bar is a view tied to a value, and its control holds the
 * geometry, hit testing, drawing and mouse loop in window coordinates. The control exists only
 * while the bar is attached to a window. Changes of the value pass through update into the
 * control's own copies of range, position and view size. A mouse press goes the other way: the
 * control's loop calls trackAction, which finds the bar through the shared tracked_ pointer and
 * changes the value.
 */
#include "ui/controls/UScrollBar.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UScrollValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The bar's own look, the same on every backend.
constexpr uint32_t kTrackColor = 0xDDDDDD;
constexpr uint32_t kPressedTrackColor = 0xAAAAAA;
constexpr uint32_t kArrowColor = 0xCCCCCC;
constexpr uint32_t kPressedArrowColor = 0x999999;
constexpr uint32_t kThumbColor = 0xBBBBBB;
constexpr uint32_t kPressedThumbColor = 0x888888;
constexpr uint32_t kInactiveMarkColor = 0x999999;

// The thickness across the bar; 16 pixels stand in when the view has no scheme.
int32_t barWidth(const UView& view)
{
    UScheme* scheme = view.getScheme();
    return scheme ? scheme->getMetric(SchemeMetric::kScrollBarWidth) : 16;
}

UView* makeScrollBar(const URect& rect, int32_t style, UValue* value, const char*)
{
    return new UScrollBar(rect, style & 1 ? UScrollBar::kVertical : UScrollBar::kHorizontal, value);
}

} // namespace

// --- The native control ----------------------------------------------------------------------

UScrollBarControl::UScrollBarControl(const URect& windowRect, bool vertical, UScrollBar* bar)
    : rect_(windowRect), vertical_(vertical), bar_(bar)
{
}

int32_t UScrollBarControl::length() const { return vertical_ ? rect_.getHeight() : rect_.getWidth(); }

// Arrows are square until the bar gets too short, then they share its length: 16 wide and 132 long
// gives a track from 16 to 116, while 20 long gives two arrows of 10 and an empty track.
void UScrollBarControl::trackExtent(int32_t& start, int32_t& end) const
{
    const int32_t across = vertical_ ? rect_.getWidth() : rect_.getHeight();
    const int32_t arrow = std::min(across, length() / 2);
    start = arrow;
    end = length() - arrow;
}

void UScrollBarControl::thumbExtent(int32_t& start, int32_t& end) const
{
    // Equal ends mean that there is no thumb; getThumbRect and getPartRect test for that.
    start = end = 0;
    int32_t trackStart = 0, trackEnd = 0;
    trackExtent(trackStart, trackEnd);
    const int64_t track = trackEnd - trackStart;
    const int64_t range = int64_t(max_) - min_;
    if (range <= 0 || track < 1)
        return;
    const int64_t across = vertical_ ? rect_.getWidth() : rect_.getHeight();
    // The thumb is to the track as the visible part is to the whole; without a view size
    // it is square.
    int64_t thumb = viewSize_ > 0 ? track * viewSize_ / (range + viewSize_) : across;
    // The thumb stays at least as long as the bar is wide, so it can still be grabbed on a large
    // range. The lower bound is itself held to the track length, since std::clamp needs its bounds
    // in order.
    thumb = std::clamp<int64_t>(thumb, std::min(across, track), track);
    const int64_t offset = std::clamp<int64_t>(int64_t(value_) - min_, 0, range);
    // The thumb travels over the track less its own length, so it touches the track's end exactly
    // at the maximum. With a track from 16 to 116, range 0 to 300 and view size 100, the thumb is
    // 100 * 100 / 400 = 25 long; value 150 puts it at 16 + 75 * 150 / 300 = 53.
    start = int32_t(trackStart + (track - thumb) * offset / range);
    end = int32_t(start + thumb);
}

int32_t UScrollBarControl::valueAtThumbStart(int32_t start) const
{
    int32_t trackStart = 0, trackEnd = 0, thumbStart = 0, thumbEnd = 0;
    trackExtent(trackStart, trackEnd);
    thumbExtent(thumbStart, thumbEnd);
    // Only the thumb's length is used here, and that does not depend on the current value.
    const int64_t free = int64_t(trackEnd - trackStart) - (thumbEnd - thumbStart);
    const int64_t range = int64_t(max_) - min_;
    if (free <= 0 || range <= 0)
        return min_;
    const int64_t moved = std::clamp<int64_t>(int64_t(start) - trackStart, 0, free);
    // Adding half the divisor rounds to the nearest value. With 75 pixels of free travel and range
    // 0 to 300, a thumb start 50 pixels into the track gives (15000 + 37) / 75 = 200.
    return int32_t(min_ + (moved * range + free / 2) / free);
}

URect UScrollBarControl::getThumbRect() const
{
    int32_t start = 0, end = 0;
    thumbExtent(start, end);
    if (start == end)
        return URect();
    return vertical_ ? URect(rect_.left, rect_.top + start, rect_.right, rect_.top + end)
                     : URect(rect_.left + start, rect_.top, rect_.left + end, rect_.bottom);
}

URect UScrollBarControl::getPartRect(int16_t part) const
{
    int32_t trackStart = 0, trackEnd = 0, thumbStart = 0, thumbEnd = 0;
    trackExtent(trackStart, trackEnd);
    thumbExtent(thumbStart, thumbEnd);
    int32_t from = 0, to = 0;
    switch (part) {
    case UScrollBar::kUpArrow: from = 0, to = trackStart; break;
    case UScrollBar::kDownArrow: from = trackEnd, to = length(); break;
    // Without a thumb both page areas are empty. Otherwise the thumb's 0 to 0 extent would make
    // the page-down area start at the bar's top and cover the first arrow.
    case UScrollBar::kPageUp: from = trackStart, to = thumbStart == thumbEnd ? trackStart : thumbStart; break;
    case UScrollBar::kPageDown: from = thumbStart == thumbEnd ? trackEnd : thumbEnd, to = trackEnd; break;
    case UScrollBar::kThumb: from = thumbStart, to = thumbEnd; break;
    default: break;
    }
    if (from >= to)
        return URect();
    return vertical_ ? URect(rect_.left, rect_.top + from, rect_.right, rect_.top + to)
                     : URect(rect_.left + from, rect_.top, rect_.left + to, rect_.bottom);
}

int16_t UScrollBarControl::findPart(const UPoint& p) const
{
    // Zero means no part. An inactive bar reports none anywhere, which is how onMouseDown comes to
    // ignore clicks on it. Right and bottom edges are exclusive, so neighbouring parts do not
    // share a pixel.
    if (hilite_ == UScrollBar::kInactive || p.x < rect_.left || p.y < rect_.top || p.x >= rect_.right ||
        p.y >= rect_.bottom)
        return 0;
    for (int16_t part : {UScrollBar::kUpArrow, UScrollBar::kDownArrow, UScrollBar::kThumb, UScrollBar::kPageUp,
                         UScrollBar::kPageDown}) {
        const URect r = getPartRect(part);
        if (p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom)
            return part;
    }
    return 0;
}

int16_t UScrollBarControl::track(const UPoint& windowPoint, int16_t part, Action action)
{
    UController* controller = UController::getController();
    // The bar reports the mouse in its own coordinates, while rect_ and findPart work in window
    // coordinates.
    const auto mouse = [this]() {
        UPoint p;
        bar_->getMousePosition(p);
        bar_->localToWindow(p);
        return p;
    };
    const auto along = [this](const UPoint& p) { return vertical_ ? p.y - rect_.top : p.x - rect_.left; };
    int16_t over = part;
    if (part == UScrollBar::kThumb) {
        int32_t thumbStart = 0, thumbEnd = 0;
        thumbExtent(thumbStart, thumbEnd);
        // The distance from the thumb's start to the grabbed point is kept through the drag, so
        // the thumb does not jump to put its edge under the mouse.
        const int32_t grab = along(windowPoint) - thumbStart;
        while (controller && controller->getMouseButtons() != 0) {
            const int32_t v = valueAtThumbStart(along(mouse()) - grab);
            if (v != value_) {
                // Stored before the action runs, because trackAction reads the new position from
                // the control.
                value_ = v;
                if (action)
                    action(this, UScrollBar::kThumb);
            }
            controller->processUpdates();
        }
        return part;
    }
    // An arrow or a page area acts at once, again after the delay, then at the interval,
    // while the mouse stays over it (a page area ends where the thumb reaches the mouse).
    int32_t due = UController::getMilliseconds();
    bool first = true;
    for (;;) {
        // The first pass tests the point of the press itself, since the mouse may have moved on by
        // now. Later passes follow the mouse, and leaving the part pauses the action and its
        // pressed look until the mouse returns.
        over = findPart(first ? windowPoint : mouse());
        hilite_ = over == part ? part : 0;
        const int32_t now = UController::getMilliseconds();
        // The first pass is due at once, and the button is tested only after it, so even a very
        // short click acts once.
        if (now - due >= 0) {
            if (over == part && action)
                action(this, part);
            due = now + (first ? UScrollBar::kRepeatDelayMs : UScrollBar::kRepeatIntervalMs);
            first = false;
        }
        if (!controller || controller->getMouseButtons() == 0)
            break;
        controller->processUpdates();
    }
    return over;
}

void UScrollBarControl::moveTo(const UPoint& windowPoint)
{
    rect_ = URect(windowPoint.x, windowPoint.y, windowPoint.x + rect_.getWidth(), windowPoint.y + rect_.getHeight());
}

void UScrollBarControl::setSize(int16_t width, int16_t height)
{
    rect_.right = rect_.left + width;
    rect_.bottom = rect_.top + height;
}

void UScrollBarControl::drawBackground(UDrawPort& port, const URect& windowRect, bool)
{
    UScheme* scheme = bar_ ? bar_->getScheme() : nullptr;
    if (!scheme)
        return;
    port.setBrush(scheme->getBrush(SchemeElement::kWindowBack));
    port.fillRect(windowRect);
}

void UScrollBarControl::draw(UDrawPort& port)
{
    if (rect_.isEmpty())
        return;
    const bool inactive = hilite_ == UScrollBar::kInactive;
    const auto fill = [&port](const URect& r, uint32_t rgb) {
        if (r.isEmpty())
            return;
        port.setBrush(UBrush(UColor(rgb)));
        port.fillRect(r);
        port.setPen(UPen(UColor::kBlack));
        port.frameRect(r);
    };
    // The track is painted first over the full rectangle, and the pressed page area, arrows and
    // thumb go on top of it. An inactive bar gets grey arrow marks and no thumb.
    fill(rect_, kTrackColor);
    for (int16_t page : {UScrollBar::kPageUp, UScrollBar::kPageDown}) {
        if (hilite_ != page)
            continue;
        URect r = getPartRect(page);
        if (!r.isEmpty()) {
            // Inside the track's frame line.
            vertical_ ? (r.left += 1, r.right -= 1) : (r.top += 1, r.bottom -= 1);
            port.setBrush(UBrush(UColor(kPressedTrackColor)));
            port.fillRect(r);
        }
    }
    for (int16_t arrow : {UScrollBar::kUpArrow, UScrollBar::kDownArrow}) {
        const URect r = getPartRect(arrow);
        fill(r, hilite_ == arrow ? kPressedArrowColor : kArrowColor);
        if (r.isEmpty())
            continue;
        // A triangle of four rows pointing away from the track.
        port.setPen(inactive ? UPen(UColor(kInactiveMarkColor)) : UPen(UColor::kBlack));
        const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        const bool towardsStart = arrow == UScrollBar::kUpArrow;
        for (int32_t i = 0; i < 4; ++i) {
            // Line i reaches i pixels to either side of the centre. Towards the start the offsets
            // run from -2 to 1, so the tip comes first; towards the end they run from 1 to -2,
            // which mirrors the triangle.
            const int32_t row = towardsStart ? i - 2 : 1 - i;
            if (vertical_) {
                port.moveTo(UPoint(cx - i, cy + row));
                port.lineTo(UPoint(cx + i, cy + row));
            } else {
                port.moveTo(UPoint(cx + row, cy - i));
                port.lineTo(UPoint(cx + row, cy + i));
            }
        }
    }
    if (!inactive)
        fill(getThumbRect(), hilite_ == UScrollBar::kThumb ? kPressedThumbColor : kThumbColor);
}

// --- The bar ---------------------------------------------------------------------------------

UScrollBar::UScrollBar() = default;

UScrollBar::UScrollBar(const URect& rect, int16_t orientation, UValue* value)
    : UDialogControl(rect, nullptr, value ? value : new UScrollValue), orientation_(orientation)
{
    if (!value)
        getValue()->release(); // the control base holds the only reference now
    // The given rectangle decides position and length only; its thickness is replaced by the bar
    // width.
    URect frame = rect;
    const int32_t width = barWidth(*this);
    if (orientation_ == kVertical)
        frame.right = frame.left + width;
    else
        frame.bottom = frame.top + width;
    setFrame(frame, false);
}

UScrollBar::~UScrollBar()
{
    // Clearing the shared pointer lets trackAction notice that the bar was destroyed while its
    // action ran.
    if (tracked_ == this)
        tracked_ = nullptr;
    // The base lets go of the control before it is deleted, as in onDetached.
    setNativeControl(nullptr);
    delete control_;
}

int32_t UScrollBar::getLineStep() const
{
    auto* v = getValue() && getValue()->isA("UScrollValue") ? static_cast<UScrollValue*>(getValue()) : nullptr;
    return v ? v->getLineStep() : 1;
}

int32_t UScrollBar::getPageStep() const
{
    auto* v = getValue() && getValue()->isA("UScrollValue") ? static_cast<UScrollValue*>(getValue()) : nullptr;
    return v ? v->getPageStep() : 5;
}

// A value of another class counts as showing 1 unit. With range 0 to 100 and a track of 100 the
// thumb would come to 100 / 101 = 0 pixels, which thumbExtent raises to the bar's width.
int32_t UScrollBar::getViewSize() const
{
    auto* v = getValue() && getValue()->isA("UScrollValue") ? static_cast<UScrollValue*>(getValue()) : nullptr;
    return v ? v->getViewSize() : 1;
}

void UScrollBar::onAttached(UView*)
{
    UWindow* window = getWindow();
    // Without a window there are no window coordinates to place the control in, and a control that
    // exists already is kept.
    if (!window || control_)
        return;
    UPoint origin;
    localToWindow(origin);
    control_ = new UScrollBarControl(URect(origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()),
                                     orientation_ == kVertical, this);
    setNativeControl(control_);
    // A new control knows nothing of the value yet. This has to follow the assignment of control_,
    // because update returns early without one.
    update(getValue(), UValue::kHintChanged);
}

void UScrollBar::onDetached(UView* parent)
{
    setNativeControl(nullptr);
    delete control_;
    control_ = nullptr;
    UView::onDetached(parent);
}

void UScrollBar::update(CmObject* sender, int32_t hint)
{
    if (hint == UValue::kHintDestroyed) {
        UControl::update(sender, hint);
        return;
    }
    if (!control_)
        return;
    bool changed = false;
    // Copies a setting only when it differs, so a notification that changes nothing visible causes
    // no redraw.
    const auto follow = [&changed](int32_t want, int32_t have, auto set) {
        if (want != have) {
            set(want);
            changed = true;
        }
    };
    follow(getMin(), control_->getMinimum(), [this](int32_t v) { control_->setMinimum(v); });
    follow(getMax(), control_->getMaximum(), [this](int32_t v) { control_->setMaximum(v); });
    follow(getIntValue(), control_->getValue(), [this](int32_t v) { control_->setValue(v); });
    follow(getViewSize(), control_->getViewSize(), [this](int32_t v) { control_->setViewSize(v); });
    // While updates are deferred the control still takes the new settings, and only the drawing is
    // left out.
    if (changed && !isUpdateDeferred())
        redrawNow();
}

void UScrollBar::redrawNow() { drawBackground(URect()); }

bool UScrollBar::drawBackground(const URect& area)
{
    if (!control_)
        return true;
    return UDialogControl::drawBackground(area);
}

bool UScrollBar::activate(bool active)
{
    if (control_) {
        // The inactive state is kept in the same field as the pressed part, so activating also
        // clears a pressed look.
        control_->hilite(active ? 0 : kInactive);
        redrawNow();
    }
    return true;
}

bool UScrollBar::onKeyDown(const UKeyCode&) { return true; }
bool UScrollBar::onKeyUp(const UKeyCode&) { return true; }

bool UScrollBar::onMouseDown(const UPoint& where)
{
    UPoint point = where;
    localToWindow(point);
    UWindow* window = getWindow();
    if (!window)
        return true;
    // Window owners learn that the user scrolls by hand.
    FMessage notice(orientation_ == kVertical ? "VerticalScroll" : "HorizontalScroll");
    // Sent before the hit test, so the window hears of a press even when it lands on no part.
    window->handleMessage(&notice);
    const int16_t part = control_ ? control_->findPart(point) : 0;
    if (!part)
        return false;
    // The action receives only the control, so the bar has to be in tracked_ before the loop
    // starts.
    tracked_ = this;
    control_->hilite(part);
    redrawNow();
    control_->track(point, part, &UScrollBar::trackAction);
    if (control_)
        control_->hilite(0);
    tracked_ = nullptr;
    redrawNow();
    return true;
}

void UScrollBar::trackAction(UScrollBarControl* control, int16_t part)
{
    UScrollBar* bar = tracked_;
    if (!bar || !bar->getValue())
        return;
    UValue* value = bar->getValue();
    // Arrow and page steps start from the value's present position, not from the control's copy.
    // Dragging the thumb takes the control's position instead, which the mouse loop has just set.
    const int32_t p = value->getValue();
    switch (part) {
    case kUpArrow: value->changeValue(p - bar->getLineStep()); break;
    case kDownArrow: value->changeValue(p + bar->getLineStep()); break;
    case kPageUp: value->changeValue(p - bar->getPageStep()); break;
    case kPageDown: value->changeValue(p + bar->getPageStep()); break;
    case kThumb: value->changeValue(control->getValue()); break;
    default: break;
    }
    if (UController* controller = UController::getController())
        controller->idle();
    // Changing the value and idling can run other code that destroys the bar. Its destructor
    // clears tracked_, so the local pointer is compared before it is used.
    if (tracked_ == bar)
        bar->redrawNow();
}

bool UScrollBar::handleMessage(FMessage* message)
{
    if (!message || !message->is("Wheel"))
        return UControl::handleMessage(message);
    UValue* value = getValue();
    if (!value->isEnabled() || value->getType() == UValue::kTypeOnOff)
        return true;
    int32_t d = message->getInt("Distance");
    if (value->getType() == UValue::kTypeReversedNumber)
        d = -d;
    // The two reversals cancel out: distance 1 becomes -1 on a vertical bar with an ordinary
    // value, but stays 1 when the value is a reversed number.
    if (orientation_ == kVertical)
        d = -d;
    // Small ranges move one step per message whatever the distance, as a fraction of so few values
    // could round to no movement. Larger ranges move by a share of the whole range. The difference
    // is taken in 64 bits because it may not fit in 32.
    if (int64_t(value->getMax()) - value->getMin() < kWheelFractionRange) {
        d < 0 ? value->decrement() : value->increment();
        return true;
    }
    // The clamp stops a long turn of the wheel at the end of the range.
    const float n = std::clamp(value->getNormalized() + kWheelStep * float(d), 0.0f, 1.0f);
    value->setNormalized(n);
    value->changeValue(value->getValue());
    return true;
}

void registerScrollBarClasses()
{
    registerClass<UScrollBar>(UDialogControl::classRecord(), &createDefaultInstance<UScrollBar>);
    UScheme::registerControlFactory(4, &makeScrollBar);
}

} // namespace lumetra
