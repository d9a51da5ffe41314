#pragma once
// The height of a pop-up menu's items as the test host's window server lays them out (the
// theme measures them), for scripted presses that let go over an item.
#include <cstdint>

#include "platform/ui/UiTestHost.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {

// The menu is released; none answers 0.
inline int32_t menuItemHeight(ui::UiTestHost& host, UMenu* menu)
{
    if (!menu)
        return 0;
    menu->install(-1);
    int32_t height = 0;
    if (const ui::Menu* shown = host.server().menu(menu->getIdentity())) {
        const ui::MenuPane pane = host.server().menuPane(*shown, raster::pt(0, 0));
        height = pane.items[0].bottom - pane.items[0].top;
    }
    menu->remove();
    menu->release();
    return height;
}

} // namespace lumetra::testing
