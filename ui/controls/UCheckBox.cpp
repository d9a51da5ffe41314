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

namespace lumetra {

namespace {

UView* makeCheckBox(const URect& rect, int32_t, UValue* value, const char* name)
{
    return new UCheckBox(rect, value, name);
}

UView* makeRadioButton(const URect& rect, int32_t, UValue* value, const char* name)
{
    return new URadioButton(rect, value, name);
}

} // namespace

UCheckBoxBase::UCheckBoxBase() { setWantsFocus(true); }

UCheckBoxBase::UCheckBoxBase(const URect& frame, UValue* value, const char* name, Look look)
    : UControl(frame, name, value), look_(look)
{
    setWantsFocus(true);
}

UCheckBoxBase::UCheckBoxBase(Look look) : look_(look) { setWantsFocus(true); }

int32_t UCheckBoxBase::getThemeState() const
{
    if (!isEnabled())
        return int32_t(raster::ThemeState::Inactive);
    return int32_t((flags_ & kHilited) ? raster::ThemeState::Pressed : raster::ThemeState::Active);
}

void UCheckBoxBase::draw(const URect&)
{
    UDrawPort port(this);
    port.focus();
    URect all;
    getLocalRect(all);
    raster::Rect r;
    if (raster::Port* platform = themePort(&port, all, r)) {
        const raster::ThemeDrawingState saved = raster::saveThemeDrawingState(*platform);
        raster::drawThemeButton(*platform, r,
                                look_ == kRadioButtonLook ? raster::ThemeButtonKind::RadioButton
                                                          : raster::ThemeButtonKind::CheckBox,
                                raster::ThemeState(getThemeState()), raster::ThemeButtonAdornment::None,
                                isOn() ? 1 : 0);
        raster::restoreThemeDrawingState(*platform, saved);
    }
}

// The theme box paints only its own pixels: the parent's background stays beside it.
bool UCheckBoxBase::drawBackground(const URect&) { return false; }

void UCheckBoxBase::redrawNow()
{
    URect all;
    getLocalRect(all);
    update(all);
}

bool UCheckBoxBase::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    if (!value->isEnabled())
        return true;
    retain();
    UController* controller = UController::getController();
    auto inside = [this](const UPoint& p) { return p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight(); };
    setFlag(kHilited, true);
    redrawNow();
    UPoint at;
    while (controller && controller->getMouseButtons() != 0) {
        getMousePosition(at);
        const bool was = flags_ & kHilited;
        if (inside(at) != was) {
            setFlag(kHilited, inside(at));
            redrawNow();
        }
        controller->processUpdates();
    }
    bool released = true;
    if (controller) {
        getMousePosition(at);
        released = inside(at);
    }
    setFlag(kHilited, false);
    if (released)
        value->changeValue(value->getValue() != value->getMin() ? value->getMin() : value->getMax());
    redrawNow();
    release();
    return true;
}

void UCheckBoxBase::sizeToChildren(int32_t, int32_t)
{
    int32_t width = raster::themeMetric(look_ == kRadioButtonLook ? raster::ThemeMetric::RadioButtonWidth
                                                                  : raster::ThemeMetric::CheckBoxWidth) +
                    1;
    if (!getName().isEmpty())
        width += measureTextWidth(controlScheme(*this).getFont(SchemeFont::kLabelFont), getName().text()) + 5;
    if (width == frame_.getWidth())
        return;
    URect f = frame_;
    f.right = f.left + width;
    if (UView* parent = getParent())
        parent->setChildFrame(this, f, isShown());
    else
        setFrame(f, false);
}

UCheckBox::UCheckBox(const URect& frame, UValue* value, const char* name) : UCustomCheckBox(frame, value, name)
{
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
