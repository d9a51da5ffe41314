#pragma once
// The standard on/off button of the editors' tool bars: an icon switch that skin
// descriptions make by its class name. The names of the standard editor switches are
// translatable texts of the class.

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

    // The switch's second icon.
    virtual UBitmap* getSecondIcon() const { return getOverlay(); }
    // The width of the skin's face bitmap, else kDefaultWidth.
    static int32_t getButtonWidth();
    // The translated name of standard switch i; null outside 0 .. kSwitchNameCount - 1.
    static const char* getSwitchName(int32_t index);
};

void registerStdButtonClasses();

} // namespace lumetra
