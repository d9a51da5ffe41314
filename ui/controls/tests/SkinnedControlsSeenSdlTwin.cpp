// The SDL2 twin of SkinnedControlsSeenTest: the same window and skinned controls on the
// SDL2 backend show, in the host window, the pixels the headless window server captures.
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/SkinnedControlScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

const URect kFrame(40, 60, 40 + kSkinnedSceneWidth, 60 + kSkinnedSceneHeight);

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return showDocWindowScene(server, screen, kFrame, "skinned", [](UWindow* window) { buildSkinnedControlScene(window); });
}

TEST(SkinnedControlsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "skinned-controls-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
