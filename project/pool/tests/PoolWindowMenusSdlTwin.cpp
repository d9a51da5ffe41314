// The SDL2 twins of the pool window's menus: a project pool window opened while each window
// has its own bar, its "File" menu pulled down by a press on the title and held over an
// entry; and the context menu a secondary click on the window opens from the application's
// menus. Each shows in the host window the pixels the headless server shows.
#include "audio/clips/tests/ClipTestSupport.h"
#include "framework/GCommand.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/pool/PPoolInformer.h"
#include "project/pool/PPoolWindow.h"
#include "project/pool/tests/PoolMenusScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/MenuScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

enum class Shown { fileMenu, contextMenu };

// Opens the pool window and its menu, held over an entry; the screen from the top-left
// corner over the window and the menu (cut from `screen`). The mouse is let go away from
// the menu, so that nothing is chosen.
raster::PixelMap showPoolMenu(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                              const std::function<void(const ui::HostInput&)>& feed, Shown which)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    test::startFormats();
    raster::setTestFontMode(true);
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    if (!PPoolInformer::getPrototype())
        PPoolInformer::registerColumns();
    {
        TempFolder folder;
        auto controller = std::make_unique<UController>();
        controller->setMenuMode(which == Shown::fileMenu ? 1 : 0);
        // The application's menus the context menu is assembled from.
        std::vector<std::unique_ptr<GCommand>> commands;
        if (which == Shown::contextMenu) {
            auto* bar = new UMenuBar;
            for (auto [title, category, name] : {std::tuple{"Pool", "Pool", "Own"}, std::tuple{"Media", "Media", "Check Files"},
                                                 std::tuple{"Tools", "Media", "Converter"}, std::tuple{"Tools", "Media", "Prepare Archive"}}) {
                UMenu* menu = nullptr;
                for (int32_t i = 0; i < bar->countMenus() && !menu; ++i)
                    if (bar->getMenu(i)->getTitle() == title)
                        menu = bar->getMenu(i);
                if (!menu) {
                    menu = new UMenu(title);
                    bar->addMenu(menu);
                }
                commands.push_back(std::make_unique<GCommand>(category, name, static_cast<const char*>(nullptr)));
                menu->appendItem(name, 100 + int32_t(commands.size()), commands.back().get());
            }
            controller->setMenuBar(bar);
            bar->release();
        }
        SongDocument document;
        MRoot* root = makeSongWithRegions(document, folder.path());
        UWindow* window = root->getPool()->openWindow(0);
        EXPECT_NE(window, nullptr);
        UMenu* menu = nullptr;
        if (window && which == Shown::fileMenu && window->getMenuBar()) {
            menu = window->getMenuBar()->getMenu(0);
            menu->retain();
        } else if (window && which == Shown::contextMenu) {
            menu = static_cast<PPoolWindow*>(window)->buildContextMenu();
        }
        EXPECT_NE(menu, nullptr);
        for (int i = 0; i < 10; ++i)
            controller->runOnce();
        int shows = 0;
        if (menu) {
            // The File menu hangs below its title; the context menu opens where the secondary
            // press was, one pixel above it.
            const URect& frame = window->getFrame();
            const ui::Rect title = server.menuTitleRect(menu->getIdentity());
            const raster::Point pressed = which == Shown::fileMenu
                                              ? raster::pt((title.left + title.right) / 2, (title.top + title.bottom) / 2)
                                              : raster::pt(frame.left + 300, frame.top + 120);
            const MenuLayout layout = which == Shown::fileMenu ? layoutMenu(menu, UPoint(title.left, title.bottom))
                                                               : layoutMenu(menu, UPoint(pressed.h, pressed.v - 1));
            const int button = which == Shown::fileMenu ? 1 : 2;
            const URect row = layout.rows[which == Shown::fileMenu ? 4 : 2];
            const raster::Point onRow = raster::pt((row.left + row.right) / 2, (row.top + row.bottom) / 2);
            const raster::Point away = raster::pt(layout.frame.right + 300, layout.frame.bottom + 200);
            const raster::Rect cut = raster::rect(0, 0, std::max(layout.frame.right, frame.right) + 1,
                                                  std::max(layout.frame.bottom, frame.bottom) + 1);
            const uint32_t now = server.backend().clock().ticks();
            server.setMenusShownHook([&] {
                ++shows;
                const uint32_t t = server.backend().clock().ticks();
                if (shows == 1) {
                    feed(twinInput(ui::HostInput::Kind::mouseMove, onRow, t + 1));
                } else if (shows == 4) {
                    // A few passes later the move has reached the server on either backend.
                    const raster::PixelMap all = screen();
                    shown = raster::PixelMap(cut.width(), cut.height(), 32);
                    raster::copyBits(all, shown, cut, shown.bounds(), raster::CopyMode::SrcCopy);
                    feed(twinInput(ui::HostInput::Kind::mouseMove, away, t + 1));
                    ui::HostInput up = twinInput(ui::HostInput::Kind::buttonUp, away, t + 2);
                    up.value = button;
                    feed(up);
                }
            });
            feed(twinInput(ui::HostInput::Kind::mouseMove, pressed, now + 1));
            ui::HostInput down = twinInput(ui::HostInput::Kind::buttonDown, pressed, now + 2);
            down.value = button;
            feed(down);
            for (int i = 0; i < 60 && shows < 4; ++i)
                controller->runOnce();
            for (int i = 0; i < 10; ++i)
                controller->runOnce();
            server.setMenusShownHook(nullptr);
            menu->release();
        }
        EXPECT_GE(shows, 4) << "the menu never stayed open";
        controller->setMenuBar(nullptr);
        if (window)
            window->close();
        for (int i = 0; i < 3; ++i)
            controller->runOnce();
        root->release();
    }
    UScheme::resetSchemes();
    raster::setTestFontMode(false);
    return shown;
}

void expectTwinsEqual(Shown which, const char* name)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script) {
        // Scripted input long after the scene keeps the headless menu tracking going while
        // the scene feeds its moves one at a time.
        if (script)
            script->script(twinInput(ui::HostInput::Kind::mouseMove, raster::pt(1200, 780), 100000));
        return showPoolMenu(
            server, screen,
            [&](const ui::HostInput& in) {
                if (script)
                    script->script(in);
                else
                    server.deliver(in);
            },
            which);
    });
    ASSERT_GT(twin.headlessCapture().width(), 800) << "the window and the menu are in the capture";
    expectGolden(twin.hostCapture(), twin.headlessCapture(), name, 0);
}

TEST(PoolWindowMenusSdlTwin, ThePoolWindowsOwnFileMenuShowsInTheHostWindowAsOnTheHeadlessServer)
{
    expectTwinsEqual(Shown::fileMenu, "pool-window-menus-sdl");
}

TEST(PoolWindowMenusSdlTwin, TheContextMenuShowsInTheHostWindowAsOnTheHeadlessServer)
{
    expectTwinsEqual(Shown::contextMenu, "pool-window-context-menu-sdl");
}

}} // namespace
} // namespace lumetra::testing
