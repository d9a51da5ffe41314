// The SDL2 twin of DialogsSeenTest: the key command editor, the "Tool Modifiers" page and
// the three-row history on the SDL2 backend show, in the host window, the pixels the
// headless window server captures.
#include "framework/preferences/tests/DialogsScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Shows one scene on the given server and returns the part of the screen its window covers. The
// twin calls it through the lambda below, which supplies the server and the way to read its
// screen.
raster::PixelMap showScene(DialogsScene::Kind kind, ui::WindowServer& server,
                           const std::function<raster::PixelMap()>& screen)
{
    // Comes before the controller and the scene, so that both work on this server.
    ui::WindowServer::setInstance(&server);
    // A placeholder declared outside the blocks, so that the picture survives the scene and the
    // controller.
    raster::PixelMap shown(1, 1, 32);
    {
        // The controller outlives the scene, because its desktop is still needed after the scene
        // has gone.
        auto controller = std::make_unique<UController>();
        {
            DialogsScene scene(kind);
            for (int i = 0; i < 10; ++i)
                controller->runOnce();
            URect all;
            scene.window()->getLocalRect(all);
            scene.window()->update(all);
            // Drawing has to be complete and flushed before screen() reads the pixels.
            server.flush();
            const raster::Rect structure = static_cast<ui::Window*>(scene.window()->getWindowRef())->structureRect();
            const raster::PixelMap whole = screen();
            // The picture takes the size of the window's outer rectangle, so the copy is one to
            // one without scaling, and the rest of the screen stays out of the comparison.
            shown = raster::PixelMap(structure.width(), structure.height(), 32);
            raster::copyBits(whole, shown, structure, shown.bounds(), raster::CopyMode::SrcCopy);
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

TEST(DialogsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    for (const auto& [kind, name] : {std::pair{DialogsScene::kKeyCommands, "key-commands-seen-sdl"},
                                     {DialogsScene::kToolModifiers, "tool-modifiers-seen-sdl"},
                                     {DialogsScene::kHistory, "history-seen-sdl"}}) {
        // The init-capture copies kind into a variable of its own, since C++17 does not let a
        // lambda capture a structured binding directly.
        twin.run([&, kind = kind](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
            return showScene(kind, server, screen);
        });
        expectGolden(twin.hostCapture(), twin.headlessCapture(), name, 0);
    }
}

}} // namespace
} // namespace lumetra::testing
