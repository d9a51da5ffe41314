// Edit transactions (commit shapes, shuffle positions, group removal), overlap removal and
// the shuffle moves.
#include "model/MEditTransaction.h"
#include "model/MRangeOperationVisitor.h"
#include "model/commands/MReplaceCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "model/commands/MVGroupCommand.h"
#include "model/tests/EditFixture.h"

#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

// An event that asks to keep its overlaps.
class KeepingEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    bool handleMessage(FMessage* message) override
    {
        // The answer depends on "Others" being set. A null message, or one without that object,
        // falls through to the base class like any other.
        if (message && message->is("Should Keep Overlaps") && message->getObject("Others")) {
            setMessageAnswer(message, 1);
            return true;
        }
        return TestEvent::handleMessage(message);
    }
};

// Tests build events through the fixture, run a command or transaction, then compare three things:
// the node's spans, the class names of the collected commands and the state after undo. Going back
// to the first spans matters as much as the edit itself.
class EditTransactionTest : public test::EditFixture {
protected:
    // The class names of a macro's members, nested macros in brackets.
    static std::string shape(const MMacroCommand& macro)
    {
        // The order in the text is the order of the macro's members, so a test that compares it
        // also pins the order of execution. Command classes derived from MMacroCommand get
        // brackets too, as in "MMacroCommand[MShuffleMoveCommand[MMoveInsideCommand]]".
        std::string text;
        CmIterator* it = macro.getCommands().newIterator();
        while (CmObject* member = it->next()) {
            if (!text.empty())
                text += " ";
            text += member->getClassName();
            if (auto* nested = dynamic_cast<MMacroCommand*>(member))
                // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                text += "[" + shape(*nested) + "]";
#pragma GCC diagnostic pop
        }
        // newIterator hands over a heap object that the caller deletes.
        delete it;
        return text;
    }
    double transactionShuffle(double time, const std::vector<MEvent*>& events, bool fromOutside)
    {
        // The transaction is only asked for a position and is dropped without a commit, so the
        // node and the history stay as they were.
        MEditTransaction transaction(root, nullptr, true);
        return transaction.shufflePosition(time, *context, events, fromOutside, true);
    }
    MMacroCommand* lastMacro()
    {
        GAction* action = history().getUndoAction();
        // Null both when there is nothing to undo and when the action's "Command" attribute is not
        // a macro, so callers assert on it before they dereference.
        return action ? dynamic_cast<MMacroCommand*>(action->getAttribute("Command")) : nullptr;
    }
};

// ---- Overlap removal

TEST_F(EditTransactionTest, PlacedEventTrimsCutsAndRemovesWhatItOverlaps)
{
    // One event for each way to overlap 10-20: 5-12 crosses its start, 12-18 lies inside, 15-25
    // crosses its end and 2-30 surrounds it.
    for (auto [s, l] : {std::pair{5.0, 7.0}, {12.0, 6.0}, {15.0, 10.0}, {2.0, 28.0}})
        event(s, l);
    TestEvent* placed = event(10, 10);
    auto* overlaps = new MRemoveOverlapsPostCommand(context, placed);
    // 2-30 becomes two inserted pieces, 2-10 and 20-30, and is then removed itself. 5-12 is
    // shortened to end at 10, 12-18 is removed and 15-25 now starts at 20.
    EXPECT_TRUE(overlaps->perform("Move", root));
    // Equal starts keep their order of arrival: the right piece of 2-30 came first.
    EXPECT_EQ(spans(), "2-10 5-10 10-20 20-30 20-25");
    // In the node's order: 2-30, 5-12, 12-18, 15-25.
    EXPECT_EQ(shape(*overlaps), "MInsertCommand MInsertCommand MRemoveCommand MSizeEndCommand MRemoveCommand "
                                "MSizeStartCommand");
    history().undo();
    EXPECT_EQ(spans(), "2-30 5-12 10-20 12-18 15-25");
    history().redo();
    EXPECT_EQ(spans(), "2-10 5-10 10-20 20-30 20-25");
    // Released only here because shape() reads the command's members after perform has run.
    overlaps->release();
}

TEST_F(EditTransactionTest, AnEventBetweenTwoPlacedEventsEndsWithinBoth)
{
    // 5-25 is overlapped at both ends. The placed event 0-10 moves its start to 10, then 20-30
    // moves its end to 20, which leaves a length of 10. A length worked out from the old start
    // would be 15 and reach 25, into the second placed event.
    TestEvent* middle = event(5, 20);
    TestEvent* a = event(0, 10);
    TestEvent* b = event(20, 10);
    auto* overlaps = new MRemoveOverlapsPostCommand(context, a);
    // Further placed events have to be added before perform, which handles all of them as one
    // undoable step.
    overlaps->addEvent(b);
    EXPECT_TRUE(overlaps->perform("Move", root));
    // The end is measured from the start the event has once the first member ran.
    EXPECT_EQ(middle->getStart(), 10);
    EXPECT_EQ(middle->getLength(), 10);
    EXPECT_EQ(shape(*overlaps), "MSizeStartCommand MSizeEndCommand");
    history().undo();
    EXPECT_EQ(middle->getStart(), 5);
    EXPECT_EQ(middle->getLength(), 20);
    overlaps->release();
}

TEST_F(EditTransactionTest, OverlapRemovalLeavesTouchingKeepingAndLaterEventsAlone)
{
    event(6, 4);  // ends where the placed event begins
    event(25, 5); // after it: the walk ends
    // 12-15 lies wholly inside 10-20 and would be removed, as 12-18 is in the first test, if it
    // did not answer the message.
    auto* keeper = new KeepingEvent(12, 3);
    node->addEvent(keeper);
    TestEvent* placed = event(10, 10);
    auto* overlaps = new MRemoveOverlapsPostCommand(context, placed);
    // With no overlap to resolve, perform reports false and adds no entry to the undo history, so
    // the user gets no empty undo step.
    EXPECT_FALSE(overlaps->perform("Move", root));
    EXPECT_EQ(spans(), "6-10 10-20 12-15 25-30");
    EXPECT_EQ(history().countUndoActions(), 0);
    overlaps->release();
}

TEST_F(EditTransactionTest, RangeClearingCutsAcrossItsEdges)
{
    event(0, 4);
    event(3, 5);
    event(4.5, 1);
    event(9, 1);
    // The arguments are a start and a length, so the range is 2-6. 0-4 loses its end, 3-8 loses
    // its start, 4.5-5.5 lies inside and goes, and 9-10 is out of reach.
    auto* clear = new MRemoveOverlapsPostCommand(context, 2.0, 4.0);
    EXPECT_TRUE(clear->perform("Clear", root));
    EXPECT_EQ(spans(), "0-2 6-8 9-10");
    history().undo();
    EXPECT_EQ(spans(), "0-4 3-8 4.5-5.5 9-10");
    clear->release();
}

TEST_F(EditTransactionTest, RangeAroundAWholeEventCutsItInTwo)
{
    event(0, 10);
    // Range 4-6, given as start 4 and length 2. Both edges fall inside 0-10, so a piece remains on
    // each side, and undo has to replace the two pieces with the one event.
    auto* clear = new MRemoveOverlapsPostCommand(context, 4.0, 2.0);
    EXPECT_TRUE(clear->perform("Clear", root));
    EXPECT_EQ(spans(), "0-4 6-10");
    history().undo();
    EXPECT_EQ(spans(), "0-10");
    clear->release();
}

// ---- Shuffle moves

TEST_F(EditTransactionTest, ShuffleMovesEventsFromTheThresholdOn)
{
    event(4, 1);
    event(8, 1);
    event(12, 1);
    // The threshold is inclusive: the event at 8 moves by -4 to 4 and the one at 12 to 8, while
    // the one at 4 stays. The command only moves, so two events may end up on the same span.
    auto* shuffle = new MShuffleMoveVCommand(node, 8, -4);
    EXPECT_TRUE(shuffle->perform("Shuffle", root));
    EXPECT_EQ(spans(), "4-5 4-5 8-9");
    history().undo();
    EXPECT_EQ(spans(), "4-5 8-9 12-13");
    shuffle->release();
}

TEST_F(EditTransactionTest, ShuffleWithAReferenceMovesItOnlyWhenAsked)
{
    for (bool include : {false, true}) {
        TestEvent* a = event(1, 1);
        TestEvent* reference = event(4, 1);
        TestEvent* b = event(6, 1);
        auto* shuffle = new MShuffleMoveCommand(node, reference, 2, include);
        // executeNow applies the move directly, without the history, so there is no undo and each
        // round clears the node by hand below.
        shuffle->executeNow();
        EXPECT_EQ(a->getStart(), 1);
        // The event before the reference stays and the one behind it moves by 2 in both rounds.
        // Only the reference itself depends on the flag: 4 to 6, or not at all.
        EXPECT_EQ(reference->getStart(), include ? 6 : 4);
        EXPECT_EQ(b->getStart(), 8);
        shuffle->release();
        for (MEvent* e : {static_cast<MEvent*>(a), static_cast<MEvent*>(reference), static_cast<MEvent*>(b)}) {
            node->removeEvent(e);
            e->release();
        }
    }
}

// ---- Transactions

TEST_F(EditTransactionTest, ShuffledSizeEndCommitsTheSizeThenTheShuffleGroup)
{
    TestEvent* e = event(0, 4);
    TestEvent* next = event(4, 2);
    {
        MEditTransaction transaction(root, nullptr, true);
        transaction.sizeEventEnd(e, *context, 6);
        // Only the size command is in the macro at this point. The shuffle waits in the pending
        // group and is appended as a nested macro at commit, so it runs after the size change.
        EXPECT_EQ(transaction.getMacro()->getCommandCount(), 1);
        EXPECT_TRUE(transaction.commit("Size"));
        EXPECT_TRUE(transaction.isEmpty());
    }
    EXPECT_EQ(history().countUndoActions(), 1);
    ASSERT_NE(lastMacro(), nullptr);
    EXPECT_EQ(shape(*lastMacro()), "MSizeEndCommand MMacroCommand[MShuffleMoveCommand[MMoveInsideCommand]]");
    EXPECT_EQ(e->getLength(), 6);
    // The event grew from 4 to 6, so its neighbour is pushed by the same 2 seconds, from 4 to 6.
    // One undo takes back both.
    EXPECT_EQ(next->getStart(), 6);
    history().undo();
    EXPECT_EQ(spans(), "0-4 4-6");
}

TEST_F(EditTransactionTest, PendingCommandsAloneAreNoAction)
{
    TestEvent* e = event(0, 4);
    MEditTransaction transaction(root, nullptr, true);
    transaction.addPendingCommand(new MShuffleMoveCommand(node, e, 1, false));
    GAction parent("Edit", "Command");
    // Pending commands only accompany real ones. With an empty main macro nothing is handed to the
    // parent, the pending group keeps its command and isEmpty still reports true.
    EXPECT_FALSE(transaction.addToAction(&parent, "Size"));
    EXPECT_EQ(transaction.getPendingGroup()->getCommandCount(), 1);
    EXPECT_TRUE(transaction.isEmpty());
}

TEST_F(EditTransactionTest, AddToActionHangsTheMacroUnderASubAction)
{
    TestEvent* e = event(0, 4);
    MEditTransaction transaction(root);
    transaction.moveEvent(e, *context, 2, false, -1);
    auto* parent = new GAction("Edit", "Move");
    EXPECT_TRUE(transaction.addToAction(parent, "Move"));
    // The macro now belongs to the sub-action, so the transaction counts as empty again.
    EXPECT_TRUE(transaction.isEmpty());
    EXPECT_EQ(parent->countSubActions(false), 1);
    parent->release();
    // Attaching the macro does not run it: the parent is released without being performed and the
    // event stays where it was.
    EXPECT_EQ(spans(), "0-4");
}

TEST_F(EditTransactionTest, TransactionWithoutCommitPerformsNothing)
{
    TestEvent* e = event(0, 4);
    {
        MEditTransaction transaction(root);
        transaction.moveEvent(e, *context, 2, false, -1);
        transaction.insertEvent(new TestEvent(9, 1), *context, false);
    }
    // Moves and inserts are only collected until commit. Leaving the scope discards them, so
    // neither the node nor the history sees them.
    EXPECT_EQ(spans(), "0-4");
    EXPECT_EQ(history().countUndoActions(), 0);
    MEditTransaction empty(root);
    EXPECT_FALSE(empty.commit("Nothing"));
}

TEST_F(EditTransactionTest, ShuffledInsertLandsOnTheNearestStartAndPushesTheRest)
{
    struct Case {
        std::vector<std::pair<double, double>> existing;
        double at;
        const char* expected;
    };
    // In the first case 8 is the start nearest to 7: the new event takes 8-9 and the old one is
    // pushed to 9-10. In the second, 1 is nearer to 0 than to 5, so the new event takes 0-1 and
    // 5-6 moves up by the inserted length to 6-7.
    const Case cases[] = {
        {{{2, 4}, {8, 1}}, 7.0, "2-6 8-9 9-10"},
        {{{5, 1}}, 1.0, "0-1 6-7"},
    };
    for (const Case& c : cases) {
        std::vector<MEvent*> made;
        for (auto [s, l] : c.existing)
            made.push_back(event(s, l));
        MEditTransaction transaction(root, nullptr, true);
        auto* inserted = new TestEvent(c.at, 1);
        transaction.insertEvent(inserted, *context, false);
        EXPECT_TRUE(transaction.commit("Insert"));
        EXPECT_EQ(spans(), c.expected) << c.at;
        // Undo takes the inserted event out again, so only the events in "made" are left to
        // remove. The history is cleared before they are released, because its commands refer to
        // them.
        history().undo();
        history().clear();
        for (MEvent* e : made) {
            node->removeEvent(e);
            e->release();
        }
    }
}

TEST_F(EditTransactionTest, SplitEventRefusesOtherLockAndTakesMoreTimes)
{
    TestEvent* e = event(0, 3);
    MEditTransaction transaction(root);
    e->setFlag(MEvent::kOtherLocked, true);
    // A refused split returns null and leaves the transaction usable: the same one is committed
    // below.
    EXPECT_EQ(transaction.splitEvent(e, *context, 1), nullptr);
    e->setFlag(MEvent::kOtherLocked, false);
    MSplitCommand* split = transaction.splitEvent(e, *context, 2);
    ASSERT_NE(split, nullptr);
    // Times need not arrive in order. 2 is given first and 1 second, and the result is still 0-1,
    // 1-2 and 2-3.
    EXPECT_TRUE(transaction.addSplitTime(split, 1));
    EXPECT_TRUE(transaction.commit("Split"));
    EXPECT_EQ(spans(), "0-1 1-2 2-3");
}

TEST_F(EditTransactionTest, RemovingAGroupMemberRemovesTheGroup)
{
    MTrackEvent* second = addTrack("Audio 2");
    auto* other = static_cast<MListNode*>(second->getNode());
    TestEvent* a = event(0, 1);
    TestEvent* b = event(3, 1, other);
    TestEvent* loose = event(5, 1);
    auto* create = new MVGroupCreateCommand(root);
    create->addEvent(a);
    create->addEvent(b);
    EXPECT_TRUE(create->perform("Group", root));
    create->release();

    {
        // With force a member goes alone.
        MEditTransaction transaction(root);
        // This transaction ends without a commit, so the event is still in its node and in its
        // group for the unforced removal that follows.
        EXPECT_TRUE(transaction.removeEvent(a, *context, true));
        EXPECT_EQ(shape(*transaction.getMacro()), "MRemoveCommand");
    }
    MEditTransaction transaction(root);
    EXPECT_TRUE(transaction.removeEvent(a, *context, false));
    // Asking for one member collects a removal for each of the two members, on both tracks, and
    // then the removal of the group itself.
    EXPECT_EQ(shape(*transaction.getMacro()), "MRemoveCommand MRemoveCommand MVGroupRemoveCommand");
    // The second member is collected already: nothing more.
    MContext otherContext(root, other);
    EXPECT_TRUE(transaction.removeEvent(b, otherContext, false));
    // The call succeeds because the event is already on its way out, and the count stays at 3. A
    // second removal of the same event would make undo insert it twice.
    EXPECT_EQ(transaction.getMacro()->getCommandCount(), 3);
    loose->setFlag(MEvent::kNotRemovable, true);
    // A refusal affects only that event. What was collected before stays valid and can be
    // committed.
    EXPECT_FALSE(transaction.removeEvent(loose, *context, false));
    EXPECT_TRUE(transaction.commit("Delete"));
    EXPECT_EQ(spans(), "5-6");
    EXPECT_EQ(spans(other), "");
    EXPECT_TRUE(root->getVirtualGroups().isEmpty());
    history().undo();
    EXPECT_EQ(spans(), "0-1 5-6");
    // Undo has to restore the group as well as its members, or later edits would treat them as
    // loose events.
    EXPECT_EQ(root->findVirtualGroup(b) != nullptr, true);
}

// "start-end" of each event, walking at most 16 links: a list linked into itself shows as
// "cycle" instead of hanging the test.
std::string boundedSpans(MListNode* node)
{
    std::string text;
    int32_t links = 0;
    // Follows the list's own links instead of using an accessor, so damage to the links shows up
    // in the text. Times are cut to whole seconds, which suits only tests with whole values.
    for (MEvent* e = node->getEventList().firstEvent(); e; e = e->nextEvent()) {
        if (++links > 16)
            return "cycle";
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        text += (text.empty() ? "" : " ") + std::to_string(int(e->getStart())) + "-" +
                std::to_string(int(e->getStart() + e->getLength()));
#pragma GCC diagnostic pop
    }
    return text;
}

TEST_F(EditTransactionTest, RangeEditsOverAGroupOnTwoTracksTouchEachMemberOnce)
{
    MTrackEvent* second = addTrack("Audio 2");
    auto* other = static_cast<MListNode*>(second->getNode());
    // The member on the first track lies inside 4-10 s and takes the group with it; the
    // walk then meets the other member, across the range's start, on the second track.
    TestEvent* inside = event(5, 1);
    TestEvent* across = event(3, 4, other);
    event(12, 1, other);
    auto* create = new MVGroupCreateCommand(root);
    create->addEvent(inside);
    create->addEvent(across);
    ASSERT_TRUE(create->perform("Group", root));
    create->release();
    struct Row {
        MRangeOperationVisitor::Kind kind;
        const char* first;
        const char* second;
    };
    // The range is 4-10. Both rows lose the two group members whole, with no piece 3-4 left of the
    // one that crosses the start. DeleteTime also closes the gap, so 12-13 moves by 6 to 6-7,
    // while DeleteRange leaves it in place.
    const Row rows[] = {
        {MRangeOperationVisitor::Kind::DeleteTime, "", "6-7"},
        {MRangeOperationVisitor::Kind::DeleteRange, "", "12-13"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.second);
        ASSERT_TRUE(performRangeOperation(root, row.kind, 4.0, 6.0, false, "Range"));
        EXPECT_EQ(boundedSpans(node), row.first);
        EXPECT_EQ(boundedSpans(other), row.second);
        EXPECT_TRUE(root->getVirtualGroups().isEmpty());
        history().undo();
        EXPECT_EQ(boundedSpans(node), "5-6");
        EXPECT_EQ(boundedSpans(other), "3-7 12-13") << "each member comes back once";
        EXPECT_NE(root->findVirtualGroup(across), nullptr);
        history().redo();
        EXPECT_EQ(boundedSpans(other), row.second);
        // The second undo shows that redo left the links intact, and it restores the starting
        // state that the next row relies on.
        history().undo();
        EXPECT_EQ(boundedSpans(other), "3-7 12-13");
    }
}

TEST_F(EditTransactionTest, AReplacementOfAnEventNoLongerInItsNodeInsertsNothing)
{
    TestEvent* gone = event(2, 4);
    event(8, 1);
    // The test's own reference keeps the event valid while it is out of the node; it is given back
    // at the end.
    gone->retain();
    MEditTransaction transaction(root);
    // The order is the point: at commit the removal runs first, so the replacement finds its event
    // gone and must do nothing, both then and on undo.
    transaction.addCommand(new MRemoveCommand(gone, node));
    auto* replace = new MReplaceCommand(node, gone, new TestEvent(2, 1));
    transaction.addCommand(replace);
    // Already true before the commit, since the answer comes from the collected commands and not
    // from the node.
    EXPECT_TRUE(transaction.isLeaving(gone));
    ASSERT_TRUE(transaction.commit("Edit"));
    EXPECT_EQ(boundedSpans(node), "8-9") << "the piece stays out";
    history().undo();
    EXPECT_EQ(boundedSpans(node), "2-6 8-9") << "undo puts the event back once";
    history().redo();
    EXPECT_EQ(boundedSpans(node), "8-9");
    history().undo();
    EXPECT_EQ(boundedSpans(node), "2-6 8-9");
    gone->release();
}

TEST_F(EditTransactionTest, BlockMoveLandsPackedAndRefusesLockedEvents)
{
    TestEvent* a = event(0, 2);
    TestEvent* b = event(2, 1);
    event(10, 1);
    {
        MEditTransaction transaction(root);
        // The block is 3 seconds long. Taking it out lets 10-11 close up to 7-8, and putting it in
        // at 6 pushes that event back to 10-11.
        EXPECT_TRUE(transaction.moveEventsInside({a, b}, *context, 6, false, 0));
        EXPECT_TRUE(transaction.commit("Move"));
    }
    // The block lands packed at 6; what lay behind it closes up and opens again.
    EXPECT_EQ(spans(), "6-8 8-9 10-11");
    history().undo();
    EXPECT_EQ(spans(), "0-2 2-3 10-11");
    b->setFlag(MEvent::kPositionLocked, true);
    MEditTransaction transaction(root);
    // One locked event refuses the whole block, and nothing is collected for the unlocked one, so
    // no half-moved block can be committed.
    EXPECT_FALSE(transaction.moveEventsInside({a, b}, *context, 6, false, 0));
    EXPECT_TRUE(transaction.isEmpty());
}

TEST_F(EditTransactionTest, BlockMoveInPlaceOnlyChangesVerticalValues)
{
    auto* a = new test::VerticalEvent(0, 1, 60);
    auto* b = new test::VerticalEvent(1, 1, 62);
    node->addEvent(a);
    node->addEvent(b);
    MEditTransaction transaction(root);
    // The target 0 is where the block already starts, so no shuffle is collected, just one command
    // for each event. 12 is added to each value: 60 becomes 72 and 62 becomes 74.
    EXPECT_TRUE(transaction.moveEventsInside({a, b}, *context, 0, false, 12));
    EXPECT_EQ(shape(*transaction.getMacro()), "MMoveInsideCommand MMoveInsideCommand");
    EXPECT_TRUE(transaction.commit("Transpose"));
    EXPECT_EQ(spans(), "0-1 1-2");
    EXPECT_EQ(a->getVertical(), 72);
    EXPECT_EQ(b->getVertical(), 74);
    history().undo();
    EXPECT_EQ(a->getVertical(), 60);
}

TEST_F(EditTransactionTest, ShufflePositionTowardsLaterTimesTakesTheBlockOff)
{
    // Dropped at 9, the nearest edge is 6, the end of 4-6. Once this 2-second event leaves its
    // place, everything behind it closes up by 2, so the position returned is 4.
    TestEvent* a = event(0, 2);
    event(4, 2);
    // Moving inside the node towards later times: the nearest start less the block's length.
    EXPECT_EQ(transactionShuffle(9, {a}, false), 4);
    // The nearest edge is now the start at 4, and less the block's length that gives 2.
    EXPECT_EQ(transactionShuffle(4.5, {a}, false), 2);
    // From outside, the candidate itself.
    EXPECT_EQ(transactionShuffle(9, {a}, true), 6);
    // Exempt events land where they are dropped.
    a->setFlag(MEvent::kNoShuffle, true);
    EXPECT_EQ(transactionShuffle(9, {a}, false), 9);
}

TEST_F(EditTransactionTest, KeptObjectsAreHeldUntilTheTransactionGoes)
{
    auto* kept = new MContext(root, node);
    {
        MEditTransaction transaction(root);
        EXPECT_EQ(transaction.countKeptObjects(), 0);
        // An index past the end gives null, in an empty transaction as well as after the last kept
        // object.
        EXPECT_EQ(transaction.getKeptObject(0), nullptr);
        transaction.keepObject(kept);
        EXPECT_EQ(transaction.countKeptObjects(), 1);
        EXPECT_EQ(transaction.getKeptObject(0), kept);
        EXPECT_EQ(transaction.getKeptObject(1), nullptr);
        // One reference is the test's and one the transaction's. The second goes with the
        // transaction, which brings the count back to 1.
        EXPECT_EQ(kept->getRetainCount(), 2);
    }
    EXPECT_EQ(kept->getRetainCount(), 1);
    kept->release();
}

}} // namespace
} // namespace lumetra
