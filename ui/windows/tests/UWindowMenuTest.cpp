// The menu bar's "Window" menu: its commands, the window entries with their overflow list,
// attached windows indented under their parent, and the commands the bar answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class WindowMenus : public WindowTest {
protected:
    WindowMenus()
    {
        bar = new UMenuBar;
        EXPECT_TRUE(bar->buildWindowMenu(false));
        controller->setMenuBar(bar);
        bar->release(); // the controller holds its own
        menu = bar->getWindowMenu();
    }
    // The titles after the fixed entries.
    std::vector<std::string> windowTitles() const
    {
        std::vector<std::string> titles;
        for (int32_t i = menu->getFixedCount(); i < menu->countItems(); ++i)
            titles.push_back(menu->getItem(i)->getTitle());
        return titles;
    }
    UDocWindow* openDocument(const std::string& name, int32_t at = 0)
    {
        return open<UDocWindow>(URect(100 + at * 10, 100 + at * 10, 400 + at * 10, 300 + at * 10), name.c_str());
    }
    bool send(int32_t tag)
    {
        FMessage* message = new FMessage(UController::kMenuCommandMessage);
        message->setInt("Tag", tag);
        const bool handled = bar->handleMessage(message);
        message->release();
        return handled;
    }
    std::vector<std::string> names(const std::vector<UWindow*>& windows) const
    {
        std::vector<std::string> out;
        for (const UWindow* w : windows)
            out.push_back(w->getName().text());
        return out;
    }

    UMenuBar* bar = nullptr;
    UWindowMenu* menu = nullptr;
};

TEST_F(WindowMenus, TheMenuHoldsItsCommandsThenTheWindowsAndIsBuiltOnce)
{
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getTitle(), "Window");
    EXPECT_TRUE(menu->getFlags() & UMenu::kKeepState);
    const std::vector<int32_t> tags{-997, -998, -1000, -999, -996};
    ASSERT_EQ(menu->getFixedCount(), 6);
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(menu->getItem(int32_t(i))->getTag(), tags[i]) << i;
        EXPECT_EQ(menu->getItem(int32_t(i))->getTarget(), bar);
    }
    EXPECT_EQ(menu->getItem(1)->getTitle(), "Close All");
    EXPECT_EQ(menu->getItem(4)->getTitle(), "Windows...");
    EXPECT_TRUE(menu->getItem(5)->isSeparator());
    EXPECT_EQ(bar->findItemByTag(-992), nullptr) << "cascading and tiling are answered, not placed";
    EXPECT_FALSE(bar->buildWindowMenu(false));
    EXPECT_EQ(bar->countMenus(), 1);

    // Only menu commands are the bar's; "Windows..." does nothing without a browser.
    FMessage other(1003);
    other.setInt("Tag", -997);
    EXPECT_FALSE(bar->handleMessage(&other));
    EXPECT_TRUE(send(UMenuBar::kWindowsBrowser));
    // Cascading and tiling are answered too: cascading moves the document windows.
    UDocWindow* first = openDocument("First");
    UDocWindow* second = openDocument("Second");
    const UPoint before = first->getPosition();
    EXPECT_TRUE(send(UMenuBar::kCascade));
    EXPECT_NE(first->getPosition(), before);
    EXPECT_NE(first->getPosition(), second->getPosition());
    EXPECT_TRUE(send(UMenuBar::kTileHorizontally));
    EXPECT_TRUE(send(UMenuBar::kTileVertically));

    // With a windows browser: "Windows..." runs its dialog, and its window stays where it
    // is while the others cascade.
    // Statics, as the hooks take no capture: set again, since a repeated run keeps the last values.
    static int dialogs;
    static UWindow* browser;
    dialogs = 0;
    browser = second;
    UWindowMenuHooks hooks;
    hooks.runWindowsBrowserDialog = [] { ++dialogs; };
    hooks.findWindowsBrowserWindow = [] { return browser; };
    UMenuBar::setWindowMenuHooks(hooks);
    EXPECT_TRUE(send(UMenuBar::kWindowsBrowser));
    EXPECT_EQ(dialogs, 1);
    const UPoint kept = second->getPosition(), moved = first->getPosition();
    second->setPosition(UPoint(kept.x + 7, kept.y + 7));
    first->setPosition(UPoint(moved.x + 7, moved.y + 7));
    EXPECT_TRUE(send(UMenuBar::kCascade));
    EXPECT_EQ(second->getPosition(), UPoint(kept.x + 7, kept.y + 7));
    EXPECT_NE(first->getPosition(), UPoint(moved.x + 7, moved.y + 7));
    UMenuBar::setWindowMenuHooks(UWindowMenuHooks());

    UMenuBar plain;
    FMessage command(UController::kMenuCommandMessage);
    command.setInt("Tag", -998);
    EXPECT_FALSE(plain.handleMessage(&command)) << "no window menu";
}

TEST_F(WindowMenus, TenWindowsAreListedTheEleventhWaitsUntilOneCloses)
{
    std::vector<UDocWindow*> windows;
    for (int i = 0; i < 11; ++i)
        windows.push_back(openDocument("Song " + std::to_string(i), i));
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("Song " + std::to_string(i));
    EXPECT_EQ(windowTitles(), ten);
    EXPECT_EQ(names(menu->getOverflow()), std::vector<std::string>{"Song 10"});
    EXPECT_EQ(menu->findWindowItem(windows[3])->getTarget(), windows[3]);
    EXPECT_EQ(menu->findWindowItem(windows[3])->getTag(), -995);

    // Closing one of the ten brings the eleventh in at the end.
    EXPECT_TRUE(windows[3]->requestClose());
    ten.erase(ten.begin() + 3);
    ten.push_back("Song 10");
    EXPECT_EQ(windowTitles(), ten);
    EXPECT_TRUE(menu->getOverflow().empty());

    // A waiting window that closes only leaves the list; a new name shows at once.
    UDocWindow* twelfth = openDocument("Song 11");
    EXPECT_EQ(names(menu->getOverflow()), std::vector<std::string>{"Song 11"});
    EXPECT_TRUE(twelfth->requestClose());
    EXPECT_TRUE(menu->getOverflow().empty());
    windows[0]->setName("Intro (final)");
    EXPECT_EQ(windowTitles().front(), "Intro (final)");
    EXPECT_EQ(host.server().menu(menu->getIdentity())->item(menu->getFixedCount() + 1)->text, "Intro (final)");
}

TEST_F(WindowMenus, AttachedWindowsFollowTheirParentIndentedByTwoSpacesALevel)
{
    UDocWindow* song = openDocument("Song");
    UDocWindow* other = openDocument("Other", 1);
    UDocWindow* editor = openDocument("Editor", 2);
    UDocWindow* inspector = openDocument("Inspector", 3);
    song->attachWindow(editor);
    editor->attachWindow(inspector);
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Song", "  Editor", "    Inspector", "Other"}));
    UDocWindow* second = openDocument("Mixer", 4);
    song->attachWindow(second);
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Song", "  Editor", "    Inspector", "  Mixer", "Other"}));
    // Detached, a window leaves the menu; attached to the last window it is appended.
    song->detachWindow(second);
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Song", "  Editor", "    Inspector", "Other"}));
    other->attachWindow(second);
    EXPECT_EQ(windowTitles().back(), "  Mixer");
    editor->setName("Key Editor");
    EXPECT_EQ(windowTitles()[1], "  Key Editor");
}

TEST_F(WindowMenus, WithTenListedAnAttachedWindowPushesTheLastEntryIntoTheOverflowList)
{
    std::vector<UDocWindow*> windows;
    for (int i = 0; i < 10; ++i)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        windows.push_back(openDocument("W" + std::to_string(i), i));
#pragma GCC diagnostic pop
    UDocWindow* child = openDocument("Child");
    EXPECT_EQ(names(menu->getOverflow()), std::vector<std::string>{"Child"});
    // Attached to the second window: k = 2 < 10, so W9 makes room and waits first.
    windows[1]->attachWindow(child);
    std::vector<std::string> expected{"W0", "W1", "  Child", "W2", "W3", "W4", "W5", "W6", "W7", "W8"};
    EXPECT_EQ(windowTitles(), expected);
    EXPECT_EQ(names(menu->getOverflow()), std::vector<std::string>{"W9"});
    // Attached to the last listed window, the new entry would come at the end: it waits.
    UDocWindow* late = openDocument("Late");
    EXPECT_EQ(names(menu->getOverflow()), (std::vector<std::string>{"W9", "Late"}));
    windows[8]->attachWindow(late);
    EXPECT_EQ(names(menu->getOverflow()), (std::vector<std::string>{"W9", "Late"}));
    EXPECT_EQ(windowTitles(), expected);
}

TEST_F(WindowMenus, MinimizeRestoreAndCloseReachTheListedAndTheWaitingWindows)
{
    std::vector<UDocWindow*> windows;
    for (int i = 0; i < 11; ++i)
        windows.push_back(openDocument("Song " + std::to_string(i), i));
    EXPECT_TRUE(send(UMenuBar::kMinimizeAll));
    for (UDocWindow* w : windows)
        EXPECT_TRUE(w->isCollapsed()) << w->getName().text();
    EXPECT_TRUE(send(UMenuBar::kRestoreAll));
    for (UDocWindow* w : windows)
        EXPECT_FALSE(w->isCollapsed()) << w->getName().text();

    // Close asks the active window only.
    UWindow* active = controller->getActiveWindow();
    ASSERT_NE(active, nullptr);
    const std::string name = active->getName().text();
    EXPECT_TRUE(send(UMenuBar::kClose));
    EXPECT_EQ(controller->getActiveWindow() == active, false);
    for (const std::string& title : windowTitles())
        EXPECT_NE(title, name);
    EXPECT_EQ(windowTitles().size(), 10u);
}

// Windows with a collapse box stay where they are on the screen while minimised: after
// Restore All the one in front before is in front on the desktop as on the screen, and a
// window chosen next comes to the front of both.
TEST_F(WindowMenus, RestoreAllKeepsTheScreensOrderAndTheDesktopsAlike)
{
    const uint32_t style = UWindow::kStyleCloseBox | UWindow::kStyleCollapseBox;
    UDocWindow* first = open<UDocWindow>(URect(100, 100, 400, 300), "First", style);
    open<UDocWindow>(URect(110, 110, 410, 310), "Second", style);
    UDocWindow* third = open<UDocWindow>(URect(120, 120, 420, 320), "Third", style);
    const auto screenFront = [&] {
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible && info.plane == ui::WindowClass::document)
                return info.title;
        return std::string();
    };
    ASSERT_EQ(screenFront(), "Third");
    EXPECT_TRUE(send(UMenuBar::kMinimizeAll));
    EXPECT_TRUE(send(UMenuBar::kRestoreAll));
    EXPECT_EQ(screenFront(), "Third");
    EXPECT_EQ(controller->getDesktop()->getFrontDocumentWindow(), third);
    first->bringToFront();
    EXPECT_EQ(screenFront(), "First");
    EXPECT_EQ(controller->getDesktop()->getFrontDocumentWindow(), first);
}

TEST_F(WindowMenus, CloseAllChosenFromTheMenuClosesEveryWindowButTheOneThatRefuses)
{
    RecordingOwner stubborn;
    stubborn.refuseClose = -1;
    UDocWindow* a = openDocument("Arrangement");
    UDocWindow* mixer = openDocument("Mixer", 1);
    UDocWindow* score = openDocument("Score", 2);
    mixer->setOwner(&stubborn);
    (void)a, (void)score;
    ASSERT_TRUE(host.chooseMenuItem({"Window", "Close All"}));
    EXPECT_EQ(windowTitles(), std::vector<std::string>{"Mixer"});
    EXPECT_TRUE(desktop->containsWindow(mixer));
    EXPECT_EQ(desktop->getWindows(UDesktop::kDocumentPlane).size(), 1u);
    stubborn.refuseClose = 0;
    // A window's own entry brings it to the front.
    UDocWindow* next = openDocument("Next", 3);
    EXPECT_EQ(controller->getActiveWindow(), next);
    EXPECT_TRUE(host.chooseMenuItem({"Window", "Mixer"}));
    EXPECT_EQ(controller->getActiveWindow(), mixer);
    mixer->setOwner(nullptr);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(WindowMenus, WithPerWindowMenuBarsTheMenuIsFlat)
{
    // The same desktop under a controller of mode 1.
    controller->setMenuBar(nullptr);
    controller.reset();
    controller = std::make_unique<UController>(UController::kWindowMenuBars);
    desktop = controller->getDesktop();
    bar = new UMenuBar;
    ASSERT_TRUE(bar->buildWindowMenu(false));
    controller->setMenuBar(bar);
    bar->release();
    menu = bar->getWindowMenu();
    UDocWindow* song = openDocument("Song");
    UDocWindow* other = openDocument("Other", 1);
    UDocWindow* editor = openDocument("Editor", 2);
    song->attachWindow(editor);
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Song", "Other", "Editor"}));
    editor->setName("Key Editor");
    EXPECT_EQ(windowTitles().back(), "Key Editor");
    (void)other;
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(WindowMenus, WithLayoutsTheLayoutMenuComesBeforeWindowsAndItsCommandsRegisterOnce)
{
    static int registrations = 0;
    UWindowMenuHooks hooks;
    hooks.registerLayoutCommands = [] { ++registrations; };
    hooks.createLayoutMenu = [] {
        auto* layouts = new UMenu("Layouts");
        layouts->addItem("Mixing", 1);
        return layouts;
    };
    UMenuBar::setWindowMenuHooks(hooks);
    for (int bars = 0; bars < 2; ++bars) {
        auto* withLayouts = new UMenuBar;
        ASSERT_TRUE(withLayouts->buildWindowMenu(true));
        UWindowMenu* m = withLayouts->getWindowMenu();
        ASSERT_EQ(m->getFixedCount(), 8);
        EXPECT_TRUE(m->getItem(4)->isSeparator());
        ASSERT_NE(m->getItem(5)->getSubMenu(), nullptr);
        EXPECT_EQ(m->getItem(5)->getTitle(), "Layouts");
        EXPECT_EQ(m->getItem(6)->getTag(), UMenuBar::kWindowsBrowser);
        withLayouts->release();
    }
    EXPECT_EQ(registrations, 1);
    UMenuBar::setWindowMenuHooks(UWindowMenuHooks());
    auto* without = new UMenuBar;
    ASSERT_TRUE(without->buildWindowMenu(true));
    EXPECT_EQ(without->getWindowMenu()->getFixedCount(), 6) << "no layouts without the window manager";
    without->release();
}

}} // namespace
} // namespace lumetra::testing
