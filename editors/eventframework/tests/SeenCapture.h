#pragma once
// What the event framework's seen tests read from the headless server: a window's pixels
// as they stand (no fresh redraw), and where a view's rectangle lies in them.

#include <gtest/gtest.h>

#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/UiTestHost.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

inline raster::PixelMap windowAsItStands(ui::UiTestHost& host, UWindow* window)
{
    EXPECT_TRUE(host.runUntilIdle());
    host.server().flush();
    const raster::PixelMap taken = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
    raster::PixelMap copy(taken.width(), taken.height(), 32);
    raster::copyBits(taken, copy, taken.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
    return copy;
}

// The window drawn afresh, as it then stands.
inline raster::PixelMap windowRedrawn(ui::UiTestHost& host, UWindow* window)
{
    window->invalidateAll();
    return windowAsItStands(host, window);
}

inline URect viewRectInWindow(const UView* view, UWindow* window, const URect& rect)
{
    UPoint topLeft(rect.left, rect.top);
    view->localToGlobal(topLeft);
    const auto* shown = static_cast<ui::Window*>(window->getWindowRef());
    const int32_t dx = topLeft.x - rect.left - shown->structureRect().left;
    const int32_t dy = topLeft.y - rect.top - shown->structureRect().top;
    return URect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

} // namespace lumetra::testing
