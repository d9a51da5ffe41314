/*
 * Runs mouse, keyboard and drawing for controls whose state lives in a UValue, on at its maximum
 * and off at its minimum. A click enters at onMouseDown; trackMouse follows the button and then
 * changes the value by kind, while onKeyDown serves the Return key. USwitch turns value and flags
 * into one frame of a film strip, its subclasses add an overlay, blinking or a drawing callback,
 * and UTransparentButton draws with scheme pens instead. The hilite bit in flags_ is shared by
 * tracking, blinking and drawing, and a change of it shows only after a redraw.
 */
#include "ui/controls/USwitch.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UIEventCollection.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kCopyMode = 4;
constexpr int32_t kTransparentCopy = 3;
constexpr uint16_t kFocusPattern = 10; // drawn dotted

// A value made here carries a first reference that the constructor has to give back.
UValue* valueOrOnOff(UValue* value) { return value ? value : new UValue(); }

// A rect of the bitmap's size centred in the area (halves truncated).
// How much of a disabled switch's icon shows over its face.
constexpr int32_t kDisabledIconAlpha = 96;

// A bitmap 10 wide in an area 25 wide starts at 7. One 30 wide starts at -5 / 2 = -2 and sticks
// out on both sides.
URect centred(UBitmap* bitmap, const URect& area)
{
    const int32_t w = bitmap->getWidth(), h = bitmap->getHeight();
    const int32_t left = area.left + (area.getWidth() - w) / 2, top = area.top + (area.getHeight() - h) / 2;
    return URect(left, top, left + w, top + h);
}

} // namespace

// --- USwitchBase -------------------------------------------------------------------------

USwitchBase::USwitchBase() = default;

USwitchBase::USwitchBase(const URect& frame, UBitmap* icon, int16_t mode) : USwitchBase(frame, nullptr, icon, mode) {}

USwitchBase::USwitchBase(const URect& frame, UValue* value, UBitmap* icon, int16_t mode)
    : UControl(frame, nullptr, valueOrOnOff(value)), mode_(mode)
{
    // Tests the parameter, not getValue(): only a value created for this control has an extra
    // reference, and a caller's value keeps the caller's.
    if (!value)
        getValue()->release(); // the control keeps the only reference
    retainInto(icon_, icon);
}

USwitchBase::~USwitchBase() { retainInto(icon_, nullptr); }

void USwitchBase::setIcon(UBitmap* bitmap)
{
    // Only the picture changes here. The frame keeps its size, so a strip with other dimensions
    // needs USwitch::initDefaults to run again.
    retainInto(icon_, bitmap);
    invalidateAll();
}

// Callers read this once per gesture and keep the answer, so beginEdit and endEdit stay paired
// even if the value's wish changes meanwhile.
bool USwitchBase::isBracketed() const
{
    return (mode_ & kAlwaysBracket) || (getValue() && getValue()->wantsEditBrackets());
}

void USwitchBase::redrawNow()
{
    // The rect argument selects the drawing update, not the (sender, hint) one. It is virtual, so
    // USwitch and UTransparentButton choose between painting directly and going through the
    // window.
    URect all;
    getLocalRect(all);
    update(all);
}

void USwitchBase::waitForRelease()
{
    UController* controller = UController::getController();
    if (!controller)
        return;
    // Blocks until no button at all is down; a second button still held keeps it waiting.
    while (controller->getMouseButtons() != 0)
        controller->processUpdates();
}

// A modal loop: it returns only after the release, or at once with true when there is no
// controller. The hilite bit is clear on return in either case.
bool USwitchBase::track()
{
    setHiliteBit(true);
    redrawNow();
    UController* controller = UController::getController();
    UPoint at;
    // Half-open on the right and bottom: in a view 20 wide, x = 19 is inside and x = 20 is not.
    auto inLocalRect = [this](const UPoint& p) { return p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight(); };
    while (controller && controller->getMouseButtons() != 0) {
        getMousePosition(at);
        // Comparing the flags limits redraws to the moments when the pointer crosses the edge, not
        // every pass of the loop.
        const uint32_t before = flags_;
        setHiliteBit(inLocalRect(at));
        if (flags_ != before)
            redrawNow();
        controller->processUpdates();
    }
    // The pointer may have moved between the last pass and the release, so the decision rests on a
    // fresh position.
    if (controller)
        getMousePosition(at);
    const bool inside = !controller || inLocalRect(at);
    setHiliteBit(false);
    // Only an abandoned press is redrawn here; after a release inside, the caller goes on to
    // change the value.
    if (!inside)
        redrawNow();
    return inside;
}

// A push: the maximum while held (or for 130 ms from the Return key), then the minimum.
void USwitchBase::press(bool fromKey)
{
    // The value must not be null; trackMouse and onKeyDown both check it before calling.
    UValue* value = getValue();
    const bool bracketed = isBracketed();
    setHiliteBit(true);
    redrawNow();
    if (bracketed)
        value->beginEdit();
    value->changeValue(value->getMax());
    // A key press has no mouse button to wait for, so without the fixed delay the pressed look
    // would vanish at once.
    if (fromKey)
        UController::delayMilliseconds(kReturnHoldMs);
    else
        waitForRelease();
    // The edit closes before the value falls back, so the return to the minimum lies outside the
    // bracket.
    if (bracketed)
        value->endEdit();
    // The silent kind differs from the other pushes only in this step: it goes back through
    // setValue instead of changeValue.
    if (getKind() == kSilentPush)
        value->setValue(value->getMin());
    else
        value->changeValue(value->getMin());
    setHiliteBit(false);
    redrawNow();
}

bool USwitchBase::onMouseDown(const UPoint& where)
{
    // The outcome is dropped, so a click on a disabled switch also returns true; a caller that
    // needs the outcome calls trackMouse itself.
    trackMouse(where);
    return true;
}

bool USwitchBase::trackMouse(const UPoint&)
{
    UValue* value = getValue();
    if (!value || !value->isEnabled())
        return false;
    // Changing the value or running the menu can lead to code that lets go of this switch. The
    // extra reference keeps it alive to the end, and every exit below this point must release it.
    retain();
    // These switches act while the button is still down. kAlwaysBracket alone is not enough: such
    // a switch tracks first and brackets its change after the release.
    const bool immediate = (mode_ & kActOnPress) || value->wantsEditBrackets();
    const int32_t kind = getKind();
    // A pop-up skips tracking too, since its menu has to open on the press.
    if (!immediate && kind != kPopUp && !track()) {
        release();
        return false;
    }
    UIEventCollection& events = UIEventCollection::instance();
    switch (kind) {
    case kToggle: {
        const bool bracketed = isBracketed();
        if (bracketed) {
            value->beginEdit();
            value->changeValue(value->getValue());
        }
        // Anything below the maximum counts as off: with a range of 0 to 10, a value of 4 goes to
        // 10, and the next click takes it to 0.
        if (value->getValue() < value->getMax()) {
            events.fire(this, kSwitchOnEvent);
            value->changeValue(value->getMax());
        } else {
            events.fire(this, kSwitchOffEvent);
            value->changeValue(value->getMin());
        }
        if (bracketed) {
            // The new state must be painted before the wait, which blocks until the button is up
            // while the edit stays open.
            redrawNow();
            waitForRelease();
            value->endEdit();
            value->changeValue(value->getValue());
        }
        break;
    }
    // Clicking a switch that is already on fires the event and writes the maximum again; a click
    // never turns this kind off.
    case kSet:
        events.fire(this, kSwitchOnEvent);
        value->changeValue(value->getMax());
        redrawNow();
        break;
    case kPopUp: {
        // The lower left corner of the view, turned into global coordinates, so the menu hangs
        // below the switch.
        UPoint where(0, getHeight());
        localToGlobal(where);
        UOptionMenu::popUpValueMenu(where, value);
        redrawNow();
        break;
    }
    // Push, silent push, multi-state and any unlisted kind end up here.
    default: press(false); break;
    }
    release();
    return true;
}

bool USwitchBase::onKeyDown(const UKeyCode& key)
{
    UValue* value = getValue();
    if (key.virtualKey != UKeyCode::kReturn || !value)
        return false;
    // Return on a disabled switch is still reported as handled, though nothing changes.
    if (!value->isEnabled())
        return true;
    switch (getKind()) {
    case kToggle: {
        const bool bracketed = isBracketed();
        if (bracketed) {
            value->beginEdit();
            value->changeValue(value->getValue());
        }
        value->changeValue(value->getValue() < value->getMax() ? value->getMax() : value->getMin());
        if (bracketed) {
            redrawNow();
            // Stands in for the time a mouse button would be held, keeping the edit open for
            // kReturnHoldMs.
            UController::delayMilliseconds(kReturnHoldMs);
            value->endEdit();
            value->changeValue(value->getValue());
        }
        break;
    }
    case kPush:
    case kSet:
    case kSilentPush: press(true); break;
    default: break;
    }
    return true;
}

bool USwitchBase::onMouseEnter(const UPoint&)
{
    if (!(mode_ & kHoverLook))
        return false;
    // The flag records that the pointer is over the view; getLookIndex and
    // UTransparentButton::draw read it.
    setFlagged(true);
    return true;
}

bool USwitchBase::onMouseLeave(const UPoint&)
{
    if (mode_ & kHoverLook)
        setFlagged(false);
    return true;
}

void USwitchBase::drawFocusFrame(bool focused)
{
    if (!getValue() || !getValue()->isEnabled())
        return;
    URect all;
    getLocalRect(all);
    // The dotted line is removed by drawing the control over it. The draw methods here add it
    // again while isFocus() holds, so focus must already be gone.
    if (!focused) {
        draw(all);
        return;
    }
    // Three pixels in from each edge: a 40 by 20 view gives (3, 3, 36, 16), and one pixel further
    // right and down when pressed or nonzero.
    URect r(3, 3, getWidth() - 4, getHeight() - 4);
    if ((flags_ & kHilited) || getValue()->getValue() != 0)
        r.offset(1, 1);
    UDrawPort port(this);
    UPen pen(0);
    pen.pattern = kFocusPattern;
    port.setPen(pen);
    port.moveTo(UPoint(r.left, r.top));
    port.lineTo(UPoint(r.right, r.top));
    port.lineTo(UPoint(r.right, r.bottom));
    port.lineTo(UPoint(r.left, r.bottom));
    port.lineTo(UPoint(r.left, r.top));
}

// --- USwitch -----------------------------------------------------------------------------

USwitch::USwitch(const URect& frame, UBitmap* icon, int16_t mode) : USwitchBase(frame, icon, mode) { initDefaults(); }

USwitch::USwitch(const URect& frame, UValue* value, UBitmap* icon, int16_t mode) : USwitchBase(frame, value, icon, mode)
{
    initDefaults();
}

bool USwitch::initDefaults()
{
    // Needs the icon and mode that the base constructor has stored. With a strip, only the left
    // and top of the given frame survive; without one the frame stays as passed.
    UBitmap* strip = getIcon();
    if (!strip)
        return true;
    frame_.right = frame_.left + strip->getWidth();
    frame_.bottom = frame_.top + getFrameHeight();
    updateBounds();
    return true;
}

int32_t USwitch::getLookCount() const { return (getMode() & kHoverLook) ? 3 : 2; }

int32_t USwitch::getStateCount() const
{
    switch (getKind()) {
    case kToggle:
    case kSet:
    case kPopUp: return 2;
    // The value's maximum, at least one state.
    case kMultiState: return std::max(1, getValue() ? getValue()->getMax() : 1);
    default: return 1;
    }
}

// A strip 120 high for a toggle with hover look has 2 * 3 frames of 20 each. Zero means no icon,
// and draw then paints nothing.
int32_t USwitch::getFrameHeight() const
{
    UBitmap* strip = getIcon();
    return strip ? strip->getHeight() / (getStateCount() * getLookCount()) : 0;
}

int32_t USwitch::getStateIndex() const
{
    const UValue* value = getValue();
    // A disabled switch shows its first state whatever its value.
    if (!value || !value->isEnabled())
        return 0;
    switch (getKind()) {
    case kToggle:
    case kSet: return value->getValue() == value->getMax() ? 1 : 0;
    // Clamped: at the maximum the frame would lie past the strip.
    case kMultiState: return std::clamp(value->getValue(), 0, getStateCount() - 1);
    default: return 0;
    }
}

// The hilite bit wins over hover, and hover wins over the look that comes from the value.
int32_t USwitch::getLookIndex() const
{
    const UValue* value = getValue();
    int32_t look = 0;
    if (value) {
        const int32_t kind = getKind();
        // A push held at its maximum looks pressed even without the hilite bit.
        if ((kind == kPush || kind == kSilentPush) && value->getValue() == value->getMax())
            look = 1;
        else if (kind == kPopUp && value->getValue() > value->getMin())
            look = 1;
    }
    if (flags_ & kHilited)
        return 1;
    if ((getMode() & kHoverLook) && (flags_ & kFlagged))
        return 2;
    return look;
}

void USwitch::draw(const URect&)
{
    UBitmap* strip = getIcon();
    const int32_t h = getFrameHeight();
    if (!strip || h <= 0)
        return;
    UDrawPort port(this);
    // With hover looks and frames 20 high, a toggle that is on and under the pointer uses frame 1
    // * 3 + 2 = 5, so top is 100.
    const int32_t top = getFrameIndex() * h;
    port.drawBitmap(strip, URect(0, top, getWidth(), top + getHeight()), URect(0, 0, getWidth(), getHeight()),
                    kCopyMode);
    if (isFocus())
        drawFocusFrame(true);
}

bool USwitch::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area), true;
    // Where the strip is transparent, the background has to be repainted first. The area is
    // therefore invalidated and the window made to handle the update at once, instead of drawing
    // over the old picture.
    if (getIcon() && getIcon()->hasTransparentColor()) {
        invalidate(area);
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
        return true;
    }
    draw(area);
    return true;
}

bool USwitch::handleMessage(FMessage* message)
{
    // Refused before the base class can act on it.
    if (message && message->is("Wheel"))
        return false;
    return USwitchBase::handleMessage(message);
}

// --- UIconSwitch -------------------------------------------------------------------------

UIconSwitch::UIconSwitch(const URect& frame, UBitmap* icon, UBitmap* overlay, int16_t mode, UValue* value)
    : USwitch(frame, value, icon, mode)
{
    retainInto(overlay_, overlay);
}

UIconSwitch::~UIconSwitch() { retainInto(overlay_, nullptr); }

void UIconSwitch::setOverlay(UBitmap* bitmap)
{
    retainInto(overlay_, bitmap);
    if (isInWindow() && isShown()) {
        URect all;
        getLocalRect(all);
        drawView(all);
    }
}

void UIconSwitch::draw(const URect& area)
{
    // The strip goes first, or it would cover the overlay.
    USwitch::draw(area);
    if (!overlay_ || !getValue())
        return;
    URect all;
    getLocalRect(all);
    const URect at = centred(overlay_, all);
    UDrawPort port(this);
    if (getValue()->isEnabled()) {
        port.drawBitmapAt(overlay_, UPoint(at.left, at.top), kTransparentCopy);
        return;
    }
    // Greyed: a button that shows nothing tells the user nothing of what it would do.
    port.drawBitmapBlended(overlay_, URect(0, 0, at.getWidth(), at.getHeight()), at, kDisabledIconAlpha, kTransparentCopy);
}

// --- UBlinkSwitch ------------------------------------------------------------------------

UBlinkSwitch::UBlinkSwitch(const URect& frame, UBitmap* icon, UValue* value, UValue* blinkSource)
    : USwitch(frame, value, icon, kToggle | kActOnPress), blinkSource_(blinkSource)
{
    if (blinkSource_) {
        // The source is not retained, so this registration must be undone in the destructor or
        // when the source reports its own end.
        blinkSource_->addDependent(this);
        // The source may already be off and send no change, so the first check is made by hand.
        update(blinkSource_, UValue::kHintChanged);
    }
}

UBlinkSwitch::~UBlinkSwitch()
{
    // Both the controller and the source would otherwise go on notifying a destroyed switch.
    if (isBlinking())
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
    if (blinkSource_)
        blinkSource_->removeDependent(this);
}

// Leaves the hilite bit as it is; a caller that stops in mid-blink has to clear it and redraw.
void UBlinkSwitch::stopBlinking()
{
    setFlag(kBlinking, false);
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(this);
}

void UBlinkSwitch::update(CmObject* sender, int32_t hint)
{
    if (blinkSource_ && sender == blinkSource_ && hint == UValue::kHintDestroyed) {
        if (isBlinking())
            stopBlinking();
        blinkSource_->removeDependent(this);
        blinkSource_ = nullptr;
        return;
    }
    UValue* value = getValue();
    // The sender is not checked: a change of the switch's own value or of the source leads to the
    // same test of both.
    if (blinkSource_ && value && hint == UValue::kHintChanged) {
        const bool sourceOff = blinkSource_->getValue() == blinkSource_->getMin();
        const bool on = value->getValue() != value->getMin();
        if (!isBlinking()) {
            if (on && sourceOff) {
                if (UController* controller = UController::getController())
                    controller->addIdleReceiver(this);
                // The flag also guards against registering twice, as further changes arrive while
                // it blinks.
                setFlag(kBlinking, true);
            }
        } else if (!on || !sourceOff) {
            stopBlinking();
            // Blinking may stop in the lit half, which would leave the switch looking pressed.
            setHiliteBit(false);
            redrawNow();
        }
    }
    USwitch::update(sender, hint);
}

bool UBlinkSwitch::handleMessage(FMessage* message)
{
    if (!message || !message->isID(UController::kIdleMessage))
        return USwitch::handleMessage(message);
    const uint32_t before = flags_;
    // Taken from the common clock, not from the start of blinking, so several switches blink in
    // step. At 1300 ms the phase is 300, which is lit.
    const int32_t phase = UController::getMilliseconds() % kBlinkPeriodMs;
    // The wait asked for below ends one millisecond past the border: from phase 100 it is 250 -
    // 100 + 1 = 151, reaching 251, the first lit phase.
    setHiliteBit(phase > kBlinkPeriodMs / 2);
    if (flags_ != before)
        redrawNow();
    // The next change of look, even while the loop sleeps long.
    if (UController* controller = UController::getController())
        controller->wantPassWithin((phase > kBlinkPeriodMs / 2 ? kBlinkPeriodMs : kBlinkPeriodMs / 2) - phase + 1);
    return true;
}

// --- UCustomSwitch -----------------------------------------------------------------------

UCustomSwitch::UCustomSwitch(const URect& frame, CustomSwitchDrawProc proc, int16_t mode, UBitmap* icon)
    : USwitch(frame, nullptr, icon, mode), proc_(proc)
{
}

void UCustomSwitch::draw(const URect& area)
{
    // The strip is optional and lies under whatever the callback draws.
    if (getIcon())
        USwitch::draw(area);
    if (!proc_)
        return;
    UDrawPort port(this);
    URect all;
    getLocalRect(all);
    // The hover look is 2, so the callback is told "pressed" only for look 1. Its result is
    // ignored.
    proc_(port, all, getLookIndex() == 1, getValue());
}

// --- UTransparentButton ------------------------------------------------------------------

UTransparentButton::UTransparentButton(const URect& frame, const char* name, int16_t mode)
    : USwitchBase(frame, nullptr, mode)
{
    // There is no icon, so draw shows this name instead.
    setName(name);
}

UTransparentButton::~UTransparentButton() = default;

void UTransparentButton::draw(const URect&)
{
    UScheme& scheme = controlScheme(*this);
    UDrawPort port(this);
    const int32_t l = 0, t = 0, r = getWidth() - 1, b = getHeight() - 1;
    const bool hover = getMode() & kHoverLook;
    // Two joined segments, enough for one corner of the border.
    auto line3 = [&](int32_t pen, UPoint a, UPoint m, UPoint z) {
        port.setPen(scheme.getPen(pen));
        port.moveTo(a);
        port.lineTo(m);
        port.lineTo(z);
    };
    const UValue* value = getValue();
    if (value && value->getValue() == 0 && !(flags_ & kHilited)) {
        // With the hover look, an idle button has no border until the pointer is over it.
        if (!hover || (flags_ & kFlagged)) {
            line3(SchemeElement::kButtonTop2, UPoint(l, b - 1), UPoint(l, t), UPoint(r - 1, t));
            line3(SchemeElement::kButtonBottom, UPoint(l, b), UPoint(r, b), UPoint(r, t));
        }
    } else {
        URect all;
        getLocalRect(all);
        port.setBrush(hover ? UBrush(5) : scheme.getBrush(SchemeElement::kButtonFace));
        port.fillRect(all);
        // The same two pens as in the raised case with their corners swapped, which makes the
        // border look sunken.
        line3(SchemeElement::kButtonBottom, UPoint(l, b - 1), UPoint(l, t), UPoint(r, t));
        line3(SchemeElement::kButtonTop2, UPoint(l, b), UPoint(r, b), UPoint(r, t));
    }
    URect all;
    getLocalRect(all);
    if (UBitmap* icon = getIcon()) {
        const URect at = centred(icon, all);
        port.drawBitmapAt(icon, UPoint(at.left, at.top), kTransparentCopy);
    } else {
        UFont font = scheme.getFont(SchemeFont::kSmallLabelFont);
        font.setMode(UFont::kTransparent);
        // A button without a value gets the inactive colour, like a disabled one.
        font.setColor(value && value->isEnabled() ? UColor(0) : scheme.getBrush(SchemeElement::kLabelColorInactive).color);
        port.setFont(font);
        port.drawTextInRect(getName().isEmpty() ? "" : getName().text(), all, 0, 0);
    }
    if (isFocus())
        drawFocusFrame(true);
}

bool UTransparentButton::update(const URect& area)
{
    if (!isShown())
        return false;
    // Never paints in place: the raised look fills no background, so the face of an earlier sunken
    // look would stay visible.
    invalidate(area);
    if (!isUpdateDeferred())
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
    return true;
}

void registerSwitchClasses()
{
    // Bases come ahead of the classes that name their record; keep that order when adding one.
    registerClass<USwitchBase>(UControl::classRecord(), &createDefaultInstance<USwitchBase>);
    registerClass<USwitch>(USwitchBase::classRecord(), &createDefaultInstance<USwitch>);
    registerClass<UIconSwitch>(USwitch::classRecord(), &createDefaultInstance<UIconSwitch>);
    registerClass<UBlinkSwitch>(USwitch::classRecord(), &createDefaultInstance<UBlinkSwitch>);
    registerClass<UCustomSwitch>(USwitch::classRecord(), &createDefaultInstance<UCustomSwitch>);
    // UTransparentButton has its own name but no record: it is not made by name, and its
    // class record is USwitchBase's.
}

} // namespace lumetra
