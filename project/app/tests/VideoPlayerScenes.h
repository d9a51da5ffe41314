#pragma once
// What the video window's app test and its SDL2 twin share: the window's picture on the
// desktop and the golden of the imported movie's first frame in it.
#include "project/app/tests/AppFixture.h"

#include "platform/raster/PixelMap.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

inline constexpr const char* kVideoWindowAtStartGolden = "video-player-window-at-the-start";

// The window's content, cut from the desktop's picture.
inline raster::PixelMap videoWindowShot(const raster::PixelMap& desktop, UWindow* window)
{
    UPoint corner(0, 0);
    window->localToGlobal(corner);
    return croppedPicture(desktop, corner.x, corner.y, window->getWidth(), window->getHeight());
}

} // namespace lumetra::testing
