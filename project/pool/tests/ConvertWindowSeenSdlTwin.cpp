// The SDL2 twin of the convert window's seen test: the window shows in the host window the
// pixels the headless window server captures.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/settings/FDefaultPool.h"
#include "model/PPoolImportOptions.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/pool/tests/ConvertWindowScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Plays the scene once on the given server, setting up and clearing away everything it needs so
// that one run leaves nothing for the next.
raster::PixelMap show(ui::WindowServer& server, const SdlTwin::Screen& screen)
{
    // Set before the controller and the window are made, so that they work with this server.
    ui::WindowServer::setInstance(&server);
    auto* made = new UScheme;
    UScheme::setSchemes(made, made, made);
    made->release();
    UScheme::initSchemes();
    raster::PixelMap shown(1, 1, 32);
    {
        // The inner scope destroys the controller while the schemes still exist; the picture
        // outlives it because it is declared outside.
        auto controller = std::make_unique<UController>();
        shown = showConvertWindow(screen);
    }
    FDefaultPool::removeSection(PPoolConvertOptionsDialog::kSection, 0);
    UScheme::resetSchemes();
    return shown;
}

TEST(ConvertWindowSeenSdlTwin, TheWindowShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return show(server, screen);
    });
    // Guards against two blank captures agreeing with each other. The selector alone is 300 wide
    // and the window adds margins on both sides, so a real capture is wider.
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "convert-window-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
