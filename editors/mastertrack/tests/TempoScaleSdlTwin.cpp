// The SDL2 twin of TempoScaleSeenTest: the same ruler on the SDL2 backend shows, in the host
// window, the pixels the headless window server captures.
#include "editors/mastertrack/PTempoScale.h"
#include "editors/mastertrack/tests/TempoScaleScene.h"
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
    return showDocWindowScene(server, screen, kRulerWindowFrame, "ruler",
                              [](UWindow* window) { window->addChild(new PTempoScale(kRulerFrame)); });
}

TEST(TempoScaleSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "tempo-scale-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
