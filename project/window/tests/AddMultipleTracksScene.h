#pragma once
// The "Add Multiple Tracks" dialog as the window server shows it: run as the project window
// runs it, captured once it has drawn, then closed. The headless seen test and the SDL2
// twin run the same scene.

#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra::testing {

// The dialog's content taken from `screen` (the controller must exist).
raster::PixelMap runAddMultipleTracksScene(ui::WindowServer& server,
                                           const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
