#pragma once
// The repeat dialog as the window server shows it: asked for through the edit action's
// dialog, captured while it runs once it has drawn, then cancelled. The headless seen test
// and the SDL2 twin run the same scene.

#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra::testing {

// The dialog's content taken from `screen` (the controller must exist); the dialog is
// cancelled afterwards.
raster::PixelMap runRepeatScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
