// The SDL2 twin of the nudged range's seen test: the same editor window, its range nudged
// one step right, shows in the SDL2 host window the pixels the headless server captures.
#include "editors/eventframework/tests/RangeNudgeScene.h"
#include "ui/windows/tests/TwinCapture.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(RangeNudgeSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<RangeNudgeScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "range-nudge-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
