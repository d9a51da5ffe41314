#pragma once
// The option menu over a preset value: a click opens the hierarchical preset menu, a
// double click on a modifiable preset renames it.
//
// Option menus (a text display whose click pops up the value's choices) are not built
// yet, so this control stands on the control base for now and pops up the preset menu
// for a flat list too: the choice an option menu would offer.

#include "ui/controls/UControl.h"

#include <cstdint>

namespace lumetra {

class UMenu;

class UPresetOptionMenu : public UControl {
    LUMETRA_DECLARE_CLASS(UPresetOptionMenu, UControl)
public:
    // The menu opens below the control.
    static constexpr uint32_t kMenuBelow = 0x2000;

    // No value of its own (the class factory).
    UPresetOptionMenu() = default;
    // Over the value (retained), with kMenuBelow added to the style.
    UPresetOptionMenu(const URect& frame, uint32_t style, UValue* value);

    uint32_t getStyle() const { return style_; }

    // Over a preset value: a double click inside on a modifiable preset renames it;
    // otherwise the preset menu pops up at the control's top-left corner (below the
    // control with kMenuBelow) and a choice selects and applies that preset.
    bool onMouseDown(const UPoint& where) override;

protected:
    // Whether the click being handled is the second of a double click.
    virtual bool isDoubleClick();
    // Pops the menu up at the screen point; the menu sends the choice to the value.
    virtual void popUpMenu(UMenu* menu, const UPoint& screenPoint);

private:
    uint32_t style_ = kMenuBelow;
};

void registerPresetOptionMenuClasses();

} // namespace lumetra
