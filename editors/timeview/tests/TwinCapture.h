#pragma once
// The capture of an SDL2 twin's scene: on the given server, with a controller of its own,
// `open` makes the scene (a unique_ptr to an object with window()) and lets it settle; its
// window's structure is cut from the screen, and the desktop is emptied afterwards.

#include <functional>
#include <memory>

#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

template <class Open>
raster::PixelMap captureTwinWindow(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                   Open&& open)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        {
            auto scene = open(*controller);
            server.drawMenuBar();
            server.flush();
            const raster::Rect structure = static_cast<ui::Window*>(scene->window()->getWindowRef())->structureRect();
            const raster::PixelMap all = screen();
            shown = raster::PixelMap(structure.width(), structure.height(), 32);
            raster::copyBits(all, shown, structure, shown.bounds(), raster::CopyMode::SrcCopy);
        }
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
    }
    return shown;
}

// Runs the controller's loop `passes` times.
inline void settle(UController& controller, int passes)
{
    for (int i = 0; i < passes; ++i)
        controller.runOnce();
}

} // namespace lumetra::testing
