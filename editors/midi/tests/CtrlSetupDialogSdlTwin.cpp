// The SDL2 twin of CtrlSetupDialogSeenTest: the controller menu setup shows in the host
// window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "editors/midi/tests/CtrlSetupDialogScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(CtrlSetupDialogSdlTwin, TheDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] { return showCtrlSetupDialog(screen); });
    });
    ASSERT_EQ(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "ctrl-setup-dialog-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
