/*
 * Lays out, draws and tracks a skinned scroll bar. The first arrow's bitmap fixes the bar's
 * thickness and arrow length, and what is left between the arrows is the track. draw refreshes
 * trackLength_ and squeezed_, calcThumbRect derives thumbLength_ and thumbHidden_ from the track,
 * and the mouse code reads these, so hit testing follows the last layout. onMouseDown runs its own
 * loop until the button is released, turning the pressed part into a value through valueFor and
 * redrawing as it goes.
 */
#include "ui/controls/UBitmapScrollBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// These are positions in the bitmap collection, so the order must match the skin: 0 to 5 serve the
// vertical bar and 6 to 11 the horizontal one.
enum : int32_t {
    kUp = 0,
    kDown,
    kVTrack,
    kVMiddle,
    kVTopCap,
    kVBottomCap,
    kLeft,
    kRight,
    kHTrack,
    kHMiddle,
    kHLeftCap,
    kHRightCap
};

int32_t sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Converting an out of range double to int32_t is undefined, so the limits are applied first. A
// double holds both limits exactly.
int32_t clampToInt(double v)
{
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// The class is checked by name before the cast. A plain UValue gives null, and callers then fall
// back to their own steps or to a visible size of 1.
UScrollValue* asScrollValue(UValue* value)
{
    return value && value->isA("UScrollValue") ? static_cast<UScrollValue*>(value) : nullptr;
}

} // namespace

UBitmapScrollBar::UBitmapScrollBar(const URect& frame, UBitmapCollection* bitmaps, int16_t orientation,
                                   UValue* value, bool stretch, int32_t minMiddle, int32_t mode)
    : UControl(frame, nullptr, value ? value : static_cast<UValue*>(new UScrollValue())), tile_(!stretch),
      vertical_(orientation == kVertical), minMiddle_(minMiddle), mode_(mode), bitmaps_(bitmaps),
      orientation_(orientation)
{
    if (!value)
        getValue()->release(); // the control's reference is the only one
    if (bitmaps_)
        bitmaps_->retain();
    URect f = frame_;
    if (vertical_) {
        // The arrow bitmap holds two states along the bar's axis, so one arrow is half of it: a 16
        // x 32 bitmap gives thickness 16 and arrow length 16. The frame's cross size is then
        // forced to that thickness.
        UBitmap* up = bitmap(kUp);
        thickness_ = int16_t(up ? up->getWidth() : 0);
        arrowLength_ = int16_t(up ? up->getHeight() / 2 : 0);
        f.right = f.left + thickness_;
    } else {
        UBitmap* left = bitmap(kLeft);
        thickness_ = int16_t(left ? left->getHeight() : 0);
        arrowLength_ = int16_t(left ? left->getWidth() / 2 : 0);
        f.bottom = f.top + thickness_;
    }
    if (f != frame_)
        setFrame(f, false);
    trackLength_ = length() - 2 * arrowLength_;
    // The track is the divisor of the next statement, so exactly 0 is replaced by 1. A bar shorter
    // than its two arrows keeps a negative track.
    if (trackLength_ == 0)
        trackLength_ = 1;
    // A range of 1000 on a track of 168 gives a line step of 5. The page step of 0 makes
    // initDefaults replace it with five lines, here 25; a line step below 1 is raised to 1 there.
    lineStep_ = clampToInt(double(getRange()) / trackLength_);
    pageStep_ = 0;
    initDefaults();
}

// The copy shares the bitmaps under a reference of its own and starts with no part pressed,
// because a mouse loop running in the source does not carry over.
UBitmapScrollBar::UBitmapScrollBar(const UBitmapScrollBar& other)
    : UControl(other), tile_(other.tile_), thumbHidden_(other.thumbHidden_), squeezed_(other.squeezed_),
      vertical_(other.vertical_), trackLength_(other.trackLength_), minMiddle_(other.minMiddle_), mode_(other.mode_),
      pressed_(kNone), bitmaps_(other.bitmaps_), lineStep_(other.lineStep_), pageStep_(other.pageStep_),
      thumbLength_(other.thumbLength_), arrowLength_(other.arrowLength_), thickness_(other.thickness_),
      orientation_(other.orientation_)
{
    if (bitmaps_)
        bitmaps_->retain();
}

UBitmapScrollBar::~UBitmapScrollBar()
{
    if (bitmaps_)
        bitmaps_->release();
}

int32_t UBitmapScrollBar::getRange() const
{
    // The subtraction is done in doubles because the distance between two int32_t limits can
    // exceed int32_t; such a range is held at INT32_MAX.
    return clampToInt(double(getValue()->getMax()) - double(getValue()->getMin()));
}

bool UBitmapScrollBar::initDefaults()
{
    pressed_ = kNone;
    thumbHidden_ = false;
    lineStep_ = std::max(lineStep_, 1);
    if (pageStep_ < 5)
        pageStep_ = 5 * lineStep_;
    return true;
}

void UBitmapScrollBar::update(CmObject* sender, int32_t hint)
{
    // A scroll value brings its own steps, which replace those worked out in the constructor at
    // each notice. They are read before the base class reacts, and a plain value leaves the steps
    // alone.
    if (UScrollValue* scroll = asScrollValue(getValue())) {
        lineStep_ = scroll->getLineStep();
        pageStep_ = scroll->getPageStep();
    }
    UControl::update(sender, hint);
}

UBitmap* UBitmapScrollBar::bitmap(int32_t index) const { return bitmaps_ ? bitmaps_->getBitmap(index) : nullptr; }

int32_t UBitmapScrollBar::length() const { return vertical_ ? getHeight() : getWidth(); }

// The length is a parameter rather than arrowLength_ because a squeezed bar is hit tested with
// arrows of half its length.
void UBitmapScrollBar::arrowRects(int32_t a, URect& first, URect& second) const
{
    const int32_t w = getWidth(), h = getHeight();
    if (vertical_) {
        first = URect(0, 0, w, a);
        second = URect(0, h - a, w, h);
    } else {
        first = URect(0, 0, a, h);
        second = URect(w - a, 0, w, h);
    }
}

// Besides returning the rect, this sets thumbLength_ and thumbHidden_, which draw, valueFor and
// onMouseDown depend on. It needs a current trackLength_. Example used below: arrows of 16, a
// track of 168, visible size 50 and range 150 give a thumb of 168 * 50 / 200 = 42.
URect UBitmapScrollBar::calcThumbRect()
{
    UValue* value = getValue();
    const int32_t range = getRange();
    UScrollValue* scroll = asScrollValue(value);
    const int32_t visible = scroll ? scroll->getVisibleSize() : 1;
    const int32_t w = getWidth(), h = getHeight();
    URect r;
    if (getScrollView()) {
        if (vertical_)
            r.right = w;
        else
            r.bottom = h;
    } else {
        r = URect(0, 0, w, h);
    }
    const int32_t track = trackLength_;
    if (range == 0) {
        thumbLength_ = track;
    } else {
        // A sum that is not positive, or a negative track, has no proportion: the thumb
        // takes the track.
        const float denominator = float(visible) + float(range);
        float length = float(track);
        if (denominator > 0.0f && track >= 0)
            length = float(track) * float(visible) / denominator;
        // Ordering the limits with min and max keeps the lower one at or below the upper for a
        // negative track too, as std::clamp requires.
        thumbLength_ = int32_t(std::clamp(length, float(std::min(track, 0)), float(std::max(track, 0))));
    }
    UBitmap* capA = bitmap(vertical_ ? kVTopCap : kHLeftCap);
    UBitmap* capB = bitmap(vertical_ ? kVBottomCap : kHRightCap);
    const auto capLength = [this](UBitmap* b) { return b ? (vertical_ ? b->getHeight() : b->getWidth()) : 0; };
    // A thumb shorter than its two end caps plus minMiddle_ could not be drawn whole, so
    // proportion gives way to this minimum.
    const int32_t minimum = capLength(capA) + capLength(capB) + minMiddle_;
    thumbLength_ = std::max(thumbLength_, minimum);
    const int32_t free = track - thumbLength_;
    // With nothing to scroll or no room to move, the thumb counts as filling the track. The equal
    // lengths send a drag in valueFor to its middle value instead of a division by zero.
    if (free <= 0 || range <= 0) {
        thumbLength_ = track;
        thumbHidden_ = true;
        return r;
    }
    thumbHidden_ = false;
    // In the example free is 126, so a value 75 above the minimum gives offset 63 and start 16 +
    // 63 = 79; the thumb covers 79 to 121. The added 0.5 rounds to the nearest pixel, and the
    // halved limits leave room for adding the thumb's length.
    const float offset = float(int64_t(value->getValue()) - value->getMin()) * float(free) / float(range);
    const int32_t start =
        int32_t(std::clamp(float(arrowLength_) + offset + 0.5f, float(INT32_MIN / 2), float(INT32_MAX / 2)));
    if (vertical_) {
        r.top = start;
        r.bottom = start + thumbLength_;
    } else {
        r.left = start;
        r.right = start + thumbLength_;
    }
    return r;
}

// --- Drawing ---------------------------------------------------------------------------------

void UBitmapScrollBar::drawPiece(UDrawPort& port, int32_t index, const URect& rect)
{
    UBitmap* piece = bitmaps_ ? bitmaps_->select(index) : nullptr;
    if (!piece || rect.isEmpty())
        return;
    const int32_t bw = piece->getWidth(), bh = piece->getHeight();
    if (!tile_) {
        port.drawBitmap(piece, URect(0, 0, bw, bh), rect, mode_);
        return;
    }
    if (vertical_) {
        // An empty tile would never advance the loop below.
        if (bh <= 0)
            return;
        int32_t y = rect.top;
        for (; y <= rect.bottom - bh; y += bh)
            port.drawBitmap(piece, URect(0, 0, bw, bh), URect(rect.left, y, rect.left + bw, y + bh), mode_);
        // The last tile is cut to what is left: 40 rows with a tile of 16 take two whole tiles and
        // the first 8 rows of a third.
        if (y < rect.bottom)
            port.drawBitmap(piece, URect(0, 0, bw, rect.bottom - y), URect(rect.left, y, rect.right, rect.bottom),
                            mode_);
    } else {
        if (bw <= 0)
            return;
        int32_t x = rect.left;
        for (; x <= rect.right - bw; x += bw)
            port.drawBitmap(piece, URect(0, 0, bw, bh), URect(x, rect.top, x + bw, rect.top + bh), mode_);
        if (x < rect.right)
            port.drawBitmap(piece, URect(0, 0, rect.right - x, bh), URect(x, rect.top, rect.right, rect.bottom),
                            mode_);
    }
}

void UBitmapScrollBar::drawArrow(UDrawPort& port, const URect& rect, bool second)
{
    UBitmap* arrow = bitmap(vertical_ ? (second ? kDown : kUp) : (second ? kRight : kLeft));
    if (!arrow)
        return;
    URect clip;
    port.getClipRect(clip);
    // The arrow may not paint outside its own rect or the clip already in force. The saved clip is
    // restored at the end because draw goes on using the same port.
    URect inside = rect;
    inside.intersect(clip);
    port.setClipRect(inside);
    const bool pressed = pressed_ == (second ? kLineForward : kLineBack);
    const int32_t a = arrowLength_, t = thickness_;
    URect source = vertical_ ? URect(0, 0, t, a) : URect(0, 0, a, t);
    // The second half of the bitmap is the pressed state, so the source moves one arrow length
    // along the axis: (0, 0, 16, 16) becomes (0, 16, 16, 32).
    if (pressed)
        source.offset(vertical_ ? 0 : a, vertical_ ? a : 0);
    port.drawBitmap(arrow, source, rect, mode_);
    port.setClipRect(clip);
}

void UBitmapScrollBar::drawTrack(UDrawPort& port, const URect& rect) { drawPiece(port, vertical_ ? kVTrack : kHTrack, rect); }

void UBitmapScrollBar::drawThumb(UDrawPort& port, URect r)
{
    UBitmap* capA = bitmap(vertical_ ? kVTopCap : kHLeftCap);
    UBitmap* capB = bitmap(vertical_ ? kVBottomCap : kHRightCap);
    // Each cap is drawn at its end and cut off the local copy of the rect, so the middle piece
    // gets the remainder: a thumb of 42 with caps of 4 leaves 34.
    if (capA) {
        port.drawBitmapAt(capA, UPoint(r.left, r.top), mode_);
        (vertical_ ? r.top : r.left) += vertical_ ? capA->getHeight() : capA->getWidth();
    }
    if (capB) {
        if (vertical_) {
            port.drawBitmapAt(capB, UPoint(r.left, r.bottom - capB->getHeight()), mode_);
            r.bottom -= capB->getHeight();
        } else {
            port.drawBitmapAt(capB, UPoint(r.right - capB->getWidth(), r.top), mode_);
            r.right -= capB->getWidth();
        }
    }
    drawPiece(port, vertical_ ? kVMiddle : kHMiddle, r);
}

void UBitmapScrollBar::draw(const URect& area)
{
    if (!bitmaps_)
        return;
    const int32_t w = getWidth(), h = getHeight(), a = arrowLength_;
    // The length may have changed since the last pass, and calcThumbRect relies on this value, so
    // it is refreshed before anything is laid out.
    trackLength_ = length() - 2 * a;
    UDrawPort port(this);
    port.focus();
    URect clip;
    port.getClipRect(clip);
    clip.intersect(area);
    port.setClipRect(clip);
    if (trackLength_ > 0) {
        squeezed_ = false;
        const URect track = vertical_ ? URect(0, a, w, h - a) : URect(a, 0, w - a, h);
        // A disabled bar shows its track and arrows but no thumb.
        if (getValue()->isEnabled()) {
            const URect thumb = calcThumbRect();
            if (thumbHidden_ || thumb == URect()) {
                drawTrack(port, track);
            } else {
                // The track is drawn in two pieces around the thumb, never beneath it. With the
                // thumb at 79 to 121 in a bar 200 long, they cover 16 to 79 and 121 to 184.
                URect before = track, after = track;
                if (vertical_) {
                    before.bottom = thumb.top;
                    after.top = thumb.bottom;
                } else {
                    before.right = thumb.left;
                    after.left = thumb.right;
                }
                drawTrack(port, before);
                drawTrack(port, after);
                drawThumb(port, thumb);
            }
        } else {
            drawTrack(port, track);
        }
        URect first, second;
        arrowRects(a, first, second);
        drawArrow(port, first, false);
        drawArrow(port, second, true);
    } else {
        // No track is left between the arrows, so each takes half of the bar. onMouseDown reads
        // this flag to hit test the same halves.
        squeezed_ = true;
        if (vertical_) {
            drawArrow(port, URect(0, 0, w, h / 2), false);
            drawArrow(port, URect(0, h / 2, w, h), true);
        } else {
            drawArrow(port, URect(0, 0, w / 2, h), false);
            drawArrow(port, URect(w / 2, 0, w, h), true);
        }
    }
}

bool UBitmapScrollBar::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred()) {
        invalidate(area);
        return true;
    }
    UBitmap* track = bitmap(vertical_ ? kVTrack : kHTrack);
    // What lies behind a keyed track shows through and has to be repainted first, which is the
    // window's job. The area is marked and the window's update is run at once.
    if (track && track->hasTransparentColor()) {
        invalidate(area);
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
        return true;
    }
    UDrawPort port(this, new UOffscreen(this, area), &area, 0);
    draw(area);
    return true;
}

void UBitmapScrollBar::onResized(const URect& oldBounds)
{
    // The track, the thumb and the second arrow all depend on the length, so the old picture
    // cannot be kept in part.
    invalidateAll();
    UControl::onResized(oldBounds);
}

// --- Mouse and wheel -------------------------------------------------------------------------

void UBitmapScrollBar::scrollMessage()
{
    // onMouseDown calls this before changeValue, so the window hears which way the bar scrolls
    // while the value still has its old position. Without a window there is no one to tell.
    UWindow* window = getWindow();
    if (!window)
        return;
    FMessage* message = new FMessage(vertical_ ? "VerticalScroll" : "HorizontalScroll");
    window->handleMessage(message);
    message->release();
}

int32_t UBitmapScrollBar::valueFor(Part part, int32_t m, int32_t grab)
{
    UValue* value = getValue();
    // The 64-bit copy lets a step go beyond the int32_t limits before clampToInt brings it back.
    // The result is not yet held to the value's minimum and maximum; the caller does that.
    const int64_t v = value->getValue();
    switch (part) {
    case kLineBack: return clampToInt(double(v - lineStep_));
    case kLineForward: return clampToInt(double(v + lineStep_));
    case kPageBack: return clampToInt(double(v - pageStep_));
    case kPageForward: return clampToInt(double(v + pageStep_));
    case kDrag: {
        const int32_t range = getRange();
        if (trackLength_ > thumbLength_) {
            // This reverses the placing in calcThumbRect: with the thumb gripped 21 pixels from
            // its start, a pointer at 100 gives 100 - 21 - 16 = 63, and 63 * 150 / 126 is 75 above
            // the minimum.
            const float at = float(range) * float(int64_t(m) - grab - arrowLength_) /
                             float(int64_t(trackLength_) - thumbLength_);
            return clampToInt(double(value->getMin()) + std::trunc(double(at + 0.5f)));
        }
        return value->getMin() + range / 2;
    }
    default: return int32_t(v);
    }
}

bool UBitmapScrollBar::onMouseDown(const UPoint& where)
{
    if (!bitmaps_)
        return true;
    // Half the length is rounded up so that an odd length leaves no gap: 31 gives 16, with arrows
    // at 0 to 16 and 15 to 31. The shared pixel goes to the first arrow, which is tested first.
    const int32_t a = squeezed_ ? int32_t(float(length()) * 0.5f + 0.5f) : arrowLength_;
    URect first, second;
    arrowRects(a, first, second);
    URect thumb = calcThumbRect();
    UValue* value = getValue();
    if (!value->isEnabled())
        return true;
    // A squeezed bar shows no thumb: its whole length is the two arrows.
    Part part;
    int32_t grab = 0;
    if (!squeezed_ && thumb.pointInside(where)) {
        part = kDrag;
        // Remembering where in the thumb it was gripped keeps the thumb from jumping to the
        // pointer when a drag begins.
        grab = along(where) - startOf(thumb);
    } else if (first.pointInside(where)) {
        part = kLineBack;
    } else if (second.pointInside(where)) {
        part = kLineForward;
    } else if (vertical_) {
        part = where.y < thumb.top ? kPageBack : where.y >= thumb.bottom ? kPageForward : kNone;
    } else {
        part = where.x < thumb.right ? kPageBack : where.x > thumb.left ? kPageForward : kNone;
    }
    if (part == kNone)
        return true;
    // Scroll messages, value changes and update passes run other code inside the loop, so the
    // control keeps itself alive until the closing release.
    retain();
    UController* controller = UController::getController();
    URect all;
    getLocalRect(all);
    int32_t m = along(where);
    bool firstStep = true;
    pressed_ = part;
    for (;;) {
        const int32_t t0 = UController::getMilliseconds();
        const int32_t before = startOf(thumb);
        // Within the limits first: a step the limits swallow changes nothing and tells no one.
        const int32_t next = std::clamp(valueFor(part, m, grab), value->getMin(), value->getMax());
        // The thumb is measured again only after a real change; its new place is needed for the
        // crossing test below.
        if (next != value->getValue()) {
            scrollMessage();
            value->changeValue(next);
            thumb = calcThumbRect();
        }
        UPoint now = where;
        if (controller) {
            controller->processUpdates();
            getMousePosition(now);
        }
        const int32_t n = along(now);
        if (part != kDrag) {
            // The edge watched is the thumb's start when paging back and its end otherwise. e0 is
            // that edge before the step and e1 after it.
            const int32_t lead = part == kPageBack ? 0 : thumbLength_;
            const int64_t e0 = int64_t(before) + lead, e1 = int64_t(startOf(thumb)) + lead;
            const int32_t s = sign(n - e1);
            // If the pointer is no longer on the same side of the edge, because it moved or the
            // thumb passed it, the press turns into a drag. Paging the example thumb from 79 to
            // 121 moves its end from 121 to 163, past a pointer at 150, so the drag starts with
            // grab 29.
            if (s != sign(m - e1) || s != sign(n - e0)) {
                part = kDrag;
                pressed_ = kDrag;
                grab = n - startOf(thumb);
            }
            update(all);
            // The wait is counted from t0, so the time spent on the step itself is part of it.
            // Updates keep running meanwhile, and releasing the button ends the wait early.
            const int32_t delay = firstStep ? kFirstDelay : kRepeatDelay;
            while (controller && getMouseButtons() != 0 && UController::getMilliseconds() - t0 < delay)
                controller->processUpdates();
        }
        firstStep = false;
        m = n;
        // The test comes after a full pass, so even the shortest click makes one step, and without
        // a controller there is exactly one.
        if (!controller || getMouseButtons() == 0)
            break;
        if (part == kDrag)
            pressed_ = kDrag;
    }
    // Clearing the part before the redraw lets drawArrow show the arrow unpressed again.
    pressed_ = kNone;
    update(all);
    release();
    return true;
}

bool UBitmapScrollBar::handleMessage(FMessage* message)
{
    if (!message || !message->is("Wheel"))
        return UControl::handleMessage(message);
    UValue* value = getValue();
    // A disabled or on/off value still consumes the wheel message; it does not go on to the base
    // class.
    if (!value->isEnabled() || value->getType() == UValue::kTypeOnOff)
        return true;
    int32_t d = message->getInt("Distance");
    // The two sign changes are independent, so a vertical bar with a reversed value ends up with
    // the original sign.
    if (value->getType() == UValue::kTypeReversedNumber)
        d = -d;
    if (vertical_)
        d = -d;
    // Short ranges move one step per message whatever the distance. The subtraction is done in
    // doubles so that wide limits cannot overflow.
    if (double(value->getMax()) - value->getMin() < 150) {
        if (d < 0)
            value->decrement();
        else
            value->increment();
        return true;
    }
    // Longer ranges move by one hundredth per unit of distance: 3 units on a range of 1000 is 30.
    // The clamp stops the movement at either end.
    value->setNormalized(std::clamp(value->getNormalized() + 0.01f * float(d), 0.0f, 1.0f));
    value->changeValue(value->getValue());
    return true;
}

void registerBitmapScrollBarClasses()
{
    registerClass<UBitmapScrollBar>(UControl::classRecord(), &createDefaultInstance<UBitmapScrollBar>);
}

} // namespace lumetra
