// The SDL2 twin of the column and separator captures: a window with a header of three
// columns sorted descending by the second and a separator between two panes shows, in the
// host window, the pixels the headless window server captures.
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Opens the window on the server and answers what it shows (its structure rect cut from
// the whole screen that `screen` answers).
raster::PixelMap showColumns(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    // UController and UDocWindow are given no server, so the one to draw on has to be the current
    // instance before either is built.
    ui::WindowServer::setInstance(&server);
    // The 1 by 1 map only holds the place until the structure rect is known. It lives outside the
    // block, so the controller is gone before the result is returned.
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        auto* window = new UDocWindow(URect(40, 60, 440, 300), UWindow::kStyleCloseBox, "columns");
        controller->addDocumentWindow(window);
        auto* list = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse | UColumnList::kSortable |
                                     UColumnList::kDescending);
        list->addColumn(100, "Name", -1, 0);
        list->addColumn(80, "Size", -1, 0);
        list->addColumn(50, "Kind", -1, 0);
        list->setSortingColumn(1);
        // The columns take 100 + 80 + 50 = 230 of the header's 400 pixels, so the picture also
        // covers the 170 pixels past the last column.
        auto* header = new UColumnView(URect(0, 0, 400, 20), list, nullptr);
        header->show();
        window->addChild(header);
        list->release();
        auto* top = new UView(URect(0, 20, 400, 120), "top");
        auto* bottom = new UView(URect(0, 120, 400, 240), "bottom");
        for (UView* v : {top, bottom}) {
            v->show();
            window->addChild(v);
        }
        // The separator gets no rect of its own: its place follows from the two panes, which meet
        // at y = 120.
        auto* separator = new USeparatorView(top, bottom, USeparatorView::kHorizontal);
        separator->show();
        window->addChild(separator);
        window->show();
        // A fixed number of loop rounds lets pending events and drawing go through before the
        // capture, the same number on either server.
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        server.drawMenuBar();
        server.flush();
        const raster::Rect structure = window->server()->structureRect();
        const raster::PixelMap all = screen();
        shown = raster::PixelMap(structure.width(), structure.height(), 32);
        // Source and target rects have the same size, so the copy is one to one and no scaling can
        // blur the comparison.
        raster::copyBits(all, shown, structure, shown.bounds(), raster::CopyMode::SrcCopy);
        UDesktop* desktop = controller->getDesktop();
        // The windows leave their planes while the controller still exists, and the schemes are
        // reset only after that, when no window is left to draw with them.
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
        UScheme::resetSchemes();
    }
    return shown;
}

TEST(ColumnsSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showColumns(server, screen);
    });
    // Both captures are read after run has returned, since showColumns produces them inside it.
    const raster::PixelMap& expected = twin.headlessCapture();
    const raster::PixelMap& window = twin.hostCapture();
    expectGolden(window, expected, "columns-window-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
