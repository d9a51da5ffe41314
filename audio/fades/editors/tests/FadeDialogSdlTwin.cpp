// The SDL2 twin of FadeDialogSeenTest: the fade-in dialog over a clip's waveform shows in the
// host window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "audio/fades/editors/tests/FadeDialogScene.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(FadeDialogSdlTwin, TheFadeDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    TempFolder folder;
    raster::setTestFontMode(true);
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] { return showFadeDialog(folder.path(), screen); });
    });
    raster::setTestFontMode(false);
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "fade-dialog-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
