#pragma once
// The check boxes a skin builds: one drawn by the scheme (a 13 x 13 field with a cross
// when on) and ones drawn from a skin bitmap of six stacked frames (off, off pressed, off
// disabled, on, on pressed, on disabled). They have no class name of their own: they
// answer, and clone, as UCheckBoxBase. "On" is a value away from its minimum.

#include <cstdint>

#include "ui/controls/UCheckBox.h"

namespace lumetra {

class UBitmap;

class USchemeCheckBox : public UCheckBoxBase {
public:
    USchemeCheckBox() = default;
    USchemeCheckBox(const URect& frame, UValue* value, const char* name) : UCheckBoxBase(frame, value, name) {}
    void drawBox(UDrawPort& port) override;
    int32_t getBoxWidth() override { return kBoxSize; }

    static constexpr int32_t kBoxSize = 13;
};

// The skin description's name of the scheme-drawn box (its "cross" style).
using UCrossCheckBox = USchemeCheckBox;

class UBitmapCheckBox : public UCheckBoxBase {
public:
    UBitmapCheckBox() = default;
    // The bitmap is retained; without one the box draws nothing and is 0 wide.
    UBitmapCheckBox(const URect& frame, UValue* value, const char* name, UBitmap* bitmap);
    ~UBitmapCheckBox() override;
    UBitmap* getBitmap() const { return bitmap_; }

    void drawBox(UDrawPort& port) override;
    int32_t getBoxWidth() override;
    // Opaque frames are drawn over the old picture at once; a keyed bitmap lets the window
    // repaint what lies behind it.
    bool update(const URect& area) override;
    using UCheckBoxBase::update;
    // The frame shown: 3 when on, plus 2 when disabled, else plus 1 while pressed.
    int32_t getFrameIndex() const;

private:
    UBitmap* bitmap_ = nullptr;
};

// A bitmap check box in radio mode, sized to its content when made.
class UBitmapRadioButton : public UBitmapCheckBox {
public:
    UBitmapRadioButton() { setRadioMode(true); }
    UBitmapRadioButton(const URect& frame, UValue* value, const char* name, UBitmap* bitmap);
};

} // namespace lumetra
