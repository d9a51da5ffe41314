// "Logical Editor..." as a user reaches it in the project window: the window opens over the
// current preset; "Delete" chosen from its function menu, the filter list's condition made
// anew by clicks ("Delete Line", "Add Line": a Type = Note condition) and "Do It" delete the
// selected part's notes as one undo step, which Undo takes back.
#include "project/app/tests/AppFixture.h"

#include "editors/tracklist/PTrackViewList.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/ui/PLogicalEditDialog.h"
#include "midi/logical/ui/PLogicalEditLists.h"
#include "midi/logical/ui/PLogicalPresetMenu.h"
#include "foundation/presets/FPresetList.h"
#include "persistence/streams/FMemoryStream.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using LogicalEditorWindow = AppTest;

// A point inside the first row of a list's table, on the desktop.
raster::Point firstRow(PLogicalEditListView* list)
{
    // The point starts in the table's own coordinates, 150 in from the left edge and half a row
    // down, which keeps it inside row 0: with data.top at 0 and a row height of 16 it would sit at
    // y = 8. localToGlobal() then converts it in place, because the caller hands the result to
    // host.click() as a desktop point.
    URect data;
    list->getMatrix()->getDataRect(data);
    UPoint at(data.left + 150, data.top + PLogicalEditListView::kRowHeight / 2);
    list->getMatrix()->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// The conditions as text, in the form that the tests compare. A null preset gives the same empty
// string as a preset without conditions, so the test below also checks the table's row count.
std::string conditionsOf(logicalPreset* preset)
{
    CmStr text;
    if (preset)
        preset->getText(text, true);
    return text.text();
}

// The imported file's part on track 3 (track 2 is empty), selected by a click on it.
MMidiPartEvent* clickImportedPart(ui::UiTestHost& host, PApplication& application)
{
    // Returns null when the document has no MIDI part or when the part has no visible rectangle;
    // nothing is clicked then. A returned part isn't yet known to be selected: the callers read
    // isSelected() in their next step, once the click has had its time to act.
    PArrangement* document = activeProjectOf(application);
    auto* controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
    MMidiPartEvent* part = findMidiPart(document);
    if (!part)
        return nullptr;
    const URect shown = onDesktop(controller ? controller->getTrackViewList() : nullptr, part);
    if (shown.isEmpty())
        return nullptr;
    host.click(centreOf(shown)).hold(300);
    return part;
}

// Every step sends its input last and leaves the reading of its effect to the step after it. The
// results go into locals declared out here, so the checks can run after the application has been
// released.
TEST_F(LogicalEditorWindow, DoItDeletesTheSelectedPartsNotesAsOneUndoStep)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    PLogicalEditDialog* window = nullptr;
    std::optional<raster::PixelMap> shot;
    // The start values are ones the checks reject: counts that are read later begin at -1, and
    // undoAfter equals undoBefore. A step that never ran therefore can't look like a pass.
    int32_t eventsBefore = 0, eventsAfter = -1, eventsUndone = -1, undoBefore = 0, undoAfter = 0;
    size_t notesBefore = 0;
    bool opened = false, selected = false;
    std::string described, conditionsBefore, conditionsEmptied, conditionsAfter, info;
    int32_t rowsEmptied = -1, rowsAfter = -1, function = -1;
    // Looked up on each call rather than once here, since the steps have not begun to run when the
    // lambda is made.
    const auto history = [&] { return activeProjectOf(*application)->getRoot()->getActionProcessor(); };
    // Gives -1 without a part or a node, which can't be mistaken for an empty part's 0.
    const auto events = [&] { return part && part->getNode() ? part->getNode()->getEventCount() : -1; };
    const std::vector<std::function<void()>> steps = {
        [&] { part = clickImportedPart(host, *application); },
        [&] {
            // Read before the menu choice, so a click that missed the part is reported as such and
            // not as a failure of the editor.
            selected = part && part->isSelected();
            opened = host.scriptMenuChoice({"MIDI", "Logical Editor..."});
        },
        [&] {
            // The menu choice was scripted in the step before, so the window is looked up only
            // here. The pointer is kept for the later steps, which all work on this one window.
            window = PLogicalEditDialog::findProgramEditor();
            ASSERT_NE(window, nullptr);
            // As it opens over the default preset (the SDL2 twin shows the same).
            shot.emplace(cropped(host.server().composite(), onDesktop(*window)));
            // Taken before the list is touched. The default condition prints with parentheses,
            // while the one that "Add Line" makes prints without them, so the two texts together
            // prove that the line was really made anew and not just left in place.
            conditionsBefore = conditionsOf(window->getPreset());
            // The script needs the entry the menu stands on now as well as the one to reach, index
            // 0. The preset's function value is read back later and must be 0 too.
            UOptionMenu* menu = window->getFunctionMenu();
            ASSERT_TRUE(scriptOptionMenuChoice(host, menu, menu->getValue(), 0));
        },
        // The row is selected by a click, then deleted; "Add Line" makes a Type condition.
        [&] { host.click(firstRow(window->getFilterList())).hold(300); },
        [&] { host.click(centreOf(window->getFilterList()->getDeleteButton())).hold(300); },
        [&] {
            // Both the preset and the table are asked: the deletion has to reach the data as well
            // as the view.
            conditionsEmptied = conditionsOf(window->getPreset());
            rowsEmptied = window->getFilterList()->getMatrix()->getRowCount();
            host.click(centreOf(window->getFilterList()->getAddButton())).hold(300);
        },
        [&] {
            conditionsAfter = conditionsOf(window->getPreset());
            rowsAfter = window->getFilterList()->getMatrix()->getRowCount();
            function = window->getPreset()->function->getValue();
            info = window->getInfoValue()->getText().text();
            // The baselines are taken after all editing of the preset and just before "Do It", so
            // the differences measured afterwards belong to that click alone.
            eventsBefore = events();
            notesBefore = notesOf(part).size();
            undoBefore = history()->countUndoActions();
            host.click(centreOf(window->getDoItButton())).hold(300);
        },
        [&] {
            // Everything about the finished action is read before undo() is called, since
            // afterwards it is no longer the next action to undo. With no action at all the
            // description stays empty and fails its check.
            eventsAfter = events();
            undoAfter = history()->countUndoActions();
            GAction* action = history()->getUndoAction();
            described = action ? action->getDescription().text() : "";
            history()->undo();
        },
        [&] { eventsUndone = events(); },
    };
    // The exit code has to be read before release() gives up the application.
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    EXPECT_TRUE(selected) << "the click did not select the part";
    EXPECT_TRUE(opened) << "\"Logical Editor...\" was not enabled";
    // The spaces count: these are the exact texts getText() builds, with the padding around the
    // parentheses and operators.
    EXPECT_EQ(conditionsBefore, " (    Type = Note  )  ");
    EXPECT_EQ(conditionsEmptied, "");
    EXPECT_EQ(rowsEmptied, 0);
    EXPECT_EQ(conditionsAfter, "  Type = Note ");
    EXPECT_EQ(rowsAfter, 1);
    EXPECT_EQ(function, 0);
    EXPECT_EQ(info, "All Events matching the filter conditions");
    // Without notes the next check would hold even if nothing had been deleted.
    ASSERT_GT(notesBefore, 0u);
    // The cast keeps the subtraction signed, as notesBefore is a size_t. A part with 12 events, 9
    // of them notes, must be left with 3 and have 12 again after the undo.
    EXPECT_EQ(eventsAfter, eventsBefore - int32_t(notesBefore)) << "the notes go, nothing else";
    EXPECT_EQ(undoAfter, undoBefore + 1);
    EXPECT_EQ(described, "Logical Preset");
    EXPECT_EQ(eventsUndone, eventsBefore);
    // The image exists only if the window step got that far, and an empty optional must not be
    // dereferenced. The SDL2 twin test compares against the same golden name, so a new image here
    // changes what that test expects too.
    ASSERT_TRUE(shot.has_value());
    expectGolden(*shot, LUMETRA_APP_TEST_DATA, "logical-editor-window");
}

// A preset stored in "Logical Edit" shows in MIDI > "Logical Presets"; choosing it runs it
// once on the selected part as one undo step and leaves the current preset as it was.
TEST_F(LogicalEditorWindow, TheLogicalPresetsMenuRunsAStoredPresetOnTheSelectedPartOnce)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    logicalPreset* currentBefore = nullptr;
    int32_t eventsBefore = 0, eventsAfter = -1, eventsUndone = -1, undoBefore = 0, undoAfter = 0;
    size_t notesBefore = 0;
    bool stored = false, selected = false, chosen = false;
    std::string described;
    const auto history = [&] { return activeProjectOf(*application)->getRoot()->getActionProcessor(); };
    const auto events = [&] { return part && part->getNode() ? part->getNode()->getEventCount() : -1; };
    const std::vector<std::function<void()>> steps = {
        [&] {
            // As the editor's "Store" keeps it: the preset's data in the file-backed list.
            FPresetList* list = leStoredPresets();
            ASSERT_NE(list, nullptr);
            auto* preset = new logicalPreset("( Type is 144 ) ", nullptr, 0, 0);
            auto* data = new FMemoryStream;
            // The && makes the order matter: the data is added to the list only if the preset was
            // written into the stream, and a negative result from addPreset() counts as not
            // stored.
            stored = leWritePresetData(*preset, *data) && list->addPreset(data, "Drop notes", true) >= 0;
            // This step's own references to the stream and the preset are given up whether or not
            // the storing worked.
            data->release();
            preset->release();
            list->changed(1);
            part = clickImportedPart(host, *application);
        },
        [&] {
            selected = part && part->isSelected();
            // Only the address is kept, to be compared at the end.
            currentBefore = leCurrentPreset();
            eventsBefore = events();
            notesBefore = notesOf(part).size();
            undoBefore = history()->countUndoActions();
            chosen = host.scriptMenuChoice({"MIDI", "Logical Presets", "Drop notes"});
        },
        [&] { host.hold(300); },
        [&] {
            // The step before this one does nothing but hold for 300, which gives the chosen
            // preset time to run before the counts are read.
            eventsAfter = events();
            undoAfter = history()->countUndoActions();
            GAction* action = history()->getUndoAction();
            described = action ? action->getDescription().text() : "";
            history()->undo();
        },
        [&] { eventsUndone = events(); },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the program never settled";
    EXPECT_EQ(application->exitCode(), 0);
    // Compared while the application still exists; the result is kept as a bool for the checks
    // after release().
    const bool currentKept = leCurrentPreset() == currentBefore;
    application->release();

    EXPECT_TRUE(stored);
    EXPECT_TRUE(selected) << "the click did not select the part";
    EXPECT_TRUE(chosen) << "\"Logical Presets\" did not list the stored preset";
    ASSERT_GT(notesBefore, 0u);
    EXPECT_EQ(eventsAfter, eventsBefore - int32_t(notesBefore)) << "the notes go, nothing else";
    EXPECT_EQ(undoAfter, undoBefore + 1);
    EXPECT_EQ(described, "Logical Preset");
    EXPECT_EQ(eventsUndone, eventsBefore);
    EXPECT_TRUE(currentKept) << "the stored preset stayed the current one";
}

// Programs one after the other: each reads the stored presets from the user's folder as it
// finds them at its start. The first stores "Drop notes"; between the two the file is renamed
// "Keep notes" (as the user might in the folder), and the second's "Logical Presets" lists
// that name alone, whose choice runs the stored preset.
TEST_F(LogicalEditorWindow, ASecondProgramsLogicalPresetsAreThoseItsFolderHolds)
{
    namespace fs = std::filesystem;
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    bool stored = false, listedInFirst = false;
    const std::vector<std::function<void()>> storing = {
        [&] {
            FPresetList* list = leStoredPresets();
            ASSERT_NE(list, nullptr);
            auto* preset = new logicalPreset("( Type is 144 ) ", nullptr, 0, 0);
            auto* data = new FMemoryStream;
            stored = leWritePresetData(*preset, *data) && list->addPreset(data, "Drop notes", true) >= 0;
            data->release();
            preset->release();
            list->changed(1);
        },
        [&] { listedInFirst = !host.menuPoints({"MIDI", "Logical Presets", "Drop notes"}).empty(); },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, storing)) << "the first program never settled";
    application->release();
    // The rename below needs the file on disk, so the test stops here if the first program did not
    // store or list the preset.
    ASSERT_TRUE(stored);
    ASSERT_TRUE(listedInFirst);

    fs::path file;
    // The search matches the name without its extension and at any depth, so the test depends
    // neither on the subfolder nor on the file type that the list uses. If nothing matches, the
    // path stays empty and the assertion ends the test.
    for (const auto& entry : fs::recursive_directory_iterator(folders.root() / "data"))
        if (entry.is_regular_file() && entry.path().stem() == "Drop notes")
            file = entry.path();
    ASSERT_FALSE(file.empty()) << "the stored preset's file";
    // Folder and extension stay the same and only the stem changes. This has to happen before the
    // second application is created, as it reads the folder at its start.
    fs::rename(file, file.parent_path() / ("Keep notes" + file.extension().string()));

    // Built over the same folders as the first program, so it meets the renamed file.
    application = new PApplication();
    application->setStartupProjects({(folders.root() / "demo" / "Demo" / "Demo.lpr").string()});
    MMidiPartEvent* part = nullptr;
    // oldListed starts as true because the test expects false: the step must have looked at the
    // menu to clear it.
    bool oldListed = true, newListed = false, chosen = false;
    size_t notesBefore = 0, notesAfter = 0;
    const std::vector<std::function<void()>> choosing = {
        [&] {
            // An empty list of points means that the menu path does not exist. Both names are
            // looked up before anything is chosen.
            oldListed = !host.menuPoints({"MIDI", "Logical Presets", "Drop notes"}).empty();
            newListed = !host.menuPoints({"MIDI", "Logical Presets", "Keep notes"}).empty();
            part = clickImportedPart(host, *application);
        },
        [&] {
            notesBefore = notesOf(part).size();
            chosen = host.scriptMenuChoice({"MIDI", "Logical Presets", "Keep notes"});
        },
        [&] { host.hold(300); },
        [&] { notesAfter = notesOf(part).size(); },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, choosing)) << "the second program never settled";
    application->release();
    EXPECT_FALSE(oldListed) << "the second program lists the first's preset under its old name";
    EXPECT_TRUE(newListed) << "the second program lacks the preset its folder holds";
    EXPECT_TRUE(chosen);
    // This gives the zero below its meaning: there were notes to delete.
    EXPECT_GT(notesBefore, 0u);
    EXPECT_EQ(notesAfter, 0u) << "the chosen preset deletes the part's notes";
}

// The window opens as a panel titled "Logical Editor" whose title bar stands below the menu
// bar: a drag on it moves the window and a click on its close box closes it.
TEST_F(LogicalEditorWindow, ItsTitleBarMovesItAndItsCloseBoxClosesIt)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    std::string title;
    bool isPanel = false;
    int32_t titleTop = -1, menuBarBottom = -1;
    UPoint before, after;
    bool closed = false;
    // Finds the window anew on each call, because it does not exist before the first step and is
    // gone after the last. The result is null when no editor is open.
    auto native = [] {
        PLogicalEditDialog* window = PLogicalEditDialog::findProgramEditor();
        return window ? static_cast<ui::Window*>(window->getWindowRef()) : nullptr;
    };
    runSteps(*application,
             {[&] { return host.scriptMenuChoice({"MIDI", "Logical Editor..."}); },
              [&] {
                  PLogicalEditDialog* window = PLogicalEditDialog::findProgramEditor();
                  // These steps return a bool: false means not ready yet. It is returned before
                  // anything is recorded or any input is sent, so the step can be run again
                  // without repeating a drag or a click.
                  if (!window || !window->isShown() || !native())
                      return false;
                  isPanel = window->isA("UPanel");
                  title = window->getName().text();
                  titleTop = native()->titleBarRect().top;
                  menuBarBottom = host.server().menuBarRect().bottom;
                  // Must be read before the drag is scripted, as it is the origin for the
                  // distances checked below.
                  before = window->getPosition();
                  const raster::Rect bar = native()->titleBarRect();
                  // The grip is 60 in from the bar's left end and halfway down it. For a bar with
                  // left 100, top 40 and bottom 60 that is (160, 50), and the drag ends at (200,
                  // 80).
                  const raster::Point grip = raster::pt(bar.left + 60, (bar.top + bar.bottom) / 2);
                  host.drag(grip, raster::pt(grip.h + 40, grip.v + 30), 6, 300).hold(100);
                  return true;
              },
              [&] {
                  // Waits until the whole drag has been played; a position read earlier could be
                  // one from the middle of the move.
                  if (!scriptPlayed(host))
                      return false;
                  after = PLogicalEditDialog::findProgramEditor()->getPosition();
                  // The close box is asked for again after the drag, since it has moved along with
                  // the window.
                  const raster::Rect box = native()->closeBoxRect();
                  host.click(raster::pt((box.left + box.right) / 2, (box.top + box.bottom) / 2)).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // Closed means that the editor can no longer be found, not merely that it is
                  // hidden.
                  closed = PLogicalEditDialog::findProgramEditor() == nullptr;
                  return true;
              }});
    application->release();
    EXPECT_TRUE(isPanel);
    EXPECT_EQ(title, "Logical Editor");
    // y grows downwards, so a title bar that starts exactly at the menu bar's bottom edge still
    // passes.
    EXPECT_GE(titleTop, menuBarBottom) << "the title bar lies under the menu bar";
    // The window must follow the pointer exactly, by the 40 and 30 that the drag was given.
    EXPECT_EQ(after.x - before.x, 40);
    EXPECT_EQ(after.y - before.y, 30);
    EXPECT_TRUE(closed);
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
