// The SDL2 twin of TempoCurveSeenTest: the same curve on the SDL2 backend shows, in the host
// window, the pixels the headless window server captures.
#include "editors/mastertrack/tests/TempoCurveScene.h"
#include "model/MModelServices.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "transport/TGTransport.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Shows the curve on whatever server it is handed and returns the pixels that the given screen
// reader yields, so nothing in it is tied to one backend. The test passes it to the twin, then
// compares the two captures the twin holds.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    TGTransport::resetForTesting();
    // Must outlive the window's showing: the viewer made in the lambda works on this scene's
    // context and time scale, which the scene's destructor releases.
    TempoCurveScene scene;
    raster::PixelMap shown = showDocWindowScene(server, screen, kCurveWindowFrame, "curve",
                                                [&](UWindow* window) { window->addChild(scene.makeViewer()); });
    MModelServices::resetForTesting();
    return shown;
}

TEST(TempoCurveSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    // The host's pixels stand as the shown image and the headless ones as the expected, so this
    // run needs no painted rule of its own.
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "tempo-curve-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
