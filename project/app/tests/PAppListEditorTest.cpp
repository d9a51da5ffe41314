// The list editor as a user reaches it in the program: with the imported MIDI part selected,
// the MIDI menu's "Open List Editor" and Ctrl+G open it on the part's events with their
// value bar, a typed cell changes the event in one undo step, and a stroke over the value
// bar sets the rows along its line in one "Edit Values" step; the filter bar hides a kind.
#include "editors/eventframework/PSnapper.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/KeyEditorScenes.h"

#include "devices/core/PMidiEvent.h"
#include "editors/midi/PMidiControllerSelectView.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/midieditors/list/PListEditController.h"
#include "editors/midieditors/list/PListFilterController.h"
#include "editors/midieditors/list/PListViewer.h"
#include "editors/midieditors/sysex/PSysexEditController.h"
#include "editors/midieditors/sysex/PSysexEditDialog.h"
#include "platform/dialogs/FileDialogs.h"
#include "ui/windows/UDesktop.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/editors/GToolButton.h"
#include "framework/GSelection.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/midi/MidiServices.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/raster/PixelMap.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "editors/eventframework/TTimeControl.h"
#include "ui/controls/UDecor.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "model/MProject.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/document/PArrangement.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/USeparatorView.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UWindow.h"
#include "platform/ui/Window.h"
#include "editors/eventframework/MEventViewer.h"
#include "ui/windows/UMenu.h"
#include "ui/draw/UColorSet.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UColorSelector.h"

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScaleView.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "transport/TTimeDomain.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/eventframework/MEventImage.h"
#include "framework/UValueProxy.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "project/browser/PArrInformer.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Yields null both while no application exists and when its active document is not an arrangement.
// The steps below pass the result straight to importedMidiPart and test what comes back, so a
// start-up that has not got that far reads as "not ready yet".
PArrangement* activeProject()
{
    return PApplication::get() ? dynamic_cast<PArrangement*>(PApplication::get()->getActiveDocument()) : nullptr;
}

// A window and the editor unit inside it, as one lookup found them. Both pointers are borrowed:
// they say nothing about whether the window is still open, so a test that closes an editor must
// look the pair up again before using it.
struct OpenListEditor {
    UWindow* window = nullptr;
    PListEditController* unit = nullptr;
};

// Builds the list afresh on each call, so an editor opened or closed since the last call is
// accounted for. The result is a copy, which lets a caller close windows while walking through it.
std::vector<OpenListEditor> openListEditors()
{
    std::vector<OpenListEditor> found;
    // The class name passed here is what makes the static_cast below valid: the units asked for
    // are those filed under that one name. A different name here would need a different cast.
    for (const OpenEditorUnit& open : openEditorUnits("PListEditController"))
        found.push_back({open.window, static_cast<PListEditController*>(open.unit)});
    return found;
}

// A click on the imported part and Ctrl+G; false while the part is not laid out yet.
bool openOnTheImportedPart(ui::UiTestHost& host, PApplication& application)
{
    // The part's place on screen is looked up on each try, because the document and its windows
    // are still being built during the first steps. An empty optional means nothing was scripted,
    // so trying again queues no input twice.
    const std::optional<raster::Point> at = importedPartCentre(application);
    if (!at)
        return false;
    // The click selects the part, which gives Ctrl+G something to open, so the order matters. The
    // gestures are queued in the host's script; the editor need not exist when this returns. The
    // next step has to wait for it, which shownListEditor does.
    host.hold(300).click(*at).hold(300).key(keyOf('g'), ui::kCommand).hold(300);
    return true;
}

// The first list editor, once the script has played and its window is drawn.
bool shownListEditor(ui::UiTestHost& host, OpenListEditor& editor)
{
    // Three conditions must hold together: the script has run out, an editor exists, and its
    // window has no area left to redraw. The emptiness test stands before front(), which must not
    // be called on an empty vector. On false the caller's editor is left as it was.
    std::vector<OpenListEditor> editors = openListEditors();
    if (!scriptPlayed(host) || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
        return false;
    editor = editors.front();
    return true;
}

// The event a list row shows; none past the rows. A list whose editor closed is a failure,
// not a list to read.
MMidiEvent* eventOfRow(GFolderViewer* list, int32_t row)
{
    // The list pointer is compared with the lists of the open editors before it is used. The
    // comparison does not follow the pointer, so a list that went away with its window ends in a
    // test failure here and not in a read of freed memory.
    const std::vector<OpenListEditor> editors = openListEditors();
    if (std::none_of(editors.begin(), editors.end(),
                     [list](const OpenListEditor& open) { return open.unit->getListViewer() == list; })) {
        // ADD_FAILURE marks the test as failed without leaving it, so the null return is still
        // needed to stop the lookup. Callers in loops may see one failure for each row they ask
        // for.
        ADD_FAILURE() << "no open list editor shows the list of row " << row;
        return nullptr;
    }
    // locateRow takes the wanted index in the position and fills in the entry. A row past the end
    // is refused there, which gives null and not a failure, so callers can probe for a row.
    RowPosition position;
    position.index = row;
    if (!list->locateRow(position) || !position.entry)
        return nullptr;
    // A row does not hold the event itself but a link to it. Both casts are checked: a row with
    // another kind of data object, or a link to something that is not a MIDI event, gives null.
    auto* link = dynamic_cast<PArrBrowseLink*>(position.entry->getDataObject());
    return link ? dynamic_cast<MMidiEvent*>(link->getObject()) : nullptr;
}

// The middle of a row's cell in the named column, on the desktop.
raster::Point cellOnDesktop(GFolderViewer* list, int32_t row, const char* columnName)
{
    // The horizontal place comes from the column list and the vertical one from the row's
    // rectangle, so the result follows the present column widths and scroll position. A point
    // taken before a scroll, a resize or an inserted row is out of date afterwards.
    UColumnList* columns = list->getColumnList();
    RowPosition position;
    position.index = row;
    URect rect;
    // The conditions run in order, since getRowRect works on the position that locateRow has
    // filled in. The point (-1, -1) stands for "no such cell"; callers that need a real cell check
    // that its h is not negative.
    if (!columns || !list->locateRow(position) || !list->getRowRect(position, rect))
        return raster::pt(-1, -1);
    int32_t left = -1, right = -1;
    // The column's extent is found by asking, pixel by pixel, which shown column lies there. The
    // first hit sets the left edge and each further hit moves the right one. A column covering 120
    // to 179 gives left 120, right 179 and the middle (120 + 179) / 2 = 149. Columns starting at
    // 2000 or beyond are not found.
    for (int32_t x = 0; x < 2000; ++x) {
        const int32_t shown = columns->getColumnAtPosition(x);
        UColumn* column = shown >= 0 ? columns->getShownColumn(shown) : nullptr;
        // A std::string must not be built from a null pointer, so a column without a name is
        // compared as an empty string.
        const bool inside = column && std::string(column->getName().text() ? column->getName().text() : "") == columnName;
        if (inside && left < 0)
            left = x;
        if (inside)
            right = x;
    }
    if (left < 0)
        return raster::pt(-1, -1);
    // The point is put together in the list's own coordinates and then converted in place, so the
    // returned point can be given to the host's mouse gestures as it is.
    UPoint at((left + right) / 2, (rect.top + rect.bottom) / 2);
    list->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// The project's history has one step more than `entries`, named `description`; Ctrl+Z is
// then played to take it back.
void expectOneStepThenUndo(ui::UiTestHost& host, MRoot* root, int32_t entries, const char* description,
                           const char* why = "")
{
    // The caller reads its entry count before the gesture under test. A count of entries + 1 here
    // shows that the gesture was filed as a single step, however many events it touched.
    GActionProcessorBase* history = root->getActionProcessor();
    EXPECT_EQ(history->countUndoActions(), entries + 1) << why;
    // The description is compared only if there is an action to undo. With an empty history the
    // count above has failed already, and the test goes on without following a null pointer.
    if (GAction* last = history->getUndoAction()) {
        EXPECT_STREQ(last->getDescription().text(), description);
    }
    // The undo is queued, not carried out, when this function returns. The restored state has to
    // be checked in a later step, after scriptPlayed says the key has been handled.
    uint8_t code = 0;
    bool shift = false;
    EXPECT_TRUE(ui::keyCodeForCharacter('z', code, shift));
    host.key(code, ui::kCommand).hold(300);
}


// A message's bytes; none without one.
std::vector<uint8_t> bytesOf(const MMidiSysex* event)
{
    // The chunk is tested in the loop's condition, so a null event and an event without a chunk
    // both give an empty vector. Comparing that with the expected bytes fails in the ordinary way.
    std::vector<uint8_t> bytes;
    const PSysexChunk* chunk = event ? event->getChunk() : nullptr;
    for (int32_t i = 0; chunk && i < chunk->getLength(); ++i)
        bytes.push_back(chunk->getByte(i));
    return bytes;
}

// A system-exclusive message at the part's start: the demo's MIDI file has none.
MMidiSysex* addSysexAtStart(MMidiPartEvent* part, const std::vector<uint8_t>& bytes)
{
    // The part's node is given the new event and nothing here deletes it; the returned pointer is
    // for looking at the event later. The tests read their undo counts after this call, so
    // whatever it does to the history does not enter into their sums.
    auto* sysex = new MMidiSysex(bytes.data(), int32_t(bytes.size()));
    sysex->setStart(0.0);
    part->getNode()->addEvent(sysex);
    return sysex;
}

// The middle of the sysex editor's button of the value, on the desktop.
raster::Point buttonOf(PSysexEditDialog* dialog, const char* name)
{
    // The control is found through the value it shows, so the test does not depend on where the
    // button sits in the dialog. If it is missing, the expectation names it and the returned point
    // (-1, -1) keeps the script going without a null dereference.
    UControl* control = controlOf(dialog, dialog->getController()->getValue(name));
    EXPECT_NE(control, nullptr) << name;
    return control ? centreOf(*control) : raster::pt(-1, -1);
}

// The events of the list's selected rows.
std::vector<MEvent*> listSelectionOf(GFolderViewer* list)
{
    // Reads what the list itself has selected, as opposed to the event display's selection that
    // soleSelected reads. Tests that compare the two show that the list and the display agree. The
    // events come in the order in which the selection holds its entries.
    std::vector<MEvent*> events;
    auto* selection = dynamic_cast<GTreeSelection*>(list->getSelection());
    // The iterator is handed over by newIterator and has to be deleted by this function. It stays
    // null when the list has no tree selection; the loop then does not run and the delete below
    // does nothing.
    CmIterator* it = selection ? selection->getEntries().newIterator() : nullptr;
    while (CmObject* entry = it ? it->next() : nullptr)
        if (auto* link = dynamic_cast<PArrBrowseLink*>(static_cast<GTreeEntry*>(entry)->getDataObject()))
            events.push_back(link->getEvent());
    delete it;
    return events;
}

// A point of the event display on the desktop.
raster::Point onDesktop(UView* view, UPoint at)
{
    // The point was passed by value, so the conversion in place leaves the caller's point in the
    // view's own coordinates.
    view->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// Shared start for the tests below. Each test runs a list of steps that return false for "not
// ready, ask again" and true for "done, go on". Gestures are queued in one step and their effect
// is checked in a later one, once the script has played.
class ListEditorInTheProgram : public AppTest {
protected:
    // The program on the demo project, with the program's skin; none without the project.
    PApplication* startOnTheDemo()
    {
        // The skin is put in place before the application is created, so the windows the start-up
        // builds are drawn with it, as the golden pictures need.
        folders.installProgramSkin();
        const std::string project = makeDemoProject(folders.root() / "demo");
        if (project.empty())
            return nullptr;
        // The caller takes the application over: it passes it to runSteps and calls release() at
        // the end. Null means that the demo project could not be made, which the tests turn into a
        // stop with ASSERT_NE.
        auto* application = new PApplication();
        application->setStartupProjects({project});
        return application;
    }
};

// The steps hang together: open by menu, open by shortcut, edit a cell, undo, stroke, undo,
// filter. Each leaves the part as the next one expects it, so a step put in between must also take
// back what it changes.
TEST_F(ListEditorInTheProgram, TheMidiMenuAndCtrlGOpenTheListEditorAndATypedCellIsOneUndoStep)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    // The steps capture these variables by reference and hand their findings on through them. They
    // are declared outside runSteps because each step is a separate call whose own locals are gone
    // when the next one runs.
    MMidiPartEvent* part = nullptr;
    OpenListEditor editor;
    MMidiEvent* edited = nullptr;
    int32_t before = -1; // the velocity before the edit
    int32_t undoEntries = -1;
    std::vector<int32_t> strokeBefore; // the rows' values before the stroke
    int32_t strokeFirst = -1, strokeLast = -1;
    UControl* filterButton = nullptr;
    UControl* noteCheck = nullptr;
    auto played = [&] { return scriptPlayed(host); };
    // The editor the last gesture opened: one window, titled after the part, listing its
    // events with a value bar beside them.
    auto checkOpened = [&](const char* how) {
        SCOPED_TRACE(how);
        // False here means that no editor is open yet, which the calling step passes on as "ask
        // again". Once an editor exists the checks are expectations, not conditions: a wrong title
        // or row count is reported and not waited for.
        std::vector<OpenListEditor> editors = openListEditors();
        if (editors.empty())
            return false;
        EXPECT_EQ(editors.size(), 1u);
        // The pair is stored in the test's variable as a side effect, and the later steps work
        // with it. Calling checkOpened again after the window was closed and reopened is what
        // replaces the old pointers.
        editor = editors.front();
        CmStr title;
        editor.unit->getTitle(title);
        EXPECT_EQ(std::string(title.text()), std::string("List Editor - [Midi Part] ") + part->getName());
        GFolderViewer* list = editor.unit->getListViewer();
        EXPECT_NE(list, nullptr);
        EXPECT_NE(editor.unit->getValueBar(), nullptr);
        if (list) {
            EXPECT_EQ(list->getRowCount(), part->getNode()->getEventCount());
            // Beside each row its event's bar, in the row, from its start to its end.
            PListViewer* display = editor.unit->getEventDisplay();
            EXPECT_NE(display, nullptr);
            int32_t previousLeft = -1;
            // The rows of the list and the bars of the display are two views that must share one
            // row grid. Each bar's top is compared with the list's top for that row and its bottom
            // with the top of the next row, so a drift of one pixel fails.
            for (int32_t r = 0; display && r < list->getRowCount(); ++r) {
                MMidiEvent* event = eventOfRow(list, r);
                URect bar;
                // The event is tested first in the condition, so a row without one fails the
                // expectation and getEventRect is not called with null.
                EXPECT_TRUE(event && display->getEventRect(event, display->currentContext(), bar)) << "row " << r;
                EXPECT_EQ(bar.top, list->getRowTop(r));
                EXPECT_EQ(bar.bottom, list->getRowTop(r + 1));
                EXPECT_GT(bar.getWidth(), PListViewer::kPointWidth) << "a note spans its length";
                EXPECT_GT(bar.left, previousLeft) << "the demo's notes follow one another";
                previousLeft = bar.left;
            }
        }
        return true;
    };
    auto closeEditors = [] {
        // The loop walks over the copy that openListEditors returned, so closing a window does not
        // disturb the walk. The editor pair kept by the test is stale from here on.
        for (const OpenListEditor& open : openListEditors())
            open.window->close();
    };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProject();
                     part = importedMidiPart(document);
                     // The rectangle is empty until the arrangement has laid the part out. The
                     // test for both the part and the rectangle comes before any input is queued,
                     // so a retry does not click twice.
                     const URect shown = partOnDesktop(document, part);
                     if (!part || shown.isEmpty())
                         return false;
                     host.hold(300).click(raster::pt(shown.left + shown.getWidth() / 2, shown.top + shown.getHeight() / 2)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!played())
                         return false;
                     // The menu command works on the selected part, so the click's effect is
                     // checked before the menu is used. Without this line a missed click would
                     // show up later as an editor that does not open.
                     EXPECT_TRUE(part->isSelected());
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Open List Editor"}));
                     return true;
                 },
                 [&] {
                     // The three conditions are ordered: the editor is looked up after the script
                     // has played, and its window is asked about redrawing after checkOpened has
                     // stored it. While the window still has parts to redraw the step is tried
                     // again, and checkOpened runs its checks again with it.
                     if (!played() || !checkOpened("the MIDI menu") || !editor.window->getInvalidArea().isEmpty())
                         return false;
                     // The picture is cut out of the composed desktop by the window's frame, so it
                     // has to be taken before closeEditors removes the window.
                     const raster::PixelMap& desktop = host.server().composite();
                     expectGolden(cropped(desktop, editor.window->getFrame()), LUMETRA_APP_TEST_DATA, "list-editor-demo-part");
                     closeEditors();
                     // A wider explorer stored from an earlier session shows the list's value
                     // columns when the editor opens again.
                     if (FDefaults* settings = FDefaultPool::getSection(PListEditController::kSection, 0, true))
                         settings->setInt("Explorer Width", 700);
                     uint8_t code = 0;
                     bool shift = false;
                     EXPECT_TRUE(ui::keyCodeForCharacter('g', code, shift));
                     host.hold(300).key(code, ui::kCommand).hold(300);
                     return true;
                 },
                 [&] {
                     if (!played() || !checkOpened("Ctrl+G"))
                         return false;
                     EXPECT_TRUE(editor.unit->isTreeHidden());
                     // The first row's "Data 2" (a note's velocity): one click selects the
                     // row, the next opens the cell, and the typed value replaces it.
                     GFolderViewer* list = editor.unit->getListViewer();
                     // This pointer also tells the rest of the test whether to go on. When it is
                     // null the later steps return true at once, so the run ends with the one real
                     // failure and does not wait for something that cannot happen.
                     edited = eventOfRow(list, 0);
                     EXPECT_NE(edited, nullptr);
                     if (!edited)
                         return true;
                     // The old value and the undo count are both read before the script touches
                     // the cell. They are what the undo is compared with two steps further on.
                     before = edited->getData2();
                     undoEntries = part->getRoot()->getActionProcessor()->countUndoActions();
                     const raster::Point cell = cellOnDesktop(list, 0, "Data 2");
                     EXPECT_GE(cell.h, 0);
                     // The typed number is chosen to differ from the present one: 99 in general,
                     // 98 if the note already has 99. Typing the same value could leave nothing to
                     // observe. The pauses keep the two clicks apart and give the cell time to
                     // open before the digits arrive; the carriage return confirms them.
                     host.click(cell).hold(700).click(cell).hold(400).type(before == 99 ? "98\r" : "99\r").hold(300);
                     return true;
                 },
                 [&] {
                     if (!edited)
                         return true;
                     if (!played())
                         return false;
                     // Worked out again with the same rule as in the step that typed it. before is
                     // still the old value, so both places agree; a change to one has to be made
                     // in the other too.
                     const int32_t typed = before == 99 ? 98 : 99;
                     EXPECT_EQ(edited->getData2(), typed);
                     // Without the edit an undo would take back the project's own last step.
                     if (edited->getData2() != typed) {
                         // Clearing the pointer makes all the following steps of the cell and the
                         // stroke pass without doing anything.
                         edited = nullptr;
                         return true;
                     }
                     expectOneStepThenUndo(host, part->getRoot(), undoEntries, "Set MIDI Data 2");
                     return true;
                 },
                 [&] {
                     if (!edited)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(edited->getData2(), before);
                     // The count must be back at its old value, so the undo removed the edit's
                     // step and left no step of its own.
                     EXPECT_EQ(part->getRoot()->getActionProcessor()->countUndoActions(), undoEntries);
                     // A quick stroke in the value bar from the first row to the last: the
                     // rows between take values along the line.
                     PListValueViewer* bar = editor.unit->getValueBar();
                     GFolderViewer* list = editor.unit->getListViewer();
                     const int32_t rows = list->getRowCount();
                     EXPECT_GE(rows, 4);
                     // The values are read row by row in the list's order and kept for the
                     // comparison after the undo.
                     for (int32_t r = 0; r < rows; ++r)
                         if (MMidiEvent* event = eventOfRow(list, r))
                             strokeBefore.push_back(event->getValue());
                     UPoint from(10, (list->getRowTop(0) + list->getRowTop(1)) / 2);
                     UPoint to(60, (list->getRowTop(rows - 1) + list->getRowTop(rows)) / 2);
                     // The expected values must be worked out while from and to still hold the
                     // bar's own coordinates. The conversions below overwrite both points in
                     // place, and a desktop x would give a wrong value. The third argument, 127,
                     // is the highest value a MIDI data byte can have.
                     strokeFirst = PListValueViewer::valueAt(from.x, bar->getFrame().getWidth(), 127);
                     strokeLast = PListValueViewer::valueAt(to.x, bar->getFrame().getWidth(), 127);
                     bar->localToGlobal(from);
                     bar->localToGlobal(to);
                     host.drag(raster::pt(from.x, from.y), raster::pt(to.x, to.y), 1, 100).hold(300);
                     return true;
                 },
                 [&] {
                     if (!edited)
                         return true;
                     if (!played())
                         return false;
                     GFolderViewer* list = editor.unit->getListViewer();
                     const int32_t rows = list->getRowCount();
                     std::vector<int32_t> after;
                     for (int32_t r = 0; r < rows; ++r)
                         if (MMidiEvent* event = eventOfRow(list, r))
                             after.push_back(event->getValue());
                     // A row whose event could not be read is left out of the vector, so a
                     // difference in size shows a lost row. The element checks are guarded by a
                     // size of their own, because front() and back() need at least one element.
                     EXPECT_EQ(after.size(), strokeBefore.size());
                     if (after.size() >= 4) {
                         EXPECT_EQ(after.front(), strokeFirst);
                         EXPECT_EQ(after.back(), strokeLast);
                         // x grows down the stroke, so each row's value is below the one above.
                         for (size_t r = 1; r < after.size(); ++r)
                             EXPECT_LT(after[r], after[r - 1]) << "row " << r;
                     }
                     // The count is compared with the same undoEntries as the cell edit, which is
                     // right because that edit has been undone by now. A stroke that filed one
                     // step for each row would give undoEntries plus the number of rows.
                     expectOneStepThenUndo(host, part->getRoot(), undoEntries, "Edit Values", "one step for the stroke");
                     return true;
                 },
                 [&] {
                     if (!edited)
                         return true;
                     if (!played())
                         return false;
                     GFolderViewer* list = editor.unit->getListViewer();
                     std::vector<int32_t> undone;
                     for (int32_t r = 0; r < list->getRowCount(); ++r)
                         if (MMidiEvent* event = eventOfRow(list, r))
                             undone.push_back(event->getValue());
                     EXPECT_EQ(undone, strokeBefore) << "one undo gives every row its value back";
                     // The tool bar's "Filter" shows the filter bar.
                     filterButton = controlOf(editor.window, editor.unit->getValue("filterButton"));
                     EXPECT_NE(filterButton, nullptr);
                     EXPECT_FALSE(editor.unit->isFilterBarShown());
                     if (filterButton)
                         host.click(centreOf(*filterButton)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!filterButton)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_TRUE(editor.unit->isFilterBarShown());
                     // The filter bar changes the layout, so the picture is compared only when the
                     // window has finished redrawing. Until then the step runs again from its top,
                     // which does no harm as it has queued nothing so far.
                     if (!editor.window->getInvalidArea().isEmpty())
                         return false;
                     expectGolden(cropped(host.server().composite(), editor.window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "list-editor-filter-bar");
                     // After the edits every row still has its bar (the cell's edit renews the
                     // row's link, and the old link's end took the row's number with it).
                     for (int32_t r = 0; r < editor.unit->getListViewer()->getRowCount(); ++r) {
                         URect bar;
                         PListViewer* display = editor.unit->getEventDisplay();
                         EXPECT_TRUE(display->getEventRect(eventOfRow(editor.unit->getListViewer(), r),
                                                           display->currentContext(), bar))
                             << "row " << r;
                     }
                     // This check box belongs to the filter controller, not to the editor unit, so
                     // its value is looked up there. The control is still found in the editor's
                     // window, since the bar is part of it.
                     noteCheck = controlOf(editor.window, editor.unit->getFilterController()->getValue("note"));
                     EXPECT_NE(noteCheck, nullptr);
                     if (noteCheck)
                         host.click(centreOf(*noteCheck)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!noteCheck)
                         return true;
                     if (!played())
                         return false;
                     // "Note" checked hides the notes (mask bit 1): the demo's part lists none.
                     EXPECT_EQ(editor.unit->getValue("mask")->getValue(), 1);
                     // The filter works on what the list shows and leaves the part alone: two
                     // steps on, the row count is compared with the part's event count again.
                     EXPECT_EQ(editor.unit->getListViewer()->getRowCount(), 0);
                     // The same check box is clicked a second time, which takes the filter off.
                     // Its control is still the one found earlier, as the filter bar has stayed
                     // open.
                     host.click(centreOf(*noteCheck)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!noteCheck)
                         return true;
                     if (!played())
                         return false;
                     // With the box cleared the mask is back at 0 and each event of the part has
                     // its row again.
                     EXPECT_EQ(editor.unit->getValue("mask")->getValue(), 0);
                     EXPECT_EQ(editor.unit->getListViewer()->getRowCount(), part->getNode()->getEventCount());
                     return true;
                 },
             });
    // The exit code is read before release(), after which the application pointer must not be
    // used.
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A system-exclusive row's Comment cell opens the system-exclusive editor on its bytes; the
// editor exports them as a .syx file, and what OK confirms is one "Edit Sysex" step that
// Ctrl+Z takes back. (The demo's MIDI file has no system-exclusive message: one is added to
// the imported part before the editor opens.)
TEST_F(ListEditorInTheProgram, ASysexRowsCommentCellOpensTheSysexEditorWhichExportsAndConfirmsOneStep)
{
    // The set-up is written out here and not taken from startOnTheDemo because the scripted file
    // dialogs have to be installed before the application is created.
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    dialogs::ScriptedDialogs files;
    // The backend is a plain pointer to a local object. It is set back to null at the end of the
    // test, before the object goes out of scope; a way out added in between would leave later
    // tests with a dangling backend.
    dialogs::setBackend(&files);
    const std::filesystem::path exported = folders.root() / "message.syx";
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MMidiPartEvent* part = nullptr;
    MMidiSysex* sysex = nullptr;
    OpenListEditor editor;
    PSysexEditDialog* dialog = nullptr;
    int32_t undoEntries = -1;
    int32_t explorerWidth = -1, rulerBefore = -1;
    // The ruler's left edge on the desktop.
    auto rulerLeft = [&] {
        UPoint at(0, 0);
        editor.unit->getTimeEditController()->getTimeScaleView()->localToGlobal(at);
        return at.x;
    };
    // F0 opens a system-exclusive message and F7 closes it, as the MIDI standard has it. The
    // inserted form is the same message with 00 at index 1: five bytes become six, and the closing
    // F7 stays last.
    const std::vector<uint8_t> original = {0xF0, 0x43, 0x10, 0x4C, 0xF7};
    const std::vector<uint8_t> inserted = {0xF0, 0x00, 0x43, 0x10, 0x4C, 0xF7};
    auto played = [&] { return scriptPlayed(host); };
    auto pressed = [&](const char* name) { return buttonOf(dialog, name); };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProject();
                     part = importedMidiPart(document);
                     const URect shown = partOnDesktop(document, part);
                     if (!part || shown.isEmpty())
                         return false;
                     // The message is added after both reasons for trying again have been ruled
                     // out. Placed higher up, each retry would add another message to the part.
                     sysex = addSysexAtStart(part, original);
                     host.hold(300).click(raster::pt(shown.left + shown.getWidth() / 2, shown.top + shown.getHeight() / 2)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!played())
                         return false;
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Open List Editor"}));
                     return true;
                 },
                 [&] {
                     if (!played())
                         return false;
                     std::vector<OpenListEditor> editors = openListEditors();
                     // The window opens some time after the menu choice has been played, so an
                     // empty list means waiting and not a failure.
                     if (editors.empty())
                         return false;
                     editor = editors.front();
                     // The bar beside the list dragged right, wide enough for the Comment column.
                     USeparatorView* bar = editor.unit->getSeparator();
                     EXPECT_NE(bar, nullptr);
                     if (!bar)
                         return true;
                     // The explorer's width and the ruler's place are noted before the drag. The
                     // next step expects both to have grown by the dragged distance, which shows
                     // that the two follow the same bar.
                     explorerWidth = bar->getFirstView(0)->getWidth();
                     rulerBefore = rulerLeft();
                     const raster::Point from = centreOf(*bar);
                     // Only h changes, by 600 to the right. The following step's expectations use
                     // the same number, so the two have to be changed together.
                     host.drag(from, raster::pt(from.h + 600, from.v), 10, 500).hold(300);
                     return true;
                 },
                 [&] {
                     if (!played())
                         return false;
                     USeparatorView* bar = editor.unit->getSeparator();
                     if (!bar)
                         return true;
                     EXPECT_EQ(bar->getFirstView(0)->getWidth(), explorerWidth + 600) << "the explorer widened";
                     // The display starts right of the bar, and the ruler above it moved with it.
                     UView* display = bar->getSecondView(0);
                     // Compares frames, both in the coordinates of the common parent: the display
                     // has to begin exactly at the bar's right edge, with no gap and no overlap.
                     EXPECT_EQ(display->getFrame().left, bar->getFrame().right);
                     EXPECT_EQ(rulerLeft(), rulerBefore + 600);
                     GFolderViewer* list = editor.unit->getListViewer();
                     // The row is searched for by its event. The message starts at 0.0, but other
                     // events may start there as well, so its row number is not taken for granted.
                     int32_t row = -1;
                     for (int32_t r = 0; r < list->getRowCount(); ++r)
                         if (eventOfRow(list, r) == sysex)
                             row = r;
                     EXPECT_GE(row, 0) << "the list shows the message";
                     if (row < 0)
                         return true;
                     // Besides being the base for the undo check, this count marks that the row
                     // was found. It stays -1 when the list has no such row, and the remaining
                     // steps then pass without looking for a dialog.
                     undoEntries = part->getRoot()->getActionProcessor()->countUndoActions();
                     const raster::Point cell = cellOnDesktop(list, row, "Comment");
                     EXPECT_GE(cell.h, 0);
                     // The first click selects the row and the second one opens the cell; for a
                     // system-exclusive row that brings up the modal editor instead of a text
                     // field. The row is clicked at its Comment cell, which the dragged bar has
                     // made room for.
                     host.click(cell).hold(700).click(cell).hold(400);
                     return true;
                 },
                 [&] {
                     if (undoEntries < 0)
                         return true;
                     // The dialog is found as the desktop's modal dialog. The cast gives null
                     // while there is none, and also for a dialog of another class, so the step
                     // keeps waiting until the right one is up and fully drawn.
                     dialog = dynamic_cast<PSysexEditDialog*>(UDesktop::getDesktop()->getModalDialog());
                     if (!dialog || !dialog->getInvalidArea().isEmpty())
                         return false;
                     EXPECT_STREQ(dialog->getName().text(), "MIDI-Sysex-Editor");
                     EXPECT_EQ(dialog->getController()->getBytes(), original);
                     expectGolden(cropped(host.server().composite(), dialog->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "sysex-editor-list-row");
                     // Insert with no current byte puts 00 after F0; Export writes the
                     // message as it now stands; OK confirms it.
                     files.choose({exported.string()});
                     // The file answer has to be lined up before the export button is pressed,
                     // because the program asks for the path during that press. Export comes
                     // before OK, so the file shows the edited bytes while the dialog still holds
                     // them unconfirmed.
                     host.click(pressed("insert")).hold(300).click(pressed("export")).hold(300).click(pressed("ok")).hold(400);
                     return true;
                 },
                 [&] {
                     if (undoEntries < 0)
                         return true;
                     // Waits for the end of the script and for the dialog to close. Reading the
                     // event earlier could find the bytes from before the confirmation.
                     if (!played() || UDesktop::getDesktop()->getModalDialog())
                         return false;
                     // Binary mode keeps the bytes as they are on every platform. The extra
                     // parentheses around the first iterator in the next line keep it from being
                     // parsed as a function declaration.
                     std::ifstream in(exported, std::ios::binary);
                     const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                     EXPECT_EQ(file, inserted);
                     // The file and the event are compared with the same bytes, so the export and
                     // the confirmed edit are known to agree with each other as well.
                     EXPECT_EQ(bytesOf(sysex), inserted);
                     expectOneStepThenUndo(host, part->getRoot(), undoEntries, "Edit Sysex");
                     return true;
                 },
                 [&] {
                     if (undoEntries < 0)
                         return true;
                     if (!played())
                         return false;
                     // The undo was queued at the end of the previous step. By now the event must
                     // have its five bytes again, in the same MMidiSysex object the test added.
                     EXPECT_EQ(bytesOf(sysex), original);
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    dialogs::setBackend(nullptr);
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The tool bar's draw tool: a click into an empty place of a row inserts a note there,
// selected alone in the display and in the list, as one step; with the select tool a
// click on a bar selects its row in the list.
TEST_F(ListEditorInTheProgram, TheDrawToolInsertsANoteAndAClickedBarSelectsItsRow)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    OpenListEditor editor;
    // rows doubles as the sign that the display was found: it stays -1 if not, and the later steps
    // then pass without doing anything.
    int32_t rows = -1, undoEntries = -1, events = -1;
    MEvent* second = nullptr;
    auto played = [&] { return scriptPlayed(host); };
    // Turns a character into a key code and queues it, with a pause so that its effect has time to
    // show. The shift flag is filled in by the lookup but not used, which suits the letters typed
    // here.
    auto key = [&](char c, uint8_t modifiers) {
        uint8_t code = 0;
        bool shift = false;
        EXPECT_TRUE(ui::keyCodeForCharacter(c, code, shift));
        host.key(code, modifiers).hold(300);
    };
    runSteps(*application,
             {
                 [&] {
                     const std::optional<raster::Point> centre = importedPartCentre(*application);
                     if (!centre)
                         return false;
                     // The part is fetched after its centre was found, so the project is known to
                     // be loaded at this point.
                     part = importedMidiPart(activeProject());
                     host.hold(300).click(*centre).hold(300);
                     key('g', ui::kCommand);
                     return true;
                 },
                 [&] {
                     if (!shownListEditor(host, editor))
                         return false;
                     PListViewer* display = editor.unit->getEventDisplay();
                     GFolderViewer* list = editor.unit->getListViewer();
                     EXPECT_NE(display, nullptr);
                     if (!display)
                         return true;
                     // All three counts are taken before the tool is used. After the click each
                     // must be larger by exactly one: one row, one event and one undo step for one
                     // inserted note.
                     rows = list->getRowCount();
                     events = part->getNode()->getEventCount();
                     undoEntries = part->getRoot()->getActionProcessor()->countUndoActions();
                     // The first row, right of its note's bar.
                     URect bar;
                     EXPECT_TRUE(display->getEventRect(eventOfRow(list, 0), display->currentContext(), bar));
                     GToolButton* draw = toolButtonOf(editor.window, "GDrawTool");
                     EXPECT_NE(draw, nullptr);
                     if (draw)
                         host.click(centreOf(*draw)).hold(300);
                     // The point lies 40 pixels right of the bar's end, at half the row's height.
                     // It has to miss the bar, since a click on it would meet the existing note
                     // and not an empty place.
                     host.click(onDesktop(display, UPoint(bar.right + 40, (bar.top + bar.bottom) / 2))).hold(400);
                     return true;
                 },
                 [&] {
                     if (rows < 0)
                         return true;
                     if (!played())
                         return false;
                     PListViewer* display = editor.unit->getEventDisplay();
                     GFolderViewer* list = editor.unit->getListViewer();
                     EXPECT_EQ(part->getNode()->getEventCount(), events + 1);
                     EXPECT_EQ(list->getRowCount(), rows + 1);
                     GActionProcessorBase* history = part->getRoot()->getActionProcessor();
                     EXPECT_EQ(history->countUndoActions(), undoEntries + 1);
                     if (GAction* last = history->getUndoAction()) {
                         EXPECT_STREQ(last->getDescription().text(), "Insert MIDI Event");
                     }
                     GSelection* selection = display->getSelection();
                     EXPECT_EQ(selection->getCount(), 1);
                     // The iterator belongs to this step and is deleted as soon as the event has
                     // been read. The event itself stays with the part.
                     CmIterator* it = selection->newIterator();
                     auto* made = dynamic_cast<MMidiNote*>(it->next());
                     delete it;
                     EXPECT_NE(made, nullptr) << "a note, the list's first insert kind";
                     // The comparison with a vector of one element checks two things at once: the
                     // new note's row is selected, and no other row is.
                     EXPECT_EQ(listSelectionOf(list), std::vector<MEvent*>{made}) << "its row is selected in the list";
                     // The select tool, then a click on the second row's bar.
                     if (GToolButton* select = toolButtonOf(editor.window, "GSelectTool"))
                         host.click(centreOf(*select)).hold(300);
                     // The second row is read after the insertion, because the new note may have
                     // moved the rows down. The event is kept, not the row number, so the next
                     // step is independent of the order.
                     second = eventOfRow(list, 1);
                     URect bar;
                     EXPECT_TRUE(second && display->getEventRect(second, display->currentContext(), bar));
                     host.click(onDesktop(display, UPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2))).hold(400);
                     return true;
                 },
                 [&] {
                     if (rows < 0)
                         return true;
                     if (!played())
                         return false;
                     GFolderViewer* list = editor.unit->getListViewer();
                     // The click was made in the display, the check is made in the list: the
                     // selection has to travel from one to the other and replace the new note's
                     // row.
                     EXPECT_EQ(listSelectionOf(list), std::vector<MEvent*>{second});
                     GSelection* selection = editor.unit->getEventDisplay()->getSelection();
                     EXPECT_EQ(selection->getCount(), 1);
                     EXPECT_TRUE(selection->contains(second));
                     key('z', ui::kCommand);
                     return true;
                 },
                 [&] {
                     if (rows < 0)
                         return true;
                     if (!played())
                         return false;
                     // Selecting files no step here: a single Ctrl+Z after the selecting click
                     // takes back the insertion itself.
                     EXPECT_EQ(part->getNode()->getEventCount(), events) << "Ctrl+Z takes the note back";
                     EXPECT_EQ(editor.unit->getListViewer()->getRowCount(), rows);
                     editor.window->close();
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The first view of the class below the view.
template <class View>
View* findBelow(UView* root)
{
    // The root counts too, although the search then goes depth first through the children. The
    // type is tested with dynamic_cast, so a derived class also matches. A null root is allowed:
    // the cast gives null, no children are collected and the result is null.
    if (auto* found = dynamic_cast<View*>(root))
        return found;
    std::vector<UView*> children;
    if (root)
        root->getChildren(children);
    for (UView* child : children)
        if (View* found = findBelow<View>(child))
            return found;
    return nullptr;
}

// In the key editor a lane switched to system-exclusive messages by its menu shows the
// message; clicked and opened (Ctrl+E), it opens the system-exclusive editor on its bytes,
// whose Insert and OK change the message as one "Edit Sysex" step.
TEST_F(ListEditorInTheProgram, OpenOnASysexLanesMessageOpensTheSysexEditor)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    MMidiSysex* sysex = nullptr;
    UWindow* window = nullptr;
    PMidiControllerView* lane = nullptr;
    PSysexEditDialog* dialog = nullptr;
    int32_t undoEntries = -1;
    const std::vector<uint8_t> original = {0xF0, 0x43, 0x10, 0x4C, 0xF7};
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 [&] {
                     const std::optional<raster::Point> centre = importedPartCentre(*application);
                     if (!centre)
                         return false;
                     part = importedMidiPart(activeProject());
                     // The message is added before the key editor opens, and after the check that
                     // can send the step round again, so the part gets it once.
                     sysex = addSysexAtStart(part, original);
                     host.hold(300).doubleClick(*centre).hold(600);
                     return true;
                 },
                 [&] {
                     // Here the key editor is the default that a double-click opens, so it is
                     // looked up under its own class name. The window must be drawn completely
                     // before its controls are searched and clicked.
                     std::vector<OpenEditorUnit> editors = openEditorUnits("MKeyEditController");
                     if (!played() || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
                         return false;
                     window = editors.front().window;
                     auto* select = findBelow<PMidiControllerSelectView>(window);
                     EXPECT_NE(select, nullptr) << "the key editor shows a controller lane";
                     if (!select)
                         return true;
                     // The lane is remembered as the thing to test. If the key editor shows no
                     // controller lane it stays null and all the later steps pass at once.
                     lane = select->getLane();
                     EXPECT_TRUE(scriptOptionMenuChoice(host, select->getMenuControl(), select->getMenuValue(),
                                                        PMidiControllerView::kSysex));
                     return true;
                 },
                 [&] {
                     if (!lane)
                         return true;
                     if (!played())
                         return false;
                     // The menu choice was queued in the step before, so the lane's kind is
                     // checked first. The rectangle below is asked from a lane that already shows
                     // system-exclusive messages.
                     EXPECT_EQ(lane->getLaneKind(), PMidiControllerView::kSysex);
                     URect flag;
                     EXPECT_TRUE(lane->getEventRect(sysex, lane->findContext(sysex), flag));
                     UPoint at((flag.left + flag.right) / 2, (flag.top + flag.bottom) / 2);
                     lane->localToGlobal(at);
                     // Taken after the lane has been switched, so the count holds whatever the
                     // switch may have filed and the expected one step is the dialog's alone.
                     undoEntries = part->getRoot()->getActionProcessor()->countUndoActions();
                     uint8_t code = 0;
                     bool shift = false;
                     EXPECT_TRUE(ui::keyCodeForCharacter('e', code, shift));
                     // The click selects the message and Ctrl+E then opens the selected event. In
                     // the other order the command would have nothing from this lane to act on.
                     host.click(raster::pt(at.x, at.y)).hold(300).key(code, ui::kCommand).hold(400);
                     return true;
                 },
                 [&] {
                     if (!lane)
                         return true;
                     dialog = dynamic_cast<PSysexEditDialog*>(UDesktop::getDesktop()->getModalDialog());
                     if (!dialog || !dialog->getInvalidArea().isEmpty())
                         return false;
                     EXPECT_EQ(dialog->getController()->getBytes(), original);
                     // Both clicks are queued together. OK closes the dialog, so neither its
                     // buttons nor its controller may be used in the steps that follow.
                     host.click(buttonOf(dialog, "insert")).hold(300).click(buttonOf(dialog, "ok")).hold(400);
                     return true;
                 },
                 [&] {
                     if (!lane)
                         return true;
                     if (!played() || UDesktop::getDesktop()->getModalDialog())
                         return false;
                     // The same result as for the editor opened from the list: with no byte
                     // chosen, Insert puts 00 directly after F0.
                     EXPECT_EQ(bytesOf(sysex), (std::vector<uint8_t>{0xF0, 0x00, 0x43, 0x10, 0x4C, 0xF7}));
                     expectOneStepThenUndo(host, part->getRoot(), undoEntries, "Edit Sysex");
                     return true;
                 },
                 [&] {
                     if (!lane)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(bytesOf(sysex), original) << "Ctrl+Z gives the message its bytes back";
                     window->close();
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The selected row's event, when exactly one is selected in the display.
MEvent* soleSelected(PListViewer* display)
{
    // Null covers three cases: no selection object, nothing selected, and more than one event
    // selected. A test comparing the result with an expected event thereby also checks that it is
    // selected alone.
    GSelection* selection = display->getSelection();
    if (!selection || selection->getCount() != 1)
        return nullptr;
    CmIterator* it = selection->newIterator();
    auto* event = dynamic_cast<MEvent*>(it->next());
    delete it;
    return event;
}

// The list shows the part as it stands after each change and each undo: a row's event
// deleted with the Delete key leaves the list, Ctrl+Z brings it back, again and again.
TEST_F(ListEditorInTheProgram, TheListShowsThePartAsItStandsAfterEachDeleteAndEachUndo)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    OpenListEditor editor;
    GFolderViewer* list = nullptr;
    int32_t events = -1, round = 0;
    // Must equal the number of events in the part for the last round to leave an empty list. With
    // four events the counts go 3, 2, 1, 0 and then back up to 4.
    const int32_t rounds = 4; // every event of the part
    // The events of the list's rows and of the part, in order.
    auto rowEvents = [&] {
        std::vector<MEvent*> shown;
        for (int32_t r = 0; r < list->getRowCount(); ++r)
            shown.push_back(eventOfRow(list, r));
        return shown;
    };
    auto partEvents = [&] {
        std::vector<MEvent*> all;
        for (int32_t e = 0; e < part->getNode()->getEventCount(); ++e)
            all.push_back(part->getNode()->getEvent(e));
        return all;
    };
    uint8_t z = 0;
    bool shift = false;
    ASSERT_TRUE(ui::keyCodeForCharacter('z', z, shift));
    // The steps are collected in a vector because the rounds are added by loops. The lambdas run
    // after these loops have ended, so they use the round counter and not the loop variable i,
    // which no longer exists by then.
    std::vector<Step> steps = {
        [&] {
            if (!openOnTheImportedPart(host, *application))
                return false;
            part = importedMidiPart(activeProject());
            return true;
        },
        [&] {
            if (!shownListEditor(host, editor))
                return false;
            list = editor.unit->getListViewer();
            events = part->getNode()->getEventCount();
            EXPECT_EQ(rowEvents(), partEvents());
            return true;
        },
    };
    for (int32_t i = 0; i < rounds; ++i) {
        // The first row's Type cell clicked (its row selected) and Delete pressed.
        steps.push_back([&] {
            // The cell's place is worked out when the step runs, not when it is added: the row at
            // the top is a different event in each round. The click also gives the list the focus
            // the Delete key needs.
            host.click(cellOnDesktop(list, 0, "Type")).hold(300).key(ui::kKeyDelete).hold(300);
            return true;
        });
        steps.push_back([&] {
            if (!scriptPlayed(host))
                return false;
            // round counts the finished rounds. With four events the first check is 4 - 1 - 0 = 3
            // and the second, after the increment, 4 - 1 - 1 = 2.
            EXPECT_EQ(part->getNode()->getEventCount(), events - 1 - round) << "round " << round;
            EXPECT_EQ(rowEvents(), partEvents()) << "after the delete of round " << round;
            // Stands after the wait, so trying the step again does not count a round twice.
            ++round;
            return true;
        });
    }
    for (int32_t i = 0; i < rounds; ++i) {
        steps.push_back([&] {
            // One Ctrl+Z for each round, each in its own step, so the list is compared with the
            // part after each single undo and not just at the end.
            host.key(z, ui::kCommand).hold(300);
            return true;
        });
        steps.push_back([&] {
            if (!scriptPlayed(host))
                return false;
            // Counts down before the comparison. The loop starts with round at 4: the first undo
            // makes it 3, and 4 - 3 = 1 event is expected. As with the increment, it has to stay
            // below the wait.
            --round;
            EXPECT_EQ(part->getNode()->getEventCount(), events - round) << "undo to round " << round;
            EXPECT_EQ(rowEvents(), partEvents()) << "after the undo to round " << round;
            return true;
        });
    }
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}


// With no row chosen the list holds only its hidden root, the part: Delete and Select None
// have nothing to act on and are greyed. A clicked row enables both; Select None from the
// menu leaves no row chosen, and Delete from the menu removes the clicked row's event.
// Zoom Full after Zoom In shows the whole part again.
TEST_F(ListEditorInTheProgram, EditMenusDeleteAndSelectNoneActOnAChosenRowAndAreGreyedWithout)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    OpenListEditor editor;
    GFolderViewer* list = nullptr;
    MEvent* first = nullptr;
    int32_t events = -1;
    // The full range is remembered from before the zooming and is the measure for both zoom
    // checks: Zoom In must show less than this, Zoom Full as much again.
    TTime fullStart(gSecondsDomain, 0.0), fullEnd(gSecondsDomain, 0.0);
    // Asks the open menu for the item's points with enabled items alone in view; no points mean
    // the item is greyed or not there. The menu must be open when this is called, which is why the
    // steps open it first and ask in the step after.
    const auto enabled = [&](const std::vector<std::string>& path) { return !host.menuPoints(path, true).empty(); };
    const auto visibleSpan = [&] {
        TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        editor.unit->getTimeEditController()->getVisibleRange(start, end);
        // Both ends are converted to seconds before the subtraction, so the result does not depend
        // on the domain in which the controller reports its range.
        return end.convertInto(gSecondsDomain) - start.convertInto(gSecondsDomain);
    };
    // Looks for the first row's event by address and does not touch the event itself. Before the
    // deletion this tells whether that one row is chosen, whatever else may be.
    const auto rowChosen = [&] {
        const std::vector<MEvent*> chosen = listSelectionOf(list);
        return std::find(chosen.begin(), chosen.end(), first) != chosen.end();
    };
    runSteps(*application,
             {[&] {
                  if (!openOnTheImportedPart(host, *application))
                      return false;
                  part = importedMidiPart(activeProject());
                  return true;
              },
              [&] {
                  if (!shownListEditor(host, editor))
                      return false;
                  list = editor.unit->getListViewer();
                  events = part->getNode()->getEventCount();
                  first = eventOfRow(list, 0);
                  EXPECT_NE(first, nullptr);
                  EXPECT_FALSE(rowChosen());
                  // Read while the editor is freshly opened, together with the first row's event
                  // and the event count that the last step compares with.
                  editor.unit->getTimeEditController()->getFullRange(fullStart, fullEnd);
                  openMenuAndLetGo(host, "Edit");
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_FALSE(enabled({"Edit", "Delete"})) << "no row is chosen";
                  EXPECT_FALSE(enabled({"Edit", "Select", "None"})) << "no row is chosen";
                  // The menu opened for looking has to be closed before the next menu path is
                  // clicked. The same Escape follows each of the later looks at the Edit menu.
                  host.key(ui::kKeyEscape).hold(200);
                  EXPECT_TRUE(clickMenuItem(host, {"Edit", "Zoom", "Zoom In"}));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // Any span smaller than the full one will do, so the test does not depend on how
                  // far one Zoom In goes.
                  EXPECT_LT(visibleSpan(), fullEnd.convertInto(gSecondsDomain) - fullStart.convertInto(gSecondsDomain));
                  EXPECT_TRUE(clickMenuItem(host, {"Edit", "Zoom", "Zoom Full"}));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // The spans are sums of converted floating-point times, so they are compared
                  // within a millionth of a second and not for equality.
                  EXPECT_NEAR(visibleSpan(), fullEnd.convertInto(gSecondsDomain) - fullStart.convertInto(gSecondsDomain),
                              1e-6);
                  host.click(cellOnDesktop(list, 0, "Type")).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_TRUE(rowChosen());
                  openMenuAndLetGo(host, "Edit");
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_TRUE(enabled({"Edit", "Delete"}));
                  EXPECT_TRUE(enabled({"Edit", "Select", "None"}));
                  host.key(ui::kKeyEscape).hold(200);
                  EXPECT_TRUE(clickMenuItem(host, {"Edit", "Select", "None"}));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_FALSE(rowChosen()) << "Select None left the row chosen";
                  openMenuAndLetGo(host, "Edit");
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_FALSE(enabled({"Edit", "Delete"})) << "no row is chosen after Select None";
                  host.key(ui::kKeyEscape).hold(200);
                  // The row is chosen once more, since Select None has just cleared it and Delete
                  // would otherwise still be greyed.
                  host.click(cellOnDesktop(list, 0, "Type")).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_TRUE(clickMenuItem(host, {"Edit", "Delete"}));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_EQ(part->getNode()->getEventCount(), events - 1);
                  // The address of the deleted event is compared but not followed. Together with
                  // the count this shows that the chosen event went and not some other one.
                  EXPECT_NE(eventOfRow(list, 0), first) << "the deleted row's event is still listed first";
                  return true;
              }});
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}


// The list's columns past its pane come into sight as a user drags the list's horizontal
// scroll bar to its end: the rows' cells and the column titles move together.
TEST_F(ListEditorInTheProgram, TheListsScrollBarBringsItsLastColumnsIntoSight)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    OpenListEditor editor;
    GFolderViewer* list = nullptr;
    UScrollView* pane = nullptr;
    raster::Point before;
    int32_t titlesLeft = 0;
    // Whether a desktop point lies in the list pane's visible rows.
    auto inSight = [&](raster::Point at) {
        URect client = pane->getClientRect();
        UPoint origin(0, 0);
        pane->localToGlobal(origin);
        client.offset(origin.x, origin.y);
        return client.pointInside(UPoint(at.h, at.v));
    };
    runSteps(*application,
             {
                 [&] { return openOnTheImportedPart(host, *application); },
                 [&] {
                     if (!shownListEditor(host, editor))
                         return false;
                     list = editor.unit->getListViewer();
                     // The scroll view is two levels above the list, with a container of its own
                     // in between. If the nesting changes, the cast gives null and the expectation
                     // below reports it.
                     pane = dynamic_cast<UScrollView*>(list->getParent() ? list->getParent()->getParent() : nullptr);
                     EXPECT_NE(pane, nullptr);
                     if (!pane)
                         return true;
                     before = cellOnDesktop(list, 0, "Comment");
                     EXPECT_FALSE(inSight(before)) << "the Comment column starts out of the pane";
                     // The header is a view of its own beside the rows, so its position before the
                     // drag is kept separately. Without a header the start is taken as 0 and the
                     // last step reports the missing view.
                     titlesLeft = pane->getHeaderView() ? pane->getHeaderView()->getFrame().left : 0;
                     auto* bar = dynamic_cast<UScrollBar*>(controlOf(pane, pane->getHScrollValue()));
                     EXPECT_NE(bar, nullptr) << "the list pane's horizontal scroll bar";
                     if (!bar)
                         return true;
                     // The thumb rectangle comes from the bar's inner control and is converted
                     // through the window below, whereas the track is taken in the bar's own
                     // coordinates and converted through the bar. Mixing up the two conversions
                     // would put the drag in the wrong place.
                     const URect thumb = bar->getControl() ? bar->getControl()->getThumbRect() : URect();
                     EXPECT_FALSE(thumb.isEmpty());
                     UPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
                     bar->getWindow()->localToGlobal(from);
                     URect track;
                     bar->getLocalRect(track);
                     UPoint to(track.right, 0);
                     bar->localToGlobal(to);
                     // The drag ends 40 pixels past the track's right edge, so the thumb is pushed
                     // against its end whatever its length. The height stays that of the thumb's
                     // middle throughout.
                     host.drag(raster::pt(from.x, from.y), raster::pt(to.x + 40, from.y), 8, 400).hold(300);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     if (!pane)
                         return true;
                     const raster::Point after = cellOnDesktop(list, 0, "Comment");
                     // Scrolling to the right moves the columns left, so the cell's h must have
                     // become smaller. This is checked apart from inSight, which would not tell by
                     // how much the rows have moved.
                     EXPECT_LT(after.h, before.h) << "the columns moved left";
                     EXPECT_TRUE(inSight(after)) << "the Comment cell is in the pane";
                     // The titles moved with the rows.
                     UView* titles = pane->getHeaderView();
                     EXPECT_NE(titles, nullptr);
                     if (titles) {
                         // Both sides are distances moved, negative for a move to the left. They
                         // have to be equal to the pixel or the titles would no longer stand over
                         // their columns.
                         EXPECT_EQ(titles->getFrame().left - titlesLeft, after.h - before.h);
                     }
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}


// A cell edits in place as a user goes at it, a row a gesture: a double-click on the cell, or a
// click that selects the row and a second one that opens the cell, after a short or a long
// wait; what is typed then (a Backspace among it) goes into the cell, never to the rows.
TEST_F(ListEditorInTheProgram, ACellOpensOnADoubleClickOrASecondClickAndTakesWhatIsTyped)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    OpenListEditor editor;
    GFolderViewer* list = nullptr;
    int32_t events = -1;
    // One way of opening a cell. Each gesture gets a row of its own, by its index in the array, so
    // the gestures do not build on each other's edits.
    struct Gesture {
        const char* what;
        int32_t waitMs; // between the two clicks; -1 a double-click
    };
    const Gesture gestures[] = {
        {"a double-click", -1},
        {"a click, 300 ms, a click", 300},
        {"a click, 700 ms, a click", 700},
    };
    // The events and the numbers typed into them are added in pairs, in the order of the gestures,
    // so that index g means the same gesture in both.
    std::vector<MMidiEvent*> edited;
    std::vector<int32_t> typed;
    std::vector<Step> steps = {
        [&] {
            if (!openOnTheImportedPart(host, *application))
                return false;
            part = importedMidiPart(activeProject());
            return true;
        },
        [&] {
            if (!shownListEditor(host, editor))
                return false;
            list = editor.unit->getListViewer();
            events = part->getNode()->getEventCount();
            // The gesture's index is used as a row number, so the list needs at least as many rows
            // as there are gestures.
            EXPECT_GE(list->getRowCount(), int32_t(std::size(gestures)));
            // The bar beside the list dragged right, so that the Data 2 column is in sight.
            const raster::Point bar = centreOf(*editor.unit->getSeparator());
            host.drag(bar, raster::pt(bar.h + 400, bar.v), 8, 400).hold(300);
            return true;
        },
        [&] { return scriptPlayed(host); },
    };
    for (size_t g = 0; g < std::size(gestures); ++g) {
        // g is captured by value: the step runs after the loop has ended, when the loop's own
        // variable is gone. The other names outlive runSteps and can be captured by reference.
        steps.push_back([&, g] {
            const int32_t row = int32_t(g);
            MMidiEvent* event = eventOfRow(list, row);
            EXPECT_NE(event, nullptr);
            if (!event)
                return true;
            edited.push_back(event);
            // Gives each gesture its own number, 90, 91 and 92, and falls back to 80, 81 or 82 if
            // the note has that value already. All of them have two digits, which the splitting of
            // the text below relies on.
            const int32_t value = event->getData2() == 90 + int32_t(g) ? 80 + int32_t(g) : 90 + int32_t(g);
            typed.push_back(value);
            const raster::Point cell = cellOnDesktop(list, row, "Data 2");
            if (gestures[g].waitMs < 0)
                host.doubleClick(cell);
            else
                host.click(cell).hold(gestures[g].waitMs).click(cell);
            const std::string digits = std::to_string(value);
            // A wrong digit is typed and taken back on purpose. For 90 the cell gets "97", the key
            // removes the 7, and "0" with the carriage return makes it 90. If the key went to the
            // list instead, it would delete the selected row, which the event count in the next
            // step would show.
            host.hold(400).type(digits.substr(0, 1) + "7").key(ui::kKeyDelete).type(digits.substr(1) + "\r").hold(300);
            return true;
        });
        steps.push_back([&, g] {
            if (!scriptPlayed(host))
                return false;
            SCOPED_TRACE(gestures[g].what);
            EXPECT_EQ(part->getNode()->getEventCount(), events) << "no row was deleted";
            // A gesture whose row had no event adds nothing to the vectors, so the index is
            // checked before it is used.
            if (g < edited.size()) {
                EXPECT_EQ(edited[g]->getData2(), typed[g]);
            }
            return true;
        });
    }
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}


// In the list editor the arrow keys step the selection from row to row; a click on the
// ruler moves the song position, whose row the list marks; and a note drawn with the draw
// tool takes its length from the MIDI editors' length snap.
TEST_F(ListEditorInTheProgram, ArrowKeysStepRowsTheRulersPositionMarksItsRowAndADrawnNoteSnapsItsLength)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    OpenListEditor editor;
    PListViewer* display = nullptr;
    GFolderViewer* list = nullptr;
    int32_t rows = -1, events = -1, expectedRow = -1;
    auto played = [&] { return scriptPlayed(host); };
    auto barOf = [&](int32_t row) {
        // Asks for the rectangle anew on each call, so the result fits the present scroll position
        // and row order. It is in the display's coordinates; centre turns it into a desktop point.
        URect bar;
        EXPECT_TRUE(display->getEventRect(eventOfRow(list, row), display->currentContext(), bar)) << row;
        return bar;
    };
    auto centre = [&](const URect& r) { return onDesktop(display, UPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)); };
    // The song position in project seconds, as the transport reports it.
    auto position = [] {
        // Without a transport device the lambda gives -1.0, a value no position from zero upwards
        // can equal.
        MTransportDeviceHook* device = MModelServices::instance().transportDevice;
        return device ? device->getPositionTime().convertInto(gSecondsDomain) : -1.0;
    };
    double positionBefore = -1.0;
    std::vector<int32_t> keys; // each row's pitch before the arrow keys
    runSteps(*application,
             {
                 [&] {
                     if (!openOnTheImportedPart(host, *application))
                         return false;
                     part = importedMidiPart(activeProject());
                     return true;
                 },
                 [&] {
                     if (!shownListEditor(host, editor))
                         return false;
                     display = editor.unit->getEventDisplay();
                     list = editor.unit->getListViewer();
                     EXPECT_NE(display, nullptr);
                     if (!display)
                         return true;
                     rows = list->getRowCount();
                     EXPECT_GE(rows, 4);
                     events = part->getNode()->getEventCount();
                     // The pitches are kept because in an editor of notes the arrow keys might
                     // transpose them. The comparison after the arrows shows that they moved the
                     // selection alone.
                     for (int32_t r = 0; r < rows; ++r)
                         keys.push_back(eventOfRow(list, r)->getKey());
                     // The click on the first bar sets the selection and gives the display the
                     // focus, so that the Down key goes to it.
                     host.click(centre(barOf(0))).hold(300).key(ui::kKeyDown, 0).hold(300);
                     return true;
                 },
                 [&] {
                     if (!display)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(soleSelected(display), eventOfRow(list, 1)) << "Down: the next row";
                     EXPECT_EQ(listSelectionOf(list), std::vector<MEvent*>{eventOfRow(list, 1)});
                     // From the second row: Down goes to the third, Up back to the second and Up
                     // again to the first. The expected end is row 0 in both the display and the
                     // list.
                     host.key(ui::kKeyDown, 0).hold(300).key(ui::kKeyUp, 0).hold(300).key(ui::kKeyUp, 0).hold(300);
                     return true;
                 },
                 [&] {
                     if (!display)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(soleSelected(display), eventOfRow(list, 0)) << "down, up and up: the first row";
                     EXPECT_EQ(listSelectionOf(list), std::vector<MEvent*>{eventOfRow(list, 0)});
                     for (int32_t r = 0; r < rows; ++r)
                         EXPECT_EQ(eventOfRow(list, r)->getKey(), keys[size_t(r)]) << "the keys step rows, not pitches";
                     // A click on the ruler over the third row's bar moves the song position.
                     PTimeScaleView* ruler = editor.unit->getTimeEditController()->getTimeScaleView();
                     EXPECT_NE(ruler, nullptr);
                     if (!ruler)
                         return true;
                     const URect bar = barOf(2);
                     // The x comes from the third row's bar, two pixels inside its start, and the
                     // y from the middle of the ruler. Display and ruler share their horizontal
                     // scale, so the click sets a time just after that event begins.
                     UPoint at(bar.left + 2, 0);
                     display->localToGlobal(at);
                     UPoint rulerTop(0, ruler->getFrame().getHeight() / 2);
                     ruler->localToGlobal(rulerTop);
                     // Kept so that the next step can tell a moved position from the old one. It
                     // has to be read before the click is queued.
                     positionBefore = position();
                     host.click(raster::pt(at.x, rulerTop.y)).hold(400);
                     return true;
                 },
                 [&] {
                     if (!display)
                         return true;
                     // The transport may report the new position some time after the click was
                     // played, so a position equal to the old one means waiting.
                     if (!played() || position() == positionBefore)
                         return false;
                     // The last row whose event starts at or before the position.
                     const double now = position();
                     MEditContext* context = display->currentContext();
                     // Each match overwrites the one before, so the last row that starts at or
                     // before the position wins. The event's start is converted from the part's
                     // time to project seconds to compare with the transport. The 1e-9 lets an
                     // event that starts exactly at the position count despite rounding.
                     for (int32_t r = 0; r < rows; ++r)
                         if (context->localToGlobal(eventOfRow(list, r)->getStart()) <= now + 1e-9)
                             expectedRow = r;
                     EXPECT_GE(expectedRow, 1);
                     // The mark is set by the running program, not by this step, so the step
                     // repeats until the informer's current row agrees with the row worked out
                     // here.
                     return editor.unit->getInformer()->getCurrentRow() == expectedRow;
                 },
                 [&] {
                     if (!display)
                         return true;
                     if (!editor.window->getInvalidArea().isEmpty())
                         return false;
                     expectGolden(cropped(host.server().composite(), editor.window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "list-editor-song-position-row");
                     // A note drawn in the first row's empty place, a quarter note the snap.
                     PMidiEditSettings* settings =
                         getMidiEditorLayoutData(PMidiSetup::get(), &part->getRoot()->getAttributes());
                     // The length snap is set through the settings that belong to the project's
                     // root, the same that the MIDI editors share, and not through a control of
                     // this window.
                     settings->getLengthSnap()->setValue(3);
                     const URect bar = barOf(0);
                     const int32_t y = (bar.top + bar.bottom) / 2;
                     // Checked first because J is a switch: if snapping were on already, the key
                     // would turn it off and the drag below would be free.
                     EXPECT_FALSE(editor.unit->getTimeEditController()->isSnapOn());
                     if (GToolButton* draw = toolButtonOf(editor.window, "GDrawTool"))
                         host.click(centreOf(*draw)).hold(300);
                     // J switches snapping on.
                     host.key(keyOf('j'), 0).hold(300);
                     // The drag covers 71 pixels, from 300 to 371 right of the first bar, well
                     // away from the existing note. The raw distance is not tied to a quarter, so
                     // a whole number of quarters in the result comes from the snap.
                     host.drag(onDesktop(display, UPoint(bar.right + 300, y)), onDesktop(display, UPoint(bar.right + 371, y)), 1, 100)
                         .hold(400);
                     return true;
                 },
                 [&] {
                     if (!display)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_TRUE(editor.unit->getTimeEditController()->isSnapOn());
                     // The drag ran with the unit's own snapper in the editor, in grid mode:
                     // the length snap still decides the length.
                     auto* snapper = dynamic_cast<PSnapper*>(editor.unit->getTimeEditController()->getSnapper());
                     EXPECT_NE(snapper, nullptr);
                     if (snapper) {
                         EXPECT_EQ(snapper->getUnit(), editor.unit);
                         EXPECT_EQ(snapper->getMode(), PSnapper::kGrid);
                     }
                     EXPECT_EQ(part->getNode()->getEventCount(), events + 1);
                     // The fresh note is expected to be the one selected event. Were the drag to
                     // leave anything else selected, or nothing, the cast would give null.
                     auto* made = dynamic_cast<MMidiNote*>(soleSelected(display));
                     EXPECT_NE(made, nullptr);
                     if (made) {
                         MEditContext* context = display->currentContext();
                         // Start and end are each converted from the part's time to seconds and
                         // then to ticks, and subtracted at the end. Converting the length alone
                         // would go wrong where the tempo changes or the part has an offset.
                         const double start = context->localToGlobal(made->getStart());
                         const double end = context->localToGlobal(made->getStart() + made->getLength());
                         const double ticks = context->secondsToPPQ(end) - context->secondsToPPQ(start);
                         EXPECT_GE(ticks, 480.0 - 1e-6);
                         // A quarter has 480 ticks here. The small amount added before fmod
                         // catches a result just below a multiple: 959.9999999 plus 1e-6 gives a
                         // remainder near 0, where without it the remainder would be almost 480.
                         EXPECT_NEAR(std::fmod(ticks + 1e-6, 480.0), 0.0, 1e-4) << ticks << " ticks: whole quarters";
                     }
                     host.key(keyOf('z'), ui::kCommand).hold(300);
                     return true;
                 },
                 [&] {
                     if (!display)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(part->getNode()->getEventCount(), events);
                     editor.window->close();
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The left edge of a view on the desktop.
int32_t desktopLeft(UView* view)
{
    // Takes the view's own origin through the conversion, so views with different parents can be
    // compared.
    UPoint at(0, 0);
    view->localToGlobal(at);
    return at.x;
}

// The window's ruler box (the ruler's scroll view and its corner).
UView* rulerBoxOf(PListEditController* unit)
{
    PTimeEditController* editor = unit->getTimeEditController();
    // Starts at the ruler and climbs until a view of the wanted name is met; compare gives 0 for
    // equal names. Without a controller, a ruler or such a parent the result is null.
    UView* box = editor ? editor->getTimeScaleView() : nullptr;
    while (box && box->getName().compare("TimeScale") != 0)
        box = box->getParent();
    return box;
}

// The tool bar's "Tree" puts the part's tree beside the list: the explorer widens by the
// tree's width and the ruler and the display move right by as much; "Tree" again gives the
// old layout back. The MIDI part's bar holds the colour mode: a click at the value bar's
// right edge takes the first note's velocity down to 1 and its bar changes colour at once;
// the tool bar shows the time under the mouse; a row chosen in the list scrolls the ruler to
// its event.
TEST_F(ListEditorInTheProgram, TheTreeSwitchShowsThePartsTreeAStrokeRecoloursABarAndAChosenRowScrollsTheRuler)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    OpenListEditor editor;
    PListViewer* display = nullptr;
    UControl* treeCheck = nullptr;
    UView* explorer = nullptr;
    UView* ruler = nullptr;
    // All positions are kept from before the tree is switched on. They serve twice: plus the shift
    // while the tree is shown, and unchanged after it is hidden again.
    int32_t explorerWidth = -1, rulerLeft = -1, displayLeft = -1, shift = -1;
    uint32_t barPixel = 0;
    raster::Point barAt = raster::pt(-1, -1);
    double visibleWidth = 0.0;
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 [&] { return openOnTheImportedPart(host, *application); },
                 [&] {
                     if (!shownListEditor(host, editor))
                         return false;
                     display = editor.unit->getEventDisplay();
                     ruler = rulerBoxOf(editor.unit);
                     treeCheck = controlOf(editor.window, editor.unit->getValue("treeButton"));
                     EXPECT_NE(display, nullptr);
                     EXPECT_NE(ruler, nullptr);
                     EXPECT_NE(treeCheck, nullptr);
                     if (!display || !ruler || !treeCheck)
                         return true;
                     // A MIDI part: its own bar is shown, the other one not.
                     EXPECT_TRUE(editor.unit->getMidiPartBar() && editor.unit->getMidiPartBar()->isShown());
                     EXPECT_TRUE(editor.unit->getNonMidiBar() && !editor.unit->getNonMidiBar()->isShown());
                     EXPECT_TRUE(editor.unit->isTreeHidden());
                     explorer = editor.unit->getListViewer();
                     // Climbs from the list to the explorer around it, whose width is what the
                     // tree adds to. explorer stays null if an earlier check failed, and the later
                     // steps take that as the sign to do nothing.
                     while (explorer && !explorer->isA("GExplorerView"))
                         explorer = explorer->getParent();
                     EXPECT_NE(explorer, nullptr);
                     if (!explorer)
                         return true;
                     explorerWidth = explorer->getFrame().getWidth();
                     rulerLeft = desktopLeft(ruler);
                     displayLeft = desktopLeft(display);
                     host.click(centreOf(*treeCheck)).hold(400);
                     return true;
                 },
                 [&] {
                     if (!explorer)
                         return true;
                     if (!played() || !editor.window->getInvalidArea().isEmpty())
                         return false;
                     EXPECT_FALSE(editor.unit->isTreeHidden());
                     // The shift is measured, not assumed. It is then held against the stored tree
                     // width and against the movement of the ruler and of the display, so all four
                     // must agree.
                     shift = explorer->getFrame().getWidth() - explorerWidth;
                     FDefaults* settings = FDefaultPool::getSection(PListEditController::kSection, 0, true);
                     // If the settings section is missing the expected value is -1, which a
                     // widened explorer cannot give, so the comparison fails and nothing null is
                     // followed.
                     EXPECT_EQ(shift, settings ? settings->getInt("Tree Width") : -1) << "the tree's stored width";
                     EXPECT_EQ(desktopLeft(ruler), rulerLeft + shift) << "the ruler moves with the explorer's edge";
                     EXPECT_EQ(desktopLeft(display), displayLeft + shift) << "and the display under it";
                     expectGolden(cropped(host.server().composite(), editor.window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "list-editor-tree-shown");
                     host.click(centreOf(*treeCheck)).hold(400);
                     return true;
                 },
                 [&] {
                     if (!explorer)
                         return true;
                     if (!played() || !editor.window->getInvalidArea().isEmpty())
                         return false;
                     EXPECT_TRUE(editor.unit->isTreeHidden());
                     EXPECT_EQ(explorer->getFrame().getWidth(), explorerWidth);
                     EXPECT_EQ(desktopLeft(ruler), rulerLeft);
                     EXPECT_EQ(desktopLeft(display), displayLeft);
                     // The first row's bar, and a click at the value bar's right edge in that row.
                     GFolderViewer* list = editor.unit->getListViewer();
                     MMidiEvent* first = eventOfRow(list, 0);
                     URect bar;
                     EXPECT_TRUE(first && display->getEventRect(first, display->currentContext(), bar));
                     EXPECT_TRUE(display->colorsFollowValues()) << "the program's colour mode is by velocity";
                     barAt = onDesktop(display, UPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
                     // One pixel from the middle of the bar is remembered together with its place.
                     // The later comparison uses the same place, so it holds as long as nothing
                     // scrolls in between.
                     barPixel = host.server().composite().value(barAt.h, barAt.v);
                     // The mouse over the bar: the tool bar's position shows its time.
                     // (The first move enters the display, the second moves in it.)
                     host.moveTo(raster::pt(barAt.h - 3, barAt.v)).hold(100).moveTo(barAt).hold(300);
                     return true;
                 },
                 [&] {
                     if (!explorer)
                         return true;
                     if (!played())
                         return false;
                     auto* readout = dynamic_cast<TTimeValue*>(
                         editor.unit->getTimeEditController()->getNamedValue("mouseTimeValue"));
                     EXPECT_NE(readout, nullptr);
                     if (readout) {
                         EXPECT_TRUE(readout->isEnabled());
                         UPoint local(barAt.h, barAt.v);
                         UPoint origin(0, 0);
                         display->localToGlobal(origin);
                         TTime expected;
                         // The desktop x is turned back into the display's own by subtracting the
                         // display's origin, then into a time. That is the time the tool bar
                         // should show for the mouse's last place.
                         EXPECT_TRUE(display->pixelToTime(local.x - origin.x, expected));
                         EXPECT_NEAR(readout->getTime().convertInto(gSecondsDomain), expected.convertInto(gSecondsDomain),
                                     1e-6)
                             << "the time under the mouse (snapping is off)";
                         EXPECT_NE(controlOf(editor.window, readout), nullptr) << "shown in the tool bar";
                     }
                     GFolderViewer* list = editor.unit->getListViewer();
                     PListValueViewer* values = editor.unit->getValueBar();
                     const int32_t y = (list->getRowTop(0) + list->getRowTop(1)) / 2;
                     // The last column inside the bar is its width less one. The height is halfway
                     // between the tops of rows 0 and 1, so the stroke hits the first row and no
                     // other.
                     host.click(onDesktop(values, UPoint(values->getFrame().getWidth() - 1, y))).hold(400);
                     return true;
                 },
                 [&] {
                     if (!explorer)
                         return true;
                     if (!played() || !editor.window->getInvalidArea().isEmpty())
                         return false;
                     // One pixel short of the edge may still count as 1, so both 0 and 1 are
                     // accepted.
                     EXPECT_LE(eventOfRow(editor.unit->getListViewer(), 0)->getValue(), 1) << "the right edge stands for 0";
                     EXPECT_NE(host.server().composite().value(barAt.h, barAt.v), barPixel)
                         << "the bar is drawn again in the colour of its new velocity";
                     // The ruler scrolled far past the part: a row chosen in the list brings
                     // its event back into view at the same zoom.
                     PTimeEditController* time = editor.unit->getTimeEditController();
                     TTime from(gSecondsDomain, 0.0), to(gSecondsDomain, 0.0);
                     EXPECT_TRUE(time->getVisibleRange(from, to));
                     visibleWidth = to.convertInto(gSecondsDomain) - from.convertInto(gSecondsDomain);
                     // The view is moved to 600 seconds with the same width as before. The event
                     // is then out of sight, and the width kept in visibleWidth can be compared
                     // after the list has scrolled it back.
                     time->setVisibleRange(TTime(gSecondsDomain, 600.0), TTime(gSecondsDomain, 600.0 + visibleWidth), true, false);
                     host.hold(300).click(cellOnDesktop(editor.unit->getListViewer(), 2, "Type")).hold(400);
                     return true;
                 },
                 [&] {
                     if (!explorer)
                         return true;
                     if (!played())
                         return false;
                     MMidiEvent* chosen = eventOfRow(editor.unit->getListViewer(), 2);
                     EXPECT_EQ(listSelectionOf(editor.unit->getListViewer()), std::vector<MEvent*>{chosen});
                     TTime from(gSecondsDomain, 0.0), to(gSecondsDomain, 0.0);
                     EXPECT_TRUE(editor.unit->getTimeEditController()->getVisibleRange(from, to));
                     const double at = display->currentContext()->localToGlobal(chosen->getStart());
                     // The start must lie in the visible range, with the left end included and the
                     // right end not: an event starting exactly at the right edge would not be
                     // seen.
                     EXPECT_LE(from.convertInto(gSecondsDomain), at);
                     EXPECT_GT(to.convertInto(gSecondsDomain), at);
                     // Scrolling may round the range to whole pixels, so the width is allowed to
                     // differ by up to 0.05 seconds.
                     EXPECT_NEAR(to.convertInto(gSecondsDomain) - from.convertInto(gSecondsDomain), visibleWidth, 0.05)
                         << "the zoom stays";
                     editor.window->close();
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The general tool bar's colour menu colours the event of the chosen row as one step; the
// MIDI part bar's quantize menu picks the setup's quantize while the ruler shows bars and
// beats, and shows a disabled "Grid" while it shows seconds.
TEST_F(ListEditorInTheProgram, TheColourMenuColoursTheChosenRowsEventAndTheQuantizeMenuFollowsTheRuler)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    OpenListEditor editor;
    MRoot* root = nullptr;
    MMidiEvent* chosen = nullptr;
    UValueProxy* quantize = nullptr;
    int32_t entries = -1;
    int32_t preset = -1;
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 [&] { return openOnTheImportedPart(host, *application); },
                 [&] {
                     if (!shownListEditor(host, editor))
                         return false;
                     // The root carries both the undo history and the tempo and signature maps
                     // used further down.
                     root = activeProject() ? activeProject()->getRoot() : nullptr;
                     EXPECT_NE(root, nullptr);
                     chosen = eventOfRow(editor.unit->getListViewer(), 1);
                     EXPECT_NE(chosen, nullptr);
                     if (!root || !chosen)
                         return true;
                     entries = root->getActionProcessor()->countUndoActions();
                     // The row has to be chosen before the menu is used, as the colour goes to the
                     // selected event. The count above is read first, so a step filed by the
                     // selection would be noticed.
                     host.click(cellOnDesktop(editor.unit->getListViewer(), 1, "Type")).hold(400);
                     return true;
                 },
                 [&] {
                     if (!chosen)
                         return true;
                     if (!played())
                         return false;
                     UValue* colours = editor.unit->getValue("eventColor");
                     UView* menu = controlOf(editor.window, colours);
                     EXPECT_NE(menu, nullptr) << "the colour menu is on the general tool bar";
                     // "Default Color", a line, then the colours: the second colour.
                     EXPECT_TRUE(menu && scriptOptionMenuChoice(host, menu, colours, 3));
                     host.hold(400);
                     return true;
                 },
                 [&] {
                     if (!chosen)
                         return true;
                     if (!played())
                         return false;
                     int64_t index = -1;
                     EXPECT_TRUE(chosen->getAttributes().getInt64(MEventImage::kColorIndexAttribute, index));
                     // Menu entry 3 and colour index 1 are the same colour: entry 0 is the
                     // default, entry 1 the line, and entries 2 and 3 are the colours with index 0
                     // and 1.
                     EXPECT_EQ(index, 1);
                     expectOneStepThenUndo(host, root, entries, "Colorize Events");
                     return true;
                 },
                 [&] {
                     if (!chosen)
                         return true;
                     if (!played())
                         return false;
                     int64_t index = -1;
                     // Passes if the undo removed the attribute and also if it put back some other
                     // colour. The condition is that the colour with index 1 is gone.
                     EXPECT_FALSE(chosen->getAttributes().getInt64(MEventImage::kColorIndexAttribute, index) && index == 1)
                         << "undone";
                     quantize = dynamic_cast<UValueProxy*>(editor.unit->getValue("quantMenu"));
                     UView* menu = controlOf(editor.window, quantize);
                     EXPECT_NE(quantize, nullptr);
                     EXPECT_NE(menu, nullptr) << "the quantize menu is on the MIDI part's tool bar";
                     if (!quantize || !menu)
                         return true;
                     PTimeScale* scale = editor.unit->getTimeEditController()->getTimeScale();
                     // The quantize menu depends on the ruler's domain, so the bars-and-beats
                     // domain is confirmed before the menu is expected to be enabled. It is built
                     // from the project's own tempo and signature maps for the comparison.
                     EXPECT_TRUE(scale->getDisplayDomain().isSameDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap())))
                         << "the program's ruler shows bars and beats";
                     EXPECT_TRUE(quantize->isEnabled());
                     // Picks 2, or 3 if 2 is the present value, so the choice is sure to change
                     // something.
                     preset = quantize->getValue() == 2 ? 3 : 2;
                     // The menu counts its entries from 0 while the value begins at its minimum,
                     // so the minimum is subtracted. With a minimum of 1, for example, the value 3
                     // would be entry 2.
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, quantize, preset - quantize->getMin()));
                     host.hold(400);
                     return true;
                 },
                 [&] {
                     if (!quantize)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(quantize->getValue(), preset) << "the chosen quantize";
                     // Switches the ruler directly to seconds. The menu follows by itself, and the
                     // pause gives it time before it is read.
                     editor.unit->getTimeEditController()->getTimeScale()->setDisplayDomain(gSecondsDomain);
                     host.hold(300);
                     return true;
                 },
                 [&] {
                     if (!quantize)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_FALSE(quantize->isEnabled());
                     CmStr text;
                     // The text is read from the value, not from the screen: while the ruler shows
                     // seconds it stands for no quantize but for the fixed word.
                     quantize->getString(text);
                     EXPECT_STREQ(text.text(), "Grid");
                     editor.window->close();
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A note clicked in the key editor of the part is the selected row of its list editor, and
// a row clicked in the list is the key editor's selected note.
TEST_F(ListEditorInTheProgram, TheKeyEditorsSelectionOfThePartIsTheListsSelectedRowAndBack)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    OpenListEditor editor;
    OpenKeyEditor keys;
    auto played = [&] { return scriptPlayed(host); };
    // The notes of the part in time order (the list's rows).
    auto noteAt = [&](int32_t row) { return dynamic_cast<MMidiNote*>(eventOfRow(editor.unit->getListViewer(), row)); };
    runSteps(*application,
             {
                 [&] {
                     const std::optional<raster::Point> at = importedPartCentre(*application);
                     if (!at)
                         return false;
                     part = importedMidiPart(activeProject());
                     host.hold(300).doubleClick(*at).hold(600);
                     return true;
                 },
                 [&] {
                     // The key editor must be drawn before its menu command is used. The pair is
                     // then kept, because its window goes behind the list editor and is needed
                     // again.
                     std::vector<OpenKeyEditor> opened = openKeyEditors();
                     if (!played() || opened.empty() || !opened.front().window->getInvalidArea().isEmpty())
                         return false;
                     keys = opened.front();
                     // The list editor on the key editor's part: MIDI > Open List Editor there.
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Open List Editor"}));
                     return true;
                 },
                 [&] {
                     std::vector<OpenListEditor> opened = openListEditors();
                     if (!played() || opened.empty() || !opened.front().window->getInvalidArea().isEmpty())
                         return false;
                     editor = opened.front();
                     // The steps below use rows 0 and 2, so at least three must be there.
                     EXPECT_GE(editor.unit->getListViewer()->getRowCount(), 3);
                     // The key editor to the front (as the Window menu brings it).
                     keys.window->bringToFront();
                     PKeyEditViewer* viewer = keys.unit->getKeyViewer();
                     URect bar;
                     // The note is scrolled into view in this step and clicked in the next. The
                     // rectangle read here is out of date once the view has scrolled.
                     EXPECT_TRUE(viewer->getEventRect(noteAt(2), viewer->currentContext(), bar));
                     viewer->scrollRectIntoView(bar);
                     return true;
                 },
                 [&] {
                     if (!keys.window->getInvalidArea().isEmpty())
                         return false;
                     PKeyEditViewer* viewer = keys.unit->getKeyViewer();
                     URect bar;
                     // Read again after the scrolling has been drawn, since the click has to go to
                     // the note's new place.
                     EXPECT_TRUE(viewer->getEventRect(noteAt(2), viewer->currentContext(), bar));
                     UPoint at((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
                     viewer->localToGlobal(at);
                     host.click(raster::pt(at.x, at.y)).hold(500);
                     return true;
                 },
                 [&] {
                     // The key editor tells the other windows on its next idle pass.
                     if (!played() || listSelectionOf(editor.unit->getListViewer()).empty())
                         return false;
                     EXPECT_TRUE(noteAt(2)->isSelected());
                     EXPECT_EQ(listSelectionOf(editor.unit->getListViewer()), std::vector<MEvent*>{noteAt(2)})
                         << "the key editor's note is the list's row";
                     // The list editor to the front, and its first row's type cell clicked.
                     editor.window->bringToFront();
                     host.hold(300).click(cellOnDesktop(editor.unit->getListViewer(), 0, "Type")).hold(500);
                     return true;
                 },
                 [&] {
                     // Waits for the row's selection to reach the note. It travels on an idle
                     // pass, so the end of the script alone does not say that it has arrived.
                     if (!played() || !noteAt(0)->isSelected())
                         return false;
                     EXPECT_EQ(listSelectionOf(editor.unit->getListViewer()), std::vector<MEvent*>{noteAt(0)});
                     EXPECT_TRUE(noteAt(0)->isSelected());
                     EXPECT_FALSE(noteAt(2)->isSelected()) << "the row alone";
                     GSelection* selection = keys.unit->getKeyViewer()->getSelection();
                     // A missing selection counts as -1 and fails the comparison. One selected
                     // event that is the first note means that the key editor dropped the note
                     // clicked earlier.
                     EXPECT_EQ(selection ? selection->getCount() : -1, 1);
                     EXPECT_TRUE(selection && selection->contains(noteAt(0))) << "the key editor's selection";
                     editor.window->close();
                     keys.window->close();
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A keyboard on the virtual MIDI backend plays into the list editor: the MIDI part bar's
// "Step Input" enters a chord at the insert position, which the position display then shows
// under "Insert Position"; "MIDI Input" switches step input off again and a key re-pitches
// the note of the clicked row.
TEST_F(ListEditorInTheProgram, StepInputEntersAChordAtTheInsertPositionAndMidiInputRepitchesTheClickedRowsNote)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback keyboard = midi.addLoopback();
    // Sends raw MIDI messages from the virtual keyboard and then lets the backend deliver them.
    // This goes past the host's script, so scriptPlayed says nothing about it; the steps that
    // follow wait for the notes themselves.
    auto play = [&](std::initializer_list<std::vector<uint8_t>> messages) {
        for (const std::vector<uint8_t>& bytes : messages)
            midi.inject(keyboard.source, midi::currentHostTime(), bytes.data(), bytes.size());
        midi.pump();
    };
    MMidiPartEvent* part = nullptr;
    OpenListEditor editor;
    MEditContext* context = nullptr;
    UControl* stepButton = nullptr;
    UControl* midiInputButton = nullptr;
    double stepStart = -1.0;
    int32_t entries = 0, rowsBefore = 0;
    MMidiNote* clicked = nullptr;
    std::vector<MMidiNote*> before;
    std::vector<MEvent*> rowsSelected;
    auto played = [&] { return scriptPlayed(host); };
    auto stepPosition = [&] {
        // -1.0 stands for "no insert position". The TTime is converted to project seconds, which
        // are not the part's own time; the calls to notesAt convert it back through the context.
        TTime at;
        return editor.unit->getStepPosition(at) ? at.convertInto(gSecondsDomain) : -1.0;
    };
    // Which label stands before the position display, and whether the display takes typing.
    auto expectPositionShows = [&](bool insert, const char* why) {
        SCOPED_TRACE(why);
        ULabel* mouse = editor.unit->getMouseLabel();
        ULabel* inserted = editor.unit->getInsertLabel();
        ASSERT_TRUE(mouse && inserted && editor.unit->getPositionDisplay());
        EXPECT_EQ(mouse->isShown(), !insert);
        EXPECT_EQ(inserted->getParent() != nullptr && inserted->isShown(), insert);
        EXPECT_EQ(editor.unit->getPositionDisplay()->isEnabled(), insert);
    };
    runSteps(*application,
             {
                 [&] {
                     part = importedMidiPart(activeProject());
                     return part && openOnTheImportedPart(host, *application);
                 },
                 [&] {
                     if (!shownListEditor(host, editor))
                         return false;
                     // The context ties the editor to the part and converts times between the two.
                     // It is kept for the rest of the test and is checked to belong to the
                     // imported part.
                     context = editor.unit->getCurrentContext();
                     EXPECT_EQ(context ? context->getEvent() : nullptr, part);
                     stepButton = controlOf(editor.window, editor.unit->getValue("stepInput"));
                     midiInputButton = controlOf(editor.window, editor.unit->getValue("selChanger"));
                     EXPECT_NE(stepButton, nullptr) << "the MIDI part bar's \"Step Input\"";
                     EXPECT_NE(midiInputButton, nullptr) << "the MIDI part bar's \"MIDI Input\"";
                     if (!context || !stepButton || !midiInputButton)
                         return true;
                     expectPositionShows(false, "as the editor opens");
                     host.click(centreOf(*stepButton)).hold(200);
                     return true;
                 },
                 [&] {
                     if (!stepButton || !midiInputButton)
                         return true;
                     if (!played())
                         return false;
                     PMidiStepInput* step = editor.unit->getStepInput();
                     // The port has to be connected before any message is injected, or the chord
                     // would go nowhere and the next step would wait in vain.
                     EXPECT_TRUE(step && step->isActive());
                     EXPECT_TRUE(step && step->getInputPort() && step->getInputPort()->isConnected())
                         << "the active editor takes the input";
                     expectPositionShows(true, "step input on");
                     stepStart = stepPosition();
                     EXPECT_GE(stepStart, 0.0);
                     // Notes that already start at the insert position are remembered, so they can
                     // be told from the chord's notes later. The list's rows and the undo steps
                     // are counted before the chord as well.
                     before = notesAt(part, context->globalToLocal(stepStart));
                     rowsBefore = editor.unit->getListViewer()->getRowCount();
                     entries = context->getRoot()->getActionProcessor()->countUndoActions();
                     // 0x90 is a note-on and 0x80 a note-off on the first channel. All three keys
                     // go down before the first one is let go, which makes them one chord and so
                     // one step of the insert position.
                     play({{0x90, 60, 100}, {0x90, 64, 100}, {0x90, 67, 100}, {0x80, 60, 64}, {0x80, 64, 64},
                           {0x80, 67, 64}});
                     return true;
                 },
                 [&] {
                     if (!stepButton || !midiInputButton)
                         return true;
                     std::vector<MMidiNote*> chord = notesAt(part, context->globalToLocal(stepStart));
                     // Waits for the notes and for their rows, as the list may catch up with the
                     // part a little later.
                     if (chord.size() < before.size() + 3 || editor.unit->getListViewer()->getRowCount() < rowsBefore + 3)
                         return false;
                     std::vector<int32_t> pitches;
                     // Leaves out the notes that were there before, comparing them by address. The
                     // pitches are sorted because the order of notes with the same start is not
                     // fixed.
                     for (MMidiNote* note : chord)
                         if (std::count(before.begin(), before.end(), note) == 0)
                             pitches.push_back(note->getKey());
                     std::sort(pitches.begin(), pitches.end());
                     EXPECT_EQ(pitches, (std::vector<int32_t>{60, 64, 67}));
                     EXPECT_EQ(editor.unit->getListViewer()->getRowCount(), rowsBefore + 3) << "a row for each";
                     GActionProcessorBase* history = context->getRoot()->getActionProcessor();
                     // Three notes, one step: the chord is undone as a whole.
                     EXPECT_EQ(history->countUndoActions(), entries + 1);
                     EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "Step Input");
                     EXPECT_GT(stepPosition(), stepStart) << "the insert position moved on";
                     // With the display focused by a click below its rows, the Right arrow is
                     // step input's while it runs: one step on, the selection left alone.
                     {
                         PListViewer* display = editor.unit->getEventDisplay();
                         GFolderViewer* list = editor.unit->getListViewer();
                         // The place lies 100 pixels below the last row, where no event's bar can
                         // be hit.
                         const int32_t below = list->getRowTop(list->getRowCount()) + 100;
                         host.click(onDesktop(display, UPoint(300, below))).hold(300);
                     }
                     return true;
                 },
                 [&] {
                     if (!stepButton || !midiInputButton)
                         return true;
                     if (!played())
                         return false;
                     rowsSelected = listSelectionOf(editor.unit->getListViewer());
                     EXPECT_TRUE(rowsSelected.empty()) << "a click on no item leaves no row selected";
                     // The insert position is read again, because the chord has moved it on since
                     // the first reading. The arrow is measured against this new place.
                     stepStart = stepPosition();
                     host.key(ui::kKeyRight, 0).hold(300);
                     return true;
                 },
                 [&] {
                     if (!stepButton || !midiInputButton)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_GT(stepPosition(), stepStart) << "the arrow moved the insert position";
                     EXPECT_EQ(listSelectionOf(editor.unit->getListViewer()), rowsSelected) << "and stepped no row";
                     // "MIDI Input"; then the first row's "Type" cell is clicked.
                     host.click(centreOf(*midiInputButton)).hold(700);
                     clicked = dynamic_cast<MMidiNote*>(eventOfRow(editor.unit->getListViewer(), 0));
                     EXPECT_NE(clicked, nullptr);
                     if (clicked)
                         host.click(cellOnDesktop(editor.unit->getListViewer(), 0, "Type")).hold(500);
                     return true;
                 },
                 [&] {
                     if (!clicked)
                         return true;
                     // The row's choice has to reach the note before a key is played, since the
                     // key acts on the selected note.
                     if (!played() || !clicked->isSelected())
                         return false;
                     EXPECT_FALSE(editor.unit->getStepInput()->isActive()) << "one input at a time";
                     expectPositionShows(false, "step input off");
                     PMidiSelectionChanger* changer = editor.unit->getSelectionChanger();
                     EXPECT_TRUE(changer && changer->isActive() && changer->isConnected());
                     GSelection* selection = editor.unit->getEventDisplay()->getSelection();
                     EXPECT_TRUE(selection && selection->contains(clicked)) << "the row's note is the display's";
                     entries = context->getRoot()->getActionProcessor()->countUndoActions();
                     // One key, down with velocity 90 and up again. Its pitch, 72, is what the
                     // next step waits for.
                     play({{0x90, 72, 90}, {0x80, 72, 64}});
                     return true;
                 },
                 [&] {
                     if (!clicked)
                         return true;
                     if (clicked->getKey() != 72)
                         return false;
                     // The velocity of the played key is taken over along with its pitch, and both
                     // are filed as one step.
                     EXPECT_EQ(clicked->getData2(), 90);
                     GActionProcessorBase* history = context->getRoot()->getActionProcessor();
                     EXPECT_EQ(history->countUndoActions(), entries + 1);
                     EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "MIDI Step Input");
                     editor.window->close();
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The list editor is part of a saved project's layout: the next start of the program opens
// it again on the same part, with the filter bar the user had switched on.
TEST_F(ListEditorInTheProgram, ASavedProjectReopensItsListEditorOnThePartWithItsFilterBar)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    // The path is kept in the test, not handed to a helper, because the project is opened twice
    // from the same place.
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    OpenListEditor editor;
    UControl* filterButton = nullptr;
    std::string partName;
    bool saved = false;
    runSteps(*application,
             {
                 [&] { return openOnTheImportedPart(host, *application); },
                 [&] {
                     if (!shownListEditor(host, editor))
                         return false;
                     // The name is copied into a string while the first program runs. The part
                     // itself is gone by the time the title is compared.
                     partName = importedMidiPart(activeProject())->getName();
                     filterButton = controlOf(editor.window, editor.unit->getValue("filterButton"));
                     EXPECT_NE(filterButton, nullptr);
                     if (filterButton)
                         host.click(centreOf(*filterButton)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     EXPECT_TRUE(editor.unit->isFilterBarShown());
                     // Saved while the editor is open with its filter bar shown, so that this
                     // state is part of what is written.
                     saved = application->saveProject(activeProject(), nullptr);
                     return true;
                 },
             });
    application->release();
    // Stands after release(), so a failed save ends the test without leaving the first application
    // behind.
    ASSERT_TRUE(saved);

    // As a new start of the program. The window manager stays: the editors' factories are
    // filed by start-up hooks, which run once a process.
    MProject::resetForTesting();
    application = new PApplication();
    application->setStartupProjects({project});
    std::vector<OpenListEditor> reopened;
    CmStr title;
    bool filterShown = false;
    runSteps(*application, {[&] {
                 // The title and the filter bar's state are copied out in this step, while the
                 // editor exists. After release() below, the pairs in the vector are counted but
                 // not followed.
                 reopened = openListEditors();
                 if (reopened.empty())
                     return false;
                 reopened.front().unit->getTitle(title);
                 filterShown = reopened.front().unit->isFilterBarShown();
                 return true;
             }});
    application->release();
    // Exactly one: the saved layout must not lose the editor, nor open it twice.
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(std::string(title.text()), "List Editor - [Midi Part] " + partName);
    EXPECT_TRUE(filterShown) << "the layout's \"FilterView\"";
}

ui::Window* nativeOf(UWindow* window) { return static_cast<ui::Window*>(window->getWindowRef()); }

// The views below `root`, in pre-order.
void descendantsOf(UView* root, std::vector<UView*>& out)
{
    // Each view is added before the views below it; the root itself is left out. The root is used
    // without a test, so it must not be null, unlike in findBelow.
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children) {
        out.push_back(child);
        descendantsOf(child, out);
    }
}

// The view below `root` with that name; none.
UView* namedChild(UView* root, const char* name)
{
    // With several views of the same name the first in that order is returned. Views without a
    // name are passed over before the comparison, which could not be made with a null text.
    std::vector<UView*> views;
    descendantsOf(root, views);
    for (UView* view : views)
        if (view->getName().text() && std::string(view->getName().text()) == name)
            return view;
    return nullptr;
}

// The colour cells of a window in the order the window holds them, grouped by the grid (the
// value's owner) each belongs to.
std::vector<std::vector<UColorCell*>> colourGridsOf(UView* window)
{
    std::vector<UView*> views;
    descendantsOf(window, views);
    // Two vectors run in parallel: owners[i] is the grid whose cells are in grids[i]. Cells owned
    // by A, A, B, in that order, give two groups, of two cells and of one. Cells without a value
    // or an owner are left out.
    std::vector<CmObject*> owners;
    std::vector<std::vector<UColorCell*>> grids;
    for (UView* view : views)
        if (auto* cell = dynamic_cast<UColorCell*>(view); cell && cell->getValue() && cell->getValue()->getOwner()) {
            CmObject* owner = cell->getValue()->getOwner();
            auto at = std::find(owners.begin(), owners.end(), owner);
            if (at == owners.end()) {
                owners.push_back(owner);
                grids.emplace_back();
                // push_back may move the vector's storage and make the iterator invalid, so it is
                // set anew from the end, where the new owner now stands.
                at = owners.end() - 1;
            }
            grids[at - owners.begin()].push_back(cell);
        }
    return grids;
}

// Colorize > Select Colors... on the general tool bar opens the project's event colour set's
// editor; a double click on a colour of the project's set opens the colour selector on it,
// where a click on the standard colour "Red" and OK make that colour red; the editor's OK
// puts it into the project's set.
TEST_F(ListEditorInTheProgram, SelectColorsEditsTheProjectsColoursAndADoubleClickedCellOpensTheColourSelector)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    // kEdited is the index of the colour in the project's set and also of its cell in the editor's
    // grid. kRed is both the number of the named colour and the place of its cell among the
    // standard colours.
    constexpr int32_t kEdited = 2, kRed = 12;
    OpenListEditor list;
    UColorSet* projectColours = nullptr;
    UWindow* editor = nullptr;
    // The pictures and titles are taken while the dialogs are open and compared after the program
    // has been released, so a mismatch cannot stop the steps halfway.
    raster::PixelMap editorPicture, selectorPicture;
    std::string editorTitle, selectorTitle;
    uint32_t before = 0, inEditor = 0, after = 0;
    int32_t gridCount = 0;
    runSteps(*application,
             {[&] { return openOnTheImportedPart(host, *application); },
              [&] {
                  if (!shownListEditor(host, list))
                      return false;
                  auto* colorize = dynamic_cast<UMenuValue*>(list.unit->getValue("eventColor"));
                  UControl* control = colorize ? controlOf(list.window, colorize) : nullptr;
                  CmObject* first = list.unit->getOwnContexts().getCount() > 0 ? list.unit->getOwnContexts().at(0) : nullptr;
                  // The colour set belongs to the project and is found through the editor's first
                  // context. Without any context a null is passed on, and the expectation below
                  // reports a missing set.
                  projectColours = MEventViewer::eventColorSetOf(dynamic_cast<MEditContext*>(first));
                  EXPECT_NE(control, nullptr) << "the colour menu is on the general tool bar";
                  EXPECT_NE(projectColours, nullptr);
                  if (!projectColours || !control || !colorize->getMenu())
                      return true;
                  // Read before any dialog opens. The check at the end that this colour was not
                  // red already is what gives the change its meaning.
                  before = projectColours->getColor(kEdited).getRGB();
                  UMenu* menu = colorize->getMenu();
                  // "Select Colors..." ends the menu.
                  return scriptOptionMenuChoice(host, control, menu, menu->countItems() - 1);
              },
              [&] {
                  editor = UDesktop::getDesktop()->getModalDialog();
                  if (!scriptPlayed(host) || !editor || !editor->isShown())
                      return false;
                  const std::vector<std::vector<UColorCell*>> grids = colourGridsOf(editor);
                  gridCount = int32_t(grids.size());
                  // Two grids are expected and the second one is the project's set. The sizes are
                  // tested first, because the step then indexes both levels.
                  if (grids.size() != 2 || int32_t(grids[1].size()) <= kEdited)
                      return false;
                  editorTitle = editor->getName().text();
                  // Captures the dialog's own window, not a piece of the desktop, so the picture
                  // does not depend on what lies around it.
                  editorPicture = host.server().captureWindow(nativeOf(editor));
                  host.doubleClick(centreOf(*grids[1][kEdited]));
                  return true;
              },
              [&] {
                  // The selector opens on top of the editor, which is a modal dialog as well. The
                  // cast gives null for the editor, so the step waits until the selector has taken
                  // its place.
                  auto* selector = dynamic_cast<UColorSelectorDialog*>(UDesktop::getDesktop()->getModalDialog());
                  if (!selector || !selector->isShown())
                      return false;
                  selectorTitle = selector->getName().text();
                  selectorPicture = host.server().captureWindow(nativeOf(selector));
                  auto* standard = dynamic_cast<UColorCellArray*>(controlOf(selector, selector->getStandardColor()));
                  UControl* ok = selector->getButton(UColorSelectorDialog::kOk);
                  if (!standard || !ok || standard->getCellWidth() <= 0)
                      return false;
                  // The function is named in full because the onDesktop of this file, which takes
                  // a point, hides the one for a whole view.
                  const URect r = lumetra::testing::onDesktop(static_cast<const UView&>(*standard));
                  const int32_t w = standard->getCellWidth();
                  // Goes to the middle of cell 12: with cells 16 wide that is 12 * 16 + 8 = 200
                  // pixels from the left edge. A quarter of the height down keeps the click in the
                  // upper half of the control.
                  host.click(raster::pt(r.left + kRed * w + w / 2, r.top + r.getHeight() / 4)).hold(150);
                  host.click(centreOf(*ok)).hold(100);
                  return true;
              },
              [&] {
                  // The selector must be gone and the editor be the modal dialog again. The cells
                  // are then collected anew, and the edited one has to show the colour just
                  // chosen.
                  if (!scriptPlayed(host) || UDesktop::getDesktop()->getModalDialog() != editor)
                      return false;
                  const std::vector<std::vector<UColorCell*>> grids = colourGridsOf(editor);
                  UColor shown;
                  grids[1][kEdited]->getColor(shown);
                  inEditor = shown.getRGB();
                  // The button is found by its view name. OK in the selector changed the cell in
                  // the editor; this second OK carries the colours over to the project's set.
                  UView* ok = namedChild(editor, "OK");
                  if (!ok)
                      return false;
                  host.click(centreOf(*ok)).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || UDesktop::getDesktop()->getModalDialog())
                      return false;
                  // Read after the editor has closed, from the set itself. The value is copied
                  // here, as the set may not be used once the application has been released.
                  after = projectColours->getColor(kEdited).getRGB();
                  return true;
              }});
    application->release();
    EXPECT_EQ(gridCount, 2);
    EXPECT_NE(before, UColor::getNamedRGB(kRed));
    EXPECT_EQ(selectorTitle, "Color Selector");
    EXPECT_EQ(inEditor, UColor::getNamedRGB(kRed));
    EXPECT_EQ(after, UColor::getNamedRGB(kRed));
    EXPECT_FALSE(editorTitle.empty());
    expectGolden(editorPicture, LUMETRA_APP_TEST_DATA, "color-setup-dialog");
    expectGolden(selectorPicture, LUMETRA_APP_TEST_DATA, "color-selector-dialog");
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
