// The SDL2 twin of PluginsPageSeenTest: the plug-in information page with one row of links
// shows, in the host window, the pixels the headless window server captures.
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/skins/GPluginsView.h"
#include "framework/skins/tests/PluginsPageScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Renders the plug-in information page inside a lambda that receives a window server and a screen
// reader, then compares the twin's host and headless captures. The component list and translator
// are filled before the run and reset after it. Within the lambda the order matters: server,
// controller, scheme, window, page, event loop, capture, then teardown. The returned map holds
// just the window's content, so its place on the screen drops out of the comparison.
TEST(PluginsPageSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    // Stands before any shared state is touched, so a test that ends here has nothing to reset.
    LUMETRA_NEED_SDL_DISPLAY(twin);
    ASSERT_TRUE(FInitializer::runAll());
    UserFolders folders;
    UTranslator::instance().resetForTesting("us");
    addInfoComponent();
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ui::WindowServer::setInstance(&server);
        raster::PixelMap shown(kInfoWidth, kInfoHeight, 32);
        auto controller = std::make_unique<UController>();
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            // Gives up the creation reference; from here the scheme lives by what setSchemes
            // holds.
            scheme->release();
            UScheme::initSchemes();
        }
        GPluginsPreference page;
        auto* window = new UDocWindow(URect(40, 60, 40 + kInfoWidth, 60 + kInfoHeight), UWindow::kStyleCloseBox, "plug-ins");
        controller->addDocumentWindow(window);
        window->show();
        buildInfoPage(window, page);
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        // The first 30 turns let the new window and page settle; this asks for a complete redraw,
        // which the next 30 turns carry out before the capture.
        window->invalidateAll();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        server.flush();
        const raster::Rect content = window->server()->contentRect();
        const raster::PixelMap all = screen();
        // Source and target are both kInfoWidth by kInfoHeight, so pixels are copied one to one
        // without scaling.
        raster::copyBits(all, shown,
                         raster::rect(content.left, content.top, content.left + kInfoWidth, content.top + kInfoHeight),
                         shown.bounds(), raster::CopyMode::SrcCopy);
        // The page lets go of its view while the window that contains it still exists.
        page.closeEditor();
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
        return shown;
    });
    FComponentManager::resetForTesting();
    UTranslator::instance().resetForTesting();
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "plugins-page-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
