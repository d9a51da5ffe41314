/*
 * Turns a click or Space into a switch of the bound value between its minimum and maximum, and
 * paints a picture with a label beside it. Input ends in toggle, which goes through the value's
 * changeValue. Redraws go through update, which invalidates and, unless updates are deferred, has
 * the window paint at once; draw then calls drawBox and drawLabel. The label, the focus outline
 * and the fitted width are all measured from getBoxWidth, so a kind that overrides drawBox must
 * override that too.
 */
#include "ui/controls/UCheckBox.h"

#include "foundation/object/FClass.h"
#include "platform/raster/Port.h"
#include "platform/raster/Theme.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kLabelColor = 16;
constexpr int32_t kLabelColorDisabled = 4;
constexpr int32_t kLabelColorDisabledFace = 17;
constexpr uint16_t kFocusPattern = 10;

// The integer argument is ignored. Of the given rectangle only the left, top and height last,
// since the constructor fits the width to the content.
UView* makeCheckBox(const URect& rect, int32_t, UValue* value, const char* name)
{
    return new UCheckBox(rect, value, name);
}

UView* makeRadioButton(const URect& rect, int32_t, UValue* value, const char* name)
{
    return new URadioButton(rect, value, name);
}

int32_t themeStateOf(const UCheckBoxBase& box)
{
    // Disabled is tested first, so it wins over a highlight that is still set.
    if (!box.isEnabled())
        return int32_t(raster::ThemeState::Inactive);
    return int32_t(box.isPressed() ? raster::ThemeState::Pressed : raster::ThemeState::Active);
}

// The theme box (w x h) centred vertically at the left edge, mapped onto the device.
void drawThemeBox(UCheckBoxBase& box, UDrawPort& port, raster::ThemeButtonKind kind, int32_t w, int32_t h)
{
    // A control 20 high with a box 14 high gives y = 3; a box taller than the control gets a
    // negative y and sticks out at both ends.
    const int32_t y = (box.getHeight() - h) / 2;
    raster::Rect r;
    raster::Port* platform = themePort(&port, URect(0, y, w, y + h), r);
    if (!platform)
        return;
    // The theme call may change the platform port's drawing state, so it is saved first and put
    // back for the label drawn next.
    const raster::ThemeDrawingState saved = raster::saveThemeDrawingState(*platform);
    raster::drawThemeButton(*platform, r, kind, raster::ThemeState(themeStateOf(box)),
                            box.isFocus() ? raster::ThemeButtonAdornment::Focus : raster::ThemeButtonAdornment::None,
                            box.isOn() ? 1 : 0);
    raster::restoreThemeDrawingState(*platform, saved);
}

} // namespace

UCheckBoxBase::UCheckBoxBase() = default;

UCheckBoxBase::UCheckBoxBase(const URect& frame, UValue* value, const char* name) : UControl(frame, name, value)
{
    setWantsFocus(true);
    updateBounds();
}

UCheckBoxBase::UCheckBoxBase(const UCheckBoxBase& other) : UControl(other), radioMode_(other.radioMode_) {}

CmObject* UCheckBoxBase::clone() const { return new UCheckBoxBase(*this); }

bool UCheckBoxBase::isOn() const { return getIntValue() != getMin(); }

void UCheckBoxBase::draw(const URect&)
{
    UDrawPort port(this);
    port.focus();
    drawBox(port);
    drawLabel(port);
}

bool UCheckBoxBase::drawBackground(const URect&) { return false; }

void UCheckBoxBase::drawBox(UDrawPort&) {}

int32_t UCheckBoxBase::getBoxWidth() { return 0; }

void UCheckBoxBase::drawLabel(UDrawPort& port)
{
    UScheme& scheme = controlScheme(*this);
    const bool enabled = isEnabled();
    UFont font(scheme.getFont(SchemeFont::kLabelFont));
    font.color = scheme.getColor(enabled ? kLabelColor : kLabelColorDisabled);
    port.setFont(font);
    int32_t metrics[4] = {};
    port.getFontMetrics(metrics);
    const int32_t ascent = metrics[1], descent = metrics[2];
    // The baseline centres ascent plus descent in the height: height 20, ascent 11 and descent 3
    // give 11 + (20 - 14) / 2 = 14.
    const UPoint at(getBoxWidth() + kLabelGap, ascent + (getHeight() - (ascent + descent)) / 2);
    const char* text = getName().isEmpty() ? "" : getName().text();
    if (!enabled) {
        // A disabled label is drawn twice for an engraved look: this copy one pixel down and
        // right, then the face colour over it at the normal place.
        port.drawText(text, UPoint(at.x + 1, at.y + 1));
        font.color = scheme.getColor(kLabelColorDisabledFace);
        port.setFont(font);
    }
    port.drawText(text, at);
}

void UCheckBoxBase::drawFocusFrame(bool focused)
{
    // Nothing is erased here when the focus goes; onFocusLost redraws the whole control instead.
    if (!isEnabled() || !focused)
        return;
    UDrawPort port(this);
    port.focus();
    port.setFont(controlScheme(*this).getFont(SchemeFont::kLabelFont));
    URect r;
    port.getTextBounds(getName().isEmpty() ? "" : getName().text(), r);
    // Only the size of the text bounds is kept. The outline is placed afresh at the label's start
    // and centred by its own height, not by the font's ascent and descent.
    r = URect(0, 0, r.getWidth(), r.getHeight());
    r.offset(getBoxWidth() + kLabelGap, (getHeight() - r.getHeight()) / 2);
    UPen pen(0);
    pen.pattern = kFocusPattern;
    port.setPen(pen);
    port.moveTo(UPoint(r.left, r.top));
    port.lineTo(UPoint(r.right, r.top));
    port.lineTo(UPoint(r.right, r.bottom));
    port.lineTo(UPoint(r.left, r.bottom));
    port.lineTo(UPoint(r.left, r.top));
}

bool UCheckBoxBase::update(const URect& area)
{
    if (!isShown())
        return true;
    invalidate(area);
    // While updates are deferred the area just stays invalid. Otherwise the window handles it now,
    // which lets the press highlight show during the tracking loop in onMouseDown.
    if (!isUpdateDeferred())
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
    return true;
}

void UCheckBoxBase::redrawNow()
{
    URect all;
    getLocalRect(all);
    update(all);
}

void UCheckBoxBase::toggle()
{
    UValue* value = getValue();
    if (isRadioMode() && value->getValue() != value->getMin())
        return;
    // Anything other than the minimum counts as on: in a range of 0..100, 0 goes to 100, while
    // both 100 and 37 go to 0.
    value->changeValue(value->getValue() == value->getMin() ? value->getMax() : value->getMin());
}

bool UCheckBoxBase::onMouseDown(const UPoint&)
{
    if (!isEnabled())
        return true;
    // Held until the end of the click, because updates processed in the loop and the value change
    // can run other code that lets go of this control.
    retain();
    setFlag(kHilited, true);
    redrawNow();
    // The flags as last painted; the loop redraws only when they differ, so a still mouse causes
    // no repainting.
    uint32_t shown = flags_;
    UController* controller = UController::getController();
    UPoint at;
    // Stays true if there is no controller to track with, so such a click counts as released
    // inside.
    bool inside = true;
    while (controller && getMouseButtons() != 0) {
        getMousePosition(at);
        inside = containsPoint(at);
        setFlag(kHilited, inside);
        if (flags_ != shown) {
            redrawNow();
            shown = flags_;
        }
        controller->processUpdates();
    }
    if (controller) {
        // The button may have gone up after the loop's last reading, so the release point is read
        // afresh and decides whether the click counts.
        getMousePosition(at);
        inside = containsPoint(at);
    }
    // Cleared before toggle, so a redraw set off by the value change shows the box unpressed. A
    // click that does not count changes no value and has to redraw by itself.
    setFlag(kHilited, false);
    UValue* value = getValue();
    const bool counts = inside && !(isRadioMode() && value->getValue() != value->getMin());
    if (counts)
        toggle();
    else
        redrawNow();
    release();
    return true;
}

bool UCheckBoxBase::onKeyDown(const UKeyCode& key)
{
    if (key.virtualKey != UKeyCode::kSpace || !getValue())
        return false;
    // A disabled box still consumes Space; other keys, or a control without a value, return false.
    if (isEnabled())
        toggle();
    return true;
}

void UCheckBoxBase::onFocusGained() { redrawNow(); }

void UCheckBoxBase::onFocusLost() { redrawNow(); }

void UCheckBoxBase::sizeToChildren(int32_t, int32_t)
{
    // A box 18 wide with a name 40 wide gives 18 + 1 + 40 + 5 = 64; without a name it is 19.
    int32_t width = getBoxWidth() + 1;
    if (!getName().isEmpty())
        width += measureTextWidth(currentControlScheme().getFont(SchemeFont::kLabelFont), getName().text()) + kLabelGap;
    if (width == frame_.getWidth())
        return;
    URect f = frame_;
    f.right = f.left + width;
    // With a parent the new frame goes through it, keeping the shown state; only a detached
    // control sets its own frame.
    if (UView* parent = getParent())
        parent->setChildFrame(this, f, isShown());
    else
        setFrame(f, false);
}

// --- Theme kinds -----------------------------------------------------------------------------

bool UCustomCheckBox::isOn() const { return getIntValue() != 0; }

int32_t UCustomCheckBox::getThemeState() const { return themeStateOf(*this); }

int32_t UCustomCheckBox::getBoxWidth() { return raster::themeMetric(raster::ThemeMetric::CheckBoxWidth); }

void UCustomCheckBox::drawBox(UDrawPort& port)
{
    drawThemeBox(*this, port, raster::ThemeButtonKind::CheckBox, getBoxWidth(),
                 raster::themeMetric(raster::ThemeMetric::CheckBoxHeight));
}

bool UCustomRadioButton::isOn() const { return getIntValue() != 0; }

int32_t UCustomRadioButton::getThemeState() const { return themeStateOf(*this); }

int32_t UCustomRadioButton::getBoxWidth() { return raster::themeMetric(raster::ThemeMetric::RadioButtonWidth); }

void UCustomRadioButton::drawBox(UDrawPort& port)
{
    // The width metric serves as the height too, so the radio picture is square.
    const int32_t side = getBoxWidth();
    drawThemeBox(*this, port, raster::ThemeButtonKind::RadioButton, side, side);
}

UCheckBox::UCheckBox(const URect& frame, UValue* value, const char* name) : UCustomCheckBox(frame, value, name)
{
    // Called here and not in UCheckBoxBase's constructor, where the virtual getBoxWidth would
    // still be the base's and return 0.
    sizeToChildren(0, 0);
}

URadioButton::URadioButton(const URect& frame, UValue* value, const char* name)
    : UCustomRadioButton(frame, value, name)
{
    sizeToChildren(0, 0);
}

void registerCheckBoxClasses()
{
    registerClass<UCheckBoxBase>(UControl::classRecord(), &createDefaultInstance<UCheckBoxBase>);
    registerClass<UCustomCheckBox>(UCheckBoxBase::classRecord(), &createDefaultInstance<UCustomCheckBox>);
    registerClass<UCustomRadioButton>(UCheckBoxBase::classRecord(), &createDefaultInstance<UCustomRadioButton>);
    registerClass<UCheckBox>(UCustomCheckBox::classRecord(), &createDefaultInstance<UCheckBox>);
    registerClass<URadioButton>(UCustomRadioButton::classRecord(), &createDefaultInstance<URadioButton>);
    UScheme::registerControlFactory(2, &makeCheckBox);
    UScheme::registerControlFactory(3, &makeRadioButton);
}

} // namespace lumetra
