// The SDL2 twin of TransportWindowSeenTest: the panel with all sections shows in the host
// window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include <memory>

#include "devices/transport/window/TransportWindow.h"
#include "devices/transport/window/tests/TransportWindowScene.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The picture is declared outside the inner block so that it survives the teardown of scene and
// controller, which happens before the callback returns it.
TEST(TransportWindowSeenSdlTwin, ThePanelShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ui::WindowServer::setInstance(&server);
        raster::PixelMap shown(1, 1, 32);
        {
            TransportWindowScene scene;
            // Declared after the scene, so it exists when show() runs and is destroyed before the
            // scene takes down its device and skin.
            auto controller = std::make_unique<UController>();
            shown = scene.show(TransportWindow::kAllSections, screen);
        }
        return shown;
    });
    // Eight sections of 40 make 320. Comparing the two captures alone would also pass if both
    // lacked the same section.
    ASSERT_EQ(twin.headlessCapture().width(), 8 * kSceneSectionWidth);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "transport-all-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
