// The SDL2 twin of LayoutViewsSeenTest: the same multi-panes and expansion boxes on the SDL2
// backend show, in the host window, the pixels the headless window server captures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/LayoutViewScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace {

const URect kFrame(40, 60, 40 + kLayoutSceneWidth, 60 + kLayoutSceneHeight);

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(kFrame, UWindow::kStyleCloseBox, "layouts");
        controller->addDocumentWindow(window);
        window->show();
        buildLayoutViewScene(window);
        window->invalidateAll();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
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

TEST(LayoutViewsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    ASSERT_GT(twin.headlessCapture().width(), 400);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "layout-views-seen-sdl", 0);
}

} // namespace
} // namespace lumetra::testing
