#pragma once
// The push button of dialogs and panels (OK, Cancel, Apply): a theme push button with the
// view name as its caption. It derives from the dialog-control base but draws itself
// through the theme, so it never owns a native control. A click released inside, or the
// Return key while it has the focus, sends the value's maximum to the value (its owner
// hears every click, even at the maximum); a disabled value swallows both.

#include <cstdint>

#include "ui/controls/UControl.h"
#include "ui/draw/UFont.h"

namespace lumetra {

class UTextButton : public UDialogControl {
    LUMETRA_DECLARE_CLASS(UTextButton, UDialogControl)
public:
    // Theme states.
    static constexpr int32_t kInactive = 0;
    static constexpr int32_t kActive = 1;
    static constexpr int32_t kPressed = 2;
    // What the caption needs beside its text, and the button beside its caption.
    static constexpr int32_t kCaptionMargin = 25;
    static constexpr int32_t kButtonMargin = 2;

    UTextButton();
    // A null value becomes the control's own.
    UTextButton(const URect& frame, int32_t kind, UValue* value, const char* name);
    ~UTextButton() override;

    using UDialogControl::update;
    void update(CmObject* sender, int32_t hint) override;
    // "Wheel" is not the button's.
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    bool invalidate(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    void setName(const char* name) override;
    void setFrame(const URect& frame, bool invalidate) override;
    void onMoved() override;
    void onResized(const URect& oldBounds) override;
    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    void onDetached(UView* parent) override;
    void onAttached(UView* parent) override;
    void setDefault(bool isDefault) override;
    void setEnabled(bool enabled) override;

    bool isDefault() const { return default_; }
    int32_t getKind() const { return kind_; }
    int32_t getThemeState() const;
    // The rects the drawing uses, in local coordinates.
    URect getButtonRect() const;
    URect getCaptionRect() const;
    // The caption's font: scheme font 0, 2 points smaller below the scheme's button height.
    UFont getCaptionFont() const;

private:
    void redrawNow();

    bool default_ = false;
    int32_t kind_ = 0;
};

void registerTextButtonClasses();

} // namespace lumetra
