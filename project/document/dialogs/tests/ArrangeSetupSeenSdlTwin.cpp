// The SDL2 twin of ArrangeSetupSeenTest: the project setup dialog shows in the host window
// the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/document/dialogs/tests/ArrangeSetupScene.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(ArrangeSetupSeenSdlTwin, TheDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ArrangeSetupScene scene;
        return showWithProgramSchemes(server, [&] { return scene.show(screen); });
    });
    ASSERT_GT(twin.headlessCapture().width(), 200);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "project-setup-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
