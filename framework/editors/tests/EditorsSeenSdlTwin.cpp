// The SDL2 twin of EditorsSeenTest: the same editor window with its tools and marks on the
// SDL2 backend shows, in the host window, the pixels the headless window server captures.
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "framework/editors/tests/EditorScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Shows the scene on the server and answers what its window shows (its structure rect cut
// from the whole screen) while it is still open.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        {
            EditorScene scene;
            for (int i = 0; i < 30; ++i)
                controller->runOnce();
            scene.drawMarks();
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

TEST(EditorsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "editors-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
