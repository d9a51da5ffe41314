#pragma once
// The convert options window as the window server shows it, over stored choices (48 kHz,
// 24 bits, mono, the second file type, "Replace Files"): shown in a modal session, captured
// once it has drawn, then closed. The headless seen test and the SDL2 twin run it alike.

#include <functional>

#include "platform/raster/PixelMap.h"

namespace lumetra::testing {

// Stores the scene's choices in the settings and loads the audio formats (once).
void prepareConvertScene();
raster::PixelMap showConvertWindow(const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
