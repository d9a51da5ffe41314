// The SDL2 twin of the waveform window: the same window and waveform on the SDL2 backend
// show, in the host window, the pixels the headless window server captures.
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/tracks/waveform/tests/WaveformTestSupport.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

const URect kFrame(40, 60, 40 + kSceneWidth + 20, 60 + kSceneHeight + 20);

// Shows the waveform's window on the server and answers what the window shows (its
// structure rect cut from the whole screen that `screen` answers) while it is still open.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<void(const UView*)>& draw,
                           const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(kFrame, UWindow::kStyleCloseBox, "waveform");
        controller->addDocumentWindow(window);
        window->show();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        draw(window);
        server.drawMenuBar();
        server.flush();
        const raster::Rect structure = window->server()->structureRect();
        const raster::PixelMap all = screen();
        shown = raster::PixelMap(structure.width(), structure.height(), 32);
        raster::copyBits(all, shown, structure, shown.bounds(), raster::CopyMode::SrcCopy);
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
    }
    return shown;
}

TEST(WaveformSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    WaveformScene scene;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, [&](const UView* window) { scene.draw(window); }, screen);
    });
    const raster::PixelMap& expected = twin.headlessCapture();
    const raster::PixelMap& window = twin.hostCapture();
    expectGolden(window, expected, "waveform-window-sdl", 0);
    // And the headless window shows the waveform itself: its content differs from white.
    int64_t drawn = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            drawn += expected.value(x, y) == (0xFF000000u | 0x2040A0u) || expected.value(x, y) == 0x2040A0u;
    EXPECT_GT(drawn, 1000);
}

// A recording take's growing waveform, drawn after the second move into its image.
TEST(WaveformSdlTwin, TheHostWindowShowsTheGrowingTakeAsTheHeadlessServerDoes)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    // Each backend's run draws the take as it stands after its own two moves.
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        TakeScene take;
        take.recordUpTo(61 * 256 + 100);
        take.recordUpTo(150 * 256);
        return showScene(server, [&](const UView* window) { take.draw(window); }, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "take-growing-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
