// The SDL2 twin of SkinPreferenceSeenTest: the skin preference page on the SDL2 backend
// shows, in the host window, the pixels the headless window server captures.
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/skins/GSkinPreference.h"
#include "framework/skins/tests/PageScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/FSkinManager.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Shows the skin preference page in a real window on the server the lambda is given, and compares
// the twin's host and headless captures. The skins are written to the user folder before the run,
// because the page is built from them with "Blau" as the chosen one. Each pass creates its own
// controller, preference and window and tears them down again, including the skin manager, before
// it returns the captured content.
TEST(SkinPreferenceSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    // Comes before the initializer, the translator and the skin files, so leaving the test here
    // leaves nothing behind.
    LUMETRA_NEED_SDL_DISPLAY(twin);
    ASSERT_TRUE(FInitializer::runAll());
    UserFolders folders;
    UTranslator::instance().resetForTesting("us");
    writePageSkins(folders.root() / "data");
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ui::WindowServer::setInstance(&server);
        raster::PixelMap shown(kPageWidth, kPageHeight, 32);
        auto controller = std::make_unique<UController>();
        // The scheme is global and may already be there from an earlier pass or test; a new one is
        // made only when none is current.
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
            UScheme::initSchemes();
        }
        // Declared after the controller, so it is destroyed before the controller at the end of
        // the lambda.
        GSkinPreference preference;
        auto* window = new UDocWindow(URect(40, 60, 40 + kPageWidth, 60 + kPageHeight), UWindow::kStyleCloseBox, "page");
        controller->addDocumentWindow(window);
        window->show();
        buildPage(window, preference, "Blau");
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        // Forces one complete redraw after the page has settled, so the capture does not depend on
        // which parts were drawn during the first turns.
        window->invalidateAll();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        server.flush();
        // The window was placed by its frame, but the capture needs the content's position on the
        // screen, which the server's window knows.
        const raster::Rect content = window->server()->contentRect();
        const raster::PixelMap all = screen();
        raster::copyBits(all, shown,
                         raster::rect(content.left, content.top, content.left + kPageWidth, content.top + kPageHeight),
                         shown.bounds(), raster::CopyMode::SrcCopy);
        // The preference drops its view before the loop below releases the window that holds it.
        preference.viewClosed();
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
        // Done last, after the windows with the page's view are gone, so no skin list outlives the
        // pass.
        FSkinManager::deleteInstance();
        return shown;
    });
    UTranslator::instance().resetForTesting();
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "skin-preference-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
