// The SDL2 twin of GroupsSeenTest: the group borders' window on the SDL2 backend shows, in
// the host window, the pixels the headless window server captures.
#include <gtest/gtest.h>

#include <memory>

#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/GroupScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace {

TEST(GroupsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ui::WindowServer::setInstance(&server);
        raster::PixelMap shown(kGroupSceneWidth, kGroupSceneHeight, 32);
        auto controller = std::make_unique<UController>();
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
            UScheme::initSchemes();
        }
        auto* window = new UDocWindow(URect(40, 60, 40 + kGroupSceneWidth, 60 + kGroupSceneHeight),
                                      UWindow::kStyleCloseBox, "groups");
        controller->addDocumentWindow(window);
        window->show();
        buildGroupScene(window);
        window->invalidateAll();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        server.flush();
        const raster::Rect content = window->server()->contentRect();
        const raster::PixelMap all = screen();
        raster::copyBits(all, shown,
                         raster::rect(content.left, content.top, content.left + kGroupSceneWidth,
                                      content.top + kGroupSceneHeight),
                         shown.bounds(), raster::CopyMode::SrcCopy);
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
        return shown;
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "group-borders-sdl", 0);
}

} // namespace
} // namespace lumetra::testing
