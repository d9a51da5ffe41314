// The SDL2 twin of StripViewerSeenTest: the strip viewer's window on the SDL2 backend shows,
// in the host window, the pixels the headless window server captures.
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/views/tests/StripViewerScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(StripViewerSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    TempFolder folder;
    test::startFormats();
    dialogs::ScriptedProgress progress;
    dialogs::setProgressBackend(&progress);
    // The callback resets the run state, makes its own schemes and scene and resets the schemes at
    // its end, so a run doesn't build on what an earlier one left.
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        PAudioRunState::resetForTesting();
        // The program's schemes, as the application makes them.
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        // Declared outside the inner block so that the picture outlives the scene, which has to be
        // gone before the schemes are reset.
        raster::PixelMap shown(1, 1, 32);
        {
            StripViewerScene scene(folder.path());
            // 20 more than the viewer each way, 420 by 140, which leaves the viewer a margin of 10
            // on all four sides.
            shown = showDocWindowScene(
                server, screen, URect(40, 60, 40 + StripViewerScene::kWidth + 20, 60 + StripViewerScene::kHeight + 20),
                "Detect Silence", [&](UWindow* window) { scene.addViewer(window); });
        }
        UScheme::resetSchemes();
        return shown;
    });
    // The backend points at a local, so it is cleared before that local goes; the assertion below
    // can return early and therefore comes after.
    dialogs::setProgressBackend(nullptr);
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "strip-audio-clip-viewer-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
