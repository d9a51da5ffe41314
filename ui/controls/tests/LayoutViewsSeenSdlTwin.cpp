// The SDL2 twin of LayoutViewsSeenTest: the same multi-panes and expansion boxes on the SDL2
// backend show, in the host window, the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/LayoutViewScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(LayoutViewsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showDocWindowScene(server, screen, URect(40, 60, 40 + kLayoutSceneWidth, 60 + kLayoutSceneHeight),
                                  "layouts", [](UWindow* window) { buildLayoutViewScene(window); });
    });
    ASSERT_GT(twin.headlessCapture().width(), 400);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "layout-views-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
