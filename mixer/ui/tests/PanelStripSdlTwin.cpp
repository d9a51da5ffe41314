// The SDL2 twin of PanelStripSeenTest: the same "Devices" strip on the SDL2 backend shows, in
// the host window, the pixels the headless window server captures.
#include "mixer/ui/tests/PanelStripScene.h"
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

TEST(PanelStripSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<PanelStripScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "panel-strip-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
