// The SDL2 twin of MarkerWindowSeenTest: the marker window, listing all markers and only
// the cycle markers, shows in the host window the pixels the headless server captures.

#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/tracks/markers/tests/MarkerWindowScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

template <typename Scene>
void expectTwin(const char* name)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<Scene>(server, screen);
    });
    ASSERT_GT(twin.headlessCapture().width(), 200);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), name, 0);
}

TEST(MarkerWindowSeenSdlTwin, AllMarkers) { expectTwin<MarkerWindowScene>("marker-window-all-seen-sdl"); }

TEST(MarkerWindowSeenSdlTwin, OnlyTheCycleMarkers)
{
    expectTwin<CycleMarkerWindowScene>("marker-window-cycles-seen-sdl");
}

}} // namespace
} // namespace lumetra::testing
