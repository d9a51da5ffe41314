// The SDL2 twin of OpenOptionsSeenTest: the open options dialog on the SDL2 backend shows,
// in the host window, the pixels the headless window server captures.
#include "framework/application/GOpenDocumentOptions.h"
#include "framework/application/tests/OpenOptionsScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Draws the scene on the server it is handed and cuts the dialog's window out of the whole screen,
// then compares the host's capture with the headless one.
TEST(OpenOptionsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    const std::string recent = (folders.root() / "recent").string();
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The server has to be current before the controller and the dialog are made, as the scene
        // opens its window on the current one.
        ui::WindowServer::setInstance(&server);
        // Declared outside the block so that the pixels outlive the scene; the 1 by 1 size is
        // replaced once the window's size is known.
        raster::PixelMap shown(1, 1, 32);
        auto controller = std::make_unique<UController>();
        {
            OpenOptionsScene scene(recent);
            // Gives the controller ten turns to deal with pending events before the final drawing.
            for (int i = 0; i < 10; ++i)
                controller->runOnce();
            scene.draw();
            // Flushed before the screen is read, so that the drawing just done is in the capture.
            server.flush();
            const raster::Rect structure =
                static_cast<ui::Window*>(scene.dialog()->getWindowRef())->structureRect();
            const raster::PixelMap whole = screen();
            shown = raster::PixelMap(structure.width(), structure.height(), 32);
            raster::copyBits(whole, shown, structure, shown.bounds(), raster::CopyMode::SrcCopy);
        }
        return shown;
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "open-options-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
