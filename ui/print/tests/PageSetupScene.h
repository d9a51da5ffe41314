#pragma once
// The page setup dialog as the window server shows it, with the default margins in
// inches, captured while it runs.

#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra::testing {

raster::PixelMap runPageSetupScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
