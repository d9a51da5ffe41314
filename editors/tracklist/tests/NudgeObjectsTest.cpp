// Keyboard edits of the project window's objects: nudges by one snap unit, a range
// jumping to the next event edge, and the selection moved to the transport position.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/timeview/PRangeSelection.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "platform/ui/Events.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UScrollViewAccess.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs the keyboard edits on selected events or on a range and compares the resulting times. The
// fixture sets a snap unit of one second, so a nudge should change a time by exactly 1.0 unless a
// limit stops it. Tests select events through the object selection, or replace it with a range
// through selectRange(), and then send a "Nudge" or "Edit" action. Called as a query, the same
// action only reports whether the command is available, with 1 or -1, and changes nothing.
class NudgeObjectsTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(3);
        editor->getSnapValue()->setValue(3); // one-second steps
    }
    int32_t nudge(const char* name, bool query = false) { return act("Nudge", name, query); }
    PRangeSelection* selectRange(double a, double b, int32_t first, int32_t last)
    {
        // The new range takes the place of the list's object selection, so commands sent
        // afterwards act on the range. The pointer is returned for reading only; the caller does
        // not release it.
        auto* range = new PRangeSelection(view, list->getScale());
        range->setRange(seconds(a), seconds(b));
        range->setTracks(first, last);
        view->setSelection(range);
        return range;
    }
    int32_t scrollPosition() const
    {
        // The scroll position comes in units, so it is multiplied by the unit size to compare with
        // pixel distances. A unit below 1 counts as 1, and -1 stands for no scroll position at
        // all.
        auto* scroller = dynamic_cast<UScrollViewAccess*>(view->getScrollView());
        int32_t position = 0, unit = 0;
        if (!scroller || !scroller->getScrollPosition(UScrollViewAccess::kHorizontal, position, unit))
            return -1;
        return position * std::max(unit, 1);
    }
};

TEST_F(NudgeObjectsTest, EachNameMovesItsEdgeByOneStep)
{
    // The expected times below are written for a step of 1.0, so a different unit ends the test
    // here instead of failing in each case.
    ASSERT_EQ(scale->getSnapUnitLength(), 1.0);
    struct Case {
        const char* name;
        double start, end;
    };
    double base = 0.0;
    for (const Case& c : {Case{"Left", 9.0, 13.0}, Case{"Right", 11.0, 15.0}, Case{"Start Left", 9.0, 14.0},
                          Case{"Start Right", 11.0, 14.0}, Case{"End Left", 10.0, 13.0},
                          Case{"End Right", 10.0, 15.0}}) {
        SCOPED_TRACE(c.name);
        // Undo leaves the events on the tracks, so each case works 20 s further on. In the first,
        // base is 20, the events run from 30 to 34 and "Left" must give 29 to 33.
        base += 20.0; // each case clear of the last
        auto* a = addEvent(tracks[0], base + 10.0, 4.0);
        auto* b = addEvent(tracks[1], base + 10.0, 4.0);
        selection->add(a);
        selection->add(b);
        // The query comes before the real call. If it moved anything, the events would end up two
        // steps away.
        EXPECT_EQ(nudge(c.name, true), 1);
        ASSERT_EQ(nudge(c.name), 1);
        for (MEvent* e : {static_cast<MEvent*>(a), static_cast<MEvent*>(b)}) {
            EXPECT_DOUBLE_EQ(e->getStart(), base + c.start);
            // The end is checked along with the start: "Start Left" has to lengthen the event from
            // 4 to 5 to keep its end at 14, while "Left" keeps the length.
            EXPECT_DOUBLE_EQ(e->getStart() + e->getLength(), base + c.end);
        }
        // A single undo must bring back the events on both tracks, so the nudge of a selection is
        // one undoable edit.
        root->getActionProcessor()->undo();
        EXPECT_EQ(a->getStart(), base + 10.0);
        EXPECT_EQ(b->getLength(), 4.0);
        selection->removeAll();
    }
    EXPECT_EQ(nudge("Up"), -1);
}

TEST_F(NudgeObjectsTest, LeftStopsTheEarliestEventAtZeroAndIsRefusedThere)
{
    // Starting one step less a half, exactly one step and a half more than one step from 0.
    struct Case {
        double first;
        double landed;
    };
    int32_t row = 0;
    for (const Case& c : {Case{0.5, 0.0}, Case{1.0, 0.0}, Case{1.5, 0.5}}) {
        SCOPED_TRACE(c.first);
        addRowsAndSelection(0);
        tracks.push_back(addTrack("A"));
        tracks.push_back(addTrack("B"));
        row += 2;
        // The fixture made tracks 0 to 2, so the first round, with row at 2, uses the new tracks 3
        // and 4. Each case thus starts on empty tracks.
        auto* first = addEvent(tracks[size_t(row + 1)], c.first, 1.0);
        auto* later = addEvent(tracks[size_t(row + 2)], 5.0, 1.0);
        selection->add(first);
        selection->add(later);
        ASSERT_EQ(nudge("Left"), 1);
        EXPECT_DOUBLE_EQ(first->getStart(), c.landed);
        // The later event moves by what the earliest really moved. From 0.5 the step shrinks to
        // 0.5 and the later event lands on 4.5; from 1.0 and 1.5 the step is whole and it lands on
        // 4.0.
        EXPECT_DOUBLE_EQ(later->getStart(), 5.0 - (c.first - c.landed));
        if (c.landed == 0.0) {
            // With the earliest event on 0 no shift is left, so the nudge is refused and the later
            // event does not creep closer.
            EXPECT_EQ(nudge("Left"), -1);
            EXPECT_DOUBLE_EQ(later->getStart(), 5.0 - c.first);
        }
        selection->removeAll();
    }
    addRowsAndSelection(0);
    // A position-locked event at 0 does not hold the others back.
    auto* pinned = addEvent(tracks[0], 0.0, 1.0);
    pinned->setFlag(MEvent::kPositionLocked, true);
    auto* free = addEvent(tracks[1], 3.0, 1.0);
    selection->add(pinned);
    selection->add(free);
    ASSERT_EQ(nudge("Left"), 1);
    EXPECT_EQ(pinned->getStart(), 0.0);
    EXPECT_EQ(free->getStart(), 2.0);
}

TEST_F(NudgeObjectsTest, EdgesStayWithinTheirLimitsAndTimeStretchRefusesThem)
{
    auto* event = addEvent(tracks[0], 10.0, 0.5);
    selection->add(event);
    // A whole step would put the start at 11.0, beyond the end at 10.5. It stops on the end, which
    // leaves an event of length 0.
    ASSERT_EQ(nudge("Start Right"), 1);
    EXPECT_DOUBLE_EQ(event->getStart(), 10.5); // the latest start is the end
    view->setSizingMode(2);
    EXPECT_EQ(nudge("End Right"), -1);
    EXPECT_EQ(nudge("Start Left"), -1);
    // Sizing mode 2 refuses only the edge nudges. Moving the whole event does not change its
    // length and still works.
    ASSERT_EQ(nudge("Right"), 1);
    EXPECT_DOUBLE_EQ(event->getStart(), 11.5);
}

TEST_F(NudgeObjectsTest, LockedRowsAndEventsStay)
{
    auto* onLocked = addEvent(tracks[0], 10.0, 2.0);
    auto* sizeLocked = addEvent(tracks[1], 10.0, 2.0);
    auto* free = addEvent(tracks[2], 10.0, 2.0);
    // The lock on the track stops both sizing and moving of its event, whereas the size lock on
    // the second event stops only sizing, so "Right" still moves it to 11.
    tracks[0]->setFlag(MEvent::kPositionLocked, true);
    sizeLocked->setFlag(MEvent::kSizeLocked, true);
    for (MEvent* e : {static_cast<MEvent*>(onLocked), static_cast<MEvent*>(sizeLocked), static_cast<MEvent*>(free)})
        selection->add(e);
    ASSERT_EQ(nudge("End Right"), 1);
    EXPECT_EQ(onLocked->getLength(), 2.0);
    EXPECT_EQ(sizeLocked->getLength(), 2.0);
    EXPECT_EQ(free->getLength(), 3.0);
    ASSERT_EQ(nudge("Right"), 1);
    EXPECT_EQ(onLocked->getStart(), 10.0);
    EXPECT_EQ(sizeLocked->getStart(), 11.0);
}

TEST_F(NudgeObjectsTest, ANudgeOntoANeighbourRemovesItUnlessShiftIsHeld)
{
    tracks[0]->operations.overlaps = true;
    auto* mover = addEvent(tracks[0], 10.0, 1.0);
    addEvent(tracks[0], 11.5, 0.25);
    addEvent(tracks[0], 12.5, 0.25);
    selection->add(mover);
    auto count = [this] {
        size_t n = 0;
        MAccessor* accessor = tracks[0]->getNode()->createAccessor(MAccessor::kRead);
        while (accessor->next())
            ++n;
        accessor->release();
        return n;
    };
    host.keyDown(ui::kKeyShift);
    ASSERT_EQ(nudge("Right"), 1); // 11 .. 12 over the first neighbour
    EXPECT_EQ(count(), 3u);
    host.keyUp(ui::kKeyShift);
    // The first neighbour was already covered by the earlier step with Shift held. It goes now
    // too, so the removal looks at the event's whole new span of 11 to 13 and not just at the
    // second that was added.
    ASSERT_EQ(nudge("End Right"), 1); // 11 .. 13 over both
    EXPECT_EQ(count(), 1u);
}

TEST_F(NudgeObjectsTest, AWideSelectionScrollsByOneStepANarrowOneComesIntoView)
{
    // One snap step is one second, so this pixel width of a second is also the expected scroll
    // distance.
    const int32_t pps = pixelOf(1.0) - pixelOf(0.0);
    auto* wide = addEvent(tracks[0], 0.0, 200.0);
    selection->add(wide);
    const int32_t before = scrollPosition();
    // Rules out the -1 that scrollPosition() gives on failure, which would spoil the difference
    // below.
    ASSERT_GE(before, 0);
    ASSERT_EQ(nudge("Right"), 1);
    EXPECT_EQ(scrollPosition() - before, pps);
    selection->removeAll();
    auto* narrow = addEvent(tracks[1], 300.0, 1.0);
    selection->add(narrow);
    ASSERT_EQ(nudge("Right"), 1);
    URect visible;
    ASSERT_TRUE(view->getVisibleRect(visible));
    // Only the horizontal extent matters, so the rectangle is one pixel high and starts at the
    // visible top. The event now runs from 301 to 302.
    EXPECT_TRUE(visible.contains(URect(pixelOf(301.0), visible.top, pixelOf(302.0), visible.top + 1)));
}

TEST_F(NudgeObjectsTest, ARangeJumpsToTheNearestEventEdge)
{
    snapper->setMode(PSnapper::kEvents);
    addEvent(tracks[1], 2.0, 3.0);  // 2 .. 5
    addEvent(tracks[1], 4.0, 4.0);  // 4 .. 8
    addEvent(tracks[1], 12.0, 1.0); // 12 .. 13
    // From 6.0 this edge would be nearer than the 8.0 that the first case expects, so it shows up
    // at once if row 0 were searched.
    addEvent(tracks[0], 6.5, 1.0);  // another row: not searched
    struct Case {
        double start;
        const char* name;
        double landed;
    };
    // Only an edge strictly beyond the range's start counts: from 8.0 the next is 12.0, and from
    // 4.0 to the left it is 2.0. With no edge left, the range stays where it is on the right
    // (13.0) and goes to 0 on the left (1.5).
    for (const Case& c : {Case{6.0, "Right", 8.0}, Case{8.0, "Right", 12.0}, Case{13.0, "Right", 13.0},
                          Case{4.5, "Left", 4.0}, Case{4.0, "Left", 2.0}, Case{1.5, "Left", 0.0}}) {
        SCOPED_TRACE(c.start);
        PRangeSelection* range = selectRange(c.start, c.start + 1.0, 1, 2);
        ASSERT_EQ(act("Nudge", c.name, true), 1);
        ASSERT_EQ(act("Nudge", c.name), 1);
        EXPECT_DOUBLE_EQ(range->getStart().convertInto(gSecondsDomain), c.landed);
        // The end follows the start, so the range keeps its length of 1.0 and its end does not
        // look for an edge itself.
        EXPECT_DOUBLE_EQ(range->getEnd().convertInto(gSecondsDomain), c.landed + 1.0);
    }
}

TEST_F(NudgeObjectsTest, MoveToCursorKeepsTheDistancesAndPutsTheSnapPointOnTheCursor)
{
    auto* leader = addEvent<SnapEvent>(tracks[0], 10.0, 4.0);
    leader->snap = 1.0;
    auto* follower = addEvent(tracks[1], 13.0, 2.0);
    auto* pinned = addEvent(tracks[2], 11.0, 2.0);
    pinned->setFlag(MEvent::kPositionLocked, true);
    EXPECT_EQ(act("Edit", "Move to Cursor", true), -1); // nothing selected
    for (MEvent* e : {static_cast<MEvent*>(leader), static_cast<MEvent*>(follower), static_cast<MEvent*>(pinned)})
        selection->add(e);
    editor->setTransportPosition(seconds(21.0));
    EXPECT_EQ(act("Edit", "Move to Cursor", true), 1);
    ASSERT_EQ(act("Edit", "Move to Cursor"), 1);
    // The leader's snap point is 10.0 + 1.0 = 11.0, so the shift to the cursor is 10.0 and the
    // follower goes from 13.0 to 23.0.
    EXPECT_DOUBLE_EQ(leader->getStart(), 20.0);
    EXPECT_DOUBLE_EQ(follower->getStart(), 23.0);
    EXPECT_EQ(pinned->getStart(), 11.0);
    // The earliest snap point already on the cursor and the follower too: disabled.
    selection->remove(follower);
    // The pinned event is still selected and is not on the cursor, but as it cannot move it does
    // not make the command available.
    EXPECT_EQ(act("Edit", "Move to Cursor", true), -1);
    // Before 0 the leader stops at 0.
    editor->setTransportPosition(seconds(0.5));
    // The snap point on 0.5 would need a start of -0.5.
    ASSERT_EQ(act("Edit", "Move to Cursor"), 1);
    EXPECT_EQ(leader->getStart(), 0.0);
}

}} // namespace
} // namespace lumetra::testing
