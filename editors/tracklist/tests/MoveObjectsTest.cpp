// The end of a drag of selected objects in the track view list: moves and copies by time
// and by rows, onto other tracks and new ones, as one undoable edit.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "model/MVirtualGroup.h"
#include "platform/ui/Events.h"
#include "ui/draw/UGeometry.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Builds "Edit" actions that describe a finished drag and checks where the selected events end up.
// The fixture starts with three rows and an object selection. A test fills the tracks, selects
// events and calls drop(), which turns times and rows into pixel points, packs them into an action
// and returns the list's answer: 1 when the edit was made, -1 when it was refused. Results are
// then read back from the track nodes through eventsOf() and startsOf(), not from the view. Tests
// that need row views for tracks added meanwhile must call rebuild() first.
class MoveObjectsTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(3);
        editor->getSnapValue()->setValue(0); // exact times unless a test snaps
    }
    void TearDown() override
    {
        // An ASSERT that fails between keyDown and keyUp leaves the test body at once. Letting go
        // of Shift here covers that path too, and it has to come before the base class tears down.
        host.keyUp(ui::kKeyShift);
        TrackViewListTest::TearDown();
    }
    // A drag from (time, row) to (time, row), the outline's top on a row.
    int32_t drop(const char* name, double fromTime, int32_t fromRow, double toTime, int32_t toRow, int32_t packRow,
                 bool light = false)
    {
        // fromRow and toRow give the row shift, while packRow is the row of the topmost selected
        // object. The two differ when the drag is grabbed on a lower object.
        GAction* action = new GAction("Edit", name);
        // The 3 pixels put the point inside the row instead of on the border it shares with the
        // row above.
        action->addAttribute("Origin", new UPoint(pixelOf(fromTime), rowTop(fromRow) + 3), true);
        action->addAttribute("Destination", new UPoint(pixelOf(toTime), rowTop(toRow) + 3), true);
        URect pack(0, rowTop(packRow), 10, rowTop(packRow + 1));
        // pack is a local variable passed by address, so the attribute is taken off again before
        // the action is released and no pointer to this stack frame stays behind.
        action->addAttribute("Pack Size", &pack, false);
        if (light)
            action->addIntAttribute("LightCopy", 1);
        const int32_t answer = act(action);
        action->removeAttribute("Pack Size");
        action->release();
        return answer;
    }
    std::vector<MEvent*> eventsOf(MTrackEvent* track) const
    {
        // The pointers are collected in the accessor's order without sorting, so comparisons with
        // a literal list also check the order of the events in the node.
        std::vector<MEvent*> out;
        MAccessor* accessor = track->getNode()->createAccessor(MAccessor::kRead);
        while (MEvent* e = accessor->next())
            out.push_back(e);
        accessor->release();
        return out;
    }
    std::vector<double> startsOf(MTrackEvent* track) const
    {
        std::vector<double> out;
        for (MEvent* e : eventsOf(track))
            out.push_back(e->getStart());
        return out;
    }
};

// The grab offset does not count: the drag starts at 2.5, half a second into the first event, yet
// that event starts at 6.5 and not at 6.0. The second moves by the same 4.5, from 5.0 to 9.5.
TEST_F(MoveObjectsTest, AMoveInTimeKeepsTheDistancesAndStopsAtZero)
{
    auto* first = addEvent<SnapEvent>(tracks[0], 2.0, 1.0);
    auto* second = addEvent(tracks[0], 5.0, 1.0);
    selection->add(first);
    selection->add(second);
    EXPECT_EQ(drop("Move", 2.5, 0, 6.5, 0, 0), 1);
    EXPECT_EQ(first->getStart(), 6.5);
    EXPECT_EQ(second->getStart(), 9.5);
    // With a snap point 1 s in, the snap point lands on the drop time; before 0 the
    // earliest object stops at 0 and the other keeps its distance.
    first->snap = 1.0;
    // The start becomes 5.0 - 1.0 = 4.0, a shift of -2.5 that also takes the second event from 9.5
    // to 7.0.
    EXPECT_EQ(drop("Move", 7.0, 0, 5.0, 0, 0), 1);
    EXPECT_EQ(first->getStart(), 4.0);
    // The snap point on 0 would mean a start of -1.0. The shift is cut from -5.0 to -4.0 for both
    // events, so the second goes from 7.0 to 3.0 and the distance of 3.0 survives.
    EXPECT_EQ(drop("Move", 5.0, 0, 0.0, 0, 0), 1);
    EXPECT_EQ(first->getStart(), 0.0);
    EXPECT_EQ(second->getStart(), 3.0);
}

TEST_F(MoveObjectsTest, ASnappedDropPutsTheSnapPointOnTheSnappedTime)
{
    editor->getSnapValue()->setValue(1);
    snapper->setMode(PSnapper::kGrid);
    auto* event = addEvent<SnapEvent>(tracks[0], 2.0, 4.0);
    event->snap = 1.5;
    selection->add(event);
    // The expected time takes the same route as the drop: 11.3 to a pixel, back to a time, then
    // through the snapper. Snapping 11.3 directly could differ, because the pixel rounds the time.
    TTime expected(gSecondsDomain, 0.0);
    scale->pixelToTime(pixelOf(11.3), expected);
    snapper->snapTime(expected, nullptr, 0);
    ASSERT_EQ(drop("Move", 3.0, 0, 11.3, 0, 0), 1);
    // The start is the snapped time less 1.5, so the sum is compared. The start itself need not
    // lie on the grid.
    EXPECT_DOUBLE_EQ(event->getStart() + 1.5, expected.convertInto(gSecondsDomain));
}

TEST_F(MoveObjectsTest, ADropWhereItStartedOrWithoutSelectionIsRefused)
{
    auto* event = addEvent(tracks[0], 2.0, 1.0);
    selection->add(event);
    // Same time and same row leave nothing to change, which is answered with -1 and not with an
    // edit that does nothing.
    EXPECT_EQ(drop("Move", 2.0, 0, 2.0, 0, 0), -1);
    GAction* query = new GAction("Edit", "Move");
    query->addAttribute("Destination", new UPoint(1, 1), true);
    EXPECT_EQ(act(query, true), -1); // only ever a drag result
    query->release();
    EXPECT_EQ(event->getStart(), 2.0);
}

TEST_F(MoveObjectsTest, TwoRowsDownFromTheSecondToLastRowMakesOneNewTrack)
{
    auto* a = addEvent(tracks[1], 2.0, 1.0);
    auto* b = addEvent(tracks[1], 4.0, 1.0);
    selection->add(a);
    selection->add(b);
    // With rows 0 to 2 present, row 3 is one past the last. Both events share that target, so one
    // like track is made for the two of them, as likesMade shows.
    ASSERT_EQ(drop("Move", 2.0, 1, 2.0, 3, 1), 1);
    EXPECT_EQ(tracks[1]->likesMade, 1);
    EXPECT_TRUE(eventsOf(tracks[1]).empty());
    // The new track has no row in the view until it is rebuilt, and getTrackView(3) needs that
    // row.
    rebuild();
    ASSERT_EQ(view->countTrackViews(), 4);
    MTrackEvent* made = view->getTrackView(3)->getTrackEvent();
    // The same pointers are expected: a move carries the event objects over and does not replace
    // them with copies.
    EXPECT_EQ(eventsOf(made), (std::vector<MEvent*>{a, b}));
    // A kind that makes no like track leaves those events where they are.
    auto* stays = new TestTrack("Stays", false);
    // The made track took row 3, so this one becomes row 4 after the rebuild, and the drop on row
    // 6 again points past the last row.
    root->getNode()->addEvent(stays);
    rebuild();
    auto* c = addEvent(stays, 1.0, 1.0);
    selection->removeAll();
    selection->add(c);
    // The answer is still 1 although the event could not go anywhere, so a caller cannot read 1 as
    // proof that an object changed its track.
    EXPECT_EQ(drop("Move", 1.0, 4, 1.0, 6, 4), 1);
    EXPECT_EQ(eventsOf(stays), std::vector<MEvent*>{c});
}

TEST_F(MoveObjectsTest, UpwardPastTheFirstRowTheOutlineStaysOnRowZero)
{
    auto* upper = addEvent(tracks[1], 2.0, 1.0);
    auto* lower = addEvent(tracks[2], 2.0, 1.0);
    selection->add(upper);
    selection->add(lower);
    // Grabbed on row 2, dropped on row 0: two rows up, limited to one by the outline's top.
    ASSERT_EQ(drop("Move", 2.0, 2, 2.0, 0, 1), 1);
    EXPECT_EQ(eventsOf(tracks[0]), std::vector<MEvent*>{upper});
    EXPECT_EQ(eventsOf(tracks[1]), std::vector<MEvent*>{lower});
    EXPECT_TRUE(eventsOf(tracks[2]).empty());
}

TEST_F(MoveObjectsTest, AnObjectTheDestinationCannotHoldRefusesTheWholeOperation)
{
    tracks[2]->operations.refusing = true;
    auto* plain = addEvent(tracks[1], 1.0, 1.0);
    // The refused event lies between two acceptable ones, so the test covers both an object
    // handled before the refusal and one that comes after it.
    auto* refused = addEvent<RefusedEvent>(tracks[1], 3.0, 1.0);
    auto* after = addEvent(tracks[1], 5.0, 1.0);
    selection->add(plain);
    selection->add(refused);
    selection->add(after);
    EXPECT_EQ(drop("Move", 1.0, 1, 1.0, 2, 1), -1);
    // The plain event would fit on the destination, but it stays as well: a refusal leaves neither
    // track partly changed.
    EXPECT_EQ(eventsOf(tracks[1]).size(), 3u);
    EXPECT_TRUE(eventsOf(tracks[2]).empty());
    // The copies made for the row and not placed yet are released (the leak check sees it).
    EXPECT_EQ(drop("Duplicate", 1.0, 1, 1.0, 2, 1), -1);
    EXPECT_EQ(eventsOf(tracks[1]).size(), 3u);
    EXPECT_TRUE(eventsOf(tracks[2]).empty());
}

TEST_F(MoveObjectsTest, LockedTracksAndPositionLockedEventsStay)
{
    auto* locked = addEvent(tracks[0], 1.0, 1.0);
    auto* pinned = addEvent(tracks[1], 1.0, 1.0);
    auto* free = addEvent(tracks[1], 3.0, 1.0);
    pinned->setFlag(MEvent::kPositionLocked, true);
    tracks[0]->setFlag(MEvent::kPositionLocked, true);
    selection->add(locked);
    selection->add(pinned);
    selection->add(free);
    // The shift is 4.0 - 1.0 = 3.0, measured from the selection's earliest start, though the
    // events at 1.0 stay put. The free event thus goes from 3.0 to 6.0 and not onto the drop time.
    // A lock on the track holds its events just as a lock on the event does.
    ASSERT_EQ(drop("Move", 1.0, 0, 4.0, 0, 0), 1);
    EXPECT_EQ(locked->getStart(), 1.0);
    EXPECT_EQ(pinned->getStart(), 1.0);
    EXPECT_EQ(free->getStart(), 6.0);
}

TEST_F(MoveObjectsTest, OverlapsAreRemovedUnlessShiftIsHeld)
{
    tracks[1]->operations.overlaps = true;
    auto* mover = addEvent(tracks[0], 2.0, 4.0);
    auto* covered = addEvent(tracks[1], 3.0, 1.0);
    selection->add(mover);
    host.keyDown(ui::kKeyShift);
    // The mover spans 2 to 6 and covers the event at 3 to 4. The modifier is read from the host's
    // key state, since the action carries no attribute for it.
    ASSERT_EQ(drop("Move", 2.0, 0, 2.0, 1, 0), 1);
    EXPECT_EQ(eventsOf(tracks[1]).size(), 2u); // shift: the covered event stays
    host.keyUp(ui::kKeyShift);
    // Bringing the mover back allows the same drop to be repeated with only the Shift key changed.
    ASSERT_EQ(drop("Move", 2.0, 1, 2.0, 0, 1), 1);
    EXPECT_EQ(eventsOf(tracks[0]), std::vector<MEvent*>{mover});
    ASSERT_EQ(drop("Move", 2.0, 0, 2.0, 1, 0), 1);
    // From here on covered must not be dereferenced, as the drop took its event out of the track.
    EXPECT_EQ(eventsOf(tracks[1]), std::vector<MEvent*>{mover}); // the covered event is gone
    (void)covered;
}

TEST_F(MoveObjectsTest, CopiesStackAboveTheDestinationAndBecomeTheSelection)
{
    auto* existing = addEvent(tracks[1], 9.0, 1.0);
    // Giving the existing event the node's next priority makes the later comparison meaningful:
    // the copies have to land above a real value on the destination.
    existing->setPriority(tracks[1]->getNode()->nextPriority());
    auto* low = addEvent(tracks[0], 1.0, 1.0);
    auto* high = addEvent(tracks[0], 3.0, 1.0);
    low->setPriority(5);
    high->setPriority(7);
    selection->add(low);
    selection->add(high);
    ASSERT_EQ(drop("Duplicate", 1.0, 0, 1.0, 1, 0), 1);
    std::vector<MEvent*> onT1 = eventsOf(tracks[1]);
    ASSERT_EQ(onT1.size(), 3u);
    std::vector<MEvent*> copies;
    for (MEvent* e : onT1)
        if (e != existing)
            copies.push_back(e);
    ASSERT_EQ(copies.size(), 2u);
    // The order of the copies in the node is not assumed, so the lower and the higher one are
    // found by their priority.
    const int32_t lowCopy = std::min(copies[0]->getPriority(), copies[1]->getPriority());
    const int32_t highCopy = std::max(copies[0]->getPriority(), copies[1]->getPriority());
    EXPECT_GT(lowCopy, existing->getPriority());
    // The sources have 5 and 7. Both copies are raised above the destination's events by one
    // common offset, so the difference of 2 and with it the stacking order are kept.
    EXPECT_EQ(highCopy - lowCopy, 2);
    // The sources stay; the copies are the selection.
    EXPECT_EQ(eventsOf(tracks[0]).size(), 2u);
    EXPECT_FALSE(low->isSelected());
    EXPECT_FALSE(high->isSelected());
    EXPECT_TRUE(copies[0]->isSelected());
    EXPECT_TRUE(copies[1]->isSelected());
    EXPECT_EQ(selection->getSize(), 2);
    EXPECT_FALSE(copies[0]->hasFlag(MEvent::kPositionLocked));
}

TEST_F(MoveObjectsTest, CopiesOfAGroupGoIntoOneNewGroupOfTheSameName)
{
    auto* a = addEvent(tracks[0], 1.0, 1.0);
    auto* b = addEvent(tracks[0], 3.0, 1.0);
    MVirtualGroupEvent* group = root->createVirtualGroup("Drums");
    // The same events are now listed by their track and by the group, which is how a drag of track
    // events can find the group they belong to.
    group->getNode()->addEvent(a);
    group->getNode()->addEvent(b);
    root->addVirtualGroup(group);
    selection->add(a);
    selection->add(b);
    ASSERT_EQ(drop("Duplicate", 1.0, 0, 6.0, 1, 0), 1);
    ASSERT_EQ(root->getVirtualGroups().getCount(), 2);
    // The source group stays at index 0 and the new one is appended after it.
    auto* copied = static_cast<MVirtualGroupEvent*>(root->getVirtualGroups().at(1));
    EXPECT_STREQ(copied->getName(), "Drums");
    std::vector<MEvent*> onT1 = eventsOf(tracks[1]);
    ASSERT_EQ(onT1.size(), 2u);
    for (MEvent* copy : onT1) {
        // Both copies must be found in one and the same group; a group made per copy would fail
        // here and in the count above.
        EXPECT_EQ(root->findVirtualGroup(copy), copied);
        EXPECT_TRUE(copy->hasFlag(MEvent::kGroupMember));
    }
    EXPECT_EQ(startsOf(tracks[1]), (std::vector<double>{6.0, 8.0}));
}

TEST_F(MoveObjectsTest, ALightCopySharesTheSourcesDataNode)
{
    auto* part = new PartEvent(1.0, 2.0);
    auto* content = new MListNode("Part");
    part->setNode(content);
    content->release();
    tracks[0]->getNode()->addEvent(part);
    selection->add(part);
    // The light flag makes the copy refer to the same node, so the pointers are equal and not
    // merely the contents.
    ASSERT_EQ(drop("Duplicate", 1.0, 0, 1.0, 1, 0, true), 1);
    ASSERT_EQ(eventsOf(tracks[1]).size(), 1u);
    EXPECT_EQ(eventsOf(tracks[1])[0]->getNode(), content);
    // The drag now starts on row 1, because the first copy became the selection. Without the flag
    // the copy gets a node of its own.
    ASSERT_EQ(drop("Duplicate", 1.0, 1, 1.0, 2, 1, false), 1);
    ASSERT_EQ(eventsOf(tracks[2]).size(), 1u);
    EXPECT_NE(eventsOf(tracks[2])[0]->getNode(), content);
}

TEST_F(MoveObjectsTest, ATrackThatClearsOnDropRemovesTheEventsInsideTheDroppedSpan)
{
    tracks[1]->options = MTrackEvent::kClearOnDrop;
    auto* a = addEvent(tracks[0], 1.0, 1.0);
    auto* b = addEvent(tracks[0], 5.0, 1.0);
    addEvent(tracks[1], 0.5, 0.2); // before the span
    auto* inside = addEvent(tracks[1], 3.0, 0.2);
    addEvent(tracks[1], 5.0, 0.2); // at the span's end: inside too
    addEvent(tracks[1], 7.0, 0.2);
    selection->add(a);
    selection->add(b);
    ASSERT_EQ(drop("Move", 1.0, 0, 1.0, 1, 0), 1);
    // The only 5.0 left is b. Had the old event at the span's end been kept, the list would hold
    // 5.0 twice.
    EXPECT_EQ(startsOf(tracks[1]), (std::vector<double>{0.5, 1.0, 5.0, 7.0}));
    (void)inside;
}

// The three events fill 0 to 4 before and after. The block is 2 s long and c ends at 4, so the
// drop time is 4 - 2 = 2; c moves to 0 and the block follows at 2 and 3.
TEST_F(MoveObjectsTest, AShuffleMoveWithinATrackIsOneShuffleMoveOfTheWholeList)
{
    editor->getSnapValue()->setValue(1);
    snapper->setMode(PSnapper::kShuffle);
    auto* a = addEvent(tracks[0], 0.0, 1.0);
    auto* b = addEvent(tracks[0], 1.0, 1.0);
    auto* c = addEvent(tracks[0], 2.0, 2.0);
    selection->add(a);
    selection->add(b);
    // The block a, b dropped where the shuffle snap puts it after c (c's end less the
    // block's length): c closes the gap, the block follows it.
    ASSERT_EQ(drop("Move", 0.5, 0, 2.0, 0, 0), 1);
    EXPECT_EQ(c->getStart(), 0.0);
    EXPECT_EQ(a->getStart(), 2.0);
    EXPECT_EQ(b->getStart(), 3.0);
}

TEST_F(MoveObjectsTest, AShuffleMoveToAnotherTrackMovesTheListBetweenNodes)
{
    editor->getSnapValue()->setValue(1);
    snapper->setMode(PSnapper::kShuffle);
    auto* a = addEvent(tracks[0], 0.0, 1.0);
    auto* b = addEvent(tracks[0], 1.0, 1.0);
    auto* after = addEvent(tracks[0], 3.0, 1.0);
    auto* c = addEvent(tracks[1], 0.0, 2.0);
    selection->add(a);
    selection->add(b);
    // c ends at 2.0, so the block fits behind it without moving anything on the destination: a
    // starts at 2.0 and b at 3.0.
    ASSERT_EQ(drop("Move", 0.0, 0, 2.0, 1, 0), 1);
    EXPECT_EQ(eventsOf(tracks[0]), std::vector<MEvent*>{after});
    EXPECT_EQ(startsOf(tracks[1]), (std::vector<double>{0.0, 2.0, 3.0}));
    EXPECT_EQ(eventsOf(tracks[1])[0], c);
    // The source closes the gap the block left.
    EXPECT_EQ(after->getStart(), 1.0);
}

}} // namespace
} // namespace lumetra::testing
