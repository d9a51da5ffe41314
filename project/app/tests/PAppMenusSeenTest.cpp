// The program's menus as a user meets them on the demo project: items enabled as their
// commands answer (nothing selected, then an event selected with a click), the shortcuts
// named as this keyboard has them, and clicks of any length on titles and items.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"

#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppMenus = AppTest;

// The titles of the items the press on `title` showed, with "off" after the disabled ones.
std::vector<std::string> shownStates(const std::string& title, const std::vector<std::string>& items)
{
    std::vector<std::string> out;
    for (const std::string& item : items) {
        const UMenuItem* entry = findMenuItem({title, item});
        out.push_back(!entry ? item + " missing" : entry->isEnabled() ? item : item + " off");
    }
    return out;
}

const std::vector<std::string> kEditItems{"Undo", "Cut", "Copy", "Paste", "Delete", "Duplicate", "Select"};
const std::vector<std::string> kMidiFunctions{"Legato", "Fixed Lengths", "Delete Doubles", "Velocity...", "Reverse"};

std::vector<std::string> midiFunctionStates()
{
    std::vector<std::string> out;
    for (const std::string& item : kMidiFunctions) {
        const UMenuItem* entry = findMenuItem({"MIDI", "Functions", item});
        out.push_back(!entry ? item + " missing" : entry->isEnabled() ? item : item + " off");
    }
    return out;
}

TEST_F(AppMenus, EditItemsFollowTheSelectionThatAClickMakes)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::vector<std::string> edit, functions, file, editSelected, functionsSelected, editDeleted;
    std::string undo;
    size_t selected = 0;
    runStages(*application, host,
              {[&] { openMenuAndLetGo(host, "Edit"); },
               [&] {
                   edit = shownStates("Edit", kEditItems);
                   functions = midiFunctionStates();
                   openMenuAndLetGo(host, "File");
               },
               [&] {
                   file = shownStates("File", {"New Project", "Open...", "Close", "Save", "Save As..."});
                   clickAudioEvent(host, application);
               },
               [&] {
                   selected = countSelected(application);
                   openMenuAndLetGo(host, "Edit");
               },
               [&] {
                   editSelected = shownStates("Edit", kEditItems);
                   functionsSelected = midiFunctionStates();
                   const std::vector<raster::Point> points = host.menuPoints({"Edit", "Delete"});
                   ASSERT_EQ(points.size(), 2u);
                   host.press(points[0]).moveTo(points[1], 150).hold(50).release();
               },
               [&] { openMenuAndLetGo(host, "Edit"); },
               [&] {
                   // Undo follows the project's history, not the update pass: it names the
                   // deletion.
                   editDeleted = shownStates("Edit", {"Cut", "Copy", "Delete"});
                   const UMenuItem* item = findMenuItem({"Edit", "Cut"});
                   if (const UMenuItem* first = item ? item->getMenu()->getItem(0) : nullptr)
                       undo = first->getTitle() + (first->isEnabled() ? "" : " off");
               }});
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    // Nothing selected: nothing to cut, copy or delete, and no MIDI part to work on.
    EXPECT_EQ(edit, (std::vector<std::string>{"Undo off", "Cut off", "Copy off", "Paste off", "Delete off",
                                               "Duplicate off", "Select"}));
    EXPECT_EQ(functions, (std::vector<std::string>{"Legato off", "Fixed Lengths off", "Delete Doubles off",
                                                    "Velocity... off", "Reverse off"}));
    EXPECT_EQ(file, (std::vector<std::string>{"New Project", "Open...", "Close", "Save", "Save As..."}));
    // The audio event, clicked: it can be cut, copied, deleted and duplicated; it is no MIDI
    // part, so the MIDI functions stay off.
    EXPECT_EQ(selected, 1u);
    EXPECT_EQ(editSelected, (std::vector<std::string>{"Undo off", "Cut", "Copy", "Paste off", "Delete", "Duplicate",
                                                       "Select"}));
    EXPECT_EQ(functionsSelected, functions);
    // Deleted through the menu: nothing is selected any more, and the deletion can be undone.
    EXPECT_EQ(editDeleted, (std::vector<std::string>{"Cut off", "Copy off", "Delete off"}));
    EXPECT_EQ(undo, "Undo Delete");
}

TEST_F(AppMenus, WithoutAProjectTheApplicationsOwnItemsStayEnabled)
{
    auto* application = new PApplication();
    std::vector<std::string> file, edit, app;
    runStages(*application, host,
              {[&] { openMenuAndLetGo(host, "File"); },
               [&] {
                   file = shownStates("File", {"New Project", "Open...", "Close", "Save", "Import", "Key Commands..."});
                   edit = shownStates("Edit", {"Undo", "Cut", "Paste"});
                   const UMenu* menu = applicationMenu();
                   ASSERT_NE(menu, nullptr);
                   for (int32_t i = 0; i < menu->countItems(); ++i)
                       if (!menu->getItem(i)->isSeparator())
                           app.push_back(menu->getItem(i)->getTitle() + (menu->getItem(i)->isEnabled() ? "" : " off"));
               }});
    application->release();
    EXPECT_EQ(file, (std::vector<std::string>{"New Project", "Open...", "Close off", "Save off", "Import",
                                               "Key Commands..."}));
    EXPECT_EQ(edit, (std::vector<std::string>{"Undo off", "Cut off", "Paste off"}));
    EXPECT_EQ(app, (std::vector<std::string>{"About", "Quit"}));
}

// A tap (press and release queued together, as a touchpad or a synthetic click gives them)
// on a title opens its menu; one on an item runs the item's command.
TEST_F(AppMenus, ATapOnATitleThenATapOnAnItemRunsTheCommand)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::vector<std::string> before, after;
    runStages(*application, host,
              {[&] {
                   before = visibleWindowTitles(host);
                   const std::vector<raster::Point> points = host.menuPoints({"Project", "Pool"});
                   ASSERT_EQ(points.size(), 2u);
                   host.press(points[0]).release().hold(300).press(points[1]).release();
               },
               [&] { after = visibleWindowTitles(host); }});
    application->release();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 2u) << "the pool window opened";
    EXPECT_NE(std::find(after.begin(), after.end(), before[0]), after.end());
}

// The Edit menu with nothing selected: its shortcuts read Ctrl, Alt and Shift, and what
// cannot be done is greyed.
TEST_F(AppMenus, TheEditMenuShowsLinuxKeyNamesAndGreysWhatCannotBeDone)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    std::vector<std::string> keys;
    const auto screen = [this] {
        const raster::PixelMap& all = host.server().composite();
        raster::PixelMap copy(all.width(), all.height(), 32);
        raster::copyBits(all, copy, all.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
        return copy;
    };
    runStages(*application, host,
              {[&] {
                   watchOpenMenu(host.server(), "Edit", screen, shown);
                   openMenuAndLetGo(host, "Edit");
               },
               [&] {
                   watchOpenMenu(host.server(), nullptr, screen, shown);
                   for (const char* item : {"Undo", "Redo", "Cut", "Paste at Origin", "Split at Cursor", "Preferences..."})
                       if (const UMenuItem* entry = findMenuItem({"Edit", item}))
                           keys.push_back(entry->getKey().getText(true));
               }});
    application->release();
    EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+X", "Alt+V", "Alt+X", "Ctrl+,"}));
    ASSERT_TRUE(shown.has_value()) << "the menu never opened";
    expectGolden(*shown, LUMETRA_APP_TEST_DATA, "edit-menu-nothing-selected");
}

}} // namespace
} // namespace lumetra::testing
