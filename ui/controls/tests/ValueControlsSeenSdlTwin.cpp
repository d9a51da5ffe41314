// The SDL2 twin of ValueControlsSeenTest: the same window and value controls on the SDL2 backend show,
// in the host window, the pixels the headless window server captures.
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "platform/raster/CopyBits.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/controls/tests/ValueControlScene.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

const URect kFrame(40, 60, 40 + kValueSceneWidth, 60 + kValueSceneHeight);

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return showDocWindowScene(server, screen, kFrame, "values", [](UWindow* window) { buildValueControlScene(window); });
}

TEST(ValueControlsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    const raster::PixelMap& expected = twin.headlessCapture();
    const raster::PixelMap& window = twin.hostCapture();
    expectGolden(window, expected, "value-controls-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
