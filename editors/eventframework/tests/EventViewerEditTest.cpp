// The event viewer's nudges, sizing, locks, splits and vertical moves on an event selection
// over two parts, each one undo entry that undo and redo restore exactly.

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editors/eventframework/tests/EventViewerEditFixture.h"
#include "framework/GActionProcessor.h"
#include "editors/eventframework/PParamDialog.h"
#include "editors/timeview/PTimeEditController.h"
#include "framework/GSelection.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UValue.h"
#include "model/MEventOperations.h"
#include "transport/tests/TestMaps.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Each row nudges a (4 steps in, 2 long) and c (2 steps in, 2 long), which lie in different parts,
// and compares both with the same change. For "Start Left" a ends up at 3 steps with length 3.
TEST_F(EventViewerEditTest, EveryNudgeMovesItsEdgesByOneGridStepInEveryPart)
{
    struct Row {
        const char* name;
        // The end moves by the sum of the two: -1 and 1 for "Start Left" leave it in place, while
        // -1 and 0 for "Left" carry it along.
        double startSteps, lengthSteps; // the change of a and of c
    };
    for (const Row& row : {Row{"Left", -1, 0}, Row{"Right", 1, 0}, Row{"Start Left", -1, 1}, Row{"Start Right", 1, -1},
                           Row{"End Left", 0, -1}, Row{"End Right", 0, 1}}) {
        SCOPED_TRACE(row.name);
        select({a, c});
        // Taken anew for each row, though the values are the same each time, because
        // expectUndoable finishes with an undo.
        const Snapshot before = snapshot();
        EXPECT_EQ(nudge(row.name, true), 1);
        EXPECT_EQ(snapshot(), before) << "a query only answers";
        EXPECT_EQ(nudge(row.name), 1);
        EXPECT_NEAR(a->getStart(), (4 + row.startSteps) * g, 1e-9);
        EXPECT_NEAR(a->getLength(), (2 + row.lengthSteps) * g, 1e-9);
        EXPECT_NEAR(c->getStart(), (2 + row.startSteps) * g, 1e-9);
        EXPECT_NEAR(c->getLength(), (2 + row.lengthSteps) * g, 1e-9);
        EXPECT_EQ(b->getStart(), 8 * g) << "unselected events stay";
        expectUndoable(before, "Nudge");
        // expectUndoable insists on exactly one undo entry, so the history must be empty before
        // the next row.
        root->getActionProcessor()->clear();
    }
}

// The move is the smaller of one step and the room left of the earliest selected event, and both
// events take that same amount. With a at 0.5 steps, a goes to 0 and b from 8 to 7.5, so their
// distance holds.
TEST_F(EventViewerEditTest, ALeftMoveStopsAtTheStartOfTheEditedParts)
{
    struct Row {
        double earliest; // the earliest selected start, in steps from the data start
        int32_t answer;
        double moved; // by how many steps both moved
    };
    for (const Row& row : {Row{0.0, -1, 0.0}, Row{0.5, 1, 0.5}, Row{1.0, 1, 1.0}, Row{1.5, 1, 1.0}}) {
        SCOPED_TRACE(row.earliest);
        // Set directly rather than through an action, so it adds no undo entry; the snapshot must
        // follow it to count as the state before the nudge.
        a->setStart(row.earliest * g);
        select({a, b});
        const Snapshot before = snapshot();
        EXPECT_EQ(nudge("Left"), row.answer);
        EXPECT_NEAR(a->getStart(), (row.earliest - row.moved) * g, 1e-9);
        EXPECT_NEAR(b->getStart(), (8 - row.moved) * g, 1e-9);
        // With no room at all the nudge is refused as a whole: b stays too, although it could
        // move.
        if (row.answer == -1) {
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(undoCount(), 0);
        } else {
            expectUndoable(before, "Nudge");
        }
        root->getActionProcessor()->clear();
    }
    // A position-locked event at the data start holds nothing back.
    a->setStart(0.0);
    // Both events are still selected, and b is back at step 8 after the last undo. Unlocked, a
    // would have cut the move to nothing, as in the first row; locked, it is left out of the limit
    // and b goes the full step.
    a->setFlag(MEvent::kPositionLocked, true);
    EXPECT_EQ(nudge("Left"), 1);
    EXPECT_EQ(a->getStart(), 0.0);
    EXPECT_NEAR(b->getStart(), 7 * g, 1e-9);
}

// A lock takes an event out of the edit without refusing it for the rest, so the answer stays 1.
// Each nudge is undone before the next, which is why the expected values start again from the
// fixture's steps.
TEST_F(EventViewerEditTest, LockedAndLimitedEventsAreLeftOutAndTheOthersNudged)
{
    select({a, b, c});
    b->setFlag(MEvent::kPositionLocked, true);
    EXPECT_EQ(nudge("Right"), 1);
    EXPECT_NEAR(a->getStart(), 5 * g, 1e-9);
    EXPECT_EQ(b->getStart(), 8 * g) << "position-locked";
    EXPECT_NEAR(c->getStart(), 3 * g, 1e-9);
    root->getActionProcessor()->undo();

    // Normal sizing sizes a position-locked event's start; sizing that moves the contents does not.
    EXPECT_EQ(nudge("Start Left"), 1);
    EXPECT_NEAR(b->getStart(), 7 * g, 1e-9);
    root->getActionProcessor()->undo();
    // The same nudge on the same locked event, now under the other sizing: b keeps its start while
    // the unlocked a still goes from step 4 to 3.
    view->setSelectToolOption(1);
    EXPECT_EQ(nudge("Start Left"), 1);
    EXPECT_EQ(b->getStart(), 8 * g);
    EXPECT_NEAR(a->getStart(), 3 * g, 1e-9);
    root->getActionProcessor()->undo();
    view->setSelectToolOption(0);

    // From here a is size-locked and b is still position-locked; c shows that the nudge itself
    // ran, growing from 2 steps to 3.
    a->setFlag(MEvent::kSizeLocked, true);
    EXPECT_EQ(nudge("End Right"), 1);
    EXPECT_EQ(a->getLength(), 2 * g) << "size-locked";
    EXPECT_NEAR(c->getLength(), 3 * g, 1e-9);
    root->getActionProcessor()->undo();

    // An end already at its latest end takes no command: alone it leaves no undo entry.
    root->getActionProcessor()->clear();
    // Covers steps 6 to 7, and its latest end is always its present end, so it has no room to the
    // right but can be shortened.
    auto* fixed = new FixedEndEvent(6 * g, g, 3);
    static_cast<MListNode*>(contextA->getNode())->addEvent(fixed);
    view->names[fixed] = "fixed";
    select({fixed});
    const Snapshot before = snapshot();
    // Answers 1 although nothing changes, unlike a blocked "Left", which answers -1. Callers can't
    // read a change from the answer alone.
    EXPECT_EQ(nudge("End Right"), 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(nudge("End Left"), 1);
    // One step less would leave a length of 0 for this one-step event, so the edge stops 0.0001 s
    // after the start.
    EXPECT_NEAR(fixed->getLength(), 0.0 + 1e-4, 1e-9) << "shortened to the shortest length it allows";
}

// The rows refuse for different reasons: an unknown name, step mode for an edge, sizing option 2
// for an edge, and a vertical nudge without lanes. A query still answers 1 in all of them, so it
// tells nothing about whether the nudge will be carried out.
TEST_F(EventViewerEditTest, RefusedNudgesChangeNothingAndLeaveNoUndoEntry)
{
    select({a, c});
    struct Row {
        const char* name;
        uint32_t options, viewerFlags;
        int32_t sizing;
    };
    for (const Row& row : {Row{"Sideways", MEventViewer::kOffersNudge, 0, 0},
                           Row{"Start Left", MEventViewer::kOffersNudge, MTimeView::kStepMode, 0},
                           Row{"End Right", MEventViewer::kOffersNudge, MTimeView::kStepMode, 0},
                           Row{"End Right", MEventViewer::kOffersNudge, 0, 2},
                           Row{"Start Right", MEventViewer::kOffersNudge, 0, 2},
                           Row{"Top", MEventViewer::kOffersNudge | MEventViewer::kNoLanes, 0, 0},
                           Row{"Bottom", MEventViewer::kOffersNudge | MEventViewer::kNoLanes, 0, 0}}) {
        SCOPED_TRACE(row.name);
        view->setOptions(row.options);
        const uint32_t flags = view->getViewerFlags();
        // Added to the flags the view already has, and the saved value is put back below, so one
        // row's mode doesn't leak into the next.
        view->setViewerFlags(flags | row.viewerFlags);
        view->setSelectToolOption(row.sizing);
        const Snapshot before = snapshot();
        EXPECT_EQ(nudge(row.name, true), 1) << "a query answers 1";
        EXPECT_EQ(nudge(row.name), -1);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(undoCount(), 0);
        view->setViewerFlags(flags);
        view->setSelectToolOption(0);
    }
    // A move still runs in step mode and with time stretch sizing.
    view->setOptions(MEventViewer::kOffersNudge);
    // Sizing option 2 refused the edge nudges above, but "Right" shifts the whole event and isn't
    // held up by it.
    view->setSelectToolOption(2);
    EXPECT_EQ(nudge("Right"), 1);
    EXPECT_NEAR(a->getStart(), 5 * g, 1e-9);
}

// The two ways to move differ at the bounds. A nudge or a key move over several events leaves out
// the one that would pass a bound and moves the others; a single event asked to go too far stays
// where it is.
TEST_F(EventViewerEditTest, VerticalMovesStayWithinTheKeysAndAreOneUndoEntry)
{
    view->realVertical = true;
    select({a, b, c}); // keys 5, 9 (the largest) and 0
    Snapshot before = snapshot();
    EXPECT_EQ(nudge("Top"), 1);
    EXPECT_EQ(a->getVertical(), 6);
    EXPECT_EQ(b->getVertical(), 9) << "above the largest key it stays";
    EXPECT_EQ(c->getVertical(), 1);
    expectUndoable(before, "Top");
    root->getActionProcessor()->clear();

    before = snapshot();
    // Answers 0 even though the events move, where the nudge answered 1.
    EXPECT_EQ(send("Navigate", "Down", false), 0);
    EXPECT_EQ(a->getVertical(), 4);
    EXPECT_EQ(b->getVertical(), 8);
    EXPECT_EQ(c->getVertical(), 0) << "below 0 it stays";
    expectUndoable(before, "Move Vertical");
    root->getActionProcessor()->clear();

    // The bounds themselves are reachable, one past them is not.
    for (const auto& [steps, expected] : {std::pair{4, 9}, std::pair{3, 8}, std::pair{5, 5}, std::pair{-5, 0},
                                          std::pair{-4, 1}, std::pair{-6, 5}}) {
        // The event is on key 5 and the largest key is 9. Moving by 4 reaches 9, but 5 would be
        // key 10 and is refused outright rather than cut down to 9; likewise -5 reaches 0 and -6
        // does nothing.
        SCOPED_TRACE(steps);
        select({a});
        // The expected key 5 doubles as the mark for a refused move, since that is where the event
        // starts.
        EXPECT_EQ(view->moveVertical(steps, nullptr), expected != 5);
        EXPECT_EQ(a->getVertical(), expected);
        // A refused move left no entry, so there is nothing to take back; the others must be
        // undone for the next row to start from key 5.
        if (expected != 5)
            root->getActionProcessor()->undo();
    }
    EXPECT_EQ(undoCount(), 0);

    // Nothing selected, or no step, moves nothing.
    select({});
    EXPECT_FALSE(view->moveVertical(1, nullptr));
    select({a});
    EXPECT_FALSE(view->moveVertical(0, nullptr));
    EXPECT_EQ(undoCount(), 0);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Records the stretches it is asked for and makes no command.
class StretchRecorder : public MEventOperations {
public:
    // Notes the global time asked for and which edge it is. Returning true without adding to the
    // macro command lets the sizing count as handled while the event stays as it was.
    bool sizeStretched(MEvent*, const MContext&, MMacroCommand*, double global, bool fromEnd) override
    {
        calls.emplace_back(global, fromEnd);
        return true;
    }
    // In the order of the requests, so a test can match them with its own calls.
    std::vector<std::pair<double, bool>> calls;
};

class StretchEvent : public KeyEvent {
public:
    StretchEvent(double start, double length, StretchRecorder& recorder) : KeyEvent(start, length, 1), recorder_(&recorder) {}
    // The copy keeps the same recorder pointer, so stretches of a clone land in the same list.
    CmObject* clone() const override { return new StretchEvent(*this); }
    MEventOperations* getOperations() const override { return recorder_; }

private:
    // Borrowed from the test, not owned.
    StretchRecorder* recorder_;
};

// The view shows 8 px a second; the dragged rectangles only count by their edges.
class SizeEventsTest : public EventViewerEditTest {
protected:
    // Sends "Size" the way a drag would: an old rectangle from x 100 to 200 and a new one with its
    // edges shifted. An end of -8 pixels gives 100 .. 192, which is one second earlier. The answer
    // is returned, and what the handler left on the action is kept in stretched and leftover.
    int32_t size(MEvent* object, int32_t startPixels, int32_t endPixels, int32_t flags = 0, bool query = false)
    {
        auto* action = new GAction("Edit", "Size");
        action->setAttribute("OldSize", new URect(100, 0, 200, 10), true);
        action->setAttribute("NewSize", new URect(100 + startPixels, 0, 200 + endPixels, 10), true);
        // Passing null leaves the attribute out, which is how a test asks for a drag with no
        // event.
        if (object)
            action->setAttribute("Object", object, true);
        if (flags & kSelection)
            action->addIntAttribute("SizeSelection", 1);
        if (flags & kNoSnapping)
            action->addIntAttribute("No Snapping", 1);
        const int32_t answer = send("Edit", "Size", query, action);
        stretched = action->getIntAttribute("Time Stretched");
        // Read before the release below, after which the action may no longer be used. It is true
        // if the handler left any of the three behind.
        leftover = action->getAttribute("OldSize") || action->getAttribute("NewSize") || action->getAttribute("Object");
        action->release();
        return answer;
    }
    // Bits, so that they can be combined in one flags argument.
    static constexpr int32_t kSelection = 1, kNoSnapping = 2;
    int32_t stretched = 0;
    bool leftover = false;
};

// The event x runs from 4 to 6 s in part A. A shift of 8000 pixels is 1000 s, far past any limit,
// so those rows show where an edge stops: the start at 0 with length 6, or either edge 0.0001 s
// from the other. The snapped rows expect the same values, so snapping must not pull an edge off
// its limit.
TEST_F(SizeEventsTest, ADraggedEdgeSizesTheEventWithinItsLimits)
{
    auto* x = add(contextA, "x", 4.0, 2.0, 3);
    struct Row {
        const char* what;
        int32_t startPixels, endPixels, flags;
        double start, length; // local, afterwards
    };
    for (const Row& row : {Row{"start a second left", -8, 0, kNoSnapping, 3.0, 3.0},
                           Row{"start far left, snapped", -8000, 0, 0, 0.0, 6.0},
                           Row{"start far left, unsnapped", -8000, 0, kNoSnapping, 0.0, 6.0},
                           Row{"start past the end", 8000, 0, kNoSnapping, 6.0 - 1e-4, 1e-4},
                           Row{"end a second left", 0, -8, kNoSnapping, 4.0, 1.0},
                           Row{"end a second right", 0, 8, kNoSnapping, 4.0, 3.0},
                           Row{"end before the start", 0, -8000, kNoSnapping, 4.0, 1e-4},
                           Row{"end before the start, snapped", 0, -8000, 0, 4.0, 1e-4}}) {
        SCOPED_TRACE(row.what);
        select({x});
        const Snapshot before = snapshot();
        EXPECT_EQ(size(x, row.startPixels, row.endPixels, row.flags), 1);
        EXPECT_FALSE(leftover) << "the drag's attributes leave the action";
        EXPECT_EQ(stretched, 0);
        EXPECT_NEAR(x->getStart(), row.start, 1e-9);
        EXPECT_NEAR(x->getLength(), row.length, 1e-9);
        expectUndoable(before, "Size Events");
        root->getActionProcessor()->clear();
    }
}

// Dragging the end left by 8 pixels asks for one second less. The 0.5 s event can give up just
// 0.4999 s before it reaches the shortest length, so that becomes the amount for both, and the 3 s
// event ends at 2.5001 s.
TEST_F(SizeEventsTest, TheSelectionSizesTogetherByTheAmountTheTightestEventAllows)
{
    auto* longer = add(contextA, "long", 10.0, 3.0, 2);
    auto* shorter = add(contextB, "short", 1.0, 0.5, 2);
    select({longer, shorter});
    const Snapshot before = snapshot();
    EXPECT_EQ(size(longer, 0, -8, kSelection | kNoSnapping), 1);
    EXPECT_NEAR(shorter->getLength(), 0.0001, 1e-9) << "the short one keeps the shortest length";
    EXPECT_NEAR(longer->getLength(), 3.0 - 0.4999, 1e-9) << "both lose the same amount";
    EXPECT_EQ(a->getLength(), 2 * g) << "unselected events stay";
    expectUndoable(before, "Size Events");

    // Without "SizeSelection" only the dragged event changes.
    root->getActionProcessor()->clear();
    // The undo above restored both lengths, so this starts from 3 s again. With the short event
    // out of the edit nothing limits the drag, and the full second comes off.
    EXPECT_EQ(size(longer, 0, -8, kNoSnapping), 1);
    EXPECT_NEAR(longer->getLength(), 2.0, 1e-9);
    EXPECT_EQ(shorter->getLength(), 0.5);
}

// A query answers -1, while a real edit with nothing to do answers 0. None of these may leave an
// entry in the history.
TEST_F(SizeEventsTest, QueriesMissingAttributesAndNoChangeCommitNothing)
{
    auto* x = add(contextA, "x", 4.0, 2.0, 3);
    select({x});
    const Snapshot before = snapshot();
    EXPECT_EQ(size(x, 0, -8, 0, true), -1) << "a query";
    EXPECT_EQ(size(nullptr, 0, -8), 0) << "no dragged event";
    EXPECT_EQ(size(x, 0, 0), 0) << "no edge moved";
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(undoCount(), 0);
    // Brings the start to 0 so that the next drag has no room left. Clearing the history
    // afterwards makes the final count speak for that last drag alone.
    EXPECT_EQ(size(x, -8000, 0, kNoSnapping), 1);
    root->getActionProcessor()->clear();
    EXPECT_EQ(size(x, -8, 0, kNoSnapping), 0) << "a start at 0 cannot go further left";
    EXPECT_EQ(undoCount(), 0);
}

// Equal ticks are not equal seconds here. With tick 4800 at 5 s, the first stretch runs at 960
// ticks a second and the slower one at 480, so 960 more ticks add 1 s before the change but 2 s
// after it.
TEST_F(SizeEventsTest, OnAMusicalRulerEventsUnderDifferentTemposChangeByTheSameTicks)
{
    // 120 bpm up to 5 s (tick 4800), 60 bpm after it.
    auto* tempo = new test::TestTempoMap(120.0);
    tempo->setTempoChange(4800.0, 60.0);
    auto* signatures = new TConstantSignatureMap();
    PTimeScale* scale = view->getTimeScale();
    scale->setBarsBeatsLinear(tempo, signatures);
    ASSERT_TRUE(scale->isBarsBeatsLinear());
    auto* early = add(contextA, "early", 2.0, 1.0, 1);
    auto* late = add(contextA, "late", 10.0, 1.0, 1);
    // Local seconds can go straight in because part A starts at 0.
    const auto ticks = [&](double seconds) { return tempo->secondsToTicks(seconds); };
    select({early, late});
    const Snapshot before = snapshot();
    EXPECT_EQ(size(early, 0, 40, kSelection | kNoSnapping), 1);
    // Compares with the ends before the drag: 2 + 1 = 3 s for early and 10 + 1 = 11 s for late.
    const double earlyTicks = ticks(early->getStart() + early->getLength()) - ticks(3.0);
    const double lateTicks = ticks(late->getStart() + late->getLength()) - ticks(11.0);
    EXPECT_GT(earlyTicks, 0.0);
    EXPECT_NEAR(lateTicks, earlyTicks, 1e-6);
    // Rules out the simpler result of adding the same number of seconds to both, which would leave
    // their lengths equal.
    EXPECT_GT(std::abs(late->getLength() - early->getLength()), 0.1) << "not the same seconds";
    expectUndoable(before, "Size Events");
    // Takes the ruler off the two maps before the test gives up its references to them.
    scale->setTimeLinear();
    tempo->release();
    signatures->release();
}

// Under sizing option 2 the edge is handed to the event's operations as a global time, already
// held within its limits. Since the recorder changes nothing, all three drags start from the same
// 34 .. 36 s.
TEST_F(SizeEventsTest, ATimeStretchAsksTheOperationsAndStillKeepsALengthAndAStartAtZero)
{
    StretchRecorder recorder;
    auto* x = new StretchEvent(4.0, 2.0, recorder); // part B: 34 .. 36 s
    static_cast<MListNode*>(contextB->getNode())->addEvent(x);
    view->names[x] = "x";
    view->setSelectToolOption(2);
    select({x});
    const Snapshot before = snapshot();
    EXPECT_EQ(size(x, 0, -8, kNoSnapping), 1);
    EXPECT_EQ(stretched, 1);
    EXPECT_EQ(size(x, 0, -8000, kNoSnapping), 1);
    EXPECT_EQ(size(x, -80000, 0, kNoSnapping), 1);
    ASSERT_EQ(recorder.calls.size(), 3u);
    // The end at 36 s less the 8 pixels, which are one second.
    EXPECT_NEAR(recorder.calls[0].first, 35.0, 1e-9);
    EXPECT_TRUE(recorder.calls[0].second) << "the end";
    EXPECT_NEAR(recorder.calls[1].first, 34.0001, 1e-9) << "the shortest length";
    // The limit is global 0 and not 30 s, where part B begins: the start of a stretch may be asked
    // to go before its own part.
    EXPECT_NEAR(recorder.calls[2].first, 0.0, 1e-9) << "never before 0";
    EXPECT_FALSE(recorder.calls[2].second) << "the start";
    EXPECT_EQ(snapshot(), before) << "the operations made no command";
    view->setSelectToolOption(0);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Answers the lock dialog from a hook that runs as it opens. The test sets answer to the wanted
// boxes and reads in shown which boxes were ticked beforehand, both as bits: 1 position, 2 size, 4
// the other lock.
class LockEventsTest : public EventViewerEditTest {
protected:
    void SetUp() override
    {
        EventViewerEditTest::SetUp();
        // setOptions takes the whole set, so the nudge option of the base fixture is given again
        // along with the locks.
        view->setOptions(MEventViewer::kOffersNudge | MEventViewer::kOffersLocks);
        PParamDialog::setOpenHookForTesting(&onOpen, this);
    }
    // The hook holds a pointer to this fixture, so it must be taken away before the fixture is
    // gone.
    ~LockEventsTest() override { PParamDialog::setOpenHookForTesting(nullptr, nullptr); }
    // The dialog's boxes as it opened, then set to the answer.
    static void onOpen(PParamDialog* dialog, void* data)
    {
        auto* test = static_cast<LockEventsTest*>(data);
        // Walks the view tree level by level, with the dialog itself as the starting point but not
        // in the list. The order matters because a box's place in it decides its bit.
        std::vector<UView*> children, pending{dialog};
        while (!pending.empty()) {
            UView* view = pending.front();
            pending.erase(pending.begin());
            std::vector<UView*> inner;
            view->getChildren(inner);
            children.insert(children.end(), inner.begin(), inner.end());
            pending.insert(pending.end(), inner.begin(), inner.end());
        }
        int32_t bit = 1;
        test->shown = 0;
        for (UView* child : children)
            if (auto* check = dynamic_cast<UCheckBox*>(child)) {
                // The ticked state is read before the next statement overwrites it with the
                // answer.
                if (check->getValue()->getValue())
                    test->shown |= bit;
                check->getValue()->changeValue((test->answer & bit) ? 1 : 0);
                bit <<= 1;
            }
    }
    // Masks out flags such as selected, so that comparisons see just the three locks.
    static uint16_t locks(const MEvent* event)
    {
        return event->getFlags() & (MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOtherLocked);
    }
    // The hook starts its count at 0, so a value of -1 means that no dialog has opened.
    int32_t shown = -1, answer = 0;
};

// Only a has a lock at first, and the dialog still opens with the size box ticked for the whole
// selection. The answer then replaces the locks instead of adding to them: 1 leaves a
// position-locked and no longer size-locked. With no box ticked the entry is named as an unlock.
TEST_F(LockEventsTest, TheDialogStartsFromEveryLockOfTheSelectionAndSetsTheChosenOnes)
{
    select({a, c});
    EXPECT_EQ(send("Edit", "Lock", true), 1);
    a->setFlag(MEvent::kSizeLocked, true);
    struct Row {
        int32_t answer;
        uint16_t flags;
        const char* description;
    };
    for (const Row& row : {Row{7, MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOtherLocked, "Lock Events"},
                           Row{1, MEvent::kPositionLocked, "Lock Events"}, Row{0, 0, "Unlock Events"}}) {
        SCOPED_TRACE(row.answer);
        answer = row.answer;
        const Snapshot before = snapshot();
        // The key goes in before the command, because the command doesn't return until the dialog
        // has been closed.
        host.key(ui::kKeyReturn);
        EXPECT_EQ(send("Edit", "Lock", false), 1);
        // The same on each row, as expectUndoable has put the size lock of a back.
        EXPECT_EQ(shown, 2) << "the size lock of a";
        EXPECT_EQ(locks(a), row.flags);
        EXPECT_EQ(locks(c), row.flags) << "every selected event ends with the chosen locks";
        expectUndoable(before, row.description);
        root->getActionProcessor()->clear();
    }
    // Cancelled: nothing changes.
    answer = 7;
    // The hook still ticks all three boxes here, so the unchanged snapshot shows that cancelling
    // throws the boxes' new state away.
    const Snapshot before = snapshot();
    host.key(ui::kKeyEscape);
    EXPECT_EQ(send("Edit", "Lock", false), -1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(undoCount(), 0);

    // Unlock clears the three locks without asking.
    a->setFlag(MEvent::kPositionLocked | MEvent::kOtherLocked, true);
    // Reset so that it can show the hook did not run. With its size lock from above, a now has all
    // three locks.
    shown = -1;
    EXPECT_EQ(send("Edit", "Unlock", false), 1);
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(locks(a), 0);
    EXPECT_EQ(lastDescription(), "Unlock Events");

    select({});
    EXPECT_EQ(send("Edit", "Lock", true), 0);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A split comes back as an action to perform, not as a finished edit: answer 2 means that the
// caller has to hand it to the action processor.
class SplitEventsTest : public EventViewerEditTest {
protected:
    // Performs the split; a split (answer 2) is performed and kept as the editor's
    // action manager takes it.
    int32_t split(const char* name, bool query = false)
    {
        auto* action = new GAction("Edit", name);
        const int32_t answer = send("Edit", name, query, action);
        if (answer == 2)
            root->getActionProcessor()->perform(action);
        // Copied before the release, since the text belongs to the action.
        description = action->getDescription().text();
        action->release();
        return answer;
    }
    int32_t countIn(MEditContext* context) { return static_cast<MListNode*>(context->getNode())->getEventCount(); }
    std::string description;
};

// One cut through an event makes two of it, so the part's event count grows by one for each event
// cut. That is how the test tells whether one event was split or two.
TEST_F(SplitEventsTest, TheCursorCutsTheSelectedEventsFirstAndEveryEventWhenNoneIsCut)
{
    // a 8 .. 12 s and x 9 .. 13 s in part A, both under a cursor at 10 s; only a selected.
    add(contextA, "x", 9.0, 4.0, 1);
    view->getTimeEditController()->setTransportPosition(TTime(gSecondsDomain, 10.0));
    select({a});
    const int32_t before = countIn(contextA);
    EXPECT_EQ(split("Split At Cursor", true), 1);
    EXPECT_EQ(countIn(contextA), before) << "a query only answers";
    EXPECT_EQ(split("Split At Cursor"), 2);
    EXPECT_EQ(description, "Split at Cursor");
    EXPECT_EQ(countIn(contextA), before + 1) << "only the selected event was cut";
    ASSERT_EQ(undoCount(), 1);
    root->getActionProcessor()->undo();
    EXPECT_EQ(countIn(contextA), before);
    root->getActionProcessor()->clear();

    // No selected event under the cursor: every event there is cut.
    select({b});
    // The selected b lies at 16 .. 18 s, away from the cursor, so the split falls back to a and x,
    // which both cover 10 s: two more events.
    EXPECT_EQ(split("Split At Cursor"), 2);
    EXPECT_EQ(countIn(contextA), before + 2);
    root->getActionProcessor()->undo();
    EXPECT_EQ(countIn(contextA), before);
    root->getActionProcessor()->clear();

    // Nothing under the cursor.
    view->getTimeEditController()->setTransportPosition(TTime(gSecondsDomain, 19.5));
    // Nothing in part A reaches 19.5 s. The query answers -1 here, but the command itself answers
    // 0.
    EXPECT_EQ(split("Split At Cursor", true), -1);
    EXPECT_EQ(split("Split At Cursor"), 0);
    EXPECT_EQ(undoCount(), 0);
}

// Both locators fall inside a, which becomes 8 .. 9, 9 .. 11 and 11 .. 12 s, two events more than
// before.
TEST_F(SplitEventsTest, TheLocatorsCutOneEventIntoThreeAndInTheWrongOrderNothing)
{
    select({a}); // 8 .. 12 s
    const int32_t before = countIn(contextA);
    setLocators(9.0, 11.0);
    EXPECT_EQ(split("Split Loop"), 2);
    EXPECT_EQ(description, "Split Loop");
    EXPECT_EQ(countIn(contextA), before + 2);
    root->getActionProcessor()->undo();
    EXPECT_EQ(countIn(contextA), before);
    root->getActionProcessor()->clear();

    setLocators(11.0, 9.0);
    // With the left locator after the right one even the query answers 0, unlike the -1 of a
    // cursor that meets no event.
    EXPECT_EQ(split("Split Loop", true), 0);
    EXPECT_EQ(split("Split Loop"), 0);
    EXPECT_EQ(countIn(contextA), before);
    EXPECT_EQ(undoCount(), 0);
}

}} // namespace
} // namespace lumetra::testing
