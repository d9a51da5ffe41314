#pragma once
// The standard on/off button of the editors' tool bars: an icon switch on the skin's tool face
// that skin descriptions make by its class name ("PStdButton", with the icon's bitmap name in
// the element's "icon"). The names of the standard editor switches are translatable texts of
// the class.

#include <cstdint>

#include "ui/controls/USwitch.h"

namespace lumetra {

class PStdButton : public UIconSwitch {
    LUMETRA_DECLARE_CLASS(PStdButton, UIconSwitch)
public:
    static constexpr const char* kFaceBitmap = "bmOnOffButton";
    // Without the skin's face bitmap.
    static constexpr int32_t kDefaultWidth = 30;
    static constexpr int32_t kSwitchNameCount = 9;

    PStdButton() = default;
    // An on/off switch over the value (a null value: an on/off value of its own) on the face, at
    // the frame given; the title names it where there is no face to draw.
    PStdButton(const URect& frame, UBitmap* face, UBitmap* icon, UValue* value, const char* title);

    // The switch's second icon.
    virtual UBitmap* getSecondIcon() const { return getOverlay(); }
    // Without a face: a bevelled button with the icon, or the title, raised when off.
    void draw(const URect& area) override;
    // The width of the skin's face bitmap, else kDefaultWidth.
    static int32_t getButtonWidth();
    // The translated name of standard switch i; null outside 0 .. kSwitchNameCount - 1.
    static const char* getSwitchName(int32_t index);
};

void registerStdButtonClasses();

} // namespace lumetra
