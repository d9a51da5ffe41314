#pragma once
// What the SDL2 twins share: on the given window server, with a controller of its own, a scene
// opens its window and lets it draw; the window's whole frame is cut from the screen, and the
// desktop is emptied afterwards.

#include <functional>
#include <memory>

#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

// `open` makes the scene (a unique_ptr to an object with window()) and lets it settle.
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

// A scene made with no arguments, whose window() answers the window it opened, after 30 passes.
template <class Scene>
raster::PixelMap showSceneWindow(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return captureTwinWindow(server, screen, [](UController& controller) {
        auto scene = std::make_unique<Scene>();
        settle(controller, 30);
        return scene;
    });
}

// A document window of `frame` with a close box, titled `title` and filled by `build`, after
// 30 passes.
inline raster::PixelMap showDocWindowScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                           const URect& frame, const char* title,
                                           const std::function<void(UWindow*)>& build)
{
    struct Scene {
        UWindow* shown;
        UWindow* window() const { return shown; }
    };
    return captureTwinWindow(server, screen, [&](UController& controller) {
        auto* window = new UDocWindow(frame, UWindow::kStyleCloseBox, title);
        controller.addDocumentWindow(window);
        window->show();
        build(window);
        window->invalidateAll();
        settle(controller, 30);
        return std::make_unique<Scene>(Scene{window});
    });
}

} // namespace lumetra::testing
