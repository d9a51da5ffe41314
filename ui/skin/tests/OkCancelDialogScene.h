#pragma once
// A dialog of the dialog controller as the window server shows it: a skin template with a
// line of text that asks for the OK and Cancel buttons and names a help topic, run
// modally (with online help, so the help button shows) and read from the screen while it
// runs. The headless test and the SDL2 twin show the same scene.

#include <cstdint>
#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UGeometry.h"

namespace lumetra::testing {

inline constexpr const char* kOkCancelTemplate = "Bounce";
inline constexpr const char* kOkCancelText = "Bounce the mix";
// The template's content and its line of text, in the content's coordinates.
inline const URect kOkCancelContent(0, 0, 100, 50);
inline const URect kOkCancelLine(4, 14, 96, 34);

// Adds the template to the process-wide skin.
void addOkCancelSkin();

// Runs the template's dialog with online help present and answers its content as
// `screen` shows it while it runs; the dialog is then closed.
raster::PixelMap runOkCancelScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
