// The SDL2 twin of the time display's Seen test: the same panel shows, in the
// SDL2 host window, the pixels the headless server captures.
#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/windows/info/tests/TimeDisplayScene.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(TimeDisplaySdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<TimeDisplayScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "time-display-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
