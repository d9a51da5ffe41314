// The SDL2 twins of the edit seen tests: the same editor window after a Repeat x3 or a move
// to back shows in the SDL2 host window the pixels the headless server captures.
#include "editors/eventframework/tests/EditSeenScene.h"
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

template <EditSeenScene::Kind K>
void expectTwin(const char* golden)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<EditSeenSceneOf<K>>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), golden, 0);
}

TEST(EditSeenSdlTwin, RepeatMatchesTheHeadlessCapture) { expectTwin<EditSeenScene::kRepeat>("repeat-three-seen-sdl"); }

TEST(EditSeenSdlTwin, MoveToBackMatchesTheHeadlessCapture)
{
    expectTwin<EditSeenScene::kToBack>("move-to-back-seen-sdl");
}

}} // namespace
} // namespace lumetra::testing
