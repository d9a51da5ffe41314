// The SDL2 twin of HistoryPanelSeenTest: the processing history window shows in the host
// window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "audio/editing/openers/tests/HistoryPanelScene.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(HistoryPanelSdlTwin, TheHistoryPanelShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    raster::setTestFontMode(true);
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] { return showHistoryPanel(screen); });
    });
    raster::setTestFontMode(false);
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "history-panel-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
