// The marker window over a project with position markers, cycle markers and the locators:
// what each show mode lists and how the numbers read, and the edits a user makes in it
// (add, remove, move to the song position, set ID with its swap and its refusals at and
// beside the field's bounds, rename, a click locating or recalling the locators), each one
// undoable step, through the window's buttons and the table's own in-place fields.

#include "project/tracks/markers/PMarkerWindow.h"
#include "project/tracks/markers/PMarkerTrackView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "project/tracks/markers/tests/MarkerTestSupport.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::FakeTransportDevice;

// Markers 3 "Intro" at 1 s and 4 "Verse" at 2 s, cycle markers 1 "Chorus" 3-5 s and 2
// "Outro" 6-7 s; the locator markers unlinked at 8 and 9.5 s.
class MarkerWindowTest : public ::testing::Test {
protected:
    // The window comes last because its list is built from the markers already in the track. The
    // settings section is emptied before that, since the window takes its columns from there.
    void SetUp() override
    {
        TGTransport::resetForTesting();
        // Every test starts from the built-in column arrangement.
        FDefaultPool::removeSection(PMarkerListDef::kSettingsSection, PMarkerListDef::kSettingsVersion);
        // The services get the address of a fixture member. TearDown resets them before the
        // fixture is destroyed, so the pointer does not outlive the device.
        MModelServices::instance().transportDevice = &transport;
        root = new MRoot(nullptr, "Tracks");
        root->setLength(600.0);
        device = root->getMarkerDevice();
        track = device->getTrack();
        node = track->getNode();
        intro = addMarker(1.0, 3, "Intro");
        verse = addMarker(2.0, 4, "Verse");
        chorus = addCycle(3.0, 2.0, 1, "Chorus");
        outro = addCycle(6.0, 1.0, 2, "Outro");
        left = device->findPositionMarker(MCycleEvent::kLeftLocator);
        right = device->findPositionMarker(MCycleEvent::kRightLocator);
        ASSERT_TRUE(left && right);
        left->setStart(local(8.0));
        right->setStart(local(9.5));
        window = new PMarkerWindow(device, nullptr);
        // Wide enough for every column, as a user would make it.
        window->setContentSize(UPoint(700, 300));
        table = window->getTable();
        definition = window->getDefinition();
        ASSERT_TRUE(table && definition);
    }
    void TearDown() override
    {
        // The window goes first, while the device it shows still exists. Releasing it stores its
        // column arrangement in the settings, which is why the section is removed once more at the
        // very end.
        window->release();
        // The undo steps are dropped while the project they act on is still there.
        root->getActionProcessor()->clear();
        MProject::resetForTesting();
        root->release();
        MModelServices::resetForTesting();
        TGTransport::resetForTesting();
        FDefaultPool::removeSection(PMarkerListDef::kSettingsSection, PMarkerListDef::kSettingsVersion);
    }

    double local(double seconds) const { return testing::localTime(track, seconds); }
    // The way back from the track's own domain to seconds, for comparing positions read from
    // markers.
    double seconds(double value) const { return track->getDomain().convertValue(value, gSecondsDomain); }
    MMarkerEvent* addMarker(double at, int32_t id, const char* name) { return testing::addMarker(track, at, id, name); }
    MRangeMarkerEvent* addCycle(double at, double length, int32_t id, const char* name)
    {
        return testing::addCycle(track, at, length, id, name);
    }
    std::string listed() const { return testing::listedRows(definition); }
    std::string inNode() const { return testing::markersInNode(track); }
    // Replaces the selection, unlike adding to it. The update at the end tells the window about
    // the change, which is how the Remove button comes to be enabled or disabled before a test
    // looks at it.
    void selectOnly(std::initializer_list<MMarkerEvent*> markers)
    {
        table->deselectAll();
        for (MMarkerEvent* marker : markers)
            table->selectRow(definition->rowOf(marker));
        window->update(table, 0);
    }
    // Plays a click without a real button: a value that carries the button's tag reports to the
    // window, which picks the command by that tag.
    void press(int32_t tag)
    {
        UIntValue button;
        button.setOwner(window, tag);
        window->update(&button, 0);
    }
    // Opens the row's in-place field in the column and answers the field's value.
    UValue* field(MMarkerEvent* marker, int32_t column)
    {
        const int32_t row = definition->rowOf(marker);
        // Any field still open is closed first, so the editor found below belongs to this call. A
        // value answered by an earlier call should not be used afterwards.
        table->setCellEditor(nullptr);
        URect cell;
        table->getCellRect(column, row, cell);
        // The last argument tells a click (false) from the keyboard (true). Null can come from two
        // places: the cell refuses, or it accepts the click but opens no field, as the number cell
        // of a locator does.
        if (!definition->editCell(cell, column, row, false))
            return nullptr;
        auto* editor = dynamic_cast<UControl*>(table->getCellEditor());
        return editor ? editor->getValue() : nullptr;
    }
    // What the field tells its owner when typing ends.
    void commit(UValue* value) { definition->update(value, UValue::kHintChanged); }
    // Tests compare this with a count taken beforehand, so only the steps made by the edit under
    // test matter.
    int32_t undoSteps() const { return root->getActionProcessor()->countUndoActions(); }
    void undo() { root->getActionProcessor()->undo(); }

    FakeTransportDevice transport;
    MRoot* root = nullptr;
    PMarkerDevice* device = nullptr;
    MMarkerTrackEvent* track = nullptr;
    MDataNode* node = nullptr;
    MMarkerEvent *intro = nullptr, *verse = nullptr, *left = nullptr, *right = nullptr;
    MRangeMarkerEvent *chorus = nullptr, *outro = nullptr;
    PMarkerWindow* window = nullptr;
    UMatrixView* table = nullptr;
    PMarkerListDef* definition = nullptr;
};

TEST_F(MarkerWindowTest, EachShowModeListsItsMarkersWithTheirNumbers)
{
    struct Case {
        int32_t mode;
        std::string rows;
    };
    // Cycle numbers stand in brackets only in the mixed list, where cycle marker 1 has to be told
    // from the locators. On their own they read as plain numbers. The locators show as L and R and
    // count among the position markers.
    const std::vector<Case> cases = {
        {PMarkerListDef::kShowAll, "3:Intro 4:Verse [1]:Chorus [2]:Outro L:Left Locator R:Right Locator"},
        {PMarkerListDef::kShowPositions, "3:Intro 4:Verse L:Left Locator R:Right Locator"},
        {PMarkerListDef::kShowCycles, "1:Chorus 2:Outro"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.mode);
        // The value is set and then reported, the same two steps a choice in the menu takes.
        window->getShowValue()->setValue(t.mode);
        window->update(window->getShowValue(), 0);
        EXPECT_EQ(definition->getShowMode(), t.mode);
        EXPECT_EQ(listed(), t.rows);
        EXPECT_EQ(table->getRowCount(), definition->countListed());
    }
    // rfind with start 0 can match only at the very beginning, so this checks that the title
    // starts with the prefix.
    EXPECT_EQ(std::string(window->getName().text()).rfind("Marker - ", 0), 0u) << window->getName().text();
}

TEST_F(MarkerWindowTest, TheArrowFollowsTheSongPosition)
{
    struct Case {
        double at;
        int32_t row;
    };
    // Rows: Intro 1, Verse 2, Chorus 3, Outro 6, L 8, R 9.5.
    const std::vector<Case> cases = {
        {0.0, 0}, {0.999, 0}, {1.0, 0}, {1.5, 0}, {2.0, 1},   {2.999, 1},
        {3.0, 2}, {5.9, 2},   {6.0, 3}, {9.5, 5}, {100.0, 5},
    };
    for (const Case& t : cases)
        EXPECT_EQ(definition->currentRow(TTime(gSecondsDomain, t.at)), t.row) << t.at;
    // Nothing listed: no arrow.
    for (MEvent* event : {static_cast<MEvent*>(chorus), static_cast<MEvent*>(outro)}) {
        // Taken out of the node and released by the test, then cleared in the fixture, so nothing
        // uses them later.
        node->removeEvent(event);
        event->release();
    }
    chorus = outro = nullptr;
    definition->setShowMode(PMarkerListDef::kShowCycles);
    // With an empty list even a time that used to lie inside a cycle has no row, and -1 stands for
    // none.
    EXPECT_EQ(definition->currentRow(TTime(gSecondsDomain, 4.0)), -1);
}

TEST_F(MarkerWindowTest, AddMakesAPositionMarkerOrACycleOverTheLocatorsReadyForTyping)
{
    transport.position = 1.5;
    const int32_t before = undoSteps();
    press(PMarkerWindow::kAddTag);
    // The new marker gets 5: the locators hold 1 and 2 and the other position markers 3 and 4.
    // Cycle markers number separately and do not count. At 1.5 s it sorts between 1 s and 2 s,
    // hence row 1 below.
    EXPECT_EQ(inNode(), "3@1 5@1.5 4@2 1@3 2@6 1@8 2@9.5");
    EXPECT_EQ(undoSteps(), before + 1);
    MMarkerEvent* added = definition->markerAt(1);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(table->isRowSelected(1));
    auto* editor = dynamic_cast<UControl*>(table->getCellEditor());
    ASSERT_NE(editor, nullptr) << "the description is ready for typing";
    EXPECT_EQ(definition->getEditedRow(), 1);
    // Typing a name names it, one more step.
    auto* text = static_cast<UStringValue*>(editor->getValue());
    text->setText("Break");
    commit(text);
    EXPECT_STREQ(added->getName(), "Break");
    EXPECT_EQ(undoSteps(), before + 2);
    // One undo takes back the name, the second the marker. Adding and naming are separate steps.
    undo();
    undo();
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@6 1@8 2@9.5");

    window->getShowValue()->setValue(PMarkerListDef::kShowCycles);
    window->update(window->getShowValue(), 0);
    press(PMarkerWindow::kAddTag);
    // In this mode the same button makes a cycle marker from the left locator at 8 s to the right
    // one at 9.5 s. The cycles use 1 and 2, so it gets 3, although a position marker has that
    // number too.
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@6 1@8 3@8 2@9.5");
    MRangeMarkerEvent* cycle = device->findCycleMarker(3);
    ASSERT_NE(cycle, nullptr);
    // Start and length are added in the track's own domain and only the sum is converted, which
    // gives the end position in seconds.
    EXPECT_DOUBLE_EQ(seconds(cycle->getStart() + cycle->getLength()), 9.5);
    undo();
    EXPECT_EQ(device->findCycleMarker(3), nullptr);
}

TEST_F(MarkerWindowTest, RemoveTakesOnlyRemovableMarkersAsOneStep)
{
    // Locators cannot be removed. With nothing else selected the button is disabled, and pressing
    // it anyway must not leave an empty undo step.
    selectOnly({left, right});
    EXPECT_FALSE(window->canRemoveSelection());
    EXPECT_FALSE(window->getRemoveButton()->isEnabled());
    const int32_t before = undoSteps();
    press(PMarkerWindow::kRemoveTag);
    EXPECT_EQ(undoSteps(), before) << "only locators: nothing";
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@6 1@8 2@9.5");

    // One removable marker is enough to enable the button. The locator in the selection is passed
    // over and does not stop the other two.
    selectOnly({intro, chorus, left});
    EXPECT_TRUE(window->getRemoveButton()->isEnabled());
    press(PMarkerWindow::kRemoveTag);
    EXPECT_EQ(inNode(), "4@2 2@6 1@8 2@9.5");
    EXPECT_EQ(undoSteps(), before + 1);
    // A single undo brings both markers back, with their old numbers and positions.
    undo();
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@6 1@8 2@9.5");
}

TEST_F(MarkerWindowTest, MoveTakesTheFirstUnlockedSelectedMarkerToTheSongPosition)
{
    transport.position = 4.0;
    // The locked marker comes first in the list, so the command has to look past it. The next
    // selected one moves from 6 s to 4 s and keeps its number 2.
    verse->setFlag(MEvent::kPositionLocked, true);
    selectOnly({verse, outro});
    const int32_t before = undoSteps();
    press(PMarkerWindow::kMoveTag);
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@4 1@8 2@9.5") << "the locked one stays, the next moves";
    EXPECT_EQ(undoSteps(), before + 1);
    selectOnly({outro});
    press(PMarkerWindow::kMoveTag);
    // The marker is already at 4 s from the press before, and a move that changes nothing must not
    // add to the undo list.
    EXPECT_EQ(undoSteps(), before + 1) << "already there: no step";
    undo();
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@6 1@8 2@9.5");
}

TEST_F(MarkerWindowTest, SetIdSwapsWithinItsSeriesAndRefusesTheLocatorsAndOutOfRange)
{
    struct Case {
        const char* what;
        MMarkerEvent* marker;
        int32_t id;
        std::string after;
        bool step;
    };
    // Each case starts from the same six markers. A number already taken in the series is swapped:
    // giving 4 to the marker at 1 s leaves 3 for the one at 2 s. Position and cycle markers are
    // separate series, so a cycle may take 3 while a position marker has it. The locators' 1 and 2
    // are refused to position markers.
    const std::vector<Case> cases = {
        {"a free number", intro, 7, "7@1 4@2 1@3 2@6 1@8 2@9.5", true},
        {"the other marker's: a swap", intro, 4, "4@1 3@2 1@3 2@6 1@8 2@9.5", true},
        {"a cycle's swap stays in its series", chorus, 2, "3@1 4@2 2@3 1@6 1@8 2@9.5", true},
        {"the left locator's", intro, 1, "3@1 4@2 1@3 2@6 1@8 2@9.5", false},
        {"the right locator's", intro, 2, "3@1 4@2 1@3 2@6 1@8 2@9.5", false},
        {"the same number", intro, 3, "3@1 4@2 1@3 2@6 1@8 2@9.5", false},
        {"below the field's range", intro, 0, "3@1 4@2 1@3 2@6 1@8 2@9.5", false},
        {"the top of the range", intro, 10000, "10000@1 4@2 1@3 2@6 1@8 2@9.5", true},
        {"above the range", intro, 10001, "3@1 4@2 1@3 2@6 1@8 2@9.5", false},
        {"the bottom of a cycle's range", chorus, 1, "3@1 4@2 1@3 2@6 1@8 2@9.5", false},
        {"one above a free cycle number", chorus, 3, "3@1 4@2 3@3 2@6 1@8 2@9.5", true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const int32_t before = undoSteps();
        UValue* value = field(t.marker, PMarkerListDef::kIdColumn);
        ASSERT_NE(value, nullptr);
        // The field holds the marker's number and writes only inside 1 .. 10000; the
        // owner hears what was typed.
        EXPECT_EQ(value->getValue(), t.marker->getID());
        // Acts on the row whose field was opened just above, so field() has to come first in every
        // round.
        definition->setIdOfEditedRow(t.id);
        EXPECT_EQ(inNode(), t.after);
        EXPECT_EQ(undoSteps(), before + (t.step ? 1 : 0));
        // Only a case that made a step is undone. After a refusal there is nothing of its own to
        // take back, and the check below confirms that the track is as it began.
        if (t.step)
            undo();
        EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@6 1@8 2@9.5");
    }
    // The locators' number and description cannot be edited.
    EXPECT_EQ(field(left, PMarkerListDef::kIdColumn), nullptr);
    EXPECT_EQ(field(right, PMarkerListDef::kDescriptionColumn), nullptr);
    URect cell;
    // The same cell answers differently by source: the keyboard gets false, a click gets true
    // although no field opens.
    EXPECT_FALSE(definition->editCell(cell, PMarkerListDef::kIdColumn, definition->rowOf(left), true));
    EXPECT_TRUE(definition->editCell(cell, PMarkerListDef::kIdColumn, definition->rowOf(left), false));
}

TEST_F(MarkerWindowTest, TheFieldsRenameAndMoveOnlyOnAChange)
{
    UValue* name = field(verse, PMarkerListDef::kDescriptionColumn);
    // The type is checked by name before the static casts that follow rely on it.
    ASSERT_TRUE(name && name->isA("UStringValue"));
    const int32_t before = undoSteps();
    static_cast<UStringValue*>(name)->setText("Verse");
    commit(name);
    // Ending the typing without a change reports to the owner as well, and that must not become an
    // undo step.
    EXPECT_EQ(undoSteps(), before) << "the same text";
    // The last letter takes two bytes in UTF-8, so the comparison below also shows that the name
    // is kept byte for byte.
    static_cast<UStringValue*>(name)->setText("Strophe \xC3\xA9");
    commit(name);
    EXPECT_STREQ(verse->getName(), "Strophe \xC3\xA9");
    EXPECT_EQ(undoSteps(), before + 1);

    // Opening this field closes the one for the name, so that value is not touched again from here
    // on.
    UValue* start = field(verse, PMarkerListDef::kPositionColumn);
    ASSERT_TRUE(start && start->isA("TTimeValue"));
    static_cast<TTimeValue*>(start)->setTime(TTime(gSecondsDomain, 2.0));
    commit(start);
    EXPECT_EQ(undoSteps(), before + 1) << "the same position";
    static_cast<TTimeValue*>(start)->setTime(TTime(gSecondsDomain, 5.5));
    commit(start);
    // At 5.5 s the marker has passed the cycle that starts at 3 s, and the order in the node has
    // followed it.
    EXPECT_EQ(inNode(), "3@1 1@3 4@5.5 2@6 1@8 2@9.5");
    EXPECT_EQ(undoSteps(), before + 2);
    // The steps come back last first: the position, then the name.
    undo();
    undo();
    EXPECT_STREQ(verse->getName(), "Verse");
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@6 1@8 2@9.5");
}

TEST_F(MarkerWindowTest, TheArrowColumnLocatesOrRecallsTheLocators)
{
    // The cell rectangle can stay empty because a click in the arrow column opens no field.
    URect cell;
    // Starting at 0 makes the first click a real move. The fake device records each locate, so the
    // tests count the entries as well as reading the last one.
    transport.position = 0.0;
    EXPECT_TRUE(definition->editCell(cell, PMarkerListDef::kArrowColumn, definition->rowOf(verse), false));
    ASSERT_EQ(transport.located.size(), 1u);
    EXPECT_DOUBLE_EQ(transport.located.back(), 2.0);
    // Already there: no second locate.
    definition->editCell(cell, PMarkerListDef::kArrowColumn, definition->rowOf(verse), false);
    EXPECT_EQ(transport.located.size(), 1u);
    // The left locator's row locates to it.
    definition->editCell(cell, PMarkerListDef::kArrowColumn, definition->rowOf(left), false);
    EXPECT_DOUBLE_EQ(transport.located.back(), 8.0);
    // A cycle marker sets the locators without locating.
    definition->editCell(cell, PMarkerListDef::kArrowColumn, definition->rowOf(chorus), false);
    EXPECT_EQ(transport.located.size(), 2u);
    // The cycle starts at 3 s and lasts 2 s, which puts the right locator at 5 s. The count above
    // is still 2, so the song position was left alone.
    EXPECT_DOUBLE_EQ(transport.left, 3.0);
    EXPECT_DOUBLE_EQ(transport.right, 5.0);
    // From the keyboard the column does nothing.
    EXPECT_FALSE(definition->editCell(cell, PMarkerListDef::kArrowColumn, definition->rowOf(intro), true));
    EXPECT_EQ(transport.located.size(), 2u);
    // Rows without a marker.
    EXPECT_FALSE(definition->editCell(cell, PMarkerListDef::kArrowColumn, -1, false));
    // Six markers fill rows 0 to 5, so -1 and 6 are the nearest rows on either side that have
    // none.
    EXPECT_FALSE(definition->editCell(cell, PMarkerListDef::kArrowColumn, 6, false));
}

TEST_F(MarkerWindowTest, TheTransportsInsertMarkerAddsOneAtTheSongPosition)
{
    transport.position = 4.0;
    GAction action("Transport", "Insert Marker");
    // The query asks whether the window takes the command, the perform message carries it out.
    // Both answer true here, so the track's contents have to show which of them acted.
    FMessage query(kActionQuery);
    query.setObject("Action", &action, 0);
    EXPECT_TRUE(window->handleMessage(&query));
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 2@6 1@8 2@9.5") << "asking adds nothing";
    FMessage perform(kActionPerform);
    perform.setObject("Action", &action, 0);
    EXPECT_TRUE(window->handleMessage(&perform));
    // The new marker takes 5, the next number free among the position markers, and sorts between
    // the cycles at 3 s and 6 s.
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 5@4 2@6 1@8 2@9.5");
    GAction other("Transport", "Locate Next Marker");
    FMessage unrelated(kActionPerform);
    unrelated.setObject("Action", &other, 0);
    // Same category, different name. Only the effect on the markers is checked, not what the call
    // answers.
    window->handleMessage(&unrelated);
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 5@4 2@6 1@8 2@9.5");
}

// The marker row's double-click, on the same project.
TEST_F(MarkerWindowTest, ADoubleClickOnTheRowLocatesOrTakesTheLocators)
{
    auto* rootContext = new MEditContext(root);
    auto* context = new MEditContext(rootContext, track);
    struct Case {
        const char* what;
        MMarkerEvent* marker;
        bool option;
        bool done;
        double located;
        double left;
        double right;
    };
    // A located value of -1 means that no locate may happen. 8 and 9.5 are the values each round
    // starts with, so they stand for locators left as they were, while 3 and 5 are the start and
    // end of the cycle.
    const std::vector<Case> cases = {
        {"a position marker locates", verse, false, true, 2.0, 8.0, 9.5},
        {"with the option key too", intro, true, true, 1.0, 8.0, 9.5},
        {"the left locator locates to it", left, false, true, 8.0, 8.0, 9.5},
        {"a cycle marker takes the locators", chorus, false, true, -1.0, 3.0, 5.0},
        {"a cycle marker with the option key: not here", outro, true, false, -1.0, 8.0, 9.5},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // The device is shared by all rounds, so its record and both locators are put back before
        // each click.
        transport.located.clear();
        transport.left = 8.0;
        transport.right = 9.5;
        EXPECT_EQ(PMarkerEventImage::doubleClickMarker(t.marker, context, t.option), t.done);
        if (t.located >= 0.0) {
            ASSERT_EQ(transport.located.size(), 1u);
            EXPECT_DOUBLE_EQ(transport.located[0], t.located);
        } else {
            EXPECT_TRUE(transport.located.empty());
        }
        EXPECT_DOUBLE_EQ(transport.left, t.left);
        EXPECT_DOUBLE_EQ(transport.right, t.right);
    }
    // Without a marker the call answers false and does nothing, so a click on an empty place needs
    // no check beforehand.
    EXPECT_FALSE(PMarkerEventImage::doubleClickMarker(nullptr, context, false));
    context->release();
    rootContext->release();
}

// "number:width:minimum:flags" of every column in the shown order.
std::string arrangement(const UColumnList* columns)
{
    // A null list gives an empty string, because the loop condition tests the pointer before it
    // counts. An entry such as "2:90:90:3" is column number 2, 90 wide, at least 90, with flags 3.
    // The order of the entries is the shown order, which can differ from the numbers.
    std::string out;
    for (int32_t i = 0; columns && i < columns->countColumns(); ++i) {
        const UColumn* column = columns->getColumnAt(i);
        out += (out.empty() ? "" : " ") + std::to_string(column->getNumber()) + ":" +
               std::to_string(column->getWidth()) + ":" + std::to_string(column->getMinWidth()) + ":" +
               std::to_string(column->getFlags());
    }
    return out;
}

// The columns as the list keeps them: no minimum is the width itself, and the arrow column
// alone cannot be moved.
const char* const kBuiltIn = "0:15:15:2 1:30:30:3 2:90:90:3 3:90:50:3 4:60:50:3 5:200:50:3";

// Looks the list up afresh on each call, because fillSettings may put another one in its place.
// The class name passed in is what makes the static cast hold. Callers only read the result and do
// not release it.
UColumnList* storedInSettings()
{
    return static_cast<UColumnList*>(FDefaultPool::getObject(PMarkerListDef::kSettingsSection, "Columns",
                                                             "UColumnList", PMarkerListDef::kSettingsVersion));
}

TEST_F(MarkerWindowTest, TheSettingsStartWithThePlaceTheSizeAndTheBuiltInColumns)
{
    // Emptied once more after SetUp, so that fillSettings starts from nothing whatever the window
    // made there has stored.
    FDefaultPool::removeSection(PMarkerListDef::kSettingsSection, PMarkerListDef::kSettingsVersion);
    ASSERT_TRUE(PMarkerListDef::fillSettings());
    FDefaults* section =
        FDefaultPool::getSection(PMarkerListDef::kSettingsSection, PMarkerListDef::kSettingsVersion, false);
    ASSERT_NE(section, nullptr);
    auto* location = static_cast<UPoint*>(section->getObject("Location", "UPoint"));
    auto* size = static_cast<UPoint*>(section->getObject("Size", "UPoint"));
    ASSERT_TRUE(location && size);
    EXPECT_EQ(*location, UPoint(600, 400));
    EXPECT_EQ(*size, UPoint(275, 205));
    ASSERT_NE(storedInSettings(), nullptr);
    EXPECT_EQ(storedInSettings()->getFlags(), 3);
    EXPECT_EQ(arrangement(storedInSettings()), kBuiltIn);
    // What is there stays.
    section->setObject("Location", new UPoint(10, 20));
    // The second call finds every entry present and has to leave the changed place alone. It fills
    // gaps only.
    ASSERT_TRUE(PMarkerListDef::fillSettings());
    EXPECT_EQ(*static_cast<UPoint*>(section->getObject("Location", "UPoint")), UPoint(10, 20));
    EXPECT_EQ(arrangement(table->getColumnList()), kBuiltIn);
}

TEST_F(MarkerWindowTest, AStoredArrangementWithoutEachColumnOnceIsReplaced)
{
    struct Case {
        const char* what;
        std::vector<int32_t> widths; // one column per entry
        int32_t duplicate;           // a column whose number is made that of column 0 (-1 none)
        bool kept;
    };
    const int32_t widest = PMarkerListDef::kMaxColumnWidth;
    // A stored list is kept only when it has exactly six columns, each number once and every width
    // from 1 to kMaxColumnWidth. One failing column replaces the whole list by the built-in one,
    // not just that column.
    const std::vector<Case> cases = {
        {"five columns", {15, 30, 90, 90, 60}, -1, false},
        {"six columns", {15, 31, 90, 90, 60, 201}, -1, true},
        {"seven columns", {15, 30, 90, 90, 60, 200, 40}, -1, false},
        {"six columns, one number twice", {15, 30, 90, 90, 60, 200}, 3, false},
        {"a width of 0", {15, 30, 0, 90, 60, 200}, -1, false},
        {"a width of 1", {15, 30, 1, 90, 60, 200}, -1, true},
        {"a width of 2", {15, 30, 2, 90, 60, 200}, -1, true},
        {"the widest", {15, 30, 90, 90, 60, widest}, -1, true},
        {"one below the widest", {15, 30, 90, 90, 60, widest - 1}, -1, true},
        {"one above the widest", {15, 30, 90, 90, 60, widest + 1}, -1, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        auto* columns = new UColumnList(3);
        for (int32_t width : t.widths) {
            // The column is added with a width the list accepts, and the width of the case is then
            // written straight to the column. That is how 0 gets in.
            columns->addColumn(std::max(width, 1), "", 1, 0);
            // As a settings file may hold it: the list itself refuses widths below 1.
            columns->getColumnAt(columns->countColumns() - 1)->setWidth(width);
        }
        // Column 3 becomes a second column 0. The count is still six, so only a check of the
        // numbers can notice that 3 is missing.
        if (t.duplicate >= 0)
            columns->getColumnAt(t.duplicate)->setNumber(0);
        // Taken as text before the list is handed to the settings, so the comparison does not
        // depend on what becomes of the list itself.
        const std::string before = arrangement(columns);
        FDefaultPool::setObject(PMarkerListDef::kSettingsSection, "Columns", columns,
                                PMarkerListDef::kSettingsVersion);
        ASSERT_TRUE(PMarkerListDef::fillSettings());
        EXPECT_EQ(arrangement(storedInSettings()), t.kept ? before : std::string(kBuiltIn));
    }
    // Something else under the name.
    FDefaultPool::setObject(PMarkerListDef::kSettingsSection, "Columns", new UPoint(1, 2),
                            PMarkerListDef::kSettingsVersion);
    // An object of another class under the same name is treated like a missing list: the built-in
    // columns take its place.
    ASSERT_TRUE(PMarkerListDef::fillSettings());
    EXPECT_EQ(arrangement(storedInSettings()), kBuiltIn);
}

// The user's widths and order, as the header's drags leave them.
void rearrange(UMatrixView* table)
{
    // The width is set by column number, but moving works on shown places, so the number is looked
    // up first. Taking column 2 out of 0 1 2 3 4 5 and putting it at place 4 gives 0 1 3 4 2 5.
    UColumnList* columns = table->getColumnList();
    columns->setColumnWidth(PMarkerListDef::kDescriptionColumn, 120);
    columns->moveColumn(columns->findColumn(PMarkerListDef::kPositionColumn), 4);
}

const char* const kRearranged = "0:15:15:2 1:30:30:3 3:90:50:3 4:60:50:3 2:90:90:3 5:120:50:3";

TEST_F(MarkerWindowTest, TheColumnsComeBackAsTheyWereLeftWhenTheWindowOpensAgain)
{
    rearrange(table);
    EXPECT_EQ(arrangement(table->getColumnList()), kRearranged);
    // Releasing the window is the step that writes the arrangement. Nothing is stored while the
    // user is still dragging.
    window->release();
    EXPECT_EQ(arrangement(storedInSettings()), kRearranged) << "closing stores them";
    // The field is filled again so that TearDown releases the new window. table and definition
    // still belong to the old one, so from here on the test asks the window for its table.
    window = new PMarkerWindow(device, nullptr);
    ASSERT_NE(window->getTable(), nullptr);
    EXPECT_EQ(arrangement(window->getTable()->getColumnList()), kRearranged);
    // The table is a copy: changing it leaves the stored one until it closes.
    window->getTable()->getColumnList()->setColumnWidth(PMarkerListDef::kIdColumn, 44);
    EXPECT_EQ(arrangement(storedInSettings()), kRearranged);
}

TEST_F(MarkerWindowTest, TheColumnsSurviveARunThroughTheSettingsFile)
{
    // The settings go to a folder of their own, through XDG_CONFIG_HOME. It is wiped first,
    // because a file left from an earlier run would make the first start find settings where it
    // expects none.
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    const std::filesystem::path folder = std::filesystem::path(base ? base : "/tmp") / "marker-panel-settings";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // A fresh run of the program: the settings read (none the first time), the start-up
    // hook after them, then the window.
    auto start = [this](bool fileThere) {
        // The old window has to go before the settings are reset. It stores its columns on release
        // and would otherwise write them into the fresh settings.
        if (window)
            window->release();
        FDefaultPool::resetForTesting();
        // The classes are allowed before loading, since the columns, the place and the size are
        // stored as objects of these three.
        for (const char* name : {"UColumnList", "UColumn", "UPoint"})
            FDefaultPool::allowObjectClass(name);
        EXPECT_EQ(FDefaultPool::load("Defaults", "Lumetra", 1), fileThere);
        ASSERT_TRUE(FDefaultPool::applyLoaded());
        // Defaults are filled in only after the loaded values are in place, so they close gaps and
        // do not take the place of what the file brought.
        ASSERT_TRUE(PMarkerListDef::fillSettings());
        window = new PMarkerWindow(device, nullptr);
        ASSERT_NE(window->getTable(), nullptr);
    };
    start(false);
    rearrange(window->getTable());
    // Released before saving, so that the arrangement reaches the settings in time to be written.
    // The null keeps the next start from releasing the window twice.
    window->release();
    window = nullptr;
    ASSERT_TRUE(FDefaultPool::save());

    start(true);
    EXPECT_EQ(arrangement(window->getTable()->getColumnList()), kRearranged);
    FDefaults* section =
        FDefaultPool::getSection(PMarkerListDef::kSettingsSection, PMarkerListDef::kSettingsVersion, false);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->getObject("Size", "UPoint"), nullptr);
    // The size was never changed, so the built-in one must come back from the file next to the
    // user's columns.
    EXPECT_EQ(*static_cast<UPoint*>(section->getObject("Size", "UPoint")), UPoint(275, 205));
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder);
}

// The pane keeps its width; the menu, its label whole, follows the buttons on their row or,
// when it does not fit there, stands below them at the left margin.
TEST_F(MarkerWindowTest, TheShowMenuStaysInsideThePaneWhateverTheButtonAndFieldWidth)
{
    struct Case {
        int32_t buttonWidth;
        int32_t fieldWidth;
        bool titlesWin; // the metric is below every title
        bool narrowed;  // the buttons give up width for the menu
        bool below;     // the menu goes to the row below the buttons
    };
    // With a field width of 80 the menu never fits beside the buttons, whatever their width, and
    // goes below. Only when both metrics are 1 does it stay on the row. Buttons asked to be 1 or
    // 20 wide grow to their titles, those asked to be 80 or 400 shrink.
    const std::vector<Case> cases = {
        {1, 80, true, false, true},   {20, 80, true, false, true},  {80, 80, false, true, true},
        {400, 80, false, true, true}, {1, 1, true, false, false},
    };
    // Margin and button height are read before any metric is changed. The cases alter widths only,
    // so both hold for every round.
    UScheme standard;
    const int32_t margin = standard.getMetric(SchemeMetric::kMargin);
    const int32_t height = standard.getMetric(SchemeMetric::kButtonHeight);
    for (const Case& t : cases) {
        SCOPED_TRACE(::testing::Message() << t.buttonWidth << " " << t.fieldWidth);
        // Puts the metrics back first, so that a case sees only its own two widths.
        UScheme::resetMetricsForTests();
        standard.setMetric(SchemeMetric::kButtonWidth, t.buttonWidth);
        standard.setMetric(SchemeMetric::kDataFieldWidth, t.fieldWidth);
        auto* pane = new PMarkerWindow(device, nullptr);
        EXPECT_EQ(pane->getWidth(), PMarkerWindow::kPaneWidth);
        auto* menu = dynamic_cast<UTextDisplay*>(pane->getShowMenu());
        ASSERT_NE(menu, nullptr);
        std::vector<UView*> children;
        pane->getChildren(children);
        std::vector<URect> buttons;
        // Whatever is neither the table nor the menu must be a button. The count of three is
        // asserted before the positions are compared.
        for (UView* child : children)
            if (child != pane->getTable() && child != menu)
                buttons.push_back(child->getFrame());
        ASSERT_EQ(buttons.size(), 3u);
        EXPECT_EQ(buttons.front().left, margin);
        // Each button has to end strictly left of the next one. Writing i + 1 < size() avoids
        // subtracting from an unsigned size.
        for (size_t i = 0; i + 1 < buttons.size(); ++i)
            EXPECT_LT(buttons[i].right, buttons[i + 1].left) << i;
        for (const URect& button : buttons) {
            EXPECT_EQ(button.top, margin);
            if (t.titlesWin) {
                EXPECT_GT(button.getWidth(), t.buttonWidth);
            }
            if (t.narrowed) {
                EXPECT_LT(button.getWidth(), t.buttonWidth);
            }
        }
        const URect at = menu->getFrame();
        EXPECT_LE(at.right, PMarkerWindow::kPaneWidth - margin);
        if (t.below) {
            EXPECT_EQ(at.left, margin);
            EXPECT_GT(at.top, buttons.back().bottom);
        } else {
            EXPECT_GT(at.left, buttons.back().right);
            EXPECT_EQ(at.top, margin);
        }
        EXPECT_EQ(at.getHeight(), height);
        // A shortfall of 0 means no part of the label is cut off, so the menu may not be made to
        // fit at the cost of its text.
        EXPECT_EQ(menu->getLabelShortfall(), 0) << "\"Show\" is whole";
        ASSERT_NE(pane->getTable(), nullptr);
        EXPECT_GT(pane->getTable()->getFrame().top, at.bottom) << "the table starts below the menu";
        pane->release();
    }
    // The metrics are shared by the process, and later tests expect the standard ones.
    UScheme::resetMetricsForTests();
}

TEST_F(MarkerWindowTest, TheLengthReadsAsASpanWhereverTheCycleMarkerLies)
{
    struct Case {
        const char* what;
        double at;
        double length;
        const char* shown;
    };
    // 120 bpm in 4/4: a bar is 2 s, a beat half a second.
    const std::vector<Case> cases = {
        {"a bar from 3 s", 3.0, 2.0, "1.0.0.0"},
        {"a bar from 0", 0.0, 2.0, "1.0.0.0"},
        {"two beats", 6.0, 1.0, "0.2.0.0"},
        {"a sixteenth", 6.0, 0.125, "0.0.1.0"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        MRangeMarkerEvent* cycle = addCycle(t.at, t.length, 9, "Span");
        char text[64];
        definition->cellText(PMarkerListDef::kLengthColumn, cycle, text, sizeof text);
        EXPECT_STREQ(text, t.shown);
        // Each round takes its own cycle away again, so the next one can use number 9 too.
        node->removeEvent(cycle);
        cycle->release();
    }
    // A position marker has no length.
    char text[64];
    // The buffer starts uninitialised, so an empty string here shows that the call writes a
    // terminator even when there is nothing to tell.
    definition->cellText(PMarkerListDef::kLengthColumn, intro, text, sizeof text);
    EXPECT_STREQ(text, "");
}

}} // namespace
} // namespace lumetra
