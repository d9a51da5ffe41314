// The SDL2 twin of SurroundPannerSeenTest: the same panner window on the SDL2 backend shows,
// in the host window, the pixels the headless window server captures.
#include "mixer/ui/tests/SurroundPannerScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    SurroundPannerScene scene;
    return showDocWindowScene(server, screen, kSurroundWindowFrame, "panner",
                              [&scene](UWindow* window) { scene.show(window); });
}

TEST(SurroundPannerSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "surround-panner-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
