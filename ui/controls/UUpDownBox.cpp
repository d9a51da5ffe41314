/*
 * Draws and tracks a control of one or two arrow buttons that edits a UValue. The style bits
 * choose the form, and both draw and onMouseDown branch on isTwoButtons first. A press stays
 * inside onMouseDown in a loop of its own, which calls processUpdates so that windows keep
 * repainting, until the mouse button is up. Pressed looks are painted directly during that loop,
 * while draw paints the released two-button look and takes the one-button look from the value. The
 * half rectangles serve drawing and hit testing alike, so the two agree.
 */
#include "ui/controls/UUpDownBox.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {
constexpr int32_t kBrushLed = SchemeElement::kDataFieldLedBack; // 34
constexpr int32_t kBrushFace = SchemeElement::kButtonFace;      // 0
constexpr int32_t kSmallBevel = 8;
constexpr int32_t kSmallBevelPressed = 9;
constexpr int32_t kBevelPressed = 5;

// Right and bottom edges are excluded, so a point on the line between the halves belongs to one
// half: at width 20, x = 10 lies in B.
bool holds(const URect& r, const UPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
} // namespace

UUpDownBox::UUpDownBox() = default;

UUpDownBox::UUpDownBox(const URect& frame, uint32_t style, UValue* value, const char* name)
    : UControl(frame, name, value), arrowColor_(int(UColor::kBlack)), style_(style)
{
    updateBounds();
    if (style_ & kLedLook)
        arrowColor_ = UColor(int(UColor::kWhite));
}

UUpDownBox::~UUpDownBox() = default;

void UUpDownBox::stepDown() { getValue()->decrement(); }
void UUpDownBox::stepUp() { getValue()->increment(); }

URect UUpDownBox::getHalfA() const
{
    // Integer division leaves the odd pixel to B: a width of 21 gives A 0..10 and B 10..21.
    const int32_t w = getWidth(), h = getHeight();
    return (style_ & kStacked) ? URect(0, 0, w, h / 2) : URect(0, 0, w / 2, h);
}

URect UUpDownBox::getHalfB() const
{
    const int32_t w = getWidth(), h = getHeight();
    return (style_ & kStacked) ? URect(0, h / 2, w, h) : URect(w / 2, 0, w, h);
}

// The size s is the distance from base to tip, and the base is 2 * s long. Up with s = 4 gives
// (4,0), (8,4), (0,4).
void UUpDownBox::makeTriangle(Direction direction, int32_t s, UPolygon& out)
{
    UPoint p[3];
    switch (direction) {
    case Direction::kUp: p[0] = UPoint(s, 0), p[1] = UPoint(2 * s, s), p[2] = UPoint(0, s); break;
    case Direction::kDown: p[0] = UPoint(s, s), p[1] = UPoint(2 * s, 0), p[2] = UPoint(0, 0); break;
    case Direction::kLeft: p[0] = UPoint(0, s), p[1] = UPoint(s, 0), p[2] = UPoint(s, 2 * s); break;
    case Direction::kRight: p[0] = UPoint(0, 0), p[1] = UPoint(s, s), p[2] = UPoint(0, 2 * s); break;
    }
    out.moveTo(p[0]);
    out.lineTo(p[1]);
    out.lineTo(p[2]);
    out.lineTo(p[0]);
}

void UUpDownBox::drawTriangle(UDrawPort& port, Direction direction, int32_t size, const URect& in, int32_t dx,
                              int32_t dy) const
{
    UPolygon triangle;
    makeTriangle(direction, size, triangle);
    const bool across = direction == Direction::kUp || direction == Direction::kDown;
    // This box repeats the bounds makeTriangle produces from the origin, so after centring, its
    // left and top are the offset the triangle needs.
    URect box(0, 0, across ? 2 * size : size, across ? size : 2 * size);
    box.center(in);
    triangle.offset(box.left + dx, box.top + dy);
    port.setPen(UPen(arrowColor_));
    port.setBrush(UBrush(arrowColor_));
    port.fillPolygon(triangle);
    port.framePolygon(triangle);
}

void UUpDownBox::draw(const URect&)
{
    if (style_ & kInvisible)
        return;
    UScheme& scheme = controlScheme(*this);
    const bool led = (style_ & kLedLook) != 0;
    const UBrush background = scheme.getBrush(led ? kBrushLed : kBrushFace);
    UDrawPort port(this);
    const int32_t w = getWidth(), h = getHeight();
    if (!isTwoButtons()) {
        const URect all(0, 0, w, h);
        const bool pressed = getValue()->getValue() != 0;
        port.setBrush(background);
        port.fillRect(all);
        if (!led)
            scheme.drawElement(&port, all, pressed ? kSmallBevelPressed : kSmallBevel, nullptr);
        // A fifth of the shorter side: a 20 by 15 button gets an arrow of size 3, six pixels along
        // its base.
        const int32_t s = std::min(w / 5, h / 5);
        // The arrow sits one pixel up when released and one pixel right when pressed, moving with
        // the bevel.
        const int32_t dx = pressed ? 1 : 0, dy = pressed ? 0 : -1;
        // If several arrow bits are set, the first match wins in the order up, down, left, right;
        // with none set no arrow is drawn.
        if (style_ & kArrowUp)
            drawTriangle(port, Direction::kUp, s, all, dx, dy);
        else if (style_ & kArrowDown)
            drawTriangle(port, Direction::kDown, s, all, dx, dy);
        else if (style_ & kArrowLeft)
            drawTriangle(port, Direction::kLeft, s, all, dx, dy);
        else if (style_ & kArrowRight)
            drawTriangle(port, Direction::kRight, s, all, dx, dy);
        return;
    }
    const URect a = getHalfA(), b = getHalfB();
    for (const URect& half : {a, b}) {
        port.setBrush(background);
        port.fillRect(half);
        if (!led)
            scheme.drawElement(&port, half, kSmallBevel, nullptr);
    }
    const int32_t s = std::min(a.getWidth() / 3, a.getHeight() / 3);
    const int32_t shift = led ? 0 : -1;
    const bool stacked = (style_ & kStacked) != 0;
    drawTriangle(port, stacked ? Direction::kUp : Direction::kLeft, s, a, shift, shift);
    drawTriangle(port, stacked ? Direction::kDown : Direction::kRight, s, b, shift, shift);
}

bool UUpDownBox::update(const URect& area)
{
    if (style_ & kInvisible)
        return false;
    return UView::update(area);
}

// Paints the pressed bevel at once, outside the normal draw, and covers the arrow of that half
// until the next redraw.
void UUpDownBox::drawPressedHalf(const URect& half)
{
    UDrawPort port(this);
    controlScheme(*this).drawElement(&port, half, kBevelPressed, nullptr);
}

bool UUpDownBox::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    UValue* value = getValue();
    const bool invisible = (style_ & kInvisible) != 0;
    if (!isTwoButtons()) {
        if (!invisible)
            drawPressedHalf(URect(0, 0, getWidth(), getHeight()));
        // changeValue notifies the owner as well, so it hears of the press before the loop starts.
        value->changeValue(value->getMax());
        const int32_t pressedAt = UController::getMilliseconds();
        int32_t nextPulse = pressedAt + kPulseStartMs;
        while (controller && getMouseButtons() != 0 && controller->processUpdates()) {
            // Due times advance from the schedule and not from the clock: pulses fall due at 300,
            // 350 and 400 ms, and a late pass is caught up by the next ones.
            if ((style_ & kPulse) && UController::getMilliseconds() - nextPulse >= 0) {
                value->changeValue(value->getMin());
                value->changeValue(value->getMax());
                nextPulse += kPulseMs;
            }
        }
        // Reached without a controller too, so the value returns to its minimum in either case.
        value->changeValue(value->getMin());
        return true;
    }
    const bool stacked = (style_ & kStacked) != 0;
    // The stacked LED form gives no pressed feedback; the side-by-side LED form does.
    const bool drawsPress = !invisible && !(stacked && (style_ & kLedLook));
    const URect a = getHalfA(), b = getHalfB();
    int32_t t = UController::getMilliseconds();
    int32_t delay = kFirstRepeatMs;
    UPoint at = where;
    for (;;) {
        const bool inA = holds(a, at), inB = !inA && holds(b, at);
        if (drawsPress && (inA || inB))
            drawPressedHalf(inA ? a : b);
        const int32_t now = UController::getMilliseconds();
        // t starts at the press time, so the first pass steps immediately. Pressed at 1000, the
        // next steps fall due at 1200, 1250 and 1300.
        if (now - t >= 0) {
            // The upper or right half steps up, the lower or left half down.
            if (stacked ? inA : inB)
                stepUp();
            else if (stacked ? inB : inA)
                stepDown();
            // Counted from now, so a slow pass delays later steps and does not cause a burst. The
            // time also moves on while the mouse is outside both halves.
            t = now + delay;
            delay = kRepeatMs;
        }
        // Tested after the step, so even a click released at once has stepped the value.
        if (!controller || getMouseButtons() == 0 || !controller->processUpdates())
            break;
        // The half is chosen afresh from this position, so sliding to the other half while holding
        // reverses the direction.
        getMousePosition(at);
    }
    // Replaces the pressed bevels painted in the loop with the released look and its arrows.
    if (!invisible)
        invalidateAll();
    return true;
}

void registerUpDownBoxClasses()
{
    registerClass<UUpDownBox>(UControl::classRecord(), &createDefaultInstance<UUpDownBox>);
}

} // namespace lumetra
