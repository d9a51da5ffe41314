// The pool window's menus as the headless desktop shows them: a project pool window opened
// while the application gives every window its own menu bar, its "File" menu pulled down
// from the bar; and the context menu a secondary click on the window opens, assembled from
// an application menu bar. Each is compared with a map painted by the menu rules.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/pool/PPoolWindow.h"
#include "project/pool/tests/PoolMenusScene.h"
#include "project/pool/tests/PoolTestSupport.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/MenuScene.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap copyOf(const raster::PixelMap& map)
{
    raster::PixelMap copy(map.width(), map.height(), 32);
    raster::copyBits(map, copy, map.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
    return copy;
}

// A project pool with a clip and two of its regions, its window opened by the test.
class PoolMenusSeen : public PoolPartTest {
protected:
    void SetUp() override
    {
        PoolPartTest::SetUp();
        host.server().setMenusShownHook([this] { shown = copyOf(host.server().composite()); });
        root = makeSongWithRegions(document, folder.path());
    }
    void TearDown() override
    {
        GApplicationHooks::get().setFrontDocumentWindow(nullptr);
        if (window)
            window->close();
        controller->setMenuMode(0);
        controller->setMenuBar(nullptr);
        host.server().setMenusShownHook(nullptr);
        root->release();
        PoolPartTest::TearDown();
        for (GCommand* command : made)
            delete command;
    }
    // Compares the last desktop shown with itself where the menu is painted over it.
    void expectMenuShown(const UMenu* menu, const MenuLayout& layout, const std::string& name)
    {
        ASSERT_TRUE(shown.has_value()) << "the menu never opened";
        raster::PixelMap expected = copyOf(*shown);
        paintMenu(expected, menu, layout, -1, shown->color(layout.frame.left, layout.frame.top));
        expectGolden(*shown, expected, name);
    }
    UMenu* menuOf(const char* title, std::initializer_list<std::pair<const char*, const char*>> commands)
    {
        auto* menu = new UMenu(title);
        int32_t tag = 100;
        for (const auto& [category, name] : commands) {
            auto* command = new GCommand(category, name, static_cast<const char*>(nullptr));
            made.push_back(command);
            menu->appendItem(name, tag++, command);
        }
        return menu;
    }
    static std::vector<std::string> titles(const UMenu* menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu->countItems(); ++i)
            out.push_back(menu->getItem(i)->getTitle());
        return out;
    }
    static raster::Point centre(const ui::Rect& r) { return raster::pt((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    static raster::Point centre(const URect& r) { return raster::pt((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    SongDocument document;
    MRoot* root = nullptr;
    UWindow* window = nullptr;
    std::optional<raster::PixelMap> shown;
    std::vector<GCommand*> made;
};

TEST_F(PoolMenusSeen, InMenuModeOneTheProjectPoolsOwnFileMenuPullsDownFromTheBar)
{
    controller->setMenuMode(1);
    window = root->getPool()->openWindow(0);
    ASSERT_NE(window, nullptr);
    // The window is in front, so its commands are asked first, as in the program.
    GApplicationHooks::get().setFrontDocumentWindow(window);
    UMenuBar* bar = window->getMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->countMenus(), 2);
    UMenu* file = bar->getMenu(0);
    UMenu* edit = bar->getMenu(1);
    EXPECT_EQ(file->getTitle(), "File");
    EXPECT_EQ(edit->getTitle(), "Edit");
    const ui::Rect fileTitle = host.server().menuTitleRect(file->getIdentity());
    const ui::Rect editTitle = host.server().menuTitleRect(edit->getIdentity());
    ASSERT_GT(fileTitle.right, fileTitle.left) << "the window's bar shows its titles";
    EXPECT_GE(editTitle.left, fileTitle.right) << "\"Edit\" follows \"File\"";
    // A project pool's File menu exports and sets the record folder.
    const std::vector<std::string> items = titles(file);
    EXPECT_EQ(items[2], "Export Pool...");
    EXPECT_EQ(items[items.size() - 3], "Set Pool Record Folder");

    run();
    const MenuLayout layout = layoutMenu(file, UPoint(fileTitle.left, fileTitle.bottom));
    ASSERT_EQ(layout.rows.size(), items.size());
    // Pulled down and let go away from the menu: nothing is chosen.
    host.press(centre(fileTitle))
        .moveTo(centre(layout.rows[4]), 150)
        .hold(50)
        .moveTo(raster::pt(layout.frame.right + 200, layout.frame.bottom + 40), 250)
        .hold(50)
        .release();
    run();
    expectMenuShown(file, layout, "pool-window-file-menu-seen");
}

TEST_F(PoolMenusSeen, ASecondaryClickOpensTheAssembledContextMenuWhereItWasPressed)
{
    auto* app = new UMenuBar();
    UMenu* poolMenu = menuOf("Pool", {{"Pool", "Own"}});
    app->addMenu(poolMenu);
    app->addMenu(menuOf("Media", {{"Media", "Defragment"}, {"Media", "Check Files"}, {"Media", "Empty Trash"}}));
    app->addMenu(menuOf("Tools", {{"Media", "Converter"}, {"Zoom", "Zoom In"}, {"Media", "Prepare Archive"}}));
    app->addMenu(menuOf("Edit", {{"Edit", "Undo"}}));
    ASSERT_TRUE(controller->setMenuBar(app));
    app->release();
    window = root->getPool()->openWindow(0);
    ASSERT_NE(window, nullptr);
    GApplicationHooks::get().setFrontDocumentWindow(window);
    EXPECT_EQ(window->getMenuBar(), nullptr) << "mode 0: the application's bar";
    UMenu* expectedMenu = static_cast<PPoolWindow*>(window)->buildContextMenu();
    ASSERT_NE(expectedMenu, nullptr);
    EXPECT_EQ(titles(expectedMenu),
              (std::vector<std::string>{"Own", "~-~", "Media - Check Files", "Tools"}));
    run();

    const URect frame = window->getFrame();
    const UPoint where(frame.left + 300, frame.top + 120);
    const MenuLayout layout = layoutMenu(expectedMenu, UPoint(where.x, where.y - 1));
    host.press(raster::pt(where.x, where.y), 2)
        .moveTo(raster::pt(layout.frame.right + 150, layout.frame.bottom + 60), 200)
        .hold(50)
        .release(2);
    run();
    expectMenuShown(expectedMenu, layout, "pool-window-context-menu-seen");
    expectedMenu->release();
}

}} // namespace
} // namespace lumetra::testing
