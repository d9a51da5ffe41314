#pragma once
// What the mixer's Seen tests compare: a window's content area as the headless server
// captures it.
#include "platform/raster/PixelMap.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

inline raster::PixelMap windowContent(ui::UiTestHost& host, UDocWindow* window)
{
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect s = shown->structureRect(), c = shown->contentRect();
    raster::PixelMap out(c.right - c.left, c.bottom - c.top, 32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setColor(x, y, capture.color(c.left - s.left + x, c.top - s.top + y));
    return out;
}

} // namespace lumetra::testing
