// The SDL2 twin of the pull-down menu scene: the same menu opened by a press on its title
// and dragged to an entry shows, in the host window, the pixels the headless server shows.
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/MenuScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Opens the scene's menu by a press on its title, moves onto its third entry and answers
// what the menu bar and the open pane show there (cut from `screen`). `feed` hands input to
// the server the way its backend takes it.
raster::PixelMap showMenu(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                          const std::function<void(const ui::HostInput&)>& feed, URect* hotRow)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        struct Quiet : CmObject {
            bool handleMessage(FMessage*) override { return true; }
        } target;
        auto* bar = new UMenuBar;
        UMenu* menu = makeSceneMenu(&target);
        bar->addMenu(menu);
        controller->setMenuBar(bar);
        bar->release();
        for (int i = 0; i < 10; ++i)
            controller->runOnce();
        const ui::Rect title = server.menuTitleRect(menu->getIdentity());
        const MenuLayout layout = layoutMenu(menu, UPoint(title.left, title.bottom));
        const raster::Point onTitle = raster::pt((title.left + title.right) / 2, (title.top + title.bottom) / 2);
        const URect row = layout.rows[2];
        *hotRow = row;
        const raster::Point onRow = raster::pt((row.left + row.right) / 2, (row.top + row.bottom) / 2);
        const uint32_t now = server.backend().clock().ticks();
        int shows = 0;
        server.setMenusShownHook([&] {
            ++shows;
            const uint32_t t = server.backend().clock().ticks();
            if (shows == 1) {
                feed(twinInput(ui::HostInput::Kind::mouseMove, onRow, t + 1));
            } else if (shows == 4) {
                // A few passes later the move has reached the server on either backend.
                const raster::PixelMap all = screen();
                const raster::Rect cut = raster::rect(0, 0, layout.frame.right + 1, layout.frame.bottom + 1);
                shown = raster::PixelMap(cut.width(), cut.height(), 32);
                raster::copyBits(all, shown, cut, shown.bounds(), raster::CopyMode::SrcCopy);
                feed(twinInput(ui::HostInput::Kind::buttonUp, onRow, t + 1));
            }
        });
        feed(twinInput(ui::HostInput::Kind::mouseMove, onTitle, now + 1));
        feed(twinInput(ui::HostInput::Kind::buttonDown, onTitle, now + 2));
        for (int i = 0; i < 60 && shows < 4; ++i)
            controller->runOnce();
        for (int i = 0; i < 10; ++i)
            controller->runOnce();
        server.setMenusShownHook(nullptr);
        EXPECT_GE(shows, 4) << "the menu never stayed open";
        controller->setMenuBar(nullptr);
    }
    return shown;
}

TEST(MenuSdlTwin, AnOpenPullDownMenuShowsInTheHostWindowAsOnTheHeadlessServer)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    URect hot;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script) {
        // Scripted input long after the scene keeps the headless menu tracking going while
        // the scene feeds its moves one at a time (an empty script lets the menu go).
        if (script)
            script->script(twinInput(ui::HostInput::Kind::mouseMove, raster::pt(640, 700), 100000));
        return showMenu(
            server, screen,
            [&](const ui::HostInput& in) {
                if (script)
                    script->script(in);
                else
                    server.deliver(in);
            },
            &hot);
    });
    const raster::PixelMap& expected = twin.headlessCapture();
    const raster::PixelMap& window = twin.hostCapture();
    expectGolden(window, expected, "menu-pull-down-sdl", 0);
    // The highlighted row is there at all: its background differs from the row above it.
    ASSERT_GT(expected.height(), hot.bottom);
    EXPECT_NE(expected.color(hot.right - 2, hot.top + 1), expected.color(hot.right - 2, hot.top - 2));
}

}} // namespace
} // namespace lumetra::testing
