// The signature row: its geometry and hits, bar snapping, adding, deleting and moving
// signatures with their undo steps, and the editor's "selectedBar" following the selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/mastertrack/PSignatureView.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MContext.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MRootUpdater.h"
#include "model/MSignatureTrackEvent.h"
#include "model/commands/MCommand.h"
#include "transport/TGTransport.h"
#include "transport/values/TTempoValue.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// 24 ticks a pixel: a 4/4 bar is 80 pixels wide.
constexpr double kTicksPerPixel = 24.0;
// In ticks. The tests count in this unit: a 3/4 bar is 1440, and column 80 is 1920 / 24.
constexpr int32_t kBar = 1920;

// Gives each test a root with only its 4/4 at 0, a bars-and-beats scale, and a row 800 pixels wide
// that stands in no window. The view has no controller until a test sets one, and each edit
// through the row lands in the root's own history.
class SignatureViewTest : public WindowTest {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        auto* node = new MListNode("root");
        root = new MRoot(nullptr, "song");
        root->setNode(node);
        node->release();
        node->setRoot(root);
        root->setLength(600.0);
        root->setFlag(MRoot::kUnattached, false);
        scale = new PTimeScale();
        scale->setMaps(root->getTempoMap(), root->getSignatureMap());
        scale->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
        scale->setResolution(kTicksPerPixel);
        view = new PSignatureView(URect(0, 0, 800, 20), root);
        view->setTimeScale(scale);
    }
    void TearDown() override
    {
        view->release();
        scale->release();
        // The recorded commands refer to events of the root, so the history is emptied while the
        // root still exists.
        root->getActionProcessor()->clear();
        root->getNode()->setRoot(nullptr);
        root->release();
        MModelServices::resetForTesting();
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    void deliver() const { root->getUpdater()->processUpdates(root, 1); }
    // Signatures after the first (4/4 at 0), straight into the track.
    void add(int32_t position, int16_t numerator, int16_t denominator)
    {
        // Writing through the accessor records no undo step, so the step counts in the tests cover
        // only what the row itself did.
        MSignatureTrackAccessor writer(root->getSignatureTrack()->getSignatureNode(), MAccessor::kWrite);
        // A failed assertion leaves only this helper, not the test that called it; the test is
        // marked as failed but goes on.
        ASSERT_TRUE(writer.insert(new MTimeSignatureEvent(position, numerator, denominator)));
    }
    // "position n/d" of each signature, separated by spaces.
    std::string map() const
    {
        // A new root gives "0 4/4", and with a 3/4 one bar later the text is "0 4/4 1920 3/4". One
        // comparison thus covers number, order, position and fraction.
        std::string text;
        for (MTimeSignatureEvent* e : view->signatures())
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            text += (text.empty() ? "" : " ") + std::to_string(e->getPosition()) + " " +
                    std::to_string(e->getNumerator()) + "/" + std::to_string(e->getDenominator());
#pragma GCC diagnostic pop
        return text;
    }
    // Index 0 is the first signature. An index past the end throws and does not read beyond the
    // list.
    MTimeSignatureEvent* at(int32_t index) const { return view->signatures().at(size_t(index)); }
    void select(std::initializer_list<MTimeSignatureEvent*> events)
    {
        GSelection* selection = view->getSelection();
        // The old selection is dropped first, so an empty list simply clears it.
        selection->removeAll();
        for (MTimeSignatureEvent* event : events)
            selection->add(event);
    }
    std::string undoText() { return history().getUndoAction() ? history().getUndoAction()->getDescription().text() : ""; }
    // Sends the view an edit action as a menu would and returns the answer. With an object the
    // action names its target; without one the view goes by the selection. The action is kept in
    // lastAction so a test can read what the view put on it, so dropAction() must come before the
    // next edit or the reference is lost.
    int32_t edit(const char* name, CmObject* object = nullptr)
    {
        auto* action = new GAction("Edit", name);
        if (object)
            action->setAttribute("Object", object, true);
        const int32_t answer = sendActionToView(view, action);
        lastAction = action;
        return answer;
    }
    void dropAction()
    {
        if (lastAction)
            lastAction->release();
        lastAction = nullptr;
    }

    MRoot* root = nullptr;
    PTimeScale* scale = nullptr;
    PSignatureView* view = nullptr;
    GAction* lastAction = nullptr;
};

TEST_F(SignatureViewTest, EventRectangleBoundsTheHit)
{
    add(2 * kBar, 3, 4);
    const int32_t x = view->tickToPixel(2 * kBar);
    ASSERT_EQ(x, 160);
    // The area is 150 to 190 across and 1 to 19 down. The left and top edges belong to it and the
    // right and bottom ones do not, so column 150 hits and column 190 misses.
    const URect r = view->eventRect(x);
    EXPECT_EQ(r, URect(x - 10, 1, x + 30, 19));
    struct Row {
        UPoint point;
        bool hit;
    } rows[] = {
        {{x - 11, 10}, false}, {{x - 10, 10}, true}, {{x - 9, 10}, true},
        {{x + 29, 10}, true},  {{x + 30, 10}, false}, {{x + 31, 10}, false},
        {{x, 0}, false},       {{x, 1}, true},        {{x, 18}, true}, {{x, 19}, false},
    };
    // The comparison is with the second signature, so the row counts as a miss both when nothing
    // is found and when another signature is.
    for (const Row& row : rows)
        EXPECT_EQ(view->findEventAtPoint(row.point) == at(1), row.hit) << row.point.x << "," << row.point.y;
    URect got;
    EXPECT_TRUE(view->getObjectRect(at(1), got));
    EXPECT_EQ(got, r);
    EXPECT_FALSE(view->getObjectRect(root->getNode(), got));
}

TEST_F(SignatureViewTest, BarSnappingGoesUpFromHalfABar)
{
    // Halves count up. In the 4/4 bar the half is 960, so 959 stays at 0 and 960 goes to 1920. In
    // the 3/4 bars it is 720, so 2639 stays at 1920 and 2640 goes to 3360.
    add(kBar, 3, 4); // 3/4 bars of 1440 ticks from 1920 on
    struct Row {
        int32_t ticks;
        int32_t bar;
    } rows[] = {
        {959, 0}, {960, kBar}, {961, kBar},
        {kBar + 719, kBar}, {kBar + 720, kBar + 1440}, {kBar + 721, kBar + 1440},
    };
    for (const Row& row : rows)
        EXPECT_EQ(view->nearestBarStart(row.ticks, nullptr), row.bar) << row.ticks;
    // Without the 3/4 the 4/4 grid holds there.
    EXPECT_EQ(view->nearestBarStart(kBar + 720, at(1)), kBar);
    // The second argument is a signature to leave out of the grid. Without the 3/4, 2640 is only
    // 720 into a bar of 1920 and falls back, while 2880 reaches the half and goes up to 3840. A
    // move needs this so that the signature does not snap to its own bars.
    EXPECT_EQ(view->nearestBarStart(kBar + 960, at(1)), 2 * kBar);
}

TEST_F(SignatureViewTest, OptionClickBetweenBarsAddsAFourFourAtTheNearestBar)
{
    GSelectTool tool;
    tool.setModifiers(UKeyCode::kOption);
    // Column 118 + 2 is 2880 ticks: a bar and a half, which goes up to bar 3.
    GManipulator* manip = view->findObjectAt(&tool, UPoint(118, 10));
    ASSERT_NE(manip, nullptr);
    EXPECT_TRUE(manip->apply());
    manip->release();
    EXPECT_EQ(map(), "0 4/4 3840 4/4");
    EXPECT_EQ(undoText(), "Add Signature");
    // The selection is read after the updates are delivered. In the second click below, where the
    // signature is already there, it is selected at once without them.
    deliver();
    ASSERT_EQ(view->selectedSignatures().size(), 1u);
    EXPECT_EQ(view->selectedSignatures()[0]->getPosition(), 3840);

    // Again on the same bar: no second signature there, the one there is selected.
    select({});
    // Column 130 + 2 is 3168 ticks, past the middle of the second bar, so it snaps to 3840 again,
    // where a signature already stands.
    manip = view->findObjectAt(&tool, UPoint(130, 10));
    ASSERT_NE(manip, nullptr);
    manip->release();
    EXPECT_EQ(map(), "0 4/4 3840 4/4");
    EXPECT_EQ(history().countUndoActions(), 1);
    ASSERT_EQ(view->selectedSignatures().size(), 1u);
    EXPECT_EQ(view->selectedSignatures()[0], at(1));

    // Without the option key an empty spot starts nothing of the row's own.
    tool.setModifiers(0);
    EXPECT_EQ(view->findObjectAt(&tool, UPoint(300, 10)), nullptr);
    tool.setModifiers(UKeyCode::kShift);
    EXPECT_EQ(view->findObjectAt(&tool, UPoint(300, 10)), nullptr);

    GDrawTool pen;
    // The pen needs no option key. Column 318 + 2 is 7680 ticks, exactly a bar start.
    manip = view->findObjectAt(&pen, UPoint(318, 10));
    ASSERT_NE(manip, nullptr);
    // The manipulator is released without apply(), yet the signature is in the map: findObjectAt()
    // itself does the adding.
    manip->release();
    EXPECT_EQ(map(), "0 4/4 3840 4/4 7680 4/4");
    history().undo();
    EXPECT_EQ(map(), "0 4/4 3840 4/4");
}

TEST_F(SignatureViewTest, TheFirstSignatureStaysAndIsNotDeleted)
{
    GSelectTool tool;
    // Column 2 lies in the area of the first signature, so the click selects it. The manipulator
    // returned takes the click but has no move to carry out.
    GManipulator* manip = view->findObjectAt(&tool, UPoint(2, 10));
    ASSERT_NE(manip, nullptr);
    EXPECT_FALSE(manip->apply()) << "a null manipulator without flag";
    manip->release();
    ASSERT_EQ(view->selectedSignatures().size(), 1u);
    EXPECT_EQ(view->selectedSignatures()[0], at(0));

    // Deletion is tried both ways, by selection and by naming the object. Each must be turned down
    // with 0 and leave no undo step.
    EXPECT_EQ(edit("Delete"), 0);
    dropAction();
    EXPECT_EQ(edit("Delete", at(0)), 0);
    dropAction();
    EXPECT_EQ(map(), "0 4/4");
    EXPECT_EQ(history().countUndoActions(), 0);

    // A release on another bar moves nothing either: the first is never moved.
    PSignatureMoveManip move(view, UPoint(0, 10), at(0));
    // Column 160 + 2 is 3888 ticks and would snap to 3840, so only the rule for the first
    // signature keeps it at 0.
    move.finish(UPoint(160, 0));
    EXPECT_EQ(map(), "0 4/4");
}

TEST_F(SignatureViewTest, DeleteRemovesTheSelectedButTheFirstInOneStep)
{
    add(kBar, 3, 4);
    add(kBar + 1440, 2, 4);
    // The first signature is selected on purpose: the deletion has to skip it and still remove the
    // other two.
    select({at(0), at(1), at(2)});
    EXPECT_EQ(edit("Delete"), 1);
    dropAction();
    EXPECT_EQ(map(), "0 4/4");
    EXPECT_EQ(undoText(), "Delete Signatures");
    EXPECT_EQ(history().countUndoActions(), 1);
    // Both signatures went in one step, so a single undo has to bring both back with their old
    // positions and fractions.
    history().undo();
    EXPECT_EQ(map(), "0 4/4 1920 3/4 3360 2/4");

    // One object named by the action: its command rides on the action.
    EXPECT_EQ(edit("Delete", at(2)), 1);
    // The command is read from the action the test still holds, so this has to come before
    // dropAction().
    auto* command = dynamic_cast<MCommand*>(lastAction->getAttribute("Command"));
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->getClassName(), "MRemoveCommand");
    EXPECT_STREQ(lastAction->getDescription().text(), "Remove Signature");
    dropAction();
    // The root's node is not a signature, so there is nothing to delete and the answer is 0.
    EXPECT_EQ(edit("Delete", root->getNode()), 0);
    dropAction();
}

TEST_F(SignatureViewTest, SelectAllAndNone)
{
    add(kBar, 3, 4);
    EXPECT_EQ(edit("Select All"), 2);
    dropAction();
    // Select All takes in the first signature too, although Delete would leave it where it is.
    EXPECT_EQ(view->selectedSignatures().size(), 2u);
    EXPECT_EQ(edit("Select None"), 2);
    dropAction();
    EXPECT_TRUE(view->selectedSignatures().empty());
}

TEST_F(SignatureViewTest, MoveSnapsToBarsAndRecordsOnlyARealChange)
{
    add(kBar, 3, 4);
    add(3 * kBar, 2, 4); // bar 1 is 4/4, bar 2 onwards 3/4 from 1920, the 2/4 at 5760
    // A move changes the event itself and does not replace it, so this pointer stays good through
    // the moves and the undo at the end.
    MTimeSignatureEvent* moved = at(1);
    struct Row {
        // Column 116 + 2 is 2832 ticks, 912 past 1920 and so under the half of 960: back to 1920.
        // Column 118 + 2 is 2880, just on the half, and goes up to 3840.
        int32_t releaseX; // column of the release; +2 is where the signature goes
        int32_t position;
        bool recorded;
    } rows[] = {
        // Under half a 4/4 bar right of 1920 (the moved 3/4 is left out of the grid).
        {116, kBar, false},
        {118, 2 * kBar, true},
    };
    for (const Row& row : rows) {
        const int32_t steps = history().countUndoActions();
        PSignatureMoveManip move(view, UPoint(80, 10), moved);
        move.finish(UPoint(row.releaseX, 0));
        EXPECT_EQ(moved->getPosition(), row.position) << row.releaseX;
        // Steps are counted as a difference for each row, because the history is shared by all of
        // them. A release that leaves the signature on its own bar must add none.
        EXPECT_EQ(history().countUndoActions() - steps, row.recorded ? 1 : 0) << row.releaseX;
    }
    EXPECT_EQ(undoText(), "Move Signature");
    deliver();
    ASSERT_EQ(view->selectedSignatures().size(), 1u);
    EXPECT_EQ(view->selectedSignatures()[0], moved);

    // Onto the bar of another signature: left where it was, nothing recorded.
    const std::string before = map();
    const int32_t steps = history().countUndoActions();
    PSignatureMoveManip onto(view, UPoint(160, 10), moved);
    // The 2/4 at 5760 is at column 240. Two less, made up by the 2 the move adds, lands exactly on
    // its bar, where a second signature may not go.
    onto.finish(UPoint(view->tickToPixel(at(2)->getPosition()) - 2, 0));
    EXPECT_EQ(map(), before);
    EXPECT_EQ(history().countUndoActions(), steps);

    // Only one move was recorded, so one undo takes the signature from 3840 back to 1920.
    history().undo();
    EXPECT_EQ(moved->getPosition(), kBar);
}

TEST_F(SignatureViewTest, SelectedBarFollowsExactlyOneSelectedSignature)
{
    auto* context = new MEditContext(root, root->getNode());
    auto* unit = new PMasterTrackEditController(context);
    view->setController(unit);
    auto* bar = view->getSelectedBar();
    ASSERT_NE(bar, nullptr);
    // The view takes the unit's own value object, so what is typed into it in the editor reaches
    // the row directly.
    EXPECT_EQ(bar, unit->getValue("selectedBar"));
    EXPECT_FALSE(bar->isEnabled());
    add(kBar, 3, 4);

    select({at(1)});
    view->syncSelectedBar();
    // Changes of a value are announced later, so they are flushed here. Only then does a step
    // count of 0 prove that showing 3/4 was not taken for an edit.
    FDependencies::getTable().flushDeferred(bar);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->getNumerator(), 3);
    EXPECT_EQ(bar->getDenominator(), 4);
    EXPECT_EQ(history().countUndoActions(), 0) << "showing the signature changes nothing";

    // With one signature selected the same value works the other way: once the change is flushed,
    // the row writes 6/8 into the track as an undoable step.
    bar->setFraction(6, 8);
    FDependencies::getTable().flushDeferred(bar);
    EXPECT_EQ(map(), "0 4/4 1920 6/8");
    EXPECT_EQ(undoText(), "Modify Signature");
    deliver();
    ASSERT_EQ(view->selectedSignatures().size(), 1u);

    select({at(0), at(1)});
    view->syncSelectedBar();
    // Two selected signatures have no single fraction to show, so the value is disabled, and the
    // 2/4 set below must reach neither of them.
    EXPECT_FALSE(bar->isEnabled());
    bar->setFraction(2, 4);
    FDependencies::getTable().flushDeferred(bar);
    EXPECT_EQ(map(), "0 4/4 1920 6/8") << "two selected: the value changes no signature";

    // The view lets go of the unit's value before the unit is released. TearDown releases the view
    // and needs a live one, so a fresh view takes its place.
    view->setController(nullptr);
    view->release();
    view = new PSignatureView(URect(0, 0, 800, 20), root);
    unit->release();
    context->release();
}

TEST_F(SignatureViewTest, ACloneRetainsTheSignatureTrackAndTheSelectedBar)
{
    auto* context = new MEditContext(root, root->getNode());
    auto* unit = new PMasterTrackEditController(context);
    view->setController(unit);
    auto* bar = view->getSelectedBar();
    ASSERT_NE(bar, nullptr);
    // Gives the view a pending event, so the check on the copy compares a real pointer and not two
    // nulls.
    view->setEventToSelect(at(0));
    auto* track = static_cast<MEvent*>(root->getSignatureTrack());
    const int32_t trackCount = track->getRetainCount();
    const int32_t barCount = bar->getRetainCount();
    // What a view of its own takes of the track.
    auto* fresh = new PSignatureView(URect(0, 0, 800, 20), root);
    // How many references one view takes of the track is measured, not written down as a number.
    // The copy is then held to the same share.
    const int32_t viewShare = track->getRetainCount() - trackCount;
    fresh->release();
    // The trial view has to give back all it took, or the base count for the copy would be wrong.
    ASSERT_EQ(track->getRetainCount(), trackCount);
    ASSERT_GE(viewShare, 1);

    auto* copy = dynamic_cast<PSignatureView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "PSignatureView");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getSignatureTrack(), root->getSignatureTrack());
    EXPECT_EQ(copy->getSelectedBar(), bar);
    EXPECT_EQ(copy->getRoot(), root);
    EXPECT_EQ(copy->getEventToSelect(), at(0));
    EXPECT_EQ(copy->isSelectionShown(), view->isSelectionShown());
    EXPECT_EQ(copy->getTimeScale(), scale);
    EXPECT_EQ(copy->getFrame(), view->getFrame());
    EXPECT_EQ(track->getRetainCount(), trackCount + viewShare);
    EXPECT_EQ(bar->getRetainCount(), barCount + 1);
    // Its own time domain reads the same maps.
    add(1920, 3, 4);
    deliver();
    // The signature was added after the copy was made, so equal counts show that the copy reads
    // the track itself and not a list taken when it was cloned.
    EXPECT_EQ(copy->signatures().size(), view->signatures().size());
    copy->release();
    EXPECT_EQ(track->getRetainCount(), trackCount);
    EXPECT_EQ(bar->getRetainCount(), barCount);
    // The value is shared but has one owner, the source view. If the copy cleared that on its way
    // out, later edits of the value would no longer reach the row.
    EXPECT_EQ(bar->getOwner(), view) << "the copy's end leaves the source's value owned";

    view->setController(nullptr);
    view->release();
    view = new PSignatureView(URect(0, 0, 800, 20), root);
    view->setTimeScale(scale);
    unit->release();
    context->release();
}

}} // namespace
} // namespace lumetra::testing
