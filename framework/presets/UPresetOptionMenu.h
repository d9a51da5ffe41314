#pragma once
// The option menu over a preset value: a click opens the hierarchical preset menu when the
// preset tree has sub-lists (a flat list pops up as any option menu does), and a double
// click on a modifiable preset renames it.

#include "ui/controls/UOptionMenu.h"

#include <cstdint>

namespace lumetra {

class UMenu;

class UPresetOptionMenu : public UOptionMenu {
    LUMETRA_DECLARE_CLASS(UPresetOptionMenu, UOptionMenu)
public:
    // No value of its own (the class factory).
    UPresetOptionMenu() = default;
    // Over the value (retained), with kMenuBelow added to the style and no title.
    UPresetOptionMenu(const URect& frame, uint32_t style, UValue* value);

    // Over a preset value: a double click inside on a modifiable preset renames it; with
    // sub-lists the preset menu pops up at the control's top-left corner (below the
    // control with kMenuBelow) and a choice selects and applies that preset; otherwise the
    // option menu's own pop-up.
    bool onMouseDown(const UPoint& where) override;

protected:
    // Whether the click being handled is the second of a double click.
    virtual bool isDoubleClick();
    // Pops the menu up at the screen point; the menu sends the choice to the value.
    virtual void popUpMenu(UMenu* menu, const UPoint& screenPoint);
};

void registerPresetOptionMenuClasses();

} // namespace lumetra
