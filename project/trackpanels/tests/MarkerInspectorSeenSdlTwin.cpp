// The SDL2 twin of the marker track inspector's seen test: the inspector shows in the host
// window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/trackpanels/tests/MarkerInspectorScene.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(MarkerInspectorSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] {
            MarkerInspectorScene scene;
            const URect frame(40, 60, 40 + MarkerInspectorScene::kWidth, 60 + MarkerInspectorScene::kHeight);
            return showDocWindowScene(server, screen, frame, "Markers",
                                      [&](UWindow* window) { window->addChild(scene.makeInspector()); });
        });
    });
    ASSERT_GT(twin.headlessCapture().width(), 150);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "marker-inspector-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
