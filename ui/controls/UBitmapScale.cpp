/*
 * Draws three kinds of value display and lets a drag set the value of the bitmap meter. The two
 * meters split their length by the normalized value into a filled and an empty stretch; the drag
 * goes the other way, from a point through valueAt to the value's own limits. Notices about the
 * main value go to the base class, while followPeak handles the optional second value, with which
 * a meter stays registered as a dependent until it is destroyed or the peak is replaced or goes
 * away.
 */
#include "ui/controls/UBitmapScale.h"

#include <algorithm>

#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kCopyMode = 4;

// A drawing that either happens now, is left to the next update, or cannot happen.
bool drawNowOrLater(UView& view, const URect& area)
{
    if (!view.isShown())
        return false;
    if (view.isUpdateDeferred()) {
        view.invalidate(area);
        return true;
    }
    view.draw(area);
    return true;
}

// The peak pointer is taken by reference so that a destroyed value is cleared in the caller's own
// member; the meter's destructor then finds null and does not touch it again. Notices from other
// senders are ignored here.
void followPeak(UView& view, UValue*& peak, CmObject* sender, int32_t hint)
{
    if (!peak || sender != peak)
        return;
    if (hint == UValue::kHintDestroyed) {
        peak->removeDependent(&view);
        peak = nullptr;
    } else if (hint == UValue::kHintChanged) {
        URect all;
        view.getLocalRect(all);
        view.update(all);
    }
}

// The raw value is tested, not the normalized one, so 0 means no mark whatever the minimum is.
bool peakShown(const UValue* peak) { return peak && peak->getValue() != 0; }

} // namespace

// --- UBitmapDisplay ------------------------------------------------------------------------

URect UBitmapDisplay::getSourceRect() const
{
    const UValue* v = getValue();
    // The count is made in 64 bits because the full int32_t range would overflow. A value from 0
    // to 127 has 128 steps; on a strip 4096 high each frame is 32 rows, so value 5 starts at row
    // 160.
    const int64_t steps = int64_t(v->getMax()) - v->getMin() + 1;
    if (!strip_ || steps <= 0)
        return URect();
    const int64_t fh = strip_->getHeight() / steps;
    const int64_t top = (int64_t(v->getValue()) - v->getMin()) * fh;
    // Width and height come from the view, not from the strip, so draw copies between rects of
    // equal size and nothing is scaled.
    return URect(0, int32_t(top), getWidth(), int32_t(top + getHeight()));
}

void UBitmapDisplay::draw(const URect&)
{
    if (!strip_)
        return;
    UDrawPort port(this);
    port.drawBitmap(strip_, getSourceRect(), URect(0, 0, getWidth(), getHeight()), kCopyMode);
}

bool UBitmapDisplay::update(const URect& area) { return drawNowOrLater(*this, area); }

// --- UBitmapScale --------------------------------------------------------------------------

UBitmapScale::UBitmapScale(const URect& frame, UValue* value, int32_t flags, UBitmap* bar, UBitmap* background,
                           const UPoint& offset)
    : UBitmapScale(frame, value, nullptr, flags, bar, background, offset)
{
}

UBitmapScale::UBitmapScale(const URect& frame, UValue* value, UValue* peak, int32_t flags, UBitmap* bar,
                           UBitmap* background, const UPoint& offset)
    : UControl(frame, nullptr, value), offset_(offset), scaleFlags_(flags), peak_(peak)
{
    retainInto(bar_, bar);
    retainInto(background_, background);
    // The meter holds no reference on the peak; being a dependent is how it learns, through
    // kHintDestroyed, that the pointer must be dropped.
    if (peak_)
        peak_->addDependent(this);
}

UBitmapScale::~UBitmapScale()
{
    if (peak_)
        peak_->removeDependent(this);
    retainInto(bar_, nullptr);
    retainInto(background_, nullptr);
}

int32_t UBitmapScale::cut(int32_t length) const
{
    // A step of 5 cuts 32 down to 30. The lower bound of 1 also keeps the remainder from dividing
    // by zero.
    const int32_t step = std::max(step_, 1);
    return length - length % step;
}

void UBitmapScale::getParts(URect& lit, URect& rest, URect& peak) const
{
    lit = rest = peak = URect();
    if (!bar_)
        return;
    const int32_t w = bar_->getWidth(), h = bar_->getHeight();
    const float n = getValue()->getNormalized();
    lit = URect(0, 0, w, h);
    // The bar is revealed from the bottom up: 64 high at 0.5 with step 5 gives 32, cut to 30, so
    // lit covers rows 34 to 64 and rest covers rows 0 to 34.
    if (isVertical()) {
        lit.top = h - cut(int32_t(float(h) * n));
        rest = URect(0, 0, w, lit.top);
    } else {
        lit.right = cut(int32_t(float(w) * n));
        // The rest runs to the view's width rather than the bar's, so a view wider than its bar is
        // filled from the background past the bar's end.
        rest = URect(lit.right, 0, getWidth(), h);
    }
    if (!peakShown(peak_))
        return;
    const int32_t step = std::max(step_, 1);
    // The mark is at most one step thick and starts at the cut peak length. In the 64 high bar
    // with step 5, a peak at 0.75 gives 48, cut to 45, and marks rows 19 to 24. The min calls
    // below stop it at the bar's edge.
    const int32_t p = cut(int32_t(float(isVertical() ? h : w) * peak_->getNormalized()));
    if (isVertical())
        peak = URect(0, h - p, w, std::min(h - p + step, h));
    else
        peak = URect(p, 0, std::min(p + step, w), h);
}

void UBitmapScale::draw(const URect&)
{
    if (!bar_)
        return;
    URect lit, rest, peak;
    getParts(lit, rest, peak);
    UDrawPort port(this);
    // Source and destination are the same rect, so a changing value uncovers more or less of the
    // bar without moving or scaling it.
    if (!lit.isEmpty())
        port.drawBitmap(bar_, lit, lit, kCopyMode);
    if (!rest.isEmpty() && background_) {
        URect source = rest;
        // The background is a larger picture that the meter sits in: with offset (20, 10), the
        // rest (0, 0, 8, 34) is copied from (20, 10, 28, 44).
        source.offset(offset_);
        port.drawBitmap(background_, source, rest, kCopyMode);
    }
    // The mark is drawn last because it can lie over the background stretch, which would otherwise
    // cover it.
    if (!peak.isEmpty())
        port.drawBitmap(bar_, peak, peak, kCopyMode);
}

bool UBitmapScale::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred()) {
        invalidate(area);
        return true;
    }
    // A bar with a key colour shows what lies below it: only the window's update draws that.
    if (bar_ && bar_->hasTransparentColor()) {
        // The area is marked before the window's update runs, so that the pass has it to repaint.
        invalidate(area);
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
        return true;
    }
    draw(area);
    return true;
}

void UBitmapScale::update(CmObject* sender, int32_t hint)
{
    UControl::update(sender, hint);
    followPeak(*this, peak_, sender, hint);
}

int32_t UBitmapScale::valueAt(const UPoint& where) const
{
    const UValue* v = getValue();
    const int64_t range = int64_t(v->getMax()) - v->getMin();
    const int64_t length = isVertical() ? getHeight() : getWidth();
    if (length <= 0)
        return 0;
    const bool reversed = v->getType() == UValue::kTypeReversedNumber;
    int64_t value;
    if (isVertical()) {
        // With range 127 and length 100, y = 0 gives 127, y = 50 gives 63 and y = 100 gives 0. A
        // point outside the view gives a result outside the range, which onMouseDown limits.
        value = reversed ? (int64_t(where.y) + 1) * range / length : range * (length - where.y) / length;
    } else {
        const float share = float(where.x) / float(length);
        // Doubling, adding 1 and halving rounds to the nearest step: x = 50 of 100 with range 127
        // gives 128 / 2 = 64.
        value = int64_t(share * 2.0f * float(range) + 1.0f) / 2;
        if (reversed)
            value = range - value;
    }
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool UBitmapScale::onMouseDown(const UPoint& where)
{
    UValue* v = getValue();
    if (!v->isEnabled() || !(scaleFlags_ & kMouseSets))
        return true;
    // The value's dependents and the update passes run other code during the drag, so the control
    // holds a reference on itself until the last member access.
    retain();
    const int32_t min = v->getMin();
    // Both current and anchor are counted from the minimum, like the results of valueAt; the
    // minimum is added back just before the value is called.
    int32_t current = int32_t(int64_t(v->getValue()) - min);
    int32_t anchor = current;
    v->beginEdit();
    v->changeValue(v->getValue());
    UController* controller = UController::getController();
    auto follow = [&](const UPoint& p) {
        const bool fine = controller && (controller->getModifiers() & UKeyCode::kShift);
        int64_t next = valueAt(p);
        // In fine mode the pointer's distance from the anchor counts for a tenth: anchor 40 and
        // pointer 90 give 45. The anchor moves only in coarse mode, so pressing Shift during a
        // drag continues from the last coarse value.
        if (fine)
            next = anchor + (next - anchor) / 10;
        next = int64_t(v->limit(int32_t(std::clamp<int64_t>(next + min, INT32_MIN, INT32_MAX)))) - min;
        if (!fine)
            anchor = int32_t(next);
        // The comparison comes after limit, so moving the pointer beyond the end of the range
        // causes no further changeValue calls.
        if (next != current) {
            current = int32_t(next);
            v->changeValue(int32_t(int64_t(current) + min));
        }
    };
    // The first point is applied before the loop, so a click sets the value even if the button is
    // already up again or there is no controller.
    follow(where);
    UPoint at;
    while (controller && controller->getMouseButtons() != 0) {
        getMousePosition(at);
        follow(at);
        // The loop does not return to the caller while the button is down, so pending redraws have
        // to be run from here.
        controller->processUpdates();
    }
    v->endEdit();
    v->changeValue(v->getValue());
    release();
    return true;
}

// --- UBarScale -----------------------------------------------------------------------------

UBarScale::UBarScale(const URect& frame, int32_t flags, BarScaleDrawProc draw, UValue* value, UValue* peak)
    : UControl(frame, nullptr, value), scaleFlags_(flags), proc_(draw)
{
    setPeakValue(peak);
}

UBarScale::~UBarScale() { setPeakValue(nullptr); }

void UBarScale::setPeakValue(UValue* peak)
{
    // The one method serves setting, replacing and removing: the constructor enters with peak_
    // null, and the destructor passes null to unregister.
    if (peak_)
        peak_->removeDependent(this);
    peak_ = peak;
    if (peak_)
        peak_->addDependent(this);
}

void UBarScale::draw(const URect&)
{
    if (!proc_)
        return;
    UDrawPort port(this);
    const int32_t w = getWidth(), h = getHeight();
    const float n = getValue()->getNormalized();
    URect filled(0, 0, w, h), empty;
    if (isVertical()) {
        // The filled part grows from the bottom: height 100 at 0.25 gives top 75, so rows 75 to
        // 100 are filled and rows 0 to 75 are empty.
        filled.top = int32_t(float(h) - float(h) * n);
        empty = URect(0, 0, w, filled.top);
    } else {
        filled.right = int32_t(float(w) * n);
        empty = URect(filled.right, 0, w, h);
    }
    if (!filled.isEmpty())
        proc_(kFilledPart, this, port, filled, 0);
    if (!empty.isEmpty())
        proc_(kEmptyPart, this, port, empty, 0);
    if (!peakShown(peak_))
        return;
    const float p = peak_->getNormalized();
    URect mark;
    if (isVertical()) {
        mark = URect(0, int32_t(float(h) - float(h) * p), w, 0);
        mark.bottom = mark.top + 2;
    } else {
        mark = URect(0, 0, int32_t(float(w) * p), h);
        mark.left = mark.right - 2;
    }
    // The peak mark is two pixels thick and uses the same part code as the filled stretch, so the
    // callback can tell them apart only by the rect. A horizontal meter 200 wide with a peak at
    // 0.5 marks columns 98 to 100.
    proc_(kFilledPart, this, port, mark, 0);
}

bool UBarScale::drawBackground(const URect&)
{
    if (!proc_)
        return true;
    UDrawPort port(this);
    port.focus();
    proc_(kBackgroundPart, this, port, URect(0, 0, frame_.getWidth(), frame_.getHeight()), frame_.getHeight());
    return true;
}

bool UBarScale::update(const URect& area) { return drawNowOrLater(*this, area); }

void UBarScale::update(CmObject* sender, int32_t hint)
{
    UControl::update(sender, hint);
    followPeak(*this, peak_, sender, hint);
}

void registerBitmapScaleClasses()
{
    registerClass<UBitmapDisplay>(UControl::classRecord(), &createDefaultInstance<UBitmapDisplay>);
    registerClass<UBitmapScale>(UControl::classRecord(), &createDefaultInstance<UBitmapScale>);
    registerClass<UBarScale>(UControl::classRecord(), &createDefaultInstance<UBarScale>);
}

} // namespace lumetra
