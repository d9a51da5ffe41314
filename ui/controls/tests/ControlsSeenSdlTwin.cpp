// The SDL2 twin of ControlsSeenTest: the same window and controls on the SDL2 backend show,
// in the host window, the pixels the headless window server captures.
#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/raster/CopyBits.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/controls/tests/ControlScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace lumetra::testing {
namespace {

// Unset, empty or "0" lets a machine without a display skip the test; another value, such as "1",
// turns the skip into a failure.
bool smokeRequired()
{
    const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE");
    return v && *v && std::string(v) != "0";
}

const URect kFrame(40, 60, 40 + kControlSceneWidth, 60 + kControlSceneHeight);

// Shows the scene's window on the server and answers what the window shows (its structure
// rect cut from the whole screen that `screen` answers) while it is still open.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    // A placeholder declared outside the block, so the picture outlives the controller, which is
    // destroyed at the block's end while the server still lives.
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(kFrame, UWindow::kStyleCloseBox, "controls");
        controller->addDocumentWindow(window);
        window->show();
        buildControlScene(window);
        window->invalidateAll();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        server.drawMenuBar();
        server.flush();
        // The structure rect is in screen coordinates, so it can serve as the source rect in the
        // whole-screen map; the window's frame is compared along with its content.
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

// The headless server runs first and is gone before the SDL2 one starts; each run fills one map,
// and the two are compared at the end.
TEST(ControlsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    std::string error;
    std::unique_ptr<ui::SdlBackend> sdl = ui::SdlBackend::create(1280, 800, &error);
    if (!sdl) {
        if (smokeRequired())
            FAIL() << "the SDL2 twin must run here, but SDL2 found no display: " << error;
        GTEST_SKIP() << "no display for SDL2 (" << error << "): run under xvfb-run; CI requires this test";
    }
    UserFolders folders;
    // Saved only after the display check, so a skipped or failed start leaves the global font mode
    // untouched; the old value is put back before the comparison.
    const bool testFont = raster::testFontMode();
    raster::setTestFontMode(true);
    // The backend is later moved into its server, so this raw pointer is kept for readBack; it is
    // used only inside that server's block.
    ui::SdlBackend* shown = sdl.get();
    const std::vector<raster::GraphicsDevice> screens = sdl->screens();

    auto headless = std::make_unique<ui::HeadlessBackend>();
    // The headless screen takes the bounds of SDL2's first screen, so both runs place the window
    // on a desktop of the same size.
    headless->setScreens({screens.front().bounds});
    raster::PixelMap expected(1, 1, 32), window(1, 1, 32);
    {
        ui::WindowServer server(std::move(headless));
        expected = showScene(server, [&] {
            const raster::PixelMap& all = server.composite();
            raster::PixelMap copy(all.width(), all.height(), 32);
            raster::copyBits(all, copy, all.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
            return copy;
        });
    }
    {
        ui::WindowServer server(std::move(sdl));
        window = showScene(server, [&] {
            raster::PixelMap onScreen(1, 1, 32);
            EXPECT_TRUE(shown->readBack(onScreen));
            return onScreen;
        });
    }
    // The instance still points at the SDL2 server, which ended with its block, so it is cleared.
    ui::WindowServer::setInstance(nullptr);
    raster::setTestFontMode(testFont);
    expectGolden(window, expected, "controls-seen-sdl", 0);
}

} // namespace
} // namespace lumetra::testing
