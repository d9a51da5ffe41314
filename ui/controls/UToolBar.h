#pragma once
// A tool bar: a plain container for buttons and other controls along the edge of a window
// or panel. It draws nothing itself and can be torn off once into a floating panel of its
// own; panels find docked bars by the class name "UToolBar". A tool button is a small
// square bevel button with an icon: a press turns its value on, something else turns it off.

#include <cstdint>

#include "ui/controls/UControl.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UBitmap;
class UPanel;

class UToolBar : public UView {
    LUMETRA_DECLARE_CLASS(UToolBar, UView)
public:
    // The panel style a torn-off bar floats in.
    static constexpr uint32_t kFloatingStyle = 0x30;

    // Docked, with the empty frame and no name.
    UToolBar();
    UToolBar(const URect& frame, const char* name);
    ~UToolBar() override;

    bool drawBackground(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool addChild(UView* child) override;
    bool removeChild(UView* child) override;
    void updateBounds() override;
    // Leaves the parent and floats in a new shown panel whose top left is the screen
    // point, sized to the bar; null, changing nothing, when the bar floats already.
    virtual UPanel* tearOff(const UPoint& where);

    // The panel the bar floats in (not owned: the panel owns the bar); null while docked.
    UPanel* getFloatingPanel() const { return floating_; }
    bool isFloating() const { return floating_ != nullptr; }

private:
    UPanel* floating_ = nullptr;
};

class UToolButton : public UControl {
    LUMETRA_DECLARE_CLASS(UToolButton, UControl)
public:
    // The scheme elements of the small bevel button.
    static constexpr int32_t kReleasedElement = 4;
    static constexpr int32_t kPressedElement = 5;
    // The icon is copied over the bevel with the transparent mode.
    static constexpr int32_t kIconMode = 3;

    // An own value of 0..100, followed from the start; no icon.
    UToolButton();
    ~UToolButton() override;

    // Retained, so that the icon outlives whoever lent it; null for none.
    void setIcon(UBitmap* icon);
    UBitmap* getIcon() const { return icon_; }

    void draw(const URect& area) override;
    // A value of 0 goes to its maximum; an on value stays. No tracking.
    bool onMouseDown(const UPoint& where) override;
    // The button takes the mouse-over role without a hover look.
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    bool wantsFocus() const override { return false; }
    void drawFocusFrame(bool) override {}

private:
    UBitmap* icon_ = nullptr;
};

void registerToolBarClasses();

} // namespace lumetra
