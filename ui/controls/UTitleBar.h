#pragma once
// A drawn window title strip: up to five frame buttons (one per button bit 1, 2, 4, 8, 16,
// laid out from the right edge, kind 1 right-most) and an optional pane-menu strip at the
// left. A button's click reaches the window's owner as message 2 with "Control" = its kind,
// posted and delivered from the idle loop; the button of kind 4 and 8 alternates between
// the two with each report. A context click, or a click in the pane strip, opens the pane
// menu of the base view it lies in.

#include <cstdint>

#include "ui/controls/USwitch.h"

namespace lumetra {

class UFrameControl;

class UTitleBar : public UView {
    LUMETRA_DECLARE_CLASS(UTitleBar, UView)
public:
    static constexpr int32_t kPaneStrip = 0x01;
    static constexpr int32_t kSmall = 0x02;
    static constexpr int32_t kActive = 0x8000;
    static constexpr int32_t kPaneStripWidth = 16;
    static constexpr uint32_t kControlMessage = 2;

    // The class registry's: style and mask 0, no buttons.
    UTitleBar() = default;
    UTitleBar(const URect& frame, int32_t style, int32_t buttonMask);
    // Drops the reports still waiting in the messenger.
    ~UTitleBar() override;

    int32_t getStyle() const { return style_; }
    int32_t getButtonMask() const { return mask_; }
    int32_t getTitleHeight() const { return (style_ & kSmall) ? 15 : 20; }
    int32_t getButtonWidth() const { return (style_ & kSmall) ? 11 : 16; }
    int32_t getButtonHeight() const { return (style_ & kSmall) ? 10 : 14; }
    int32_t getButtonMargin() const { return (getTitleHeight() - getButtonHeight()) / 2; }

    // alignment 1 from the right edge leftwards, 0 from the left rightwards; each child
    // keeps its size and is centred vertically.
    void layoutButtons(int32_t alignment, int32_t spacing, int32_t margin);
    UFrameControl* findFrameControl(int32_t kind) const;

    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    bool activate(bool active) override;
    bool onMouseDown(const UPoint& where) override;
    using UView::update;
    // A button's value was pressed: its kind is posted to the bar as message 2.
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

private:
    int32_t style_ = 0;
    int32_t mask_ = 0;
};

// One frame button: a push switch that knows its kind (its value's tag). Without an icon
// it draws a bevel, sunken while pressed.
class UFrameControl : public USwitch {
    LUMETRA_DECLARE_CLASS(UFrameControl, USwitch)
public:
    UFrameControl() = default;
    UFrameControl(const URect& frame, int32_t kind);

    // Not getKind: that is the switch mode kind of the base.
    int32_t getFrameKind() const { return kind_; }
    void setKind(int32_t kind);
    void draw(const URect& area) override;

private:
    int32_t kind_ = 0;
};

void registerTitleBarClasses();

} // namespace lumetra
