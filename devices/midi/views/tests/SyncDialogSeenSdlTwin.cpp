// The SDL2 twin of SyncDialogSeenTest: the synchronisation dialog shows in the host window
// the pixels the headless window server captures.
#include <gtest/gtest.h>

#include <memory>

#include "devices/midi/views/tests/SyncDialogScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Makes the whole environment for one server: the server instance and schemes come first, because
// the controller and the dialog are built on them.
raster::PixelMap show(ui::WindowServer& server, const SdlTwin::Screen& screen)
{
    ui::WindowServer::setInstance(&server);
    // One scheme fills all three places; the local reference is released once they are set.
    auto* made = new UScheme;
    UScheme::setSchemes(made, made, made);
    made->release();
    UScheme::initSchemes();
    raster::PixelMap shown(1, 1, 32);
    {
        // The inner block destroys the controller first and the studio next, both before the
        // schemes are reset.
        SyncDialogStudio studio;
        auto controller = std::make_unique<UController>();
        shown = showSyncDialog(screen);
    }
    UScheme::resetSchemes();
    return shown;
}

TEST(SyncDialogSeenSdlTwin, TheDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return show(server, screen);
    });
    // A width over 300 also rules out the 1 x 1 placeholder that show() starts from.
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "sync-dialog-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
