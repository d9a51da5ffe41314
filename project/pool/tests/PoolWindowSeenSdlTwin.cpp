// The SDL2 twin of the pool window's seen test: the same scene shows in the host window the
// pixels the headless window server captures.
#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/pool/tests/PoolWindowScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PoolWindowSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<PoolWindowScene>(server, screen);
    });
    ASSERT_GT(twin.headlessCapture().width(), 500);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "pool-window-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
