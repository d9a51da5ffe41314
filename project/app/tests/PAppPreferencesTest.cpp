// Preferences... on the real application: Ctrl+, and Edit > Preferences... open the preference
// manager's dialog with the program's pages filed; a change made there by clicks takes effect
// at OK and is in the settings the next start reads.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"

#include "editors/midi/MMidiEditorContructor.h"
#include "framework/skins/GSkinPreference.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/FSkinManager.h"

#include "framework/GModel.h"
#include "framework/application/GApplication.h"
#include "framework/preferences/GPreferenceEditor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeListScrollView.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include "foundation/settings/FDefaultPool.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppPreferences = AppTest;

// Steps use this to wait for the dialog and, negated, to wait until it has closed. Null stands for
// no modal dialog, one of another type, or one not shown yet. It needs a desktop, so it is called
// from steps, while an application runs.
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
    // An entry without a name of its own is named by its data object. If that is no GModel or has
    // no name text, the result is an empty string, since a std::string must not be built from a
    // null pointer.
    const auto* model = dynamic_cast<const GModel*>(entry->getDataObject());
    return model && model->getName().text() ? model->getName().text() : "";
}

// The row of the tree entry of that name, on the desktop.
std::optional<raster::Point> rowOf(GPreferenceEditor& dialog, const std::string& name)
{
    // Takes the first row of that name wherever it stands in the tree, and does not check that the
    // list shows it. For a name that occurs under several folders, or a row that may need
    // scrolling, use the overload that takes a path.
    GTreeListView* viewer = dialog.getViewer();
    const std::vector<GTreeEntry*>& rows = viewer->getRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (nameOf(rows[i]) == name) {
            // Aims at the middle of row i, counted from zero: with a row height of 16, row 3 would
            // give 3 * 16 + 8 = 56. The point is in the list's own coordinates until localToGlobal
            // changes it in place.
            UPoint at(20, int32_t(i) * GTreeListView::kRowHeight + GTreeListView::kRowHeight / 2);
            viewer->localToGlobal(at);
            return raster::pt(at.x, at.y);
        }
    return std::nullopt;
}

// The row of the entry named last in the path whose parents carry the names before it, once
// the list shows it whole: a row below the list's end is brought up by the wheel over the
// list first (none is answered then, and the next pass looks again).
std::optional<raster::Point> rowOf(ui::UiTestHost& host, GPreferenceEditor& dialog, const std::vector<std::string>& path)
{
    GTreeListView* viewer = dialog.getViewer();
    const std::vector<GTreeEntry*>& rows = viewer->getRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const GTreeEntry* entry = rows[i];
        bool matches = true;
        // Walks the path from its last name backwards while climbing from the entry to its
        // parents. For {"Event Display", "MIDI"} the row itself must be MIDI and its parent Event
        // Display, so a MIDI under another folder is passed over. An entry that runs out of
        // parents before the names are used up does not match. Parents above the first name are
        // not looked at.
        for (auto name = path.rbegin(); name != path.rend() && matches; ++name, entry = entry ? entry->getParent() : nullptr)
            matches = entry && nameOf(entry) == *name;
        if (!matches)
            continue;
        UPoint at(20, int32_t(i) * GTreeListView::kRowHeight + GTreeListView::kRowHeight / 2);
        viewer->localToGlobal(at);
        GTreeListScrollView* list = dialog.getTreeView();
        UPoint top(0, 0);
        list->localToGlobal(top);
        // The list's lower edge on the desktop, less a margin of 4, so that a row touching the
        // very end counts as not yet shown.
        const int32_t bottom = top.y + list->getFrame().getHeight() - 4;
        // Tests the row's lower edge, not its middle: with a row height of 16, a middle at 200
        // needs a bottom of at least 208. Only the lower end matters here, as the wheel below
        // moves the list in one direction.
        if (at.y + GTreeListView::kRowHeight / 2 <= bottom)
            return raster::pt(at.x, at.y);
        // This adds input to the script although no point is returned. Callers therefore check
        // scriptPlayed before they call, or each pass would queue another turn of the wheel while
        // the last one is still playing.
        host.wheel(raster::pt(top.x + 40, top.y + 40), -3).hold(150);
        return std::nullopt;
    }
    return std::nullopt;
}

// The entry of the string list whose text starts with the prefix; -1.
int32_t entryStartingWith(const UStringListValue* list, const std::string& prefix)
{
    // A null list skips the loop and gives -1, so callers can pass the result of a failed cast
    // straight in. The rfind from position 0 accepts the prefix at the start of the text only. The
    // index counts from zero, as scriptOptionMenuClicks takes it.
    for (int32_t i = 0; list && i < list->countStrings(); ++i)
        if (const char* text = list->getStringAt(i); text && std::string(text).rfind(prefix, 0) == 0)
            return i;
    return -1;
}

// Returns the first child of that name, or null. A null page is allowed, which lets steps pass on
// the current page of a dialog that may not be there yet.
UView* controlNamed(UView* page, const std::string& name)
{
    std::vector<UView*> children;
    if (page)
        page->getChildren(children);
    // Children without a name are skipped before the comparison, which would otherwise read from a
    // null pointer.
    for (UView* child : children)
        if (child->getName().text() && name == child->getName().text())
            return child;
    return nullptr;
}

// Runs the program twice in one test: the first run changes the setting through the dialog, the
// second looks at what was stored. The steps only record into locals, and the expectations follow
// once the application is released.
TEST_F(AppPreferences, CtrlCommaOpensThePagesAndAChangeTakesEffectAndIsReadByTheNextStart)
{
    // The preferences' share of the settings file, which the program's registration files
    // and the fixture's fresh settings dropped.
    GPreferenceManager::addStoreHooks();
    // The box must start out ticked, because the click further down toggles it: from on, one click
    // gives the off that the test expects.
    UController::setToolTipsEnabled(true);
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    // Where startOnTheDemo made the demo, for the next start to open it again.
    const std::string project = (folders.root() / "demo" / "Demo" / "Demo.lpr").string();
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
                  // If the row is not found yet, this step runs again and adds the names a second
                  // time. That does no harm, as the names are only searched for below, not
                  // counted.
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
                  // The control is found only once its page is the current one, so this also waits
                  // for the click on the row to have switched pages.
                  UView* tips = dialog ? controlNamed(dialog->getCurrentPage(), "Show Tips") : nullptr;
                  if (!scriptPlayed(host) || !tips)
                      return false;
                  // The click and the Return that confirms the dialog go into one script, so the
                  // tick is changed before the dialog closes.
                  host.click(centreOf(*tips)).hold(150).key(ui::kKeyReturn).hold(100);
                  return true;
              },
              [&] {
                  // The setting takes effect at OK, so it is read only after the dialog has gone.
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
    // The hooks are added again before the new application is created, just as before the first
    // one. Tool tips are switched back on so that the off of the first run does not linger in this
    // one.
    GPreferenceManager::addStoreHooks();
    UController::setToolTipsEnabled(true);
    application = new PApplication();
    application->setStartupProjects({project});
    // Starts at a value that is neither off nor on, so the 0 expected below can come only from the
    // lookup.
    int32_t storedTips = -1;
    bool reopened = false;
    runSteps(*application, {[&] {
                                // The start opens the demo again before it is idle.
                                reopened = activeProjectOf(*application) != nullptr;
                                if (!reopened)
                                    return false;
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
    EXPECT_TRUE(reopened) << "the next start did not open the demo";
    EXPECT_TRUE(closed);
    // The switch belongs to the class and outlives the application, so it is left on for the tests
    // that run after this one in the same process.
    UController::setToolTipsEnabled(true);
}

// Edit > Preferences... > Audio: the pop-up of "On Import Audiofile" offers its five modes by
// their texts, one chosen by a click shows in the field, and "On Processing Shared Clips"
// shows its setting's text.
TEST_F(AppPreferences, TheAudioPagesChoicesShowTheirTexts)
{
    // Reads the texts from what is on screen: the offered ones from the open pop-up, the chosen
    // and the preset one from the fields.
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    std::vector<std::string> offered;
    std::string sharedShown, importShown;
    ui::WindowServer& server = host.server();
    // The pop-up is gone again by the time a later step runs, so its items are copied while it is
    // shown. The last pane is the one taken.
    server.setMenusShownHook([&] {
        const auto& panes = server.shownMenuPanes();
        if (panes.empty())
            return;
        const ui::Menu* shown = server.menu(panes.back().first.menuId);
        if (!shown)
            return;
        // Cleared on each call, so that what remains is the last menu shown and not the items of
        // the Edit menu with the pop-up's added.
        offered.clear();
        // Menu items count from 1, so the loop includes countItems().
        for (int i = 1; i <= shown->countItems(); ++i)
            offered.push_back(shown->item(i)->text);
    });
    // A null view, or one that is no option menu, gives an empty string, which fails the
    // comparison below instead of crashing the step.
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
                  // Read before the other pop-up is clicked, so this is the setting as the program
                  // presets it.
                  sharedShown = textOf(shared);
                  // A user's click opens the pop-up; a click on its third entry chooses it.
                  return scriptOptionMenuClicks(host, import, import->getValue(), 2);
              },
              [&] {
                  GPreferenceEditor* dialog = shownEditor();
                  UView* page = dialog ? dialog->getCurrentPage() : nullptr;
                  if (!scriptPlayed(host) || !page)
                      return false;
                  // Read while the dialog is still open, as the field goes away with it. The
                  // dialog is then left by Esc rather than Return, since this test is about the
                  // texts shown and not about keeping the choice.
                  importShown = textOf(controlNamed(page, "On Import Audiofile"));
                  host.key(ui::kKeyEscape).hold(100);
                  return true;
              },
              [&] { return scriptPlayed(host) && !shownEditor(); }});
    // The hook holds references to locals of this test, so it must be taken off before the test
    // returns.
    server.setMenusShownHook(nullptr);
    application->release();
    EXPECT_EQ(offered, (std::vector<std::string>{"Do Nothing", "Open Options Dialog", "Copy to Project Folder",
                                                 "Copy and Convert", "Convert if needed"}));
    // Entry 2 was clicked, counted from zero: 0 is Do Nothing, 1 is Open Options Dialog, 2 is Copy
    // to Project Folder.
    EXPECT_EQ(importShown, "Copy to Project Folder");
    EXPECT_EQ(sharedShown, "Open Options Dialog");
}

// Edit > Preferences... > Event Display > MIDI: "Default Edit Action" set to the list editor
// by clicks makes a double-click on a MIDI part open the list editor, in this start and in
// the next, which reads the choice from the settings.
TEST_F(AppPreferences, TheDefaultEditActionChosenInTheDialogIsTheEditorADoubleClickOpensAndStays)
{
    GPreferenceManager::addStoreHooks();
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    std::string project; // as the program opened it
    // Keeps the path the document itself reports. Without an active project or a path the string
    // stays empty, and the ASSERT after the first run stops the test there.
    auto noteProject = [&] {
        if (PArrangement* demo = activeProjectOf(*application); demo && demo->getDocumentPath())
            project = demo->getDocumentPath()->nativePath();
    };
    std::string before, chosen;
    // One count for each start, so that a failure tells which of the two opened no list editor.
    size_t listEditors[2] = {0, 0};
    // Double-clicks the part once the project shows it; then waits for the editor.
    auto openPart = [&](size_t& opened) -> std::vector<Step> {
        // Both steps write through the reference to an element of listEditors, which outlives the
        // run. The application pointer is captured by reference too, so the second call works on
        // the new application and not on the released one.
        return {[&] {
                    const std::optional<raster::Point> part = importedPartCentre(*application);
                    if (!scriptPlayed(host) || !part)
                        return false;
                    host.doubleClick(*part).hold(300);
                    return true;
                },
                [&] {
                    // Waits for a list editor in particular. If the double-click opens another
                    // editor, this step never passes and the count stays 0.
                    if (!scriptPlayed(host) || openEditorUnits("PListEditController").empty())
                        return false;
                    opened = openEditorUnits("PListEditController").size();
                    return true;
                }};
    };
    std::vector<Step> steps = {
        [&] {
            noteProject();
            // Noted before the dialog opens, to show that the list editor was not the default
            // already. With no default editor the name stays empty and the expectation fails.
            if (const MMidiEditorContructor* midi = MMidiEditorContructor::get(); midi && midi->getDefault())
                before = midi->getName(midi->getDefault());
            host.key(keyOf(','), UKeyCode::kCommand).hold(100);
            return true;
        },
        [&] {
            // Checked before rowOf, which may itself script a turn of the wheel: the next look
            // must wait until the list has moved.
            if (!scriptPlayed(host))
                return false;
            GPreferenceEditor* dialog = shownEditor();
            const std::optional<raster::Point> row =
                dialog ? rowOf(host, *dialog, std::vector<std::string>{"Event Display", "MIDI"}) : std::nullopt;
            if (!row)
                return false;
            host.click(*row).hold(150);
            return true;
        },
        [&] {
            GPreferenceEditor* dialog = shownEditor();
            auto* menu = dynamic_cast<UOptionMenu*>(controlNamed(dialog ? dialog->getCurrentPage() : nullptr,
                                                                 "Default Edit Action"));
            // The entry is looked up by the start of its text instead of by a fixed position. It
            // is -1 as long as the page, the menu or the entry is missing, and the step then
            // waits.
            const int32_t list = menu ? entryStartingWith(dynamic_cast<UStringListValue*>(menu->getValue()),
                                                          "Open List Editor")
                                      : -1;
            if (!scriptPlayed(host) || list < 0)
                return false;
            return scriptOptionMenuClicks(host, menu, menu->getValue(), list);
        },
        [&] {
            if (!scriptPlayed(host) || !shownEditor())
                return false;
            host.key(ui::kKeyReturn).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || shownEditor())
                return false;
            // Read after the dialog has closed by Return, when the choice has been applied.
            if (const MMidiEditorContructor* midi = MMidiEditorContructor::get(); midi && midi->getDefault())
                chosen = midi->getName(midi->getDefault());
            return true;
        }};
    // Added after the dialog's steps, so the double-click comes once the new default is in force
    // and no modal dialog is in the way.
    for (Step& step : openPart(listEditors[0]))
        steps.push_back(std::move(step));
    runSteps(*application, steps);
    application->release();
    EXPECT_EQ(before, "Open Key Editor");
    EXPECT_EQ(chosen, "Open List Editor");
    EXPECT_EQ(listEditors[0], 1u) << "the double-click opened no list editor";
    // An ASSERT, because the second start has nothing to open without the path.
    ASSERT_FALSE(project.empty());

    endProgramState();
    startProgramState();
    GPreferenceManager::addStoreHooks();
    application = new PApplication();
    application->setStartupProjects({project});
    // This run does not touch the preferences at all, so a list editor here can only come from the
    // stored choice.
    runSteps(*application, openPart(listEditors[1]));
    application->release();
    EXPECT_EQ(listEditors[1], 1u) << "the next start's double-click opened no list editor";
}

// Edit > Preferences... > User Interface > Skins: a skin of the user's Skins folder chosen by
// clicks is loaded at OK (its colours are the windows' colours) and is the skin the next
// start loads, until it is gone.
TEST_F(AppPreferences, TheSkinChosenOnTheSkinsPageIsLoadedAtOkAndByTheNextStart)
{
    namespace fs = std::filesystem;
    folders.installProgramSkin();
    // The program's own skin as a folder of the user's, under a name of its own and with a
    // marker track background of its own.
    const fs::path staging = fs::path(LUMETRA_DEFAULT_SKIN_ARCHIVE).parent_path().parent_path().parent_path() /
                             "skin-staging";
    const fs::path night = folders.root() / "data" / "Lumetra" / "Skins" / "Nacht";
    // Creates the missing parents as well. The folder has to exist before the copy, which makes
    // only the images folder inside it.
    fs::create_directories(night);
    fs::copy(staging / "images", night / "images", fs::copy_options::recursive);
    std::string xml;
    {
        std::ifstream in(staging / "skin.xml");
        xml.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each text is searched for together with its attribute name, so another colour that happens
    // to be #A0A0A0 stays as it is. The ASSERT stops the test if the staged skin no longer has the
    // text; without it the replace would throw, as npos is past the end.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"Skin-Name\" value=\"Lumetra\"",
                                                                       "\"Skin-Name\" value=\"Nacht\""},
                                   {"\"MarkerTrackBackground\" value=\"#A0A0A0\"",
                                    "\"MarkerTrackBackground\" value=\"#203040\""}}) {
        const size_t at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program looks for skins.
    std::ofstream(night / "skin.xml") << xml;

    // Gives an empty string when there is no manager, no current pack or no name, which matches
    // neither skin name expected below.
    auto loaded = [] {
        FSkinManager* manager = FSkinManager::getInstance();
        FSkinPack* pack = manager ? manager->getCurrent() : nullptr;
        return std::string(pack && pack->name.text() ? pack->name.text() : "");
    };
    // The fallback of 0 differs from both colours the test expects, 0xA0A0A0 and 0x203040, so a
    // colour that is not found cannot pass for either.
    auto markerBackground = [] {
        UColor colour;
        UScheme* scheme = UScheme::getCurrentScheme();
        return scheme && scheme->findSkinColor("MarkerTrackBackground", colour) ? colour.getRGB() : 0u;
    };
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    std::string project; // as the program opened it
    auto noteProject = [&] {
        if (PArrangement* demo = activeProjectOf(*application); demo && demo->getDocumentPath())
            project = demo->getDocumentPath()->nativePath();
    };
    std::string first, chosen;
    uint32_t firstColour = 0, chosenColour = 0;
    runSteps(*application,
             {[&] {
                  // The path, the skin and its colour are noted before the dialog opens, as the
                  // state the later values are compared with.
                  noteProject();
                  first = loaded();
                  firstColour = markerBackground();
                  return host.scriptMenuChoice({"Edit", "Preferences..."});
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  GPreferenceEditor* dialog = shownEditor();
                  const std::optional<raster::Point> row =
                      dialog ? rowOf(host, *dialog, std::vector<std::string>{"User Interface", "Skins"}) : std::nullopt;
                  if (!row)
                      return false;
                  host.click(*row).hold(150);
                  return true;
              },
              [&] {
                  GPreferenceEditor* dialog = shownEditor();
                  UView* page = dialog ? dialog->getCurrentPage() : nullptr;
                  // The skin view may be the page itself or one of the page's children, so both
                  // are tried and the first one found is used.
                  auto* view = dynamic_cast<GSkinPrefView*>(page);
                  if (!view && page) {
                      std::vector<UView*> children;
                      page->getChildren(children);
                      for (UView* child : children)
                          if (!view)
                              view = dynamic_cast<GSkinPrefView*>(child);
                  }
                  // Stays -1 until the view is there and its list has the new skin. An entry of 0
                  // or more therefore also means that view is not null, which the line with the
                  // clicks relies on.
                  const int32_t entry = view ? entryStartingWith(view->getSkinList(), "Nacht") : -1;
                  if (!scriptPlayed(host) || entry < 0)
                      return false;
                  return scriptOptionMenuClicks(host, view->getPopup(), view->getSkinList(), entry);
              },
              [&] {
                  if (!scriptPlayed(host) || !shownEditor())
                      return false;
                  host.key(ui::kKeyReturn).hold(100);
                  return true;
              },
              [&] {
                  // The skin is loaded at OK, so its name and colour are read only once the dialog
                  // has closed.
                  if (!scriptPlayed(host) || shownEditor())
                      return false;
                  chosen = loaded();
                  chosenColour = markerBackground();
                  return true;
              }});
    application->release();
    EXPECT_EQ(first, "Lumetra");
    EXPECT_EQ(firstColour, 0xA0A0A0u);
    EXPECT_EQ(chosen, "Nacht");
    EXPECT_EQ(chosenColour, 0x203040u);
    ASSERT_FALSE(project.empty());

    endProgramState();
    startProgramState();
    application = new PApplication();
    application->setStartupProjects({project});
    std::string again;
    uint32_t againColour = 0;
    runSteps(*application, {[&] {
                                // Waits for the project to be open, a sign that the start has got
                                // far enough for the skin to be read.
                                if (!activeProjectOf(*application))
                                    return false;
                                again = loaded();
                                againColour = markerBackground();
                                return true;
                            }});
    application->release();
    EXPECT_EQ(again, "Nacht") << "the next start loaded another skin";
    EXPECT_EQ(againColour, 0x203040u);

    // Once the chosen skin is gone, a start loads the program's own again.
    fs::remove_all(night);
    // Only the folder was removed. The preference has not been changed through the dialog, so this
    // start has to find its way back to the program's skin by itself.
    endProgramState();
    startProgramState();
    application = new PApplication();
    application->setStartupProjects({project});
    std::string without;
    runSteps(*application, {[&] {
                                if (!activeProjectOf(*application))
                                    return false;
                                without = loaded();
                                return true;
                            }});
    application->release();
    EXPECT_EQ(without, "Lumetra");
}

}} // namespace
} // namespace lumetra::testing
