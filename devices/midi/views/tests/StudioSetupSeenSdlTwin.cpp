// The SDL2 twin of StudioSetupSeenTest: the "Device Setup" dialog with a remote's command
// list shows in the host window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "devices/midi/views/tests/StudioSetupScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(StudioSetupSeenSdlTwin, TheDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] {
            StudioSetupStudio scene;
            return showStudioSetup(server, screen, scene.studio());
        });
    });
    ASSERT_GT(twin.headlessCapture().width(), 500);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "studio-setup-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
