// The SDL2 twin of SetupDialogsSeenTest: the expert and record file dialogs show in the
// host window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "zovhost/deck/tests/SetupDialogsScene.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(SetupDialogsSdlTwin, TheExpertDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    // The scene builds its dialog inside the lambda, so each call starts from a fresh one and
    // carries nothing over from an earlier run.
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] { return showExpertDialog(screen); });
    });
    // Two empty captures would equal each other, so a minimum width is required before the
    // comparison means anything.
    ASSERT_GT(twin.headlessCapture().width(), 200);
    // The headless capture from this same run is the expected picture, so the host window is
    // measured against it and not against a stored image.
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "expert-dialog-seen-sdl", 0);
}

TEST(SetupDialogsSdlTwin, TheRecordDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] { return showRecordDialog(screen); });
    });
    ASSERT_GT(twin.headlessCapture().width(), 200);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "record-dialog-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(SetupDialogsSdlTwin, ThePageOnTheVirtualDriverShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    // Declared after the folders and therefore destroyed before them, so the deck closes while
    // they still exist. The lambda borrows this one deck on each call; only the page is made anew.
    OpenDeck world;
    // A constructor cannot hold a fatal assertion, so OpenDeck records the result of activatePorts
    // and the test checks it before showing the page.
    ASSERT_TRUE(world.opened);
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] { return showSetupPage(world.get(), screen); });
    });
    ASSERT_GT(twin.headlessCapture().width(), 200);
    // Compared after run has returned, while the deck is still open.
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "setup-page-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
