// The info line's controller of markers over a project's marker track holding markers 3
// (at 2 s), 4 (at 4 s, not removable) and 5 (at 6 s) and a range marker 4 from 8 s to 10 s:
// the fields each kind shows, and the edits of name, ID, position, end and length.
#include <gtest/gtest.h>

#include <string>

#include "editors/eventframework/MRelativeTimeValue.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "project/trackpanels/MMarkerEventController.h"
#include "project/trackpanels/tests/ControllerFixture.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The fixture adds its events straight to the node, not through commands, so undoDepth() starts at
// 0 and the tests can state the number of steps outright. The tests get a controller from
// controllerFor(), work on it through its named values, and release it themselves before TearDown
// closes the project.
class MarkerEventControllerTest : public testing::ControllerFixture {
public:
    void SetUp() override
    {
        openRoot();
        node = root->getMarkerDevice()->getTrack()->getNode();
        // The marker track's frame, as the project window's info line has it.
        MContext onRoot(root);
        context = new MContext(onRoot, root->getMarkerDevice()->getTrack());
        // Times are converted by the context but the markers go into the node, so both must stand
        // for the same track, or the seconds below would be measured in another frame.
        ASSERT_EQ(context->getNode(), node);
        for (int32_t i = 0; i < 3; ++i) {
            auto* marker = new MMarkerEvent;
            // Gives 2, 4 and 6 s for i = 0, 1 and 2, with the IDs 3, 4 and 5. The start is set
            // before the marker enters the node.
            context->setEventStartFromGlobal(marker, 2.0 + 2.0 * i);
            marker->setID(i + 3);
            node->addEvent(marker);
            markers[i] = marker;
        }
        markers[1]->setRemovable(false);
        range = new MRangeMarkerEvent;
        context->setEventStartFromGlobal(range, 8.0);
        context->setEventLengthFromGlobal(range, 2.0);
        // The same number as the protected position marker's: a range marker and a position marker
        // can both hold 4 in one node.
        range->setID(4);
        node->addEvent(range);
    }
    // Reads back through the context that placed the events, so expectations are in seconds
    // whatever units the track stores.
    double start(MEvent* marker) const { return context->eventStartToGlobal(marker); }
    double length(MEvent* marker) const { return context->eventLengthToGlobal(marker); }
    void TearDown() override { closeRoot(); }

    // Plain pointers into the open project. TearDown releases none of them itself, it only closes
    // the root.
    MDataNode* node = nullptr;
    MMarkerEvent* markers[3] = {};
    MRangeMarkerEvent* range = nullptr;
};

TEST_F(MarkerEventControllerTest, APositionMarkerShowsThreeFieldsARangeMarkerFive)
{
    MEventController* position = controllerFor(markers[0]);
    EXPECT_TRUE(position->isA("MMarkerEventController"));
    EXPECT_EQ(position->getInfoCount(), 3);
    // Index 3 is one past the last field of a position marker: title and control are both null
    // there, not an error.
    EXPECT_EQ(position->getInfoTitle(3), nullptr);
    EXPECT_EQ(position->createInfoControl(3), nullptr);
    // A field the marker's kind lacks is answered with null, so a test may use findValue()
    // unchecked only for fields that kind has.
    EXPECT_EQ(position->findValue("end"), nullptr);
    EXPECT_EQ(position->findValue("length"), nullptr);
    EXPECT_EQ(position->findValue("muted"), nullptr);
    EXPECT_EQ(position->findValue("id")->getValue(), 3);
    position->release();

    MEventController* ranged = controllerFor(range);
    EXPECT_EQ(ranged->getInfoCount(), 5);
    // The order is that of the field indexes: 3 is the end and 4 the length, the two that a
    // position marker does not have.
    const char* titles[] = {"Name", "ID", "Start Position", "End", "Length"};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(ranged->getInfoTitle(i), titles[i]);
        UView* control = ranged->createInfoControl(i);
        // Stops the test here, because the next lines dereference the control. Each control
        // belongs to the caller, which releases it.
        ASSERT_NE(control, nullptr) << i;
        EXPECT_EQ(control->getFrame(), URect(0, 0, 20, 20)) << i;
        control->release();
    }
    // The end follows from start and length: 8 s + 2 s = 10 s.
    EXPECT_DOUBLE_EQ(static_cast<TTimeValue*>(ranged->findValue("end"))->getTime().getValue(), 10.0);
    ranged->release();
}

TEST_F(MarkerEventControllerTest, AMarkerThatMayNotBeRemovedShowsNameAndIdAsText)
{
    MEventController* kept = controllerFor(markers[1]);
    for (int32_t i : {0, 1}) {
        UView* control = kept->createInfoControl(i);
        EXPECT_FALSE(control->isA("UTextEdit")) << i;
        EXPECT_TRUE(control->isA("UTextDisplay")) << i;
        control->release();
    }
    kept->release();
    // The counterpart: the same field 0 on a removable marker is an edit field, so the choice
    // depends on the marker and not on the field.
    MEventController* free = controllerFor(markers[0]);
    UView* edit = free->createInfoControl(0);
    EXPECT_TRUE(edit->isA("UTextEdit"));
    edit->release();
    free->release();
}

TEST_F(MarkerEventControllerTest, IdsSwapWithARemovableMarkerAndAreRefusedByAProtectedOne)
{
    MEventController* first = controllerFor(markers[0]);
    // Fetched once and used through all the edits below, so the controller must not be released
    // before the last check.
    UValue* id = first->findValue("id");
    // Marker 5 may be removed: the two swap, as one step.
    id->changeValue(5);
    EXPECT_EQ(markers[0]->getID(), 5);
    EXPECT_EQ(markers[2]->getID(), 3);
    EXPECT_EQ(undoText(), "Set ID");
    EXPECT_EQ(undoDepth(), 1);
    // A single undo gives both markers their numbers back, which is what makes the swap one step.
    root->getActionProcessor()->undo();
    EXPECT_EQ(markers[0]->getID(), 3);
    EXPECT_EQ(markers[2]->getID(), 5);
    // The undo changed the marker without going through the field, so the controller is told to
    // read it again before the field is checked.
    first->update(node, 0);
    EXPECT_EQ(id->getValue(), 3);
    // Marker 4 may not: refused, and the field shows 3 again.
    id->changeValue(4);
    EXPECT_EQ(markers[0]->getID(), 3);
    EXPECT_EQ(markers[1]->getID(), 4);
    EXPECT_EQ(id->getValue(), 3);
    // The field's bounds, 1 and 10000: below 1 is 1 (a locator's number, which no marker
    // takes), above 10000 is 10000.
    id->changeValue(0);
    EXPECT_EQ(markers[0]->getID(), 3);
    // The field goes back to the marker's 3 and does not keep the bounded 1, just as after the
    // refused 4.
    EXPECT_EQ(id->getValue(), 3);
    id->changeValue(9999);
    EXPECT_EQ(markers[0]->getID(), 9999);
    id->changeValue(10000);
    EXPECT_EQ(markers[0]->getID(), 10000);
    // Bounded to 10000, which the marker holds already, so neither marker nor field changes.
    id->changeValue(10001);
    EXPECT_EQ(markers[0]->getID(), 10000);
    EXPECT_EQ(id->getValue(), 10000);
    first->release();
}

// Each edit builds on the one before: the rename is step 1, the move 2, the new end 3 and the new
// length 4. Reordering them changes the expected seconds.
TEST_F(MarkerEventControllerTest, NamePositionEndAndLengthEditsAreCommands)
{
    MEventController* ranged = controllerFor(range);
    static_cast<UStringValue*>(ranged->findValue("name"))->changeText(range->getName());
    EXPECT_EQ(undoDepth(), 0) << "renaming to the same name performed something";
    static_cast<UStringValue*>(ranged->findValue("name"))->changeText("Bridge");
    EXPECT_STREQ(range->getName(), "Bridge");
    EXPECT_EQ(undoText(), "Rename Marker");
    static_cast<TTimeValue*>(ranged->findValue("start"))->setTimeAndNotify(TTime(gSecondsDomain, 12.0));
    EXPECT_NEAR(start(range), 12.0, 1e-9);
    // A move keeps the length, so the range now runs from 12 to 14 s.
    EXPECT_NEAR(length(range), 2.0, 1e-9);
    EXPECT_EQ(undoText(), "Move Events");
    static_cast<TTimeValue*>(ranged->findValue("end"))->setTimeAndNotify(TTime(gSecondsDomain, 15.0));
    // Setting the end resizes the range: 15 - 12 = 3 s.
    EXPECT_NEAR(length(range), 3.0, 1e-9);
    EXPECT_EQ(undoText(), "Size Events");
    // The length field counts in the marker's own units.
    const double half = range->getLength() / 6.0;
    // The range is 3 s long at this point, so a sixth of its stored length is 0.5 s. The sixth has
    // to be taken after the end was edited.
    static_cast<MRelativeTimeValue*>(ranged->findValue("length"))->changeValue(half);
    EXPECT_NEAR(length(range), 0.5, 1e-9);
    EXPECT_EQ(undoDepth(), 4);
    ranged->release();
}

}} // namespace
} // namespace lumetra
