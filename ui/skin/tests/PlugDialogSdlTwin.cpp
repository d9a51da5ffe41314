// The SDL2 twin of PlugDialogSeenTest: a plug-in's described dialog with
// a knob and OK and Cancel shows in the host window the pixels the headless server captures.
#include <gtest/gtest.h>

#include <memory>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/PlugDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showDialog(ui::WindowServer& server, const SdlTwin::Screen& screen)
{
    ui::WindowServer::setInstance(&server);
    auto* made = new UScheme;
    UScheme::setSchemes(made, made, made);
    made->release();
    UScheme::initSchemes();
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        shown = runPlugDialogScene(server, screen);
    }
    UIWizard::resetForTests();
    UScheme::resetSchemes();
    return shown;
}

TEST(PlugDialogSdlTwin, TheDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showDialog(server, screen);
    });
    ASSERT_EQ(twin.headlessCapture().width(), 216);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "plug-dialog-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
