// The SDL2 twin of UFinderSeenTest: the finder window with its results, header and status
// line on the SDL2 backend shows, in the host window, the pixels the headless window
// server captures.
#include "foundation/object/FInitializer.h"
#include "framework/finder/UFinderWindow.h"
#include "framework/finder/tests/FinderScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// One lambda builds the scene for whichever server it is given, so the two captures can differ
// only through the backend.
TEST(FinderSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    ASSERT_TRUE(FInitializer::runAll());
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The server is set before the controller and the windows exist, so that they are made on
        // it.
        ui::WindowServer::setInstance(&server);
        auto controller = std::make_unique<UController>();
        // A scheme left by an earlier run is used again; the metrics are reset either way, so both
        // runs start alike.
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
            UScheme::initSchemes();
        }
        UScheme::resetMetricsForTests();
        ListFinder* finder = makeSearchedFinder();
        UFinderWindow* window = openFinderWindow(finder);
        window->show();
        // A fixed number of passes lets waiting events and drawing be handled without hanging if
        // something never settles.
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        // Draws everything once more after the scene has settled, so the picture does not depend
        // on earlier partial drawing.
        window->invalidateAll();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        // Pending drawing has to reach the screen before it is read below.
        server.flush();
        const int width = window->getWidth(), height = window->getHeight();
        raster::PixelMap shown(width, height, 32);
        const raster::Rect content = static_cast<ui::Window*>(window->getWindowRef())->contentRect();
        const raster::PixelMap all = screen();
        // Cuts the window's content out of the whole screen. Content at left 150 with width 350 is
        // read from 150 to 500 and lands at 0 to 350.
        raster::copyBits(all, shown, raster::rect(content.left, content.top, content.left + width, content.top + height),
                         shown.bounds(), raster::CopyMode::SrcCopy);
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                // The windows leave the desktop before the controller ends with this scope, so
                // nothing of this run is left for the next.
                desktop->removeWindow(w);
                w->release();
            }
        finder->release();
        return shown;
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "finder-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
