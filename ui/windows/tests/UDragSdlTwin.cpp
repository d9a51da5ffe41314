// The SDL2 twin of the drag outline: a window, and the outline of a drag over it drawn on
// the desktop overlay, show in the host window as the headless server captures them.
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Drag.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showOutline(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(URect(40, 60, 440, 300), UWindow::kStyleCloseBox, "drag");
        controller->addDocumentWindow(window);
        window->show();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        {
            UDragPack pack(nullptr, window, 0);
            pack.setDragRect(URect(-30, -10, 90, 50));
            // The outline over the window's edge and the desktop, as the drag shows it.
            UDragPack::nativeDrawingHandler(ui::DragDrawingMessage::draw, UPoint(420, 150), UPoint(), *pack.getDrag());
            server.flush();
            const raster::Rect area = raster::rect(0, 0, 600, 400);
            const raster::PixelMap all = screen();
            shown = raster::PixelMap(area.width(), area.height(), 32);
            raster::copyBits(all, shown, area, shown.bounds(), raster::CopyMode::SrcCopy);
            UDragPack::nativeDrawingHandler(ui::DragDrawingMessage::hide, UPoint(), UPoint(420, 150), *pack.getDrag());
        }
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
    }
    return shown;
}

TEST(DragSdlTwin, TheHostWindowShowsTheOutlineTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showOutline(server, screen);
    });
    // The outline is there: desktop pixels it inverts.
    const raster::PixelMap& expected = twin.headlessCapture();
    int inverted = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            inverted += expected.color(x, y).packed() == (0x5A6E82u ^ 0xFFFFFFu) ? 1 : 0;
    EXPECT_GT(inverted, 0);
    expectGolden(twin.hostCapture(), expected, "drag-outline-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
