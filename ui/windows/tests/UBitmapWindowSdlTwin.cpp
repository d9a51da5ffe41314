// The SDL2 twin of BitmapWindowTest: the same window and scene on the SDL2 backend show,
// in the host window, the pixels the headless window server captures.
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "platform/raster/CopyBits.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/BitmapScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

const URect kFrame(40, 60, 40 + kSceneWidth + 20, 60 + kSceneHeight + 20);

// Shows the scene's window on the server and answers what the window shows (its structure
// rect cut from the whole screen that `screen` answers) while it is still open.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(kFrame, UWindow::kStyleCloseBox, "bitmaps");
        controller->addDocumentWindow(window);
        window->show();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        drawBitmapScene(window);
        server.drawMenuBar();
        server.flush();
        const raster::Rect structure = window->server()->structureRect();
        const raster::PixelMap all = screen();
        shown = raster::PixelMap(structure.width(), structure.height(), 32);
        raster::copyBits(all, shown, structure, shown.bounds(), raster::CopyMode::SrcCopy);
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
    }
    return shown;
}

TEST(BitmapWindowSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    const raster::PixelMap& expected = twin.headlessCapture();
    const raster::PixelMap& window = twin.hostCapture();
    expectGolden(window, expected, "bitmap-window-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
