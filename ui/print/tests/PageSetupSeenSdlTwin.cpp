// The SDL2 twin of PageSetupSeenTest: the page setup dialog shows in the host window as
// the headless window server captures it.
#include <gtest/gtest.h>

#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/print/tests/PageSetupScene.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PageSetupSeenSdlTwin, TheDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] { return runPageSetupScene(server, screen); });
    });
    ASSERT_EQ(twin.headlessCapture().width(), 340);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "page-setup-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
