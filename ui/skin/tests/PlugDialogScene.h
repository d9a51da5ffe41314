#pragma once
// A plug-in's described dialog as the window server shows it: a description with one knob
// over a plug-in value, run by runPlugInDialog and read from the screen while it runs. The
// headless test and the SDL2 twin show the same scene.

#include <cstdint>
#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UGeometry.h"

namespace lumetra::testing {

inline constexpr const char* kPlugDialogView = "Plug";
// The view's size and the knob inside it; the plug-in's value sits at 3 of 0..4.
inline const URect kPlugDialogContent(0, 0, 200, 40);
inline const URect kPlugDialogKnob(10, 5, 40, 35);
inline constexpr int32_t kPlugDialogValue = 3;
extern const char* const kPlugDialogText;

// Runs the plug-in's dialog and answers its content as `screen` shows it while it runs;
// the dialog is then closed.
raster::PixelMap runPlugDialogScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
