#pragma once
// What the mixer's seen tests share: a window's content area as the headless server
// captures it, and a region of a capture.

#include "platform/ui/WindowServer.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

inline raster::PixelMap crop(const raster::PixelMap& from, const URect& r)
{
    raster::PixelMap out(r.getWidth(), r.getHeight(), 32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setColor(x, y, from.color(r.left + x, r.top + y));
    return out;
}

inline raster::PixelMap contentOf(ui::UiTestHost& host, UWindow* window)
{
    host.server().flush();
    return host.server().captureContent(static_cast<ui::Window*>(window->getWindowRef()));
}

} // namespace lumetra::testing
