// The SDL2 twin of the repeat dialog's seen test: the dialog shows in the host window the
// pixels the headless window server captures.
#include <gtest/gtest.h>

#include <memory>

#include "editors/eventframework/tests/RepeatDialogScene.h"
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

// The schemes are in place before the controller is made, and the inner braces destroy the
// controller before resetSchemes() runs, so no window code outlives the scheme it draws with.
raster::PixelMap showRepeat(ui::WindowServer& server, const SdlTwin::Screen& screen)
{
    ui::WindowServer::setInstance(&server);
    auto* made = new UScheme;
    UScheme::setSchemes(made, made, made);
    // Gives up the creating reference; the scheme lives on through the setSchemes() call above.
    made->release();
    UScheme::initSchemes();
    // A one-pixel placeholder, since the picture has to outlive the controller's scope.
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        shown = runRepeatScene(server, screen);
    }
    UScheme::resetSchemes();
    return shown;
}

TEST(RepeatDialogSeenSdlTwin, TheDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showRepeat(server, screen);
    });
    // Makes sure a real dialog was drawn before the two pictures are compared, because two equally
    // empty captures would also match.
    ASSERT_GT(twin.headlessCapture().width(), 200);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "repeat-dialog-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
