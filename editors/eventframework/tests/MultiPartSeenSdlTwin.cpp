// The SDL2 twin of the multi-part editor seen test: the same window with its tool bar and lane
// controls on the SDL2 backend shows, in the host window, the pixels the headless server captures.
#include "editors/eventframework/tests/MultiPartEditorScene.h"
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

TEST(MultiPartSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<MultiPartEditorScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "multipart-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
