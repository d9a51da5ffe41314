// The SDL2 twin of the clean-up dialog's seen test: the scanned dialog shows in the host
// window the pixels the headless window server captures.
#include "project/cleanup/views/tests/CleanupDialogScene.h"

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(CleanupDialogSdlTwin, TheScannedDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(
            server, [&] { return showScannedCleanupDialog("/tmp/lumetra-cleanup-sdl", screen); });
    });
    ASSERT_GT(twin.headlessCapture().width(), 200);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "cleanup-dialog-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
