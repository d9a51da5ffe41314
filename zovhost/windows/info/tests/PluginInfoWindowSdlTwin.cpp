// The SDL2 twin of the plug-in information window's Seen test: the same window
// over the same fixture plug-ins shows, in the SDL2 host window, the pixels the
// headless server captures.
#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/windows/info/tests/InfoWindowScene.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PluginInfoWindowSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<InfoWindowScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "plugin-information-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
