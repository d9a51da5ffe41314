#pragma once
// What the mixer's Seen tests compare: a window's content area as the headless server
// captures it.
#include "platform/raster/PixelMap.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

inline raster::PixelMap windowContent(ui::UiTestHost& host, UDocWindow* window)
{
    host.server().flush();
    return host.server().captureContent(window->server());
}

} // namespace lumetra::testing
