// The SDL2 twins of the drag feedback's seen tests: the same editor window with the drag
// outline or a drop marker shows in the SDL2 host window the pixels the headless server
// captures.
#include "editors/eventframework/tests/DragFeedbackScene.h"
#include "ui/windows/tests/TwinCapture.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

template <DragFeedbackScene::Kind K>
void expectTwin(const char* golden)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<DragFeedbackSceneOf<K>>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), golden, 0);
}

TEST(DragFeedbackSeenSdlTwin, TheOutlineMatchesTheHeadlessCapture) { expectTwin<DragFeedbackScene::kOutline>("drag-outline-seen-sdl"); }

TEST(DragFeedbackSeenSdlTwin, TheLaneMarkerMatchesTheHeadlessCapture)
{
    expectTwin<DragFeedbackScene::kMarkerOnLane>("drop-marker-seen-sdl");
}

TEST(DragFeedbackSeenSdlTwin, TheFullHeightMarkerMatchesTheHeadlessCapture)
{
    expectTwin<DragFeedbackScene::kMarkerNoLanes>("drop-marker-no-lanes-seen-sdl");
}

}} // namespace
} // namespace lumetra::testing
