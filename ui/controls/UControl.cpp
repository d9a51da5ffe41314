/*
 * Binds a control view to one reference-counted value and keeps the two in step. Setters and the
 * wheel write to the value; the value reports back through update(sender, hint), which copies its
 * enabled state into the view and redraws. The control holds one reference on value_, which is
 * never null, so the methods use it unchecked. Dialog controls add a native control that mirrors
 * focus, title, place, size and enabled state, and that is painted from drawBackground.
 */
#include "ui/controls/UControl.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

// --- UControl ------------------------------------------------------------------------------

UValue* UControl::newDefaultValue() { return new UIntValue(0, 100); }

UControl::UControl() : value_(newDefaultValue()) {}

UControl::UControl(const URect& frame, const char* name, UValue* value) : UView(frame, name), value_(value)
{
    // A value passed in gains a reference of this control's own, while a fresh one is already held
    // through its creation. Either way the destructor has exactly one to release.
    if (value_)
        value_->retain();
    else
        value_ = newDefaultValue();
    follow(value_);
}

UControl::UControl(const URect& frame, const char* name, int32_t initial, int32_t min, int32_t max)
    : UView(frame, name), value_(new UIntValue(min, max))
{
    // The range is set by the constructor before the initial number is written, and following
    // starts last, so this first write doesn't reach update here.
    value_->setValue(initial);
    follow(value_);
}

UControl::UControl(const UControl& other) : UView(other), value_(other.value_) { value_->retain(); }

UControl::~UControl()
{
    // Unlinked before the release, so a value that dies with this reference no longer has the
    // control among its dependents.
    value_->removeDependent(this);
    value_->release();
}

void UControl::follow(UValue* value)
{
    // Only the view's own flag is set here; going through the virtual setEnabled would write the
    // state back to the value.
    value->addDependent(this);
    UView::setEnabled(value->isEnabled());
}

void UControl::setValue(UValue* value)
{
    if (value)
        value->retain();
    else
        value = newDefaultValue();
    // Retained first: binding the value that is already bound keeps it alive.
    value_->removeDependent(this);
    value_->release();
    value_ = value;
    value_->addDependent(this);
    // Announced once this control is a dependent again, so its own update picks up the new value's
    // enabled state and redraws.
    value_->changed(UValue::kHintChanged);
}

void UControl::setDefault(bool) {}
void UControl::setIntValue(int32_t value) { value_->setValue(value); }
int32_t UControl::getIntValue() const { return value_->getValue(); }
int32_t UControl::getMin() const { return value_->getMin(); }
void UControl::setMin(int32_t min) { value_->setMin(min); }
int32_t UControl::getMax() const { return value_->getMax(); }
void UControl::setMax(int32_t max) { value_->setMax(max); }
int32_t UControl::limit(int32_t value) const { return value_->limit(value); }

void UControl::setEnabled(bool enabled)
{
    value_->setEnabled(enabled);
    // The view is set directly as well, which also covers a control that isn't its value's
    // dependent, such as a default-constructed one.
    UView::setEnabled(enabled);
}

bool UControl::isEnabled() const { return value_->isEnabled(); }
void UControl::setOwner(CmObject* owner, int32_t tag) { value_->setOwner(owner, tag); }
void UControl::setTag(int32_t tag) { value_->setTag(tag); }
int32_t UControl::getTag() const { return value_->getTag(); }

std::ostream& UControl::printOn(std::ostream& out) const
{
    UView::printOn(out);
    value_->printOn(out);
    out << std::endl;
    return out;
}

void UControl::update(CmObject* sender, int32_t hint)
{
    // Hints from any other sender are ignored, including a value that was bound earlier.
    if (sender != value_)
        return;
    if (hint == UValue::kHintChanged) {
        const bool enabled = value_->isEnabled();
        UView::setEnabled(enabled);
        UWindow* window = getWindow();
        // A control that has just been disabled gives up the window's focus, so keys don't keep
        // going to it.
        if (!enabled && window && window->getFocusView() == this)
            window->setFocusView(nullptr);
        URect all;
        getLocalRect(all);
        update(all); // a subclass may draw otherwise (a dialog control only through its background)
    } else if (hint == UValue::kHintDestroyed) {
        // The dying value is not released again: its last reference is going already.
        value_->removeDependent(this);
        // The replacement keeps value_ usable for every later call; it starts at the default range
        // and no change is announced.
        value_ = newDefaultValue();
        value_->addDependent(this);
    }
}

bool UControl::handleMessage(FMessage* message)
{
    // Returning false leaves the message unhandled: it isn't a wheel message, the value is
    // disabled, or it is an on/off value.
    if (!message || !message->is("Wheel") || !value_->isEnabled() || value_->getType() == UValue::kTypeOnOff)
        return false;
    // The sign gives the direction, and a reversed value flips it before either kind of step
    // below.
    int32_t distance = message->getInt("Distance");
    if (value_->getType() == UValue::kTypeReversedNumber)
        distance = -distance;
    // Widened to 64 bits first, since the span of two 32-bit limits can overflow 32 bits.
    const int64_t range = int64_t(value_->getMax()) - value_->getMin();
    // Wide ranges move by a fraction of the range, unless the value asks for wheel steps. A range
    // of 0..100 falls through to single steps.
    if (!value_->wheelSteps() && range >= kWheelFractionRange) {
        UController* controller = UController::getController();
        const bool fine = controller && (controller->getModifiers() & 1);
        // Distance times step is added to the normalized position: from 0.5, a distance of 3 gives
        // 0.53, or 0.506 with the fine step. The clamp stops it at either end.
        float position = std::fmaf(float(distance), fine ? kFineWheelStep : kWheelStep, value_->getNormalized());
        position = std::clamp(position, 0.0f, 1.0f);
        value_->setNormalized(position);
        // This path sets the position directly, so the owner is told here explicitly.
        if (CmObject* owner = value_->getOwner())
            owner->update(value_, UValue::kHintChanged);
        return true;
    }
    // One step per message, however large the distance.
    if (distance < 0)
        value_->decrement();
    else
        value_->increment();
    return true;
}

// --- UDialogControl ------------------------------------------------------------------------

bool UDialogControl::drawBackground(const URect&)
{
    // Without a native control or a window there is nothing to paint, yet the result is still
    // true.
    UWindow* window = getWindow();
    if (!native_ || !window)
        return true;
    UDrawPort port(window);
    URect whole;
    window->getLocalRect(whole);
    // Clipping is opened to the whole window, and the area is given in window coordinates to
    // match.
    port.setClipRect(whole);
    URect area = bounds_;
    UPoint origin;
    frameToWindow(origin);
    area.offset(origin);
    bool tabPane = false;
    // Climbs the parents and stops at the first tab pane, however deeply the control is nested in
    // it.
    for (UView* view = getParent(); view && !tabPane; view = view->getParent())
        tabPane = view->isTypeOf("UMultiPane");
    // The background goes first, then the control is shown if hidden and drawn on top; another
    // order would paint over it.
    native_->drawBackground(port, area, tabPane);
    if (!native_->isVisible())
        native_->show();
    native_->draw(port);
    return true;
}

bool UDialogControl::update(const URect&) { return true; }

void UDialogControl::onFocusGained()
{
    UWindow* window = getWindow();
    if (native_ && window && getValue()->isEnabled())
        native_->setKeyboardFocus(window, true);
}

void UDialogControl::onFocusLost()
{
    UWindow* window = getWindow();
    if (native_ && window)
        native_->setKeyboardFocus(window, false);
}

void UDialogControl::setName(const char* name)
{
    UControl::setName(name);
    if (native_)
        native_->setTitle(getName().text());
}

void UDialogControl::onMoved()
{
    if (!native_)
        return;
    UPoint origin;
    getWindowOffset(origin);
    native_->moveTo(origin);
}

void UDialogControl::onResized(const URect& oldBounds)
{
    if (!native_ || oldBounds == bounds_)
        return;
    // Native sizes are 16-bit, so larger ones are clamped instead of wrapping: 40000 becomes
    // 32767.
    const auto narrow = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    native_->setSize(narrow(getWidth()), narrow(getHeight()));
}

void UDialogControl::setEnabled(bool enabled)
{
    UControl::setEnabled(enabled);
    if (!native_)
        return;
    // The native control takes the new state before the repaint, which would otherwise show the
    // old look.
    native_->setActive(enabled);
    URect all;
    getLocalRect(all);
    drawBackground(all);
}

// --- Registration --------------------------------------------------------------------------

void registerControlClasses()
{
    // The base is registered first because its record is the parent of the next. UDialogControl is
    // abstract, so it gets no instance creator.
    const FClass& control = registerClass<UControl>(UView::classRecord(), &createDefaultInstance<UControl>);
    registerClass<UDialogControl>(&control, nullptr);
}

void widenToWidth(UView& view, int32_t width)
{
    URect f = view.getFrame();
    if (f.getWidth() >= width)
        return;
    // With a frame of 10..50 and a width of 60, left only gives 10..70, right only -10..50, and
    // both or neither 0..60.
    const uint32_t mode = view.getSizeMode() & (UView::kAttachLeft | UView::kAttachRight);
    if (mode == UView::kAttachLeft) {
        f.right = f.left + width;
    } else if (mode == UView::kAttachRight) {
        f.left = f.right - width;
    } else {
        f.left = (f.left + f.right - width) / 2;
        f.right = f.left + width;
    }
    if (UView* parent = view.getParent())
        parent->setChildFrame(&view, f, view.isShown());
    else
        view.UView::setFrame(f, false);
}

} // namespace lumetra
