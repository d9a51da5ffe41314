#pragma once
// A small pop-up window that holds one slider over a value another control edits (a value
// box, a knob). It opens at a screen point, hides the cursor and puts it on the thumb at
// the value's position; the slider drags the value while the button stays down; when the
// window goes the cursor returns to where it was and shows again.
//
// The skin's "PopupSliderVertical" or "PopupSliderHorizontal" template makes the window's
// content when it holds a slider named "popupSlider"; otherwise the window makes a plain
// slider in a frame.

#include <cstdint>

#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UPopupWindow.h"

namespace lumetra {

class USlider;
class UValue;

class UPopupSlider : public UPopupWindow, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(UPopupSlider, UPopupWindow)
public:
    static constexpr uint32_t kVerticalStyle = 0x01;
    static constexpr const char* kSliderName = "popupSlider";
    static constexpr const char* kVerticalTemplate = "PopupSliderVertical";
    static constexpr const char* kHorizontalTemplate = "PopupSliderHorizontal";

    // No slider and no value (the class factory's); not meant to be tracked.
    UPopupSlider() = default;
    // The window at the global point, the value retained, the cursor hidden and on the thumb.
    UPopupSlider(const UPoint& where, UValue* value, const char* name, uint32_t style);
    // Releases the value, moves the cursor back and shows it.
    ~UPopupSlider() override;

    // The slider tracks the pressed mouse until the button is released.
    void track();
    void placeCursorOnKnob(uint32_t style);
    USlider* getSlider() const { return slider_; }
    const UPoint& getSavedMousePosition() const { return savedMouse_; }

    // A value of tag 1 closes the window.
    using UPopupWindow::update;
    void update(CmObject* sender, int32_t hint) override;

    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;
    UView* verifyView(UView* view, UIElement* element) override;

private:
    USlider* slider_ = nullptr;
    UValue* value_ = nullptr;
    UPoint savedMouse_;
    bool cursorHidden_ = false;
};

// Closes an open popup slider, then opens one at the global point over the control's
// value, lets it track the pressed mouse and closes it; the control then gives up the
// focus. Used by the controls that offer one.
void runPopupSlider(UView& control, const UPoint& where, uint32_t style);

void registerPopupSliderClasses();

} // namespace lumetra
