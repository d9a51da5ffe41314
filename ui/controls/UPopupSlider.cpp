#include "ui/controls/UPopupSlider.h"

#include <cstring>

#include "foundation/object/FClass.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USkinTemplates.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
constexpr int32_t kLong = 150, kShort = 20;
constexpr int32_t kMinimumSize = 20;
constexpr int32_t kFrameStyle = 2;

URect windowFrame(uint32_t style)
{
    return (style & UPopupSlider::kVerticalStyle) ? URect(0, 0, kShort, kLong) : URect(0, 0, kLong, kShort);
}
} // namespace

UPopupSlider::UPopupSlider(const UPoint& where, UValue* value, const char* name, uint32_t style)
    : UPopupWindow(windowFrame(style), 0, name), value_(value)
{
    if (value_)
        value_->retain();
    URect limits;
    getSizeLimits(limits);
    limits.left = kMinimumSize;
    limits.top = kMinimumSize;
    setSizeLimits(limits);
    const bool vertical = (style & kVerticalStyle) != 0;
    // The skin's template, when it has one holding the slider, stands in for the own slider.
    UView* built = createSkinTemplateView(vertical ? kVerticalTemplate : kHorizontalTemplate, this);
    if (built && slider_) {
        setFrame(URect(0, 0, built->getWidth(), built->getHeight()), true);
        if (!addChild(built)) {
            built->release();
            slider_ = nullptr;
        }
    } else {
        if (built)
            built->release();
        slider_ = nullptr;
    }
    if (!slider_) {
        const URect sliderRect = vertical ? URect(3, 3, 17, 147) : URect(3, 3, 147, 17);
        uint32_t sliderStyle = style;
        if (!vertical)
            sliderStyle |= USlider::kIgnoreReversed;
        slider_ = new USlider(sliderRect, sliderStyle, value_);
        addChild(slider_);
        URect all;
        getLocalRect(all);
        addChild(new UFrame(all, kFrameStyle, nullptr));
    }
    setPosition(where);
    if (UController* controller = UController::getController()) {
        controller->hideCursor();
        cursorHidden_ = true;
    }
    placeCursorOnKnob(style);
}

UPopupSlider::~UPopupSlider()
{
    if (value_)
        value_->release();
    if (cursorHidden_)
        if (UController* controller = UController::getController()) {
            controller->moveCursorTo(savedMouse_);
            controller->showCursor();
        }
}

void UPopupSlider::placeCursorOnKnob(uint32_t style)
{
    UController* controller = UController::getController();
    if (!controller || !slider_)
        return;
    controller->getMousePosition(savedMouse_);
    const float n = slider_->getValue()->getNormalized();
    const bool vertical = (style & kVerticalStyle) != 0;
    const URect& f = slider_->getFrame();
    const int32_t l = vertical ? f.getHeight() : f.getWidth();
    const int32_t t = slider_->getThumbSize();
    const int32_t p = int32_t(float(l - t) * n);
    UPoint at = vertical ? UPoint(f.left + getWidth() / 2, f.bottom - (t / 2 + 1 + p))
                         : UPoint(f.left + t / 2 - 1 + p, f.top + getHeight() / 2);
    localToGlobal(at);
    controller->moveCursorTo(at);
}

void UPopupSlider::track()
{
    if (!slider_)
        return;
    UPoint where;
    slider_->getMousePosition(where);
    slider_->onMouseDown(where);
}

void UPopupSlider::update(CmObject* sender, int32_t)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || value->getTag() != 1)
        return;
    changed(2);
    close();
}

UValue* UPopupSlider::getValue(const char* name)
{
    return name && std::strcmp(name, kSliderName) == 0 ? value_ : nullptr;
}

UView* UPopupSlider::verifyView(UView* view, UIElement* element)
{
    // Only the element named "popupSlider" was handed the edited value (getValue): the
    // slider bound to it is that element's.
    if (auto* slider = dynamic_cast<USlider*>(view); slider && value_ && slider->getValue() == value_)
        slider_ = slider;
    return UDescriptionClient::verifyView(view, element);
}

void runPopupSlider(UView& control, const UPoint& where, uint32_t style)
{
    UController* controller = UController::getController();
    auto* bound = dynamic_cast<UControl*>(&control);
    if (!controller || !bound)
        return;
    if (UWindow* open = controller->getDesktop()->findWindowForModel("UPopupSlider", nullptr))
        open->close();
    auto* popup = new UPopupSlider(where, bound->getValue(), control.getName().text(), style);
    popup->show();
    controller->flushEvents();
    popup->track();
    popup->close();
    if (UWindow* window = control.getWindow(); window && window->getFocusView() == &control)
        window->setFocusView(nullptr);
    if (controller->getFocusView() == &control)
        controller->suspendFocus();
}

void registerPopupSliderClasses()
{
    registerClass<UPopupSlider>(UPopupWindow::classRecord(), &createDefaultInstance<UPopupSlider>);
}

} // namespace lumetra
