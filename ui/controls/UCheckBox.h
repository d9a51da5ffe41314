#pragma once
// Check boxes and radio buttons drawn as the theme's boxes. A box shows on while its value's
// integer is not 0; a click let go inside toggles the value between its minimum and maximum
// through the owner path. The base sizes its width to the box (+ 1) and, with a name, the
// name's width in the label font + 5.

#include <cstdint>

#include "ui/controls/UControl.h"

namespace lumetra {

class UCheckBoxBase : public UControl {
    LUMETRA_DECLARE_CLASS(UCheckBoxBase, UControl)
public:
    enum Look : int32_t { kCheckBoxLook = 1, kRadioButtonLook = 2 };

    UCheckBoxBase();
    // A null value becomes a value of 0..100 of the control's own.
    UCheckBoxBase(const URect& frame, UValue* value, const char* name, Look look);

    Look getLook() const { return look_; }
    // A skin's "radio" style gives a check box the radio look.
    void setLook(Look look) { look_ = look; }
    bool isOn() const { return getIntValue() != 0; }
    // The theme state: 0 inactive, 1 active, 2 pressed (while a click is held inside).
    int32_t getThemeState() const;

    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    void sizeToChildren(int32_t marginX, int32_t marginY) override;

protected:
    explicit UCheckBoxBase(Look look);

private:
    void redrawNow();

    Look look_ = kCheckBoxLook;
};

class UCustomCheckBox : public UCheckBoxBase {
    LUMETRA_DECLARE_CLASS(UCustomCheckBox, UCheckBoxBase)
public:
    UCustomCheckBox() = default;
    UCustomCheckBox(const URect& frame, UValue* value, const char* name)
        : UCheckBoxBase(frame, value, name, kCheckBoxLook)
    {
    }
};

class UCustomRadioButton : public UCheckBoxBase {
    LUMETRA_DECLARE_CLASS(UCustomRadioButton, UCheckBoxBase)
public:
    UCustomRadioButton() : UCheckBoxBase(kRadioButtonLook) {}
    UCustomRadioButton(const URect& frame, UValue* value, const char* name)
        : UCheckBoxBase(frame, value, name, kRadioButtonLook)
    {
    }
};

// The toolkit's check box: fits its width to its content when made.
class UCheckBox : public UCustomCheckBox {
    LUMETRA_DECLARE_CLASS(UCheckBox, UCustomCheckBox)
public:
    UCheckBox() = default;
    UCheckBox(const URect& frame, UValue* value, const char* name);
};

class URadioButton : public UCustomRadioButton {
    LUMETRA_DECLARE_CLASS(URadioButton, UCustomRadioButton)
public:
    URadioButton() = default;
    URadioButton(const URect& frame, UValue* value, const char* name);
};

// Registers the classes and the scheme's control kinds 2 (check box) and 3 (radio button).
void registerCheckBoxClasses();

} // namespace lumetra
