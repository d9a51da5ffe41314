// The marker track's inspector from the program's own skin: its name, menus and buttons
// (tested at the end), and its list, the marker table
// over the project's marker device, listing every marker of the project with its number,
// and the edits made in it (set ID with its swap, its refusals and the field's bounds,
// rename, move) are each one undoable step of the project, a click on the arrow column
// locates or recalls the locators; markers added or removed elsewhere come and go in the
// list.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "editors/eventframework/MEventController.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FInitializer.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MRootUpdater.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "model/commands/MInsertCommand.h"
#include "project/trackpanels/PMarkerTrackController.h"
#include "project/trackpanels/tests/MarkerInspectorScene.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "project/tracks/markers/tests/MarkerTestSupport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The marker table somewhere in the view tree, or none.
UMatrixView* findTable(UView* view)
{
    if (auto* table = dynamic_cast<UMatrixView*>(view))
        return table;
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        if (UMatrixView* table = findTable(child))
            return table;
    return nullptr;
}

using testing::FakeTransportDevice;

class MarkerInspectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        MModelServices::instance().transportDevice = &transport;
        scene = std::make_unique<testing::MarkerInspectorScene>();
        root = scene->root;
        device = scene->device;
        track = scene->track;
        controller = dynamic_cast<MEventController*>(track->getController());
        ASSERT_NE(controller, nullptr);
        inspector = scene->makeInspector();
        ASSERT_NE(inspector, nullptr);
        table = findTable(inspector);
        ASSERT_NE(table, nullptr);
        definition = dynamic_cast<PMarkerListDef*>(table->getMatrixDef());
        ASSERT_NE(definition, nullptr);
    }
    void TearDown() override
    {
        if (inspector)
            inspector->release();
        root->getActionProcessor()->clear();
        scene.reset();
        MModelServices::resetForTesting();
    }
    double local(double seconds) const { return gSecondsDomain.convertValue(seconds, track->getDomain()); }
    double seconds(double value) const { return track->getDomain().convertValue(value, gSecondsDomain); }
    MMarkerEvent* row(int32_t index) const { return definition->markerAt(index); }
    std::string listed() const { return testing::listedRows(definition); }
    std::string inNode() const { return testing::markersInNode(track); }
    // Opens the row's in-place field in the column and answers the field's value.
    UValue* field(int32_t index, int32_t column)
    {
        table->setCellEditor(nullptr);
        URect cell;
        table->getCellRect(column, index, cell);
        if (!definition->editCell(cell, column, index, false))
            return nullptr;
        auto* editor = dynamic_cast<UControl*>(table->getCellEditor());
        return editor ? editor->getValue() : nullptr;
    }
    // The project's change pass, as the program's idle time runs it.
    void deliver()
    {
        root->getUpdater()->processUpdates(root, 1);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    void commit(UValue* value) { definition->update(value, UValue::kHintChanged); }
    int32_t undoSteps() const { return root->getActionProcessor()->countUndoActions(); }
    void undo() { root->getActionProcessor()->undo(); }

    testing::UserFolders folders;
    FakeTransportDevice transport;
    std::unique_ptr<testing::MarkerInspectorScene> scene;
    MRoot* root = nullptr;
    PMarkerDevice* device = nullptr;
    MMarkerTrackEvent* track = nullptr;
    MEventController* controller = nullptr;
    UView* inspector = nullptr;
    UMatrixView* table = nullptr;
    PMarkerListDef* definition = nullptr;
};

TEST_F(MarkerInspectorTest, TheListShowsEveryMarkerOfTheProjectAndFollowsItsChanges)
{
    EXPECT_TRUE(controller->isA("PMarkerTrackController"));
    EXPECT_EQ(definition->getDevice(), device);
    EXPECT_EQ(definition->getShowMode(), PMarkerListDef::kShowAll);
    EXPECT_EQ(listed(), "3:Intro 4:Verse [1]:Chorus L:Left Locator R:Right Locator");
    EXPECT_EQ(table->getRowCount(), 5);

    // A marker inserted as a command of the project, and its undo, come and go in the list.
    auto* outro = new MMarkerEvent;
    outro->setStart(local(6.0));
    outro->setID(5);
    outro->setName("Outro");
    // The command takes the new marker over.
    auto* insert = new MInsertCommand(outro, track->getNode());
    insert->perform("Insert Marker", root);
    insert->release();
    deliver();
    EXPECT_EQ(listed(), "3:Intro 4:Verse [1]:Chorus 5:Outro L:Left Locator R:Right Locator");
    EXPECT_EQ(table->getRowCount(), 6);
    undo();
    deliver();
    EXPECT_EQ(table->getRowCount(), 5);

    // Only the marker track has this inspector; without the list's name the skin gets none.
    EXPECT_EQ(PMarkerTrackController::createInspectorView(root, nullptr), nullptr);
    EXPECT_EQ(PMarkerTrackController::createForEvent(nullptr), nullptr);
    auto* plain = static_cast<PMarkerTrackController*>(controller);
    EXPECT_EQ(plain->createCustomView(nullptr, nullptr), nullptr);
    EXPECT_EQ(plain->getValue("markerList"), nullptr) << "a view, no value";
    auto* name = dynamic_cast<UStringValue*>(plain->getValue("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->getText().text(), track->getName());
    EXPECT_EQ(plain->projectTimeScale(), nullptr) << "no project window shows the project";
}

TEST_F(MarkerInspectorTest, SetIdInTheListIsOneStepWithinTheFieldsBounds)
{
    // Rows: 0 Intro (3), 1 Verse (4), 2 Chorus (cycle 1), 3 and 4 the locators.
    struct Case {
        const char* what;
        int32_t row;
        int32_t id;
        std::string after;
        bool step;
    };
    const std::string start = "3@1 4@2 1@3 1@8 2@9.5";
    const std::vector<Case> cases = {
        {"a free number", 0, 7, "7@1 4@2 1@3 1@8 2@9.5", true},
        {"the other marker's: a swap", 0, 4, "4@1 3@2 1@3 1@8 2@9.5", true},
        {"the left locator's", 0, 1, start, false},
        {"the right locator's", 0, 2, start, false},
        {"the same number", 0, 3, start, false},
        {"below the range", 0, 0, start, false},
        {"the bottom of a position marker's free range", 0, 5, "5@1 4@2 1@3 1@8 2@9.5", true},
        {"one below the top", 0, 9999, "9999@1 4@2 1@3 1@8 2@9.5", true},
        {"the top of the range", 0, 10000, "10000@1 4@2 1@3 1@8 2@9.5", true},
        {"above the range", 0, 10001, start, false},
        {"a cycle's own number", 2, 1, start, false},
        {"a free cycle number", 2, 2, "3@1 4@2 2@3 1@8 2@9.5", true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const int32_t before = undoSteps();
        UValue* value = field(t.row, PMarkerListDef::kIdColumn);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getValue(), row(t.row)->getID());
        EXPECT_EQ(value->getMin(), PMarkerListDef::kMinId);
        EXPECT_EQ(value->getMax(), PMarkerListDef::kMaxId);
        definition->setIdOfEditedRow(t.id);
        EXPECT_EQ(inNode(), t.after);
        EXPECT_EQ(undoSteps(), before + (t.step ? 1 : 0));
        if (t.step)
            undo();
        EXPECT_EQ(inNode(), start);
    }
    // The locators' number and description are not edited in the list.
    EXPECT_EQ(field(3, PMarkerListDef::kIdColumn), nullptr);
    EXPECT_EQ(field(4, PMarkerListDef::kDescriptionColumn), nullptr);
}

TEST_F(MarkerInspectorTest, RenameAndMoveInTheListAreStepsOnlyWhenSomethingChanges)
{
    const int32_t before = undoSteps();
    UValue* name = field(1, PMarkerListDef::kDescriptionColumn);
    ASSERT_TRUE(name && name->isA("UStringValue"));
    static_cast<UStringValue*>(name)->setText("Verse");
    commit(name);
    EXPECT_EQ(undoSteps(), before) << "the same text";
    static_cast<UStringValue*>(name)->setText("Strophe \xC3\xA9");
    commit(name);
    EXPECT_EQ(listed(), "3:Intro 4:Strophe \xC3\xA9 [1]:Chorus L:Left Locator R:Right Locator");
    EXPECT_EQ(undoSteps(), before + 1);

    UValue* start = field(2, PMarkerListDef::kPositionColumn);
    ASSERT_TRUE(start && start->isA("TTimeValue"));
    static_cast<TTimeValue*>(start)->setTime(TTime(gSecondsDomain, 3.0));
    commit(start);
    EXPECT_EQ(undoSteps(), before + 1) << "the same position";
    static_cast<TTimeValue*>(start)->setTime(TTime(gSecondsDomain, 0.5));
    commit(start);
    EXPECT_EQ(inNode(), "1@0.5 3@1 4@2 1@8 2@9.5");
    EXPECT_EQ(listed(), "[1]:Chorus 3:Intro 4:Strophe \xC3\xA9 L:Left Locator R:Right Locator")
        << "the list follows the node's order";
    EXPECT_EQ(undoSteps(), before + 2);
    undo();
    undo();
    EXPECT_EQ(listed(), "3:Intro 4:Verse [1]:Chorus L:Left Locator R:Right Locator");
    EXPECT_EQ(inNode(), "3@1 4@2 1@3 1@8 2@9.5");
}

TEST_F(MarkerInspectorTest, TheArrowColumnLocatesToAMarkerOrRecallsACycleIntoTheLocators)
{
    // Rows: 0 Intro 1 s, 1 Verse 2 s, 2 Chorus 3-5 s, 3 the left locator at 8 s.
    URect cell;
    ASSERT_TRUE(definition->editCell(cell, PMarkerListDef::kArrowColumn, 1, false));
    EXPECT_DOUBLE_EQ(transport.position, 2.0);
    definition->editCell(cell, PMarkerListDef::kArrowColumn, 1, false);
    EXPECT_EQ(transport.located.size(), 1u) << "already there";
    ASSERT_TRUE(definition->editCell(cell, PMarkerListDef::kArrowColumn, 3, false));
    EXPECT_DOUBLE_EQ(transport.position, 8.0) << "the left locator's row";
    ASSERT_TRUE(definition->editCell(cell, PMarkerListDef::kArrowColumn, 2, false));
    EXPECT_DOUBLE_EQ(transport.left, 3.0);
    EXPECT_DOUBLE_EQ(transport.right, 5.0);
    EXPECT_EQ(transport.located.size(), 2u) << "a cycle marker does not locate";
    // From the keyboard the column does nothing; rows without a marker answer false.
    EXPECT_FALSE(definition->editCell(cell, PMarkerListDef::kArrowColumn, 0, true));
    EXPECT_FALSE(definition->editCell(cell, PMarkerListDef::kArrowColumn, -1, false));
    EXPECT_FALSE(definition->editCell(cell, PMarkerListDef::kArrowColumn, definition->countListed(), false));
    EXPECT_EQ(transport.located.size(), 2u);
    EXPECT_EQ(undoSteps(), 0) << "locating is no edit";
}

// The inspector's menus and buttons: each menu lists its kind of marker and acts on a
// choice; the insert button is one undo step a press; the time base switch to the base the
// track has already changes nothing.
std::vector<std::string> entries(UValue* menu)
{
    std::vector<std::string> texts;
    for (int32_t v = menu->getMin(); v <= menu->getMax(); ++v) {
        CmStr text;
        menu->getStringForValue(v, text);
        const std::string entry = text.text() ? text.text() : "";
        texts.push_back(entry.substr(0, entry.find('\t')));
    }
    return texts;
}

TEST_F(MarkerInspectorTest, TheMenusListTheirKindOfMarkerAndAChoiceLocatesOrSetsTheLocators)
{
    UValue* locate = controller->findValue("locateMarker");
    UValue* cycle = controller->findValue("setCycle");
    UValue* zoom = controller->findValue("setZoom");
    ASSERT_NE(locate, nullptr);
    ASSERT_NE(cycle, nullptr);
    ASSERT_NE(zoom, nullptr);
    const std::vector<std::string> positions = entries(locate);
    EXPECT_EQ(std::count(positions.begin(), positions.end(), "Chorus"), 0) << "a range marker is no position";
    EXPECT_EQ(std::vector<std::string>(positions.begin(), positions.begin() + 2),
              (std::vector<std::string>{"Intro", "Verse"}));
    EXPECT_EQ(entries(cycle), (std::vector<std::string>{"Chorus"}));
    EXPECT_EQ(entries(zoom), (std::vector<std::string>{"Chorus"}));
    // A marker without a name: "Marker" and its number, a tab, then its start.
    row(0)->setName("");
    CmStr text;
    locate->getStringForValue(0, text);
    EXPECT_EQ(std::string(text.text()).rfind("Marker 3\t", 0), 0u) << text.text();
    EXPECT_EQ(transport.located.size(), 0u) << "listing chose nothing";

    locate->changeValue(1);
    EXPECT_DOUBLE_EQ(transport.position, 2.0);
    EXPECT_TRUE(row(1)->isSelected());
    cycle->changeValue(0);
    EXPECT_DOUBLE_EQ(transport.left, 3.0);
    EXPECT_DOUBLE_EQ(transport.right, 5.0);
    EXPECT_TRUE(row(2)->isSelected());
    EXPECT_FALSE(row(1)->isSelected()) << "one marker chosen at a time";
    // No project window shows the track: the zoom menu selects and does nothing else.
    transport.left = transport.right = 0.0;
    zoom->changeValue(0);
    EXPECT_DOUBLE_EQ(transport.left, 0.0);
    EXPECT_EQ(undoSteps(), 0);
}

TEST_F(MarkerInspectorTest, EachPressOfInsertMarkerIsOneStepWithTheLowestFreeNumber)
{
    UValue* insert = controller->findValue("newMarker");
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->getTag(), PMarkerTrackController::kNewMarkerTag);
    const int32_t before = track->getNode()->getEventCount();
    transport.position = 7.0;
    insert->changeValue(1);
    insert->changeValue(1);
    EXPECT_EQ(track->getNode()->getEventCount(), before + 2);
    EXPECT_EQ(undoSteps(), 2);
    EXPECT_NE(device->findPositionMarker(5), nullptr) << "1 and 2 are the locators', 3 and 4 taken";
    EXPECT_NE(device->findPositionMarker(6), nullptr);
    EXPECT_EQ(insert->getValue(), 0) << "a button";
    undo();
    EXPECT_EQ(track->getNode()->getEventCount(), before + 1);

    // The range button: the locators become a range marker of its own number.
    UValue* range = controller->findValue("newCycleMarker");
    ASSERT_NE(range, nullptr);
    range->changeValue(1);
    EXPECT_EQ(undoSteps(), 2);

    // The time base it has already: no step.
    UValue* timeType = controller->findValue("timeType");
    ASSERT_NE(timeType, nullptr);
    timeType->changeValue(timeType->getValue());
    EXPECT_EQ(undoSteps(), 2);
}

}} // namespace
} // namespace lumetra
