#pragma once
// The option toggle: a text display whose value steps on every click, from the maximum
// back to the minimum. With style 0x1000, or a value that asks for them, each click is one
// edit bracket that lasts while the button is held.

#include <cstdint>

#include "ui/controls/UTextDisplay.h"

namespace lumetra {

class UOptionToggle : public UTextDisplay {
    LUMETRA_DECLARE_CLASS(UOptionToggle, UTextDisplay)
public:
    static constexpr uint32_t kBracketed = 0x1000;

    UOptionToggle() = default;
    // A null value becomes an own on/off value. The frame fits the label.
    UOptionToggle(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset);
    ~UOptionToggle() override;

    bool drawBackground(const URect& area) override { return UTextDisplay::drawBackground(area); }
    bool onMouseDown(const UPoint& where) override;
};

void registerOptionToggleClasses();

} // namespace lumetra
