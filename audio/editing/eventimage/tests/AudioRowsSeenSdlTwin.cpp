// The SDL2 twin of the audio rows' seen test: the project window with faded, crossfaded,
// selected and muted audio events shows in the host window the pixels the headless server
// captures.
#include <gtest/gtest.h>

#include "audio/editing/eventimage/tests/AudioRowsScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(AudioRowsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<AudioRowsScene>(server, screen);
    });
    ASSERT_GT(twin.headlessCapture().width(), 500);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "audio-rows-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
