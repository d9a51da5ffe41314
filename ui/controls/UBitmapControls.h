#pragma once
// Check boxes, radio buttons and scroll bars that a skin gives bitmap faces, and the
// cross-marked check box.
//
// Stand-ins so far: they keep their bitmaps and frame indices and draw as the plain
// controls they derive from.

#include <cstdint>

#include "ui/controls/UCheckBox.h"
#include "ui/controls/UScrollBar.h"

namespace lumetra {

class UBitmap;
class UBitmapCollection;

class UBitmapCheckBox : public UCheckBox {
    LUMETRA_DECLARE_CLASS(UBitmapCheckBox, UCheckBox)
public:
    UBitmapCheckBox() = default;
    // The bitmap is retained.
    UBitmapCheckBox(const URect& frame, UValue* value, const char* name, UBitmap* bitmap);
    ~UBitmapCheckBox() override;
    UBitmap* getBitmap() const { return bitmap_; }

private:
    UBitmap* bitmap_ = nullptr;
};

class UCrossCheckBox : public UCheckBox {
    LUMETRA_DECLARE_CLASS(UCrossCheckBox, UCheckBox)
public:
    UCrossCheckBox() = default;
    UCrossCheckBox(const URect& frame, UValue* value, const char* name) : UCheckBox(frame, value, name) {}
};

class UBitmapRadioButton : public URadioButton {
    LUMETRA_DECLARE_CLASS(UBitmapRadioButton, URadioButton)
public:
    UBitmapRadioButton() = default;
    // The bitmap is retained.
    UBitmapRadioButton(const URect& frame, UValue* value, const char* name, UBitmap* bitmap);
    ~UBitmapRadioButton() override;
    UBitmap* getBitmap() const { return bitmap_; }

private:
    UBitmap* bitmap_ = nullptr;
};

class UBitmapScrollBar : public UScrollBar {
    LUMETRA_DECLARE_CLASS(UBitmapScrollBar, UScrollBar)
public:
    UBitmapScrollBar() = default;
    // The collection is retained; the indices pick the arrows' and the thumb's frames.
    UBitmapScrollBar(const URect& frame, UBitmapCollection* bitmaps, int16_t orientation, UValue* value,
                     int32_t arrowIndex, int32_t thumbIndex, int32_t trackIndex);
    ~UBitmapScrollBar() override;
    UBitmapCollection* getBitmaps() const { return bitmaps_; }
    int32_t getFrameIndex(int32_t n) const { return n >= 0 && n < 3 ? indices_[n] : -1; }

private:
    UBitmapCollection* bitmaps_ = nullptr;
    int32_t indices_[3] = {};
};

void registerBitmapControlClasses();

} // namespace lumetra
