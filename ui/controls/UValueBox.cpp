/*
 * Shows one value as a text field with optional arrow buttons, a value bar and a popup slider, and
 * turns mouse, wheel and key input into changes of that value. Typed text is left to cell_, which
 * has to follow the value the base class holds, so setValue and the notification handler attach it
 * again. updateBounds takes the arrows and the bar off the text area, and the drawing and
 * hit-testing code adds them back from there. The direct gestures mostly go through step, which
 * wraps a change in beginChange and endChange. One mouse mode, shared by the boxes, decides what a
 * plain click does.
 */
#include "ui/controls/UValueBox.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UPopupSlider.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
constexpr int32_t kLedFrameColour = 7; // "Gray 50"
constexpr int32_t kBarOutline = 9;
constexpr int32_t kArrowElement = 8;
constexpr int32_t kArrowPressedElement = 9;
constexpr int32_t kPrimary = 1;
constexpr int32_t kSecondary = 4;
constexpr uint32_t kHorizontalPopup = 8;
constexpr uint32_t kVerticalPopup = 1;
constexpr uint32_t kSecondaryClicks = 0x08;

// Shared by the boxes and read at each click and focus question, so a new mode applies from the
// next one. 0 edits text, 1 repeats steps while the button is held, and other values step by
// dragging.
int32_t gMouseMode = 0;
UValueBox::PreferenceFiler gFiler = nullptr;

int64_t rangeOf(const UValue* value) { return int64_t(value->getMax()) - int64_t(value->getMin()); }

UController* controller() { return UController::getController(); }

uint32_t modifiers()
{
    UController* c = controller();
    return c ? c->getModifiers() : 0;
}

// Without a controller the click counts as primary, so callers need no case of their own for that.
int32_t clickButton()
{
    UController* c = controller();
    return c ? c->getClickButton() : kPrimary;
}

void fill(UDrawPort& port, const URect& r, const UColor& colour)
{
    // The bipolar bar asks for rectangles without width when the value is near the centre; they
    // end here.
    if (r.isEmpty())
        return;
    port.setBrush(UBrush(colour));
    port.fillRect(r);
}
} // namespace

// Only attaches the cell; initDefaults is not run on this path.
UValueBox::UValueBox() { cell_.attach(this, getValue()); }

UValueBox::UValueBox(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset)
    : UTextDisplay(frame, style, value, name, inset)
{
    // The rest of the class uses the value without a null test, so a box created without one gets
    // its own, 0..100. The base setter is named explicitly because initDefaults attaches the cell
    // afterwards. The creator's count is given up only once the base has taken the value.
    if (!value) {
        auto* own = new UIntValue(0, 100);
        UTextDisplay::setValue(own);
        own->release();
    }
    initDefaults();
}

UValueBox::UValueBox(const URect& frame, uint32_t style, int32_t initial, int32_t min, int32_t max, const char* name,
                     int32_t inset)
    : UTextDisplay(frame, style, nullptr, name, inset)
{
    auto* own = new UIntValue(min, max);
    own->setValue(initial);
    // The value is new: its first notifications carry nothing anyone waits for.
    FDependencies::getTable().flushDeferred(own);
    UTextDisplay::setValue(own);
    own->release();
    initDefaults();
}

// The edit is closed here, while the box's own members and its base still exist.
UValueBox::~UValueBox() { cell_.endEdit(); }

bool UValueBox::initDefaults()
{
    UTextDisplay::initDefaults();
    if (!getName().isEmpty() && !(style_ & kFixedFrame))
        sizeToChildren(0, 0);
    // Needed also when no fitting took place, and it must follow the fitting because that may have
    // changed the frame.
    updateBounds();
    cell_.attach(this, getValue());
    setWantsFocus(true);
    setFlag(kSecondaryClicks, true);
    const UValue* value = getValue();
    // The value a Command-click restores is the middle of the range at this moment: 0..100 gives
    // 50, and 0..1 gives 0 because the halving truncates. setValue does not compute it again for a
    // new value.
    defaultValue_ = int32_t(value->getMin() + rangeOf(value) / 2);
    return true;
}

void UValueBox::updateBounds()
{
    // The subtractions below are relative, so they rely on this call setting bounds_ anew;
    // otherwise repeated calls would shrink the text area each time.
    UTextDisplay::updateBounds();
    if (!(style_ & kNoArrows))
        bounds_.right -= arrowWidth();
    if (style_ & kValueBar)
        bounds_.bottom -= kBarHeight;
}

void UValueBox::sizeToChildren(int32_t, int32_t)
{
    if (getName().isEmpty())
        return;
    // The width is built outwards from the text area, so bounds_ has to match the current frame
    // and style first. Both arguments are ignored.
    updateBounds();
    UScheme& scheme = controlScheme(*this);
    const UFont& font = scheme.getFont(isLed() ? SchemeFont::kSmallLabelFont : SchemeFont::kLabelFont);
    int32_t w = bounds_.getWidth() + measureTextWidth(font, getName().text()) + 4;
    w += isLed() ? 6 : 2 * scheme.getMetric(SchemeMetric::kDataFieldBorder) + kArrowWidth;
    const int32_t h = frame_.getHeight() + ((style_ & kValueBar) ? kBarHeight : 0);
    if (w == frame_.getWidth() && h == frame_.getHeight())
        return;
    // The top left corner stays in place; the box grows or shrinks to the right and downwards.
    URect f = frame_;
    f.right = f.left + w;
    f.bottom = f.top + h;
    applyFittedFrame(f);
}

// --- Drawing ------------------------------------------------------------------------------

URect UValueBox::getArrowColumn() const
{
    // The column starts where the text area ends, with a gap of 3 unless the box is in LED style.
    // updateBounds took the bar height off the bottom, so it is added back to let the arrows reach
    // down beside the bar.
    URect column(bounds_.right + (isLed() ? 0 : 3), bounds_.top, bounds_.right + arrowWidth(), bounds_.bottom);
    if (style_ & kValueBar)
        column.bottom += kBarHeight;
    return column;
}

URect UValueBox::getValueBarStrip() const
{
    // In a framed box the strip reaches into the border on both sides, all but one pixel of it: a
    // border of 3 widens it by 2 left and right.
    const int32_t grow = isFramed() ? controlScheme(*this).getMetric(SchemeMetric::kDataFieldBorder) - 1 : 0;
    return URect(bounds_.left - grow, bounds_.bottom, bounds_.right + grow, bounds_.bottom + kBarHeight);
}

bool UValueBox::drawBackground(const URect&)
{
    const bool bar = (style_ & kValueBar) != 0;
    if ((style_ & kNoArrows) && !isFramed() && !bar && getName().isEmpty())
        return true;
    UDrawPort port(this);
    port.focus();
    // Undoes the subtractions of updateBounds, so that the frame encloses the text, the arrows and
    // the bar together.
    URect area = bounds_;
    if (!(style_ & kNoArrows))
        area.right += arrowWidth();
    if (bar)
        area.bottom += kBarHeight;
    UScheme& scheme = controlScheme(*this);
    if (isLed()) {
        if (!(style_ & kNoArrows))
            drawArrows(0);
        // Only the bottom and right edges are drawn, as one line with a corner.
        if (isFramed()) {
            port.setPen(UPen(UColor(kLedFrameColour)));
            port.moveTo(UPoint(area.left, area.bottom));
            port.lineTo(UPoint(area.right, area.bottom));
            port.lineTo(UPoint(area.right, area.top));
        }
    } else {
        // The frame element covers the arrow column too, so it has to be drawn before the arrows.
        if (isFramed()) {
            const int32_t m = scheme.getMetric(SchemeMetric::kDataFieldBorder);
            URect around = area;
            around.inset(-m, -m);
            scheme.drawElement(&port, around, valueEnabled() ? 6 : 7, nullptr);
        }
        if (!(style_ & kNoArrows))
            drawArrows(0);
    }
    if (bar)
        drawValueBar();
    if (!getName().isEmpty())
        drawLabel(port, getLabelBox());
    return true;
}

URect UValueBox::getLabelBox() const
{
    URect box = bounds_;
    if (!(style_ & kNoArrows))
        box.right += arrowWidth();
    return box;
}

// pressed is 0 for neither arrow, 1 for the upper and 2 for the lower. In LED style it changes
// nothing, as no button faces are drawn there, which is why trackArrows skips its redraws.
void UValueBox::drawArrows(int32_t pressed)
{
    UDrawPort port(this);
    port.focus();
    UScheme& scheme = controlScheme(*this);
    const URect column = getArrowColumn();
    // With an odd height the lower half gets the spare row: 15 rows split into 7 and 8.
    const int32_t mid = column.top + column.getHeight() / 2;
    const URect upper(column.left, column.top, column.right, mid), lower(column.left, mid, column.right, column.bottom);
    if (!isLed()) {
        scheme.drawElement(&port, upper, pressed == 1 ? kArrowPressedElement : kArrowElement, nullptr);
        scheme.drawElement(&port, lower, pressed == 2 ? kArrowPressedElement : kArrowElement, nullptr);
    }
    const UColor ink = isLed() ? getEffectiveFont().getColor() : UColor(int(UColor::kBlack));
    const int32_t cx = column.left + column.getWidth() / 2;
    const int32_t up = (upper.top + upper.bottom) / 2 - 1, down = (lower.top + lower.bottom) / 2 - 1;
    // Builds both triangles from strips one pixel high: the upper one is 1, 3, then 5 wide, the
    // lower one 5, 3, then 1.
    for (int32_t row = 0; row < 3; ++row) {
        fill(port, URect(cx - row, up + row, cx + row + 1, up + row + 1), ink);
        fill(port, URect(cx - 2 + row, down + row, cx + 3 - row, down + row + 1), ink);
    }
}

// Opens a port of its own because it is called not only while the background is drawn but also
// straight from a change notification.
void UValueBox::drawValueBar()
{
    UDrawPort port(this);
    port.focus();
    UScheme& scheme = controlScheme(*this);
    const URect strip = getValueBarStrip();
    port.setPen(UPen(scheme.getColor(kBarOutline)));
    port.frameRect(strip);
    URect inside = strip;
    inside.inset(1, 1);
    // Holds back one column for the marker, which at the maximum ends one past this edge. With an
    // inside width of 103, w is 100, p is 101 and the marker covers 101 to 104.
    inside.right -= 1;
    fill(port, inside, UColor(kBarBack));
    const UValue* value = getValue();
    const int64_t range = rangeOf(value);
    // A range of one single value has no position and would divide by zero below; the bar stays
    // empty, without a marker.
    if (range == 0)
        return;
    const int32_t w = inside.getWidth() - 3;
    const double at = double(int64_t(value->getValue()) - value->getMin()) / double(range);
    // p is the left edge of the marker, counted from the inside's left: with w = 100, the value 50
    // in 0..100 gives 51.
    const int32_t p = int32_t(double(w) * at) + 1;
    UColor lit;
    scheme.getColorOrDefault("valuebar", UColor::kGreen, lit);
    const int32_t x = inside.left;
    auto span = [&](int32_t from, int32_t to) { return URect(x + from, inside.top, x + to, inside.bottom); };
    // Lights the stretch between the centre and the marker. With w = 100 and c = 50, the value 75
    // gives p = 76 and lights 50 to 76; the value 25 gives p = 26 and lights 29 to 50, starting
    // after the marker's three columns.
    if (style_ & kBipolarBar) {
        const int32_t c = w / 2;
        fill(port, p > c ? span(c, p) : span(p + 3, c), lit);
    } else {
        fill(port, span(0, p), lit);
    }
    fill(port, span(p, p + 3), UColor(kBarMarker));
}

void UValueBox::draw(const URect& area)
{
    // During an edit the cell draws the text in place of the base. The port that clears the area
    // lives in its own block, so it is gone before the cell draws.
    if (!cell_.isEditing()) {
        UTextDisplay::draw(area);
        return;
    }
    {
        UDrawPort port(this);
        URect all;
        getLocalRect(all);
        port.setBrush(getEffectiveBrush());
        port.fillRect(all);
    }
    cell_.draw();
}

bool UValueBox::update(const URect& area)
{
    if (cell_.refresh())
        return true;
    return UTextDisplay::update(area);
}

// Receives the value's notifications, unlike the overload above, which takes an area to refresh.
void UValueBox::update(CmObject* sender, int32_t hint)
{
    UValue* value = getValue();
    const bool dying = sender && sender == value && hint == UValue::kHintDestroyed;
    // The cell loses the value before its edit ends, so that ending the edit cannot write into a
    // value that is being destroyed.
    if (dying && cell_.isEditing()) {
        cell_.setValue(nullptr);
        cell_.endEdit();
    }
    // The bar is redrawn at once, but not while the box is hidden or its updates are deferred.
    if (sender == value && hint == UValue::kHintChanged && isShown() && (style_ & kValueBar) && !isUpdateDeferred())
        drawValueBar();
    UTextDisplay::update(sender, hint);
    // Only after the base has dealt with the loss is it known which value the box holds now.
    if (dying)
        cell_.setValue(getValue());
}

void UValueBox::setValue(UValue* value)
{
    UTextDisplay::setValue(value);
    // Asks the base what it holds instead of passing the argument on, so the cell and the box
    // cannot differ.
    cell_.setValue(getValue());
}

// --- User changes -------------------------------------------------------------------------

bool UValueBox::isBracketed() const { return (style_ & kBracketChanges) || getValue()->wantsEditBrackets(); }

// Opens the edit and then runs changeValue with the value's own integer, because that path calls
// the owner even when nothing changed. The owner thus hears of the start before the first real
// change. Each call needs a matching endChange.
void UValueBox::beginChange()
{
    if (!isBracketed())
        return;
    UValue* value = getValue();
    value->beginEdit();
    value->changeValue(value->getValue());
}

// Ends the edit first, so the owner's closing update arrives after it. The bracket condition is
// tested anew here and must not change between the two calls, or the pair would be uneven.
void UValueBox::endChange()
{
    if (!isBracketed())
        return;
    UValue* value = getValue();
    value->endEdit();
    value->changeValue(value->getValue());
}

void UValueBox::step(int32_t n)
{
    UValue* value = getValue();
    beginChange();
    // Single steps would take too long in a wide range, so each step moves 1 percent of it: 1000
    // in a range of 100000. A value that asks for wheel steps is exempt. The owner is called
    // directly here, also when the value already sits at its limit.
    if (!value->wheelSteps() && rangeOf(value) >= UControl::kWheelFractionRange) {
        const float p = std::clamp(float(double(value->getNormalized()) + n * 0.01), 0.0f, 1.0f);
        value->setNormalized(p);
        if (CmObject* owner = value->getOwner())
            owner->update(value, UValue::kHintChanged);
    } else {
        // One call per step, so step(-3) makes three decrements, and those at the limit do
        // nothing.
        for (int32_t i = 0; i < std::abs(n); ++i) {
            if (n < 0)
                value->decrement();
            else
                value->increment();
        }
    }
    endChange();
}

bool UValueBox::resetOnCommandClick()
{
    if (!(modifiers() & UKeyCode::kCommand))
        return false;
    UValue* value = getValue();
    if (value->getValue() != defaultValue_) {
        beginChange();
        value->changeValue(defaultValue_);
        endChange();
    }
    // The click is used up also when the value already had its default; callers stop on true.
    return true;
}

void UValueBox::openPopupSlider(bool horizontal)
{
    UPoint anchor = horizontal ? UPoint(bounds_.left - 20, bounds_.bottom + kBarHeight)
                               : UPoint(bounds_.right + 10, bounds_.top - 20);
    // The anchor was computed from bounds_ in frame coordinates, while the popup is placed in
    // global ones.
    frameToGlobal(anchor);
    runPopupSlider(*this, anchor, horizontal ? kHorizontalPopup : kVerticalPopup);
}

// --- Mouse --------------------------------------------------------------------------------

bool UValueBox::inBarZone(const UPoint& where) const
{
    // Looks at the height only: the bottom kBarHeight rows, without the row at getHeight() itself.
    // The horizontal position is not tested.
    return where.y >= getHeight() - kBarHeight && where.y < getHeight();
}

bool UValueBox::onMouseDown(const UPoint& where)
{
    UValue* value = getValue();
    // A disabled value swallows the click, so none of the cases below can change it.
    if (!value->isEnabled())
        return true;
    const int32_t button = clickButton();
    // The bar comes before the mouse modes, so it opens its slider in each of them.
    if ((style_ & kValueBar) && button == kPrimary && inBarZone(where)) {
        if (resetOnCommandClick())
            return false;
        openPopupSlider(true);
        return true;
    }
    if ((style_ & kPopupOnClick) && button == kPrimary) {
        openPopupSlider(false);
        return true;
    }
    // Compares for equality, so Option together with another modifier does not open the slider.
    if (modifiers() == UKeyCode::kOption && !(style_ & kValueBar) && !(style_ & kNoOptionPopup)) {
        openPopupSlider(false);
        return true;
    }
    // Here the primary button opens the slider, which leaves the secondary one for the text cell.
    // Standing before the mode test, this holds in every mouse mode.
    if ((style_ & kPopupOnClick) && button == kSecondary)
        return cell_.handleClick(where);
    if (gMouseMode == 0) {
        if (button == kSecondary)
            return false;
        return cell_.handleClick(where);
    }
    UController* c = controller();
    // In these modes wantsFocus refuses, so a double click sets the focus explicitly to let the
    // user type.
    if (c && c->isDoubleClick()) {
        if (c->getFocusView() != this)
            c->setFocusView(this);
        return true;
    }
    if (gMouseMode == 1) {
        repeatSteps(button == kSecondary ? 1 : -1);
        return true;
    }
    if (button == kPrimary) {
        dragSteps();
        return true;
    }
    return cell_.handleClick(where);
}

void UValueBox::repeatSteps(int32_t n)
{
    UController* c = controller();
    step(n);
    int32_t next = UController::getMilliseconds() + kModeOneDelays[0];
    int32_t delay = 1;
    while (c && getMouseButtons() != 0 && c->processUpdates()) {
        if (UController::getMilliseconds() - next < 0)
            continue;
        step(n);
        // Counts on from the planned time, not from now, so steps delayed by slow updates are
        // caught up. The waits are kModeOneDelays[0], then [1], then [2] for as long as the button
        // is held.
        next += kModeOneDelays[delay];
        delay = std::min(delay + 1, 2);
    }
}

void UValueBox::dragSteps()
{
    UController* c = controller();
    UPoint last;
    getMousePosition(last);
    int32_t accumulator = 0;
    bool moved = false;
    while (c && getMouseButtons() != 0 && c->processUpdates()) {
        UPoint now;
        getMousePosition(now);
        if (now.y == last.y)
            continue;
        // Moving up counts as positive, since y grows downwards.
        accumulator += last.y - now.y;
        last = now;
        // The first movement gives one step at once, however short, and leaves the accumulator as
        // it is. After that three pixels make a step: 2 up gives the first step, 2 more make 4,
        // which gives one step and keeps 1.
        if (!moved) {
            moved = true;
            step(accumulator > 0 ? 1 : -1);
            continue;
        }
        const int32_t steps = accumulator / 3;
        if (steps != 0) {
            step(steps);
            accumulator -= steps * 3;
        }
    }
}

bool UValueBox::onBorderMouseDown(const UPoint& where)
{
    // Tested first, so a Command-click on an arrow resets the value instead of stepping it.
    if (resetOnCommandClick())
        return false;
    if (!(style_ & kNoArrows)) {
        const int32_t h = frame_.getHeight();
        // These rectangles are in frame coordinates and split the full frame height, so the
        // clickable halves reach beyond the drawn column.
        const URect upper(bounds_.right, 0, bounds_.right + kArrowWidth, h / 2);
        const URect lower(bounds_.right, h / 2, bounds_.right + kArrowWidth, h);
        if (upper.pointInside(where) || lower.pointInside(where))
            return trackArrows(where);
    }
    if ((style_ & kValueBar) && URect(0, bounds_.bottom, frame_.getWidth(), bounds_.bottom + kBarHeight).pointInside(where)) {
        openPopupSlider(true);
        return true;
    }
    return false;
}

bool UValueBox::trackArrows(const UPoint& where)
{
    UController* c = controller();
    UValue* value = getValue();
    const int32_t h = frame_.getHeight();
    const URect upper(bounds_.right, 0, bounds_.right + kArrowWidth, h / 2);
    const URect lower(bounds_.right, h / 2, bounds_.right + kArrowWidth, h);
    UPoint at = where;
    // No real state equals -1, so the first pass always draws the arrows outside LED style.
    int32_t shown = -1;
    // Due immediately, so the press itself steps once; the next step waits kArrowFirstRepeatMs and
    // later ones kArrowRepeatMs. With the pointer off both arrows the timing runs on without
    // stepping.
    int32_t next = UController::getMilliseconds();
    int32_t delay = kArrowFirstRepeatMs;
    for (;;) {
        const int32_t pressed = upper.pointInside(at) ? 1 : lower.pointInside(at) ? 2 : 0;
        if (pressed != shown && !isLed())
            drawArrows(pressed);
        shown = pressed;
        if (UController::getMilliseconds() - next >= 0) {
            if (pressed == 1)
                value->increment();
            else if (pressed == 2)
                value->decrement();
            next += delay;
            delay = kArrowRepeatMs;
        }
        // Tested at the end of the loop, so a click already released on arrival still gives its
        // one step.
        if (!c || getMouseButtons() == 0 || !c->processUpdates())
            break;
        getMousePosition(at);
        at.x += bounds_.left; // to frame coordinates
        at.y += bounds_.top;
    }
    if (!isLed())
        drawArrows(0);
    return true;
}

// --- Keys and focus -----------------------------------------------------------------------

bool UValueBox::onKeyDown(const UKeyCode& key)
{
    UValue* value = getValue();
    if (key.modifiers == UKeyCode::kCommand) {
        if (key.character == '+') {
            value->increment();
            return true;
        }
        if (key.character == '-') {
            value->decrement();
            return true;
        }
        return cell_.handleKey(key);
    }
    // -1 marks a jump to a limit, other counts are numbers of single steps. End goes to the
    // minimum and Home to the maximum.
    int32_t count = 0;
    switch (key.virtualKey) {
    case UKeyCode::kEnd:
    case UKeyCode::kHome: count = -1; break;
    case UKeyCode::kUp:
    case UKeyCode::kDown: count = 1; break;
    case UKeyCode::kPageUp:
    case UKeyCode::kPageDown: count = 10; break;
    default: return cell_.handleKey(key);
    }
    beginChange();
    if (count < 0) {
        value->changeValue(key.virtualKey == UKeyCode::kEnd ? value->getMin() : value->getMax());
    } else {
        const bool up = key.virtualKey == UKeyCode::kUp || key.virtualKey == UKeyCode::kPageUp;
        // Uses the value's own step even in wide ranges, where step would move by 1 percent. Page
        // keys make ten such steps inside one bracket.
        for (int32_t i = 0; i < count; ++i) {
            if (up)
                value->increment();
            else
                value->decrement();
        }
    }
    endChange();
    return true;
}

bool UValueBox::onKeyUp(const UKeyCode& key) { return cell_.handleKeyUp(key); }

bool UValueBox::wantsFocus() const
{
    if (gMouseMode != 0 || !(flags_ & kWantFocus))
        return false;
    UController* c = controller();
    // A primary press on the bar is meant for the slider, so it must not take the focus and start
    // a text edit. The press position is global and is converted before the test.
    if (c && (style_ & kValueBar) && c->getClickButton() == kPrimary) {
        UPoint down;
        c->getMouseDownPosition(down);
        globalToLocal(down);
        if (containsPoint(down) && inBarZone(down))
            return false;
    }
    return true;
}

// Focus is what opens the cell for typing, with the font and alignment in force at that moment.
void UValueBox::onFocusGained() { cell_.beginEdit(getEffectiveFont(), getAlignment()); }

void UValueBox::onFocusLost() { cell_.endEdit(); }

bool UValueBox::handleMessage(FMessage* message)
{
    if (!message || !message->is("Wheel"))
        return UTextDisplay::handleMessage(message);
    UValue* value = getValue();
    if (value->isEnabled()) {
        int32_t distance = message->getInt("Distance");
        if (value->getType() == UValue::kTypeReversedNumber)
            distance = -distance;
        // Only the direction counts: distances of 1 and 5 both give one step up, and anything
        // below 1, zero included, one step down. A reversed number has its sign turned first.
        step(distance >= 1 ? 1 : -1);
    }
    return true;
}

// --- The mouse-mode preference ------------------------------------------------------------

int32_t UValueBox::getMouseMode() { return gMouseMode; }
void UValueBox::setMouseMode(int32_t mode) { gMouseMode = mode; }
void UValueBox::setPreferenceFiler(PreferenceFiler filer) { gFiler = filer; }

void UValueBox::registerMouseModePreference()
{
    // The filer has to be set before this call; without it nothing is registered.
    if (!gFiler)
        return;
    // The order is part of the meaning: the chosen index is used directly as the mouse mode, 0 to
    // 2.
    const char* const texts[] = {tr("Textinput on Left-Click"), tr("Increment/Decrement on Left/Right-Click"),
                                 tr("Increment/Decrement on Left-Click and Drag"), nullptr};
    auto* list = new UStringListValue(texts);
    const char* const folders[] = {tr("User Interface"), tr("Controls"), nullptr};
    const PreferenceRequest request{2, tr("Valuebox/TimeControl Mode"), &UValueBox::mouseModeChanged, kMouseModeTag,
                                    list, "UValueBox", "Mouse Mode", folders};
    // A filer that answers true keeps the list; otherwise the count from its creation is given up
    // here.
    if (!gFiler(request))
        list->release();
}

// Works in both directions: flag 0 copies the current mode into the value, other flags take the
// mode from it. Values with a different tag are ignored.
void UValueBox::mouseModeChanged(UValue* value, int32_t flag)
{
    if (!value || value->getTag() != kMouseModeTag)
        return;
    if (flag == 0)
        value->setValue(gMouseMode);
    else if (value->getValue() != gMouseMode)
        gMouseMode = value->getValue();
}

void registerValueBoxClasses()
{
    registerClass<UValueBox>(UTextDisplay::classRecord(), &createDefaultInstance<UValueBox>);
}

} // namespace lumetra
