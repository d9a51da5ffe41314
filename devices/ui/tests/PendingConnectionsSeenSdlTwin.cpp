// The SDL2 twin of PendingConnectionsSeenTest: the pending-connections dialog shows in the
// host window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "devices/ui/tests/PendingConnectionsScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PendingConnectionsSeenSdlTwin, TheDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] {
            PendingConnectionsStudio scene;
            return showPendingConnections(server, screen, scene.studio());
        });
    });
    ASSERT_GT(twin.headlessCapture().width(), 400);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "pending-connections-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
