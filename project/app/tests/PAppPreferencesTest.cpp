// Preferences... on the real application: Ctrl+, and Edit > Preferences... open the preference
// manager's dialog with the program's pages filed; a change made there by clicks takes effect
// at OK and is in the settings the next start reads.
#include "project/app/tests/AppFixture.h"

#include "framework/GModel.h"
#include "framework/application/GApplication.h"
#include "framework/preferences/GPreferenceEditor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeListScrollView.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <optional>
#include "foundation/settings/FDefaultPool.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppPreferences = AppTest;

GPreferenceEditor* shownEditor()
{
    auto* dialog = dynamic_cast<GPreferenceEditor*>(UDesktop::getDesktop()->getModalDialog());
    return dialog && dialog->isShown() ? dialog : nullptr;
}

// A folder's own name, or its preference's.
std::string nameOf(const GTreeEntry* entry)
{
    if (const char* own = entry->getOwnName())
        return own;
    const auto* model = dynamic_cast<const GModel*>(entry->getDataObject());
    return model && model->getName().text() ? model->getName().text() : "";
}

// The row of the tree entry of that name, on the desktop.
std::optional<raster::Point> rowOf(GPreferenceEditor& dialog, const std::string& name)
{
    GTreeListView* viewer = dialog.getViewer();
    const std::vector<GTreeEntry*>& rows = viewer->getRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (nameOf(rows[i]) == name) {
            UPoint at(20, int32_t(i) * GTreeListView::kRowHeight + GTreeListView::kRowHeight / 2);
            viewer->localToGlobal(at);
            return raster::pt(at.x, at.y);
        }
    return std::nullopt;
}

UView* controlNamed(UView* page, const std::string& name)
{
    std::vector<UView*> children;
    if (page)
        page->getChildren(children);
    for (UView* child : children)
        if (child->getName().text() && name == child->getName().text())
            return child;
    return nullptr;
}

TEST_F(AppPreferences, CtrlCommaOpensThePagesAndAChangeTakesEffectAndIsReadByTheNextStart)
{
    // The preferences' share of the settings file, which the program's registration files
    // and the fixture's fresh settings dropped.
    GPreferenceManager::addStoreHooks();
    UController::setToolTipsEnabled(true);
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    const std::string project = (folders.root() / "demo" / "Demo.lpr").string();
    std::vector<std::string> pages;
    bool tipsBefore = false, tipsAfter = true, closed = false;
    runSteps(*application,
             {[&] {
                  tipsBefore = UController::areToolTipsEnabled();
                  host.key(keyOf(','), UKeyCode::kCommand).hold(100);
                  return true;
              },
              [&] {
                  GPreferenceEditor* dialog = shownEditor();
                  if (!dialog)
                      return false;
                  for (GTreeEntry* entry : dialog->pageEntries())
                      pages.push_back(nameOf(entry));
                  const std::optional<raster::Point> row = rowOf(*dialog, "User Interface");
                  if (!row)
                      return false;
                  host.click(*row).hold(150);
                  return true;
              },
              [&] {
                  GPreferenceEditor* dialog = shownEditor();
                  UView* tips = dialog ? controlNamed(dialog->getCurrentPage(), "Show Tips") : nullptr;
                  if (!scriptPlayed(host) || !tips)
                      return false;
                  host.click(centreOf(*tips)).hold(150).key(ui::kKeyReturn).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || shownEditor())
                      return false;
                  tipsAfter = UController::areToolTipsEnabled();
                  return true;
              }});
    application->release();
    EXPECT_TRUE(tipsBefore);
    EXPECT_FALSE(tipsAfter) << "the unticked Show Tips left the tool tips on";
    for (const char* page : {"Show Tips", "Default Edit Action", "Project Filters", "Skins"})
        EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end()) << page;

    // A new start reads what the last one kept in the settings file: its settings are back
    // to those of a new process before it.
    endProgramState();
    startProgramState();
    GPreferenceManager::addStoreHooks();
    UController::setToolTipsEnabled(true);
    application = new PApplication();
    application->setStartupProjects({project});
    int32_t storedTips = -1;
    runSteps(*application, {[&] {
                                FDefaultPool::lookupInt(GApplication::kSection, "Show Tips", storedTips);
                                // The menu item opens the same dialog; Esc closes it.
                                return host.scriptMenuChoice({"Edit", "Preferences..."});
                            },
                            [&] {
                                if (!shownEditor())
                                    return false;
                                host.key(ui::kKeyEscape).hold(100);
                                return true;
                            },
                            [&] {
                                if (!scriptPlayed(host) || shownEditor())
                                    return false;
                                closed = true;
                                return true;
                            }});
    application->release();
    EXPECT_EQ(storedTips, 0) << "the next start did not read the unticked Show Tips";
    EXPECT_TRUE(closed);
    UController::setToolTipsEnabled(true);
}

// Edit > Preferences... > Audio: the pop-up of "On Import Audiofile" offers its five modes by
// their texts, one chosen by a click shows in the field, and "On Processing Shared Clips"
// shows its setting's text.
TEST_F(AppPreferences, TheAudioPagesChoicesShowTheirTexts)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    std::vector<std::string> offered;
    std::string sharedShown, importShown;
    ui::WindowServer& server = host.server();
    server.setMenusShownHook([&] {
        const auto& panes = server.shownMenuPanes();
        if (panes.empty())
            return;
        const ui::Menu* shown = server.menu(panes.back().first.menuId);
        if (!shown)
            return;
        offered.clear();
        for (int i = 1; i <= shown->countItems(); ++i)
            offered.push_back(shown->item(i)->text);
    });
    auto textOf = [](UView* view) {
        CmStr text;
        if (auto* menu = dynamic_cast<UOptionMenu*>(view))
            menu->getText(text);
        return std::string(text.text() ? text.text() : "");
    };
    runSteps(*application,
             {[&] { return host.scriptMenuChoice({"Edit", "Preferences..."}); },
              [&] {
                  GPreferenceEditor* dialog = shownEditor();
                  const std::optional<raster::Point> row = dialog ? rowOf(*dialog, "Audio") : std::nullopt;
                  if (!scriptPlayed(host) || !row)
                      return false;
                  host.click(*row).hold(150);
                  return true;
              },
              [&] {
                  GPreferenceEditor* dialog = shownEditor();
                  UView* page = dialog ? dialog->getCurrentPage() : nullptr;
                  auto* import = dynamic_cast<UOptionMenu*>(controlNamed(page, "On Import Audiofile"));
                  UView* shared = controlNamed(page, "On Processing Shared Clips");
                  if (!scriptPlayed(host) || !import || !shared)
                      return false;
                  sharedShown = textOf(shared);
                  // A user's click opens the pop-up; a click on its third entry chooses it.
                  return scriptOptionMenuClicks(host, import, import->getValue(), 2);
              },
              [&] {
                  GPreferenceEditor* dialog = shownEditor();
                  UView* page = dialog ? dialog->getCurrentPage() : nullptr;
                  if (!scriptPlayed(host) || !page)
                      return false;
                  importShown = textOf(controlNamed(page, "On Import Audiofile"));
                  host.key(ui::kKeyEscape).hold(100);
                  return true;
              },
              [&] { return scriptPlayed(host) && !shownEditor(); }});
    server.setMenusShownHook(nullptr);
    application->release();
    EXPECT_EQ(offered, (std::vector<std::string>{"Do Nothing", "Open Options Dialog", "Copy to Project Folder",
                                                 "Copy and Convert", "Convert if needed"}));
    EXPECT_EQ(importShown, "Copy to Project Folder");
    EXPECT_EQ(sharedShown, "Open Options Dialog");
}

}} // namespace
} // namespace lumetra::testing
