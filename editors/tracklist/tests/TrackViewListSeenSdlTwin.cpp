// The SDL2 twin of the track view list's seen test: the five-row list with its locator
// strip and range on the SDL2 backend shows, in the host window, the pixels the headless
// server captures.
#include "editors/tracklist/tests/TrackListScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace {

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return captureTwinWindow(server, screen, [](UController& controller) {
        auto scene = std::make_unique<TrackListScene>();
        settle(controller, 10);
        scene->window()->invalidateAll();
        settle(controller, 30);
        return scene;
    });
}

TEST(TrackViewListSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "track-view-list-sdl", 0);
}

} // namespace
} // namespace lumetra::testing
