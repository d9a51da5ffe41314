// The SDL2 twin of the event view's seen test: the same editor window with its events on the
// SDL2 backend shows, in the host window, the pixels the headless window server captures.
#include "editors/eventframework/tests/EventViewScene.h"
#include "ui/windows/tests/TwinCapture.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(EventViewSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<EventViewScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "eventview-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
