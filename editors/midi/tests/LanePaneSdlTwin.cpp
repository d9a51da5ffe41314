// The SDL2 twin of LanePaneSeenTest: the key editor's pane with its two lanes shows, in the
// host window, the pixels the headless window server captures.
#include "editors/midi/tests/LanePaneScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(LanePaneSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ui::WindowServer::setInstance(&server);
        LanePaneScene scene;
        return showDocWindowScene(server, screen, kLanePaneWindowFrame, "pane",
                                  [&scene](UWindow* window) { scene.show(window); });
    });
    ASSERT_GT(twin.headlessCapture().width(), 500);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "lane-pane-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
