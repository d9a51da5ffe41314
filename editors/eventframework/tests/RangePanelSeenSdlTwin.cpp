// The SDL2 twin of the range panel's seen test: the panel of a range with its five fields
// on the SDL2 backend shows, in the host window, the pixels the headless server captures.
#include "editors/eventframework/tests/RangePanelScene.h"
#include "ui/windows/tests/TwinCapture.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return captureTwinWindow(server, screen, [](UController& controller) {
        auto scene = std::make_unique<RangePanelScene>();
        settle(controller, 10);
        // The first update gave the first field the focus; the picture is of the fields at rest.
        scene->window()->setFocusView(nullptr);
        scene->window()->invalidateAll();
        settle(controller, 30);
        return scene;
    });
}

TEST(RangePanelSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "range-panel-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
