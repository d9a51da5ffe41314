#pragma once
// What the SDL2 twins of the editor scenes share: a scene window opened on the given window
// server under a controller of its own, let to draw, and its whole frame cut from the screen.

#include <functional>
#include <memory>

#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

// Scene: made with no arguments, window() answers the window it opened.
template <class Scene>
raster::PixelMap showSceneWindow(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    constexpr int kPasses = 30;
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        {
            Scene scene;
            for (int i = 0; i < kPasses; ++i)
                controller->runOnce();
            server.drawMenuBar();
            server.flush();
            const raster::Rect structure = static_cast<ui::Window*>(scene.window()->getWindowRef())->structureRect();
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

} // namespace lumetra::testing
