#pragma once
// The layout organizer as the window server shows it: two named layouts, the second the
// active one, listed in the organizer panel with its check box and button row. The
// headless test and the SDL2 twin show the same scene.

#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra::testing {

inline constexpr const char* kOrganizerLayouts[2] = {"Recording", "Mixing Desk"};

// Puts the two layouts into the window manager (made anew), the second one active.
void addOrganizerLayouts();

// Opens the organizer, answers its content as `screen` shows it once it has drawn, and
// closes it again. The controller must exist.
raster::PixelMap runOrganizerScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
