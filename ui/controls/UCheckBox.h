#pragma once
// Two-state boxes: check boxes and radio buttons. The base owns everything but the picture
// at the left edge: click and Space toggling (minimum <-> maximum through the owner path),
// the label after the box, the focus outline around the label, the immediate redraw and
// the sizing to box + label. Each kind supplies the picture and its width.
//
// A box in radio mode can only be switched on: one that is on stays on.

#include <cstdint>

#include "ui/controls/UControl.h"

namespace lumetra {

class UCheckBoxBase : public UControl {
    LUMETRA_DECLARE_CLASS(UCheckBoxBase, UControl)
public:
    // The class registry's: an empty control of its own 0..100 value, not wanting focus.
    UCheckBoxBase();
    // A null value becomes a value of 0..100 of the control's own. Wants the focus.
    UCheckBoxBase(const URect& frame, UValue* value, const char* name);
    // A plain UCheckBoxBase copy: radio mode and the bound value (a reference of its own),
    // detached from any parent.
    CmObject* clone() const override;

    bool isRadioMode() const { return radioMode_ != 0; }
    void setRadioMode(bool on) { radioMode_ = on ? 1 : 0; }
    // The theme kinds show on while the integer is not 0, the others while it differs from
    // the minimum.
    virtual bool isOn() const;
    bool isPressed() const { return (flags_ & kHilited) != 0; }

    void draw(const URect& area) override;
    // The box paints only its own pixels: the parent's background stays beside it.
    bool drawBackground(const URect& area) override;
    bool update(const URect& area) override;
    using UControl::update;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    void drawFocusFrame(bool focused) override;
    // The offsets are ignored: box width + 1, plus the label's width + 5 with a name.
    void sizeToChildren(int32_t marginX, int32_t marginY) override;

    virtual void drawBox(UDrawPort& port);
    virtual int32_t getBoxWidth();
    // The label starts this far right of the box.
    static constexpr int32_t kLabelGap = 5;
    void drawLabel(UDrawPort& port);

protected:
    UCheckBoxBase(const UCheckBoxBase& other);

private:
    // Minimum <-> maximum through changeValue, unless radio mode keeps an on box on.
    void toggle();
    void redrawNow();

    uint8_t radioMode_ = 0;
};

// The theme's check box and radio button (theme metrics 50 x 2 and 52 x 52).
class UCustomCheckBox : public UCheckBoxBase {
    LUMETRA_DECLARE_CLASS(UCustomCheckBox, UCheckBoxBase)
public:
    UCustomCheckBox() = default;
    UCustomCheckBox(const URect& frame, UValue* value, const char* name) : UCheckBoxBase(frame, value, name) {}
    CmObject* clone() const override { return new UCustomCheckBox(*this); }
    bool isOn() const override;
    void drawBox(UDrawPort& port) override;
    int32_t getBoxWidth() override;
    // The theme state: 0 inactive, 1 active, 2 pressed (while a click is held inside).
    int32_t getThemeState() const;

protected:
    UCustomCheckBox(const UCustomCheckBox&) = default;
};

class UCustomRadioButton : public UCheckBoxBase {
    LUMETRA_DECLARE_CLASS(UCustomRadioButton, UCheckBoxBase)
public:
    UCustomRadioButton() = default;
    UCustomRadioButton(const URect& frame, UValue* value, const char* name) : UCheckBoxBase(frame, value, name) {}
    CmObject* clone() const override { return new UCustomRadioButton(*this); }
    bool isOn() const override;
    void drawBox(UDrawPort& port) override;
    int32_t getBoxWidth() override;
    int32_t getThemeState() const;

protected:
    UCustomRadioButton(const UCustomRadioButton&) = default;
};

// The toolkit's check box: fits its width to its content when made.
class UCheckBox : public UCustomCheckBox {
    LUMETRA_DECLARE_CLASS(UCheckBox, UCustomCheckBox)
public:
    UCheckBox() = default;
    UCheckBox(const URect& frame, UValue* value, const char* name);
    CmObject* clone() const override { return new UCheckBox(*this); }

protected:
    UCheckBox(const UCheckBox&) = default;
};

class URadioButton : public UCustomRadioButton {
    LUMETRA_DECLARE_CLASS(URadioButton, UCustomRadioButton)
public:
    URadioButton() = default;
    URadioButton(const URect& frame, UValue* value, const char* name);
    CmObject* clone() const override { return new URadioButton(*this); }

protected:
    URadioButton(const URadioButton&) = default;
};

// Registers the classes and the scheme's control kinds 2 (check box) and 3 (radio button).
void registerCheckBoxClasses();

} // namespace lumetra
