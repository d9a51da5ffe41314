// The SDL2 twin of the browser's seen test: the same scene on the SDL2 backend shows, in the
// host window, the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/browser/tests/BrowserWindowScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(BrowserWindowSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<BrowserWindowScene>(server, screen);
    });
    ASSERT_GT(twin.headlessCapture().width(), 800);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "project-browser-seen-sdl", 0);
}

TEST(BrowserAudioSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<BrowserAudioScene>(server, screen);
    });
    ASSERT_GT(twin.headlessCapture().width(), 800);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "project-browser-audio-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
