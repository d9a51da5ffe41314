// The default event operations: the range operations over a track of plain events in
// seconds, the copy of a range, and the small entries.

#include "editors/timeframework/MTransferTrack.h"
#include "framework/GAction.h"
#include "model/MEditTransaction.h"
#include "model/MEventList.h"
#include "model/MEventOperations.h"
#include "model/commands/MReplaceCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "model/tests/EditFixture.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// An event without length.
class PointEvent : public TestEvent {
public:
    // Length 0 makes spans() print the start twice, as the "6-6" in the copy test.
    explicit PointEvent(double start) : TestEvent(start, 0.0) {}
    PointEvent(const PointEvent& other) = default;
    // Clones as the derived class, so a copy still answers true to isPointEvent();
    // CopyRangeTrimsAndPositionsRelativeToTheStart checks that on the second event it copies.
    CmObject* clone() const override { return new PointEvent(*this); }
    bool isPointEvent() const override { return true; }
};

// Most tests here collect an edit in a transaction, commit it, and compare the whole track as one
// string of start-end pairs. An event that was wrongly moved, lost or doubled shows there even
// where no check names it.
class EventOperationsTest : public EditFixture {
protected:
    MEventOperations& ops() { return MEventOperations::getDefault(); }
    // Adds the parts (start, end in seconds) to the track.
    void parts(std::initializer_list<std::pair<double, double>> spans)
    {
        // event() takes a start and a length, so the end is turned into a length here: {3, 6}
        // becomes event(3, 3).
        for (const auto& [from, to] : spans)
            event(from, to - from);
    }
    // Commits what the operation collected and answers the track's spans.
    std::string commit(MEditTransaction& transaction)
    {
        // A fatal ASSERT cannot stand in a function that returns a value, so a failed commit is
        // noted and the spans are still compared.
        EXPECT_TRUE(transaction.commit("Edit"));
        return spans();
    }
    // Counts before the commit. An empty transaction answers 0 without its macro being asked for.
    static int32_t commandCount(MEditTransaction& transaction)
    {
        return transaction.isEmpty() ? 0 : transaction.getMacro()->getCommandCount();
    }
};

TEST_F(EventOperationsTest, InsertTimeCutsTheEventAcrossTheStartAndPushesLaterOnes)
{
    // Inserting 2 seconds at 4 leaves 0-2 alone. 3-6 is cut at 4: its head stays as 3-4, its tail
    // 4-6 moves to 6-8. 8-9 lies wholly behind the point and moves to 10-11.
    parts({{0, 2}, {3, 6}, {8, 9}});
    {
        // The first flag asks for a check: the answer is the same as for the real call, but
        // nothing may be collected.
        MEditTransaction check(root);
        EXPECT_TRUE(ops().insertTime(check, *context, 4.0, 2.0, true, false, nullptr));
        EXPECT_TRUE(check.isEmpty());
    }
    MEditTransaction transaction(root);
    ASSERT_TRUE(ops().insertTime(transaction, *context, 4.0, 2.0, false, false, nullptr));
    EXPECT_EQ(commit(transaction), "0-2 3-4 6-8 10-11");
    // One undo must take back the cut and both moves together, since all of them went into one
    // commit.
    history().undo();
    EXPECT_EQ(spans(), "0-2 3-6 8-9");
}

TEST_F(EventOperationsTest, InsertTimeInLocalUnitsAddsTheLocalLength)
{
    // The second flag gives the length in the track's own units. This track counts in seconds, so
    // 1.5 is added unchanged and 5-6 becomes 6.5-7.5.
    parts({{5, 6}});
    MEditTransaction transaction(root);
    ASSERT_TRUE(ops().insertTime(transaction, *context, 4.0, 1.5, false, true, nullptr));
    EXPECT_EQ(commit(transaction), "6.5-7.5");
}

TEST_F(EventOperationsTest, ALockedEventRefusesTheWholeInsertion)
{
    // All rows insert at 3.25. An event starting exactly there would have to move, so its position
    // lock counts; one from 3.1 to 3.5 would have to be cut, so its general lock counts.
    struct Row {
        const char* what;
        double start, end;
        uint16_t lock;
    } rows[] = {
        {"position-locked at the start", 3.25, 4, MEvent::kPositionLocked},
        {"position-locked after the start", 5, 6, MEvent::kPositionLocked},
        {"general lock across the start", 3.1, 3.5, MEvent::kOtherLocked},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A part that would move comes first, so that a walk that stops at the first
        // change never meets the lock.
        parts({{0, 1}, {3, 3.2}, {3.3, 3.4}});
        event(row.start, row.end - row.start)->setFlag(row.lock, true);
        // The check and the real call must refuse alike, since a caller may ask first and act on
        // the answer.
        MEditTransaction check(root);
        EXPECT_FALSE(ops().insertTime(check, *context, 3.25, 2.0, true, false, nullptr));
        MEditTransaction doing(root);
        EXPECT_FALSE(ops().insertTime(doing, *context, 3.25, 2.0, false, false, nullptr));
        EXPECT_TRUE(doing.isEmpty()) << "a refused insertion collects nothing";
        // The rows share one track. Without emptying it, the locked event of one row would also
        // refuse the next and hide what that row tests.
        MAccessor* all = node->createAccessor(MAccessor::kWrite);
        all->removeAll();
        all->release();
    }
    // A position lock before the start does not matter.
    event(1, 1)->setFlag(MEvent::kPositionLocked, true);
    // Lies behind the insertion at 4 and moves by 2 to 7-8, while the locked 1-2 before it stays
    // and refuses nothing.
    event(5, 1);
    MEditTransaction transaction(root);
    EXPECT_TRUE(ops().insertTime(transaction, *context, 4.0, 2.0, false, false, nullptr));
    EXPECT_EQ(commit(transaction), "1-2 7-8");
}

TEST_F(EventOperationsTest, DeleteTimeClosesTheSpan)
{
    // The span taken out is 4 to 6. 3-5 keeps its head 3-4; 4.5-5.5 lies inside and goes; 5-7
    // keeps 6-7, which moves back by 2 to 4-5; 9-10 moves back to 7-8.
    parts({{3, 5}, {4.5, 5.5}, {5, 7}, {9, 10}});
    {
        MEditTransaction check(root);
        EXPECT_TRUE(ops().deleteTime(check, *context, 4.0, 2.0, true, false, nullptr));
        EXPECT_TRUE(check.isEmpty());
    }
    MEditTransaction transaction(root);
    ASSERT_TRUE(ops().deleteTime(transaction, *context, 4.0, 2.0, false, false, nullptr));
    EXPECT_EQ(commit(transaction), "3-4 4-5 7-8");
    history().undo();
    EXPECT_EQ(spans(), "3-5 4.5-5.5 5-7 9-10");
}

TEST_F(EventOperationsTest, DeleteTimeSplitsAnEventAcrossTheWholeSpanOnce)
{
    // One event reaches over both edges of the span 4 to 6, so it leaves two pieces: 3-4, and 6-8
    // moved back to 4-6.
    parts({{3, 8}});
    event(9, 1)->setRemovable(false);
    MEditTransaction transaction(root);
    ASSERT_TRUE(ops().deleteTime(transaction, *context, 4.0, 2.0, false, false, nullptr));
    EXPECT_EQ(commandCount(transaction), 1) << "one replace command for both pieces";
    EXPECT_EQ(commit(transaction), "3-4 4-6 9-10") << "an event that may not be removed stays";
}

TEST_F(EventOperationsTest, DeleteRangeLeavesLaterEventsInPlace)
{
    // The same parts as in DeleteTimeClosesTheSpan, so the two results can be compared: the rest
    // of 5-7 stays at 6-7 and 9-10 does not move.
    parts({{3, 5}, {4.5, 5.5}, {5, 7}, {9, 10}});
    MEditTransaction transaction(root);
    ASSERT_TRUE(ops().deleteRange(transaction, *context, 4.0, 2.0, false, nullptr, false));
    EXPECT_EQ(commit(transaction), "3-4 6-7 9-10");
}

TEST_F(EventOperationsTest, DeleteRangeWithShuffleClosesTheGapWithOneShuffleMove)
{
    parts({{3, 5}, {4.5, 5.5}, {5, 7}, {9, 10}});
    // The third argument switches the shuffle option on. With it, deleteRange must end at the same
    // spans as deleteTime does for these parts.
    MEditTransaction transaction(root, nullptr, true);
    ASSERT_TRUE(ops().deleteRange(transaction, *context, 4.0, 2.0, false, nullptr, false));
    // The option has to be off while the removals are collected, or each could close a gap of its
    // own. The caller's setting must be back afterwards.
    EXPECT_TRUE(transaction.isShuffle()) << "the option comes back after the call";
    const CmDLinkedList& commands = transaction.getMacro()->getCommands();
    // Fatal, because the next line reads the last command; more than one is needed for removals
    // and a shuffle move to stand side by side.
    ASSERT_GT(commands.getCount(), 1);
    EXPECT_TRUE(commands.at(commands.getCount() - 1)->isA("MShuffleMoveVCommand")) << "after the removals";
    int32_t shuffles = 0;
    for (int32_t i = 0; i < commands.getCount(); ++i)
        shuffles += commands.at(i)->isA("MShuffleMoveVCommand") ? 1 : 0;
    EXPECT_EQ(shuffles, 1) << "the removals themselves do not shuffle";
    // Everything collected must already be in the macro, with nothing left waiting in the pending
    // group.
    EXPECT_EQ(transaction.getPendingGroup()->getCommandCount(), 0);
    EXPECT_EQ(commit(transaction), "3-4 4-5 7-8") << "the gap is closed once";
}

TEST_F(EventOperationsTest, DeleteRangeForceTakesLockedButNotPositionLockedEvents)
{
    // Two events inside the range 4 to 6, one under each kind of lock, so each mode must take one
    // and leave the other: without force 4.5-5 stays, with force 5-5.5 stays.
    event(4.5, 0.5)->setFlag(MEvent::kOtherLocked, true);
    event(5.0, 0.5)->setFlag(MEvent::kPositionLocked, true);
    {
        MEditTransaction transaction(root);
        ASSERT_TRUE(ops().deleteRange(transaction, *context, 4.0, 2.0, false, nullptr, false));
        EXPECT_EQ(commit(transaction), "4.5-5") << "the removable ones: a position lock does not keep an event";
    }
    // Brings the removed event back, so the forced call starts from the same two events.
    history().undo();
    MEditTransaction transaction(root);
    ASSERT_TRUE(ops().deleteRange(transaction, *context, 4.0, 2.0, false, nullptr, true));
    EXPECT_EQ(commit(transaction), "5-5.5") << "forced: the unlocked ones, whatever their general lock";
}

TEST_F(EventOperationsTest, CropRangeTrimsTheEventsAcrossTheEdges)
{
    // Cropping to 4-6 leaves 1-2, which does not touch the range, as it is. 3-8 loses both ends
    // and becomes 4-6, 4.5-5.5 lies inside and is kept whole, and 5.5-7 is cut back to 5.5-6.
    parts({{1, 2}, {3, 8}, {4.5, 5.5}, {5.5, 7}});
    MEditTransaction transaction(root);
    ASSERT_TRUE(ops().cropRange(transaction, *context, 4.0, 2.0, false, nullptr));
    EXPECT_EQ(commit(transaction), "1-2 4-6 4.5-5.5 5.5-6");
}

TEST_F(EventOperationsTest, SplitRangeCutsAtTheEdges)
{
    // New events are not selected, so the first call, limited to the selection, succeeds without
    // having anything to cut.
    TestEvent* part = event(3, 3);
    {
        MEditTransaction transaction(root);
        ASSERT_TRUE(ops().splitRange(transaction, *context, 4.0, 0.0, false, true, nullptr));
        EXPECT_TRUE(transaction.isEmpty()) << "selected only: the unselected part is not cut";
    }
    part->setSelected(true);
    {
        MEditTransaction transaction(root);
        ASSERT_TRUE(ops().splitRange(transaction, *context, 4.0, 0.0, false, true, nullptr));
        EXPECT_EQ(commit(transaction), "3-4 4-6") << "length 0: one cut";
    }
    history().undo();
    MEditTransaction transaction(root);
    // A length of 1 asks for cuts at 4 and at 5, which turn 3-6 into three pieces.
    ASSERT_TRUE(ops().splitRange(transaction, *context, 4.0, 1.0, false, false, nullptr));
    EXPECT_EQ(commandCount(transaction), 1) << "both cuts in one split command";
    EXPECT_EQ(commit(transaction), "3-4 4-5 5-6");
}

TEST_F(EventOperationsTest, RangeLengthsAtTheBounds)
{
    event(3, 3);
    MEditTransaction transaction(root);
    // A range operation over no time is refused, and so is a negative length. splitRange differs:
    // 0 is a valid single cut there, and it refuses from below 0.
    for (double length : {0.0, -1.0}) {
        EXPECT_FALSE(ops().insertTime(transaction, *context, 4.0, length, true, false, nullptr));
        EXPECT_FALSE(ops().deleteTime(transaction, *context, 4.0, length, true, false, nullptr));
        EXPECT_FALSE(ops().deleteRange(transaction, *context, 4.0, length, true, nullptr, false));
        EXPECT_FALSE(ops().cropRange(transaction, *context, 4.0, length, true, nullptr));
    }
    EXPECT_TRUE(ops().splitRange(transaction, *context, 4.0, 0.0, true, false, nullptr));
    EXPECT_FALSE(ops().splitRange(transaction, *context, 4.0, -0.001, true, false, nullptr));
    // The other side of the bound: a thousandth of a second is enough for all four operations.
    for (auto op : {0, 1, 2, 3})
        EXPECT_TRUE(op == 0   ? ops().insertTime(transaction, *context, 4.0, 0.001, true, false, nullptr)
                    : op == 1 ? ops().deleteTime(transaction, *context, 4.0, 0.001, true, false, nullptr)
                    : op == 2 ? ops().deleteRange(transaction, *context, 4.0, 0.001, true, nullptr, false)
                              : ops().cropRange(transaction, *context, 4.0, 0.001, true, nullptr));
    // Each call above was a check, so the shared transaction must still be empty.
    EXPECT_TRUE(transaction.isEmpty());
}

TEST_F(EventOperationsTest, AHandedInAccessorIsUsedAndReleased)
{
    event(5, 1);
    MAccessor* accessor = node->createAccessor(MAccessor::kRead);
    // The operation gives up one reference to the accessor it is handed. The extra one keeps the
    // object alive, so that its count can be read afterwards: 2 before the call, 1 after.
    accessor->retain();
    MEditTransaction transaction(root);
    EXPECT_TRUE(ops().deleteTime(transaction, *context, 1.0, 2.0, true, false, accessor));
    EXPECT_EQ(accessor->getRetainCount(), 1);
    // Restores the count to 2 for the second call, which returns early on length 0 and must still
    // release.
    accessor->retain();
    EXPECT_FALSE(ops().cropRange(transaction, *context, 1.0, 0.0, true, accessor)) << "also when refused";
    EXPECT_EQ(accessor->getRetainCount(), 1);
    accessor->release();
}

TEST_F(EventOperationsTest, CopyRangeTrimsAndPositionsRelativeToTheStart)
{
    // Covers 3-5, so the range 4 to 6 takes its second half. In the copy that half starts at 4 - 4
    // = 0 and has length 1.
    event(3, 2)->setFlag(MEvent::kPositionLocked, true);
    auto* point = new PointEvent(6.0);
    ASSERT_TRUE(node->addEvent(point));
    // The frames are stacked from the root to the track, and the copy must name that track as its
    // source.
    MContext rootFrame(root);
    MContext trackFrame(rootFrame, track);
    MTransferTrack* copied = ops().copyRange(trackFrame, 4.0, 2.0, 7, false);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getIndex(), 7);
    EXPECT_EQ(copied->getSource(), track);
    EXPECT_STREQ(copied->getKindName().text(), track->getClassName());
    // Fatal, since the first and last events are read below without a null check.
    ASSERT_EQ(copied->countEvents(), 2);
    auto* first = static_cast<MEvent*>(copied->getEvents().getFirst());
    EXPECT_DOUBLE_EQ(first->getStart(), 0.0);
    EXPECT_DOUBLE_EQ(first->getLength(), 1.0);
    EXPECT_FALSE(first->hasFlag(MEvent::kPositionLocked)) << "the lock is cleared without force";
    auto* second = static_cast<MEvent*>(copied->getEvents().getLast());
    EXPECT_TRUE(second->isPointEvent());
    // The point at 6 lies exactly on the end of the range and lands at 6 - 4 = 2.
    EXPECT_DOUBLE_EQ(second->getStart(), 2.0) << "a point event at the end is taken";
    // The transfer track belongs to the caller, who deletes it; it is not released like an event
    // or a node.
    delete copied;
    EXPECT_EQ(spans(), "3-5 6-6") << "the originals are untouched";

    // Force takes no position-locked event and keeps the lock of what it takes.
    MTransferTrack* forced = ops().copyRange(*context, 4.0, 2.0, 0, true);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->countEvents(), 1);
    delete forced;
}

TEST_F(EventOperationsTest, CopyRangeEndsAtAnEventStartingAtTheEnd)
{
    // An event with length that starts on the end is outside, unlike the point event in the test
    // before. With nothing to take, the answer is null and not an empty track.
    parts({{6, 7}});
    EXPECT_EQ(ops().copyRange(*context, 4.0, 2.0, 0, false), nullptr) << "nothing taken";
    // Reaches into the range, so it is the copy flag that leaves the result empty here.
    event(3, 2)->setCopyable(false);
    EXPECT_EQ(ops().copyRange(*context, 4.0, 2.0, 0, false), nullptr) << "a part that may not be copied";
}

TEST_F(EventOperationsTest, SmallEntries)
{
    MEventOperations& o = ops();
    EXPECT_FALSE(o.deletesOverlaps());
    bool preference = true;
    // The operations keep the pointer and read the value at each query, so changing the variable
    // below changes the answer without setting the source again.
    MEventOperations::setDeleteOverlapsSource(&preference);
    EXPECT_TRUE(o.deletesOverlaps());
    preference = false;
    EXPECT_FALSE(o.deletesOverlaps());
    // The source is a local variable behind a static setting; it must be taken back before the
    // test ends, or later queries would read a dead variable.
    MEventOperations::setDeleteOverlapsSource(nullptr);

    MEventList notAnEvent;
    EXPECT_EQ(o.placeEvent(context, &notAnEvent, 3.0), nullptr);
    TestEvent* placed = new TestEvent(0.0, 1.0);
    // Answers the same object, not a copy, so the one release below is enough.
    EXPECT_EQ(o.placeEvent(context, placed, 3.0), placed);
    EXPECT_DOUBLE_EQ(placed->getStart(), 3.0);
    EXPECT_EQ(o.placeEvent(nullptr, placed, 5.0), placed);
    EXPECT_DOUBLE_EQ(placed->getStart(), 3.0) << "no context: the start stays";
    placed->release();

    TestEvent* part = event(1, 1);
    EXPECT_TRUE(o.setMuted(*context, part, true));
    EXPECT_TRUE(part->isMuted());
    EXPECT_EQ(history().countUndoActions(), 0) << "muting is not an undo step";

    EXPECT_FALSE(o.canOpen(part)) << "no node";
    EXPECT_TRUE(o.canOpen(track));
    // Recording and the general lock each refuse alone, so each flag is cleared before the next is
    // tried.
    track->setFlag(MEvent::kRecording, true);
    EXPECT_FALSE(o.canOpen(track));
    track->setFlag(MEvent::kRecording, false);
    track->setFlag(MEvent::kOtherLocked, true);
    EXPECT_FALSE(o.canOpen(track));
    track->setFlag(MEvent::kOtherLocked, false);
    EXPECT_FALSE(o.canOpen(nullptr));

    // The entries that the default operations do not offer: each answers false, null or 0 without
    // needing a valid target.
    EXPECT_FALSE(o.accepts(part));
    EXPECT_EQ(o.createEvent(*context, 0), nullptr);
    EXPECT_EQ(o.performAction(nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(o.dropOnEvent(*context, part, part));
    EXPECT_FALSE(o.sizeStretched(part, *context, nullptr, 1.0, false));
    EXPECT_FALSE(o.pasteRange(*context, notAnEvent, 0.0, 1.0));

    MEditTransaction transaction(root);
    EXPECT_TRUE(o.removeEvent(transaction, *context, part));
    part->setRemovable(false);
    EXPECT_FALSE(o.removeEvent(transaction, *context, part));
}

TEST_F(EventOperationsTest, ClearRangeIsDeleteRangeWithoutForce)
{
    parts({{3, 5}, {4.5, 5.5}, {5, 7}, {9, 10}});
    // Lies wholly inside the range 4 to 6 under a general lock. A forced delete would take it, so
    // its survival as 4.2-4.4 shows that clearRange does not force.
    event(4.2, 0.2)->setFlag(MEvent::kOtherLocked, true);
    MEditTransaction transaction(root);
    ASSERT_TRUE(ops().clearRange(transaction, *context, 4.0, 2.0));
    EXPECT_EQ(commit(transaction), "3-4 4.2-4.4 6-7 9-10");
}

}} // namespace
} // namespace lumetra::test
