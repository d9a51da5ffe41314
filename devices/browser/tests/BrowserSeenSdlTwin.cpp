// The SDL2 twin of BrowserSeenTest: the same device browser scene on the SDL2 backend
// shows, in the host window, the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "devices/browser/tests/BrowserScene.h"
#include "devices/browser/tests/InstalledDeviceScene.h"
#include "devices/browser/tests/PresetPanelScene.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The reference is the headless capture from the same run, not a stored image. A drawing change
// that alters both backends alike therefore passes here and has to be caught by the stored golden
// of BrowserSeenTest.
TEST(BrowserSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<BrowserScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "device-browser-seen-sdl", 0);
}

TEST(InstalledDeviceSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<InstalledDeviceScene>(server, screen);
    });
    // This is the stored image that BrowserSeenTest also compares with, under the same name and
    // folder. Checking the headless capture against it first ties the host window to the stored
    // image too, through the comparison that follows.
    expectGolden(twin.headlessCapture(), LUMETRA_DEVICES_BROWSER_TEST_DATA, "installed-device-browser-seen", 0);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "installed-device-browser-seen-sdl", 0);
}

TEST(PresetPanelSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<PresetPanelScene>(server, screen);
    });
    // As with the device browser, the two captures are compared with each other alone, so this
    // test does not notice a change common to both.
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "preset-panel-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
