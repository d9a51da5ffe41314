// The SDL2 twin of ControlsSeenTest: the same window of time fields and bar ranges on the
// SDL2 backend shows, in the host window, the pixels the headless window server captures.
#include "editors/eventframework/tests/ControlScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

const URect kFrame(40, 60, 40 + kControlSceneWidth, 60 + kControlSceneHeight);

// Shows the scene on the given server and returns the window's pixels, title bar and border
// included. The server becomes the current instance before the controller and the window are made,
// since both work on that instance.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    // A placeholder of one pixel, declared out here so that the picture outlives the scene and the
    // controller. It gets its real size once the window's structure is known.
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(kFrame, UWindow::kStyleCloseBox, "controls");
        controller->addDocumentWindow(window);
        window->show();
        {
            ControlScene scene(window);
            // Fixed numbers of rounds, here and after the highlight, let pending events and
            // drawing finish before the next step.
            for (int i = 0; i < 10; ++i)
                controller->runOnce();
            scene.highlight();
            window->invalidateAll();
            for (int i = 0; i < 30; ++i)
                controller->runOnce();
            server.drawMenuBar();
            // Flushed before the screen is read, so that the capture holds the last drawing.
            server.flush();
            const raster::Rect structure = window->server()->structureRect();
            const raster::PixelMap all = screen();
            shown = raster::PixelMap(structure.width(), structure.height(), 32);
            // The capture covers the whole screen, so the window is cut out at its structure
            // rectangle.
            raster::copyBits(all, shown, structure, shown.bounds(), raster::CopyMode::SrcCopy);
        }
        // The windows leave the desktop and are released while the controller still exists.
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
    }
    return shown;
}

TEST(ControlsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "eventframework-controls-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
