// The SDL2 twin of the project window's seen test: the same three-track window shows in the
// host window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/window/tests/ProjectWindowScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(ProjectWindowSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<ProjectWindowScene>(server, screen);
    });
    ASSERT_GT(twin.headlessCapture().width(), 500);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "project-window-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
