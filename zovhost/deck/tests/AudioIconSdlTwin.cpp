// The SDL2 twin of AudioIconViewSeenTest: the same window and icon views on the SDL2
// backend show, in the host window, the pixels the headless window server captures.
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/deck/tests/AudioIconScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Shows the scene's window on the server and answers what the window shows (its structure
// rect cut from the whole screen that `screen` answers) while it is still open.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen, bool& made)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(kAudioIconWindowFrame, UWindow::kStyleCloseBox, "audio icon");
        controller->addDocumentWindow(window);
        window->show();
        made = buildAudioIconScene(window).audio != nullptr;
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

TEST(AudioIconSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    bool made = false;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen, made);
    });
    ASSERT_TRUE(made);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "audio-icon-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
