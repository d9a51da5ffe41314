// The end of an edge drag in the project window: start and end edges of the dragged
// object and the selection sized by one offset, within every member's limits, as one
// undoable "Size Events".

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "foundation/containers/CmLinkedList.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "platform/ui/Events.h"
#include "ui/draw/UGeometry.h"

#include <cmath>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Moves a split time to the next whole second (as a zero crossing would).
class CrossingEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    // The copy keeps this class and with it the adjustment below.
    CmObject* clone() const override { return new CrossingEvent(*this); }
    bool adjustSplitTime(const MContext&, double& time) override
    {
        // The time is changed in place: 14.5 becomes 15, and a whole second stays as it is.
        time = std::ceil(time);
        return true;
    }
};

// The snapper with "Snap to Zero Crossing" on.
class CrossingSnapper : public PSnapper {
public:
    using PSnapper::PSnapper;
    bool isZeroCrossingSnap() override { return true; }
};

// Builds "Size" actions as an edge drag would leave them and compares the resulting starts,
// lengths and offsets. sizeAction() turns the pixel distances of a Drag into an old and a new
// rectangle, size() performs the action and releases it unless the caller keeps it, and shifted()
// gives the expected time by the same trip through pixels. Where several events are sized, the
// offset is measured at the dragged object's edge and applied to all members alike.
class SizeObjectsTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(3);
        editor->getSnapValue()->setValue(0);
    }
    // Shift is let go here too, because a failed ASSERT may leave a test before its own keyUp.
    // This comes before the base tear-down, as the host belongs to the fixture.
    void TearDown() override
    {
        host.keyUp(ui::kKeyShift);
        TrackViewListTest::TearDown();
    }
    // Calls fill this by position, so {0, pps, true} moves the right edge and sizes the selection.
    // Changing the order of the fields would silently change those calls.
    struct Drag {
        int32_t left = 0;  // pixels the left edge moved
        int32_t right = 0; // pixels the right edge moved
        bool selection = false;
        bool noSnapping = true;
    };
    // Only the difference between the rectangles carries the drag: left = 5 gives 105 to 200
    // against 100 to 200. Flags that are off are left out instead of being set to 0. The caller
    // releases the action.
    GAction* sizeAction(MEvent* object, const Drag& drag, CmLinkedList* additional = nullptr)
    {
        auto* action = new GAction("Edit", "Size");
        if (object)
            action->addAttribute("Object", object, false);
        action->addAttribute("OldSize", new URect(100, 0, 200, 10), true);
        action->addAttribute("NewSize", new URect(100 + drag.left, 0, 200 + drag.right, 10), true);
        if (drag.selection)
            action->addIntAttribute("SizeSelection", 1);
        if (drag.noSnapping)
            action->addIntAttribute("No Snapping", 1);
        if (additional)
            action->addAttribute("Additional Objects", additional, false);
        return action;
    }
    // With kept set, the action outlives the call so its attributes can be read, and the caller
    // must release it.
    int32_t size(MEvent* object, const Drag& drag, CmLinkedList* additional = nullptr, GAction** kept = nullptr)
    {
        GAction* action = sizeAction(object, drag, additional);
        const int32_t answer = act(action);
        if (kept)
            *kept = action;
        else
            action->release();
        return answer;
    }
    // The time dx pixels from a time, as the list computes it without snapping.
    double shifted(double seconds, int32_t dx) const
    {
        TTime t(gSecondsDomain, 0.0);
        // The distance is added in pixels and then turned back into a time, so rounding to the
        // pixel grid is part of the expected value. Adding dx / pixelsPerSecond() to the seconds
        // could miss it slightly.
        scale->pixelToTime(pixelOf(seconds) + dx, t);
        return t.convertInto(gSecondsDomain);
    }
    int32_t pixelsPerSecond() const { return pixelOf(1.0) - pixelOf(0.0); }
    // Walks the track's node afresh on each call, so removed events are no longer counted.
    size_t countOf(MTrackEvent* track) const
    {
        size_t n = 0;
        MAccessor* accessor = track->getNode()->createAccessor(MAccessor::kRead);
        while (accessor->next())
            ++n;
        accessor->release();
        return n;
    }
};

TEST_F(SizeObjectsTest, NormalSizingKeepsTheContentAndMovingContentsShiftsIt)
{
    const int32_t pps = pixelsPerSecond();
    ASSERT_GT(pps, 2);
    struct Case {
        int32_t mode;
        bool startEdge;
        double offsetPerSecond; // the content offset's change per second of edge change
    };
    // Each case on a row of its own, at its own time.
    const Case cases[] = {{0, true, 1.0}, {1, true, 0.0}, {0, false, 0.0}, {1, false, -1.0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        view->setSizingMode(c.mode);
        // Starts at 10, 20, 30 and 40 keep the 5 second events apart even where a row is used
        // twice.
        const double start = 10.0 + 10.0 * double(i);
        auto* event = addEvent(tracks[i % 3], start, 5.0);
        const double edge = c.startEdge ? start : start + 5.0;
        // Measured at the edge that is dragged, because the rounding to pixels depends on where
        // the edge lies.
        const double moved = shifted(edge, 2 * pps) - edge;
        ASSERT_EQ(size(event, {c.startEdge ? 2 * pps : 0, c.startEdge ? 0 : 2 * pps}), 1);
        EXPECT_DOUBLE_EQ(event->getStart(), c.startEdge ? start + moved : start);
        EXPECT_DOUBLE_EQ(event->getStart() + event->getLength(), c.startEdge ? start + 5.0 : start + 5.0 + moved);
        // Contents sit at start minus offset. In mode 0 a start moved 2 seconds later raises the
        // offset by 2, so they stay put. In mode 1 the offset stays and they follow the start;
        // with the end edge it falls by 2 and they follow the end.
        EXPECT_DOUBLE_EQ(event->getOffset(), c.offsetPerSecond * moved);
    }
    // Both edges at once: each lands where it was dragged.
    view->setSizingMode(0);
    auto* both = addEvent(tracks[0], 100.0, 5.0);
    const double start = shifted(100.0, 2 * pps);
    const double end = shifted(105.0, pps);
    ASSERT_EQ(size(both, {2 * pps, pps}), 1);
    EXPECT_DOUBLE_EQ(both->getStart(), start);
    EXPECT_DOUBLE_EQ(both->getStart() + both->getLength(), end);
}

TEST_F(SizeObjectsTest, TheStartStopsAtTheLatestStartOfEveryMember)
{
    // The start dragged to one pixel before, onto and one pixel past the end of the
    // shorter selected event: everything stops where that event ends.
    const int32_t pps = pixelsPerSecond();
    struct Case {
        int32_t dx;
        bool limited;
    };
    double base = 10.0;
    for (const Case& c : {Case{2 * pps - 1, false}, Case{2 * pps, true}, Case{2 * pps + 1, true}}) {
        SCOPED_TRACE(c.dx);
        // The passes use 30, 50 and 70, clear of the events that earlier passes leave on the rows.
        base += 20.0;
        auto* dragged = addEvent(tracks[0], base, 6.0);
        auto* shorter = addEvent(tracks[1], base, 2.0);
        selection->add(dragged);
        selection->add(shorter);
        // The shorter event lasts 2 seconds, so 2 * pps pixels reach its end. One pixel less is
        // free, and from there on the start stays at base + 2, which leaves that event with no
        // length.
        const double expected = c.limited ? base + 2.0 : shifted(base, c.dx);
        ASSERT_EQ(size(dragged, {c.dx, 0, true}), 1);
        EXPECT_DOUBLE_EQ(dragged->getStart(), expected);
        EXPECT_DOUBLE_EQ(shorter->getStart(), expected);
        EXPECT_DOUBLE_EQ(dragged->getStart() + dragged->getLength(), base + 6.0); // the end stays
        // Otherwise the next pass would size these two as well and take their limits into account.
        selection->removeAll();
    }
}

TEST_F(SizeObjectsTest, OnlyTheMembersAreSizedAndPointEventsNever)
{
    auto* dragged = addEvent(tracks[0], 10.0, 4.0);
    auto* selected = addEvent(tracks[1], 20.0, 4.0);
    auto* extra = addEvent(tracks[2], 30.0, 4.0);
    auto* marker = addEvent<PointEvent>(tracks[2], 12.0, 0.0);
    auto* untouched = addEvent(tracks[2], 40.0, 4.0);
    selection->add(dragged);
    selection->add(selected);
    selection->add(marker);
    auto* additional = new CmLinkedList();
    // Neither dragged nor selected, so it is a member only through "Additional Objects".
    additional->add(extra);
    const int32_t pps = pixelsPerSecond();
    ASSERT_EQ(size(dragged, {0, pps, true}, additional), 1);
    // Taken at the dragged event's end of 14 and expected unchanged for the events ending at 24
    // and 34: one offset for all, not a pixel conversion for each.
    const double delta = shifted(14.0, pps) - 14.0;
    EXPECT_DOUBLE_EQ(dragged->getLength(), 4.0 + delta);
    EXPECT_DOUBLE_EQ(selected->getLength(), 4.0 + delta);
    EXPECT_DOUBLE_EQ(extra->getLength(), 4.0 + delta);
    EXPECT_EQ(marker->getLength(), 0.0);
    EXPECT_EQ(untouched->getLength(), 4.0);
    // Without "SizeSelection" only the dragged object changes.
    ASSERT_EQ(size(dragged, {0, pps}), 1);
    // The dragged event has now grown twice, the selected one once.
    EXPECT_GT(dragged->getLength(), selected->getLength());
    additional->removeAll();
    additional->release();
}

TEST_F(SizeObjectsTest, RefusalsLeaveEverythingAsItWas)
{
    auto* event = addEvent(tracks[0], 10.0, 4.0);
    // Never added to a track, so the test releases it itself at the end.
    auto* elsewhere = new TestEvent(1.0, 1.0); // on no row
    selection->add(event);
    GAction* action = sizeAction(event, {0, 8});
    EXPECT_EQ(act(action, true), -1); // never a menu command
    action->release();
    EXPECT_EQ(size(nullptr, {0, 8}), -1);
    EXPECT_EQ(size(elsewhere, {0, 8}), -1);
    // Put together by hand, since sizeAction() adds both rectangles in every case.
    action = new GAction("Edit", "Size");
    action->addAttribute("Object", event, false);
    action->addAttribute("OldSize", new URect(0, 0, 10, 10), true);
    EXPECT_EQ(act(action), -1); // no "NewSize"
    action->release();
    struct Case {
        uint16_t trackFlag;
        int32_t mode;
        int32_t answer;
    };
    // A locked track refuses; a position-locked one only where contents move.
    for (const Case& c : {Case{MEvent::kSizeLocked, 0, -1}, Case{MEvent::kPositionLocked, 1, -1},
                          Case{MEvent::kPositionLocked, 2, -1}}) {
        SCOPED_TRACE(c.mode);
        tracks[0]->setFlags(c.trackFlag);
        view->setSizingMode(c.mode);
        EXPECT_EQ(size(event, {0, 8}), c.answer);
        EXPECT_EQ(event->getLength(), 4.0);
        // Mode 2 would leave its trace here and not in the length, so both are checked.
        EXPECT_TRUE(tracks[0]->operations.stretched.empty());
    }
    tracks[0]->setFlags(0);
    elsewhere->release();
}

TEST_F(SizeObjectsTest, TimeStretchAppliesNoLimitsAndMarksTheAction)
{
    view->setSizingMode(2);
    auto* event = addEvent(tracks[0], 10.0, 2.0);
    selection->add(event);
    GAction* action = nullptr;
    // Far past the end: a plain size would stop at the latest start.
    ASSERT_EQ(size(event, {5 * pixelsPerSecond(), 0}, nullptr, &action), 1);
    // Once performed, the action carries this mark in place of the drag's own attributes, which
    // are gone.
    EXPECT_EQ(action->getIntAttribute("Time Stretched"), 1);
    for (const char* gone : {"Object", "NewSize", "OldSize"})
        EXPECT_EQ(action->getAttribute(gone), nullptr) << gone;
    action->release();
    ASSERT_EQ(tracks[0]->operations.stretched.size(), 1u);
    // The record holds a stretched start edge as a negated time, hence the minus sign.
    EXPECT_DOUBLE_EQ(-tracks[0]->operations.stretched[0], shifted(10.0, 5 * pixelsPerSecond()));
}

TEST_F(SizeObjectsTest, ZeroCrossingAdjustsTheObjectOnlyWhenSizedAlone)
{
    auto* crossing = new CrossingSnapper(unit);
    editor->setSnapper(crossing);
    // The editor keeps its own hold on the snapper, so the creation reference can go.
    crossing->release();
    auto* event = addEvent<CrossingEvent>(tracks[0], 10.0, 4.0);
    auto* other = addEvent<CrossingEvent>(tracks[1], 10.0, 4.0);
    selection->add(event);
    selection->add(other);
    // About half a second: the end moves from 14 to near 14.5, which the adjustment lifts to 15.
    const int32_t dx = pixelsPerSecond() / 2;
    ASSERT_EQ(size(event, {0, dx, false, false}), 1);
    EXPECT_DOUBLE_EQ(event->getStart() + event->getLength(), 15.0);
    ASSERT_EQ(size(event, {0, dx, true, false}), 1);
    // Sized along with the selection, the other event ends near 14.5 and isn't lifted to a whole
    // second.
    EXPECT_NE(std::fmod(other->getStart() + other->getLength(), 1.0), 0.0);
    // "No Snapping" turns the adjustment off.
    const double before = event->getStart() + event->getLength();
    ASSERT_EQ(size(event, {0, dx, false, true}), 1);
    EXPECT_DOUBLE_EQ(event->getStart() + event->getLength(), shifted(before, dx));
}

TEST_F(SizeObjectsTest, OverlapsAreRemovedUnlessShiftIsHeld)
{
    // Lets this row take part in overlap removal; the neighbour lies at 13 to 14.
    tracks[0]->operations.overlaps = true;
    auto* event = addEvent(tracks[0], 10.0, 2.0);
    addEvent(tracks[0], 13.0, 1.0);
    host.keyDown(ui::kKeyShift);
    // The event now ends near 15 and covers its neighbour, yet both stay while Shift is down.
    ASSERT_EQ(size(event, {0, 3 * pixelsPerSecond()}), 1);
    EXPECT_EQ(countOf(tracks[0]), 2u);
    host.keyUp(ui::kKeyShift);
    // One more second without Shift, to about 16, and the covered neighbour goes.
    ASSERT_EQ(size(event, {0, pixelsPerSecond()}), 1);
    EXPECT_EQ(countOf(tracks[0]), 1u);
}

TEST_F(SizeObjectsTest, OneUndoRestoresEveryEdge)
{
    auto* a = addEvent(tracks[0], 10.0, 4.0);
    auto* b = addEvent(tracks[1], 20.0, 4.0);
    selection->add(a);
    selection->add(b);
    ASSERT_EQ(size(a, {-pixelsPerSecond(), 0, true}), 1);
    EXPECT_LT(a->getStart(), 10.0);
    EXPECT_LT(b->getStart(), 20.0);
    // A single undo has to bring back both events, so their changes must belong to one step.
    root->getActionProcessor()->undo();
    // Compared exactly, as undo must bring back the old values without any rounding from the pixel
    // conversion.
    EXPECT_EQ(a->getStart(), 10.0);
    EXPECT_EQ(b->getStart(), 20.0);
    EXPECT_EQ(b->getLength(), 4.0);
}

}} // namespace
} // namespace lumetra::testing
