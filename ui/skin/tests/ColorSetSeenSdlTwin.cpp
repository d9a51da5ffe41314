// The SDL2 twin of the colour set editor's seen test: the editor dialog, run modally on the
// SDL2 backend, shows in the host window the pixels the headless window server shows.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/object/FInitializer.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/ColorSetScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(ColorSetSeenSdlTwin, TheEditorShowsTheSameOnTheHost)
{
    ASSERT_TRUE(FInitializer::runAll());
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    // The body touches only the server and screen it is handed, so the same steps can run on
    // either backend.
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // Comes before the controller and the dialog are created, so that their windows open on
        // this server.
        ui::WindowServer::setInstance(&server);
        auto controller = std::make_unique<UController>();
        UIWizard::resetForTests();
        addColorSetSkin();
        // Runs while the dialog is still up; the flush pushes pending drawing out before the
        // screen is read.
        raster::PixelMap shown = showEditor([&](UView* dialog) {
            server.flush();
            const raster::Rect structure =
                static_cast<ui::Window*>(static_cast<UWindow*>(dialog)->getWindowRef())->structureRect();
            // The capture covers the whole screen, so the dialog is cut out by its structure rect,
            // which includes the window frame.
            const raster::PixelMap all = screen();
            raster::PixelMap part(structure.width(), structure.height(), 32);
            raster::copyBits(all, part, structure, part.bounds(), raster::CopyMode::SrcCopy);
            return part;
        });
        UIWizard::resetForTests();
        return shown;
    });
    // Guards against an empty match: had neither run captured the dialog, both results would be
    // showEditor's 1 x 1 placeholder and would compare equal.
    ASSERT_GT(twin.headlessCapture().width(), 500);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "color-editor-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
