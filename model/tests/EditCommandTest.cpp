// Replace and split commands with their registry, the move and size family, the attribute
// commands and the virtual group commands.
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "model/commands/MVGroupCommand.h"
#include "model/tests/EditFixture.h"

#include "model/MVirtualGroup.h"
#include "transport/TTempoMap.h"

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::SpyEvent;
using test::SpyLog;
using test::TestEvent;

class EditCommandTest : public test::EditFixture {};

TEST_F(EditCommandTest, SizeFamilyStartsWithItsOwnFlags)
{
    TestEvent* e = event(2, 6);
    struct Case {
        MCommand* command;
        int16_t flags;
    };
    // Each number is 3 plus a choice of 8, 16 and 32: 59 has all three, 27 leaves out 32, 51
    // leaves out 8, 19 has only 16 and 35 only 32. This fits the next test, where a move-start
    // leaves the offset alone and a move-end leaves the start alone. The default constructors must
    // begin with the same flags as the full ones.
    const Case cases[] = {
        {new MSizeCommand(e, node, 1, 2, 3), 59},     {new MSizeStartCommand(e, *context, 4), 59},
        {new MSizeEndCommand(e, *context, 5), 19},    {new MMoveStartCommand(e, *context, 4), 27},
        {new MMoveEndCommand(e, *context, 5), 51},    {new MOffsetCommand(e, node, 1), 35},
        {new MLengthCommand(e, node, 1), 19},         {new MSizeCommand, 59},
        {new MMoveStartCommand, 27},                  {new MMoveEndCommand, 51},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.command->getFlags(), c.flags) << c.command->getClassName();
        c.command->release();
    }
}

TEST_F(EditCommandTest, SizeCommandsSetStartLengthAndOffsetAndUndoBack)
{
    struct Case {
        const char* name;
        double start, length, offset;
    };
    // The event runs from 2 to 8 with offset 0. Bringing the start to 4 cuts 2 off the length, 6 -
    // 2 = 4; the size form adds those 2 to the offset and the move form does not. Bringing the end
    // to 5 leaves a length of 5 - 2 = 3; here the move form is the one that changes the offset, by
    // the 3 taken off the end.
    const Case cases[] = {
        {"size-start", 4, 4, 2},
        {"move-start", 4, 4, 0},
        {"size-end", 2, 3, 0},
        {"move-end", 2, 3, 3},
    };
    for (const Case& c : cases) {
        TestEvent* e = event(2, 6);
        const std::string name = c.name;
        // The casts give the arms of the conditional one common type, since the four command
        // classes are unrelated to each other as far as the operator is concerned.
        MCommand* command = name == "size-start"   ? static_cast<MCommand*>(new MSizeStartCommand(e, *context, 4))
                            : name == "move-start" ? static_cast<MCommand*>(new MMoveStartCommand(e, *context, 4))
                            : name == "size-end"   ? static_cast<MCommand*>(new MSizeEndCommand(e, *context, 5))
                                                   : static_cast<MCommand*>(new MMoveEndCommand(e, *context, 5));
        EXPECT_TRUE(command->perform("Size", root));
        EXPECT_EQ(e->getStart(), c.start) << c.name;
        EXPECT_EQ(e->getLength(), c.length) << c.name;
        EXPECT_EQ(e->getOffset(), c.offset) << c.name;
        history().undo();
        EXPECT_EQ(e->getStart(), 2) << c.name;
        EXPECT_EQ(e->getLength(), 6) << c.name;
        EXPECT_EQ(e->getOffset(), 0) << c.name;
        history().redo();
        EXPECT_EQ(e->getLength(), c.length) << c.name;
        // The history holds its own reference to a recorded command, so the test can drop its
        // reference before the history is cleared.
        command->release();
        history().clear();
    }
}

// A size command on an event that keeps no times (a bare event) changes nothing: no undo
// step, and the command keeps the values it was given rather than the event's zeros. One
// that gives an event its own values is still recorded (a take keeps a size that way).
TEST_F(EditCommandTest, ASizeOnAnEventWithoutTimesRecordsNothingAndKeepsItsValues)
{
    struct Case {
        const char* what;
        bool bare;
        double start, length, offset;
        bool recorded;
    };
    // The second row changes nothing and is still recorded. The fourth gives the bare event the
    // start it already reports, 0, and that must not pass for a success.
    const Case cases[] = {
        {"new times", false, 4, 3, 1, true},
        {"its own times", false, 2, 6, 0, true},
        {"a bare event", true, 4, 3, 1, false},
        {"a bare event, the start it answers", true, 0, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MEvent* e = c.bare ? new MEvent : new TestEvent(2, 6);
        ASSERT_TRUE(node->addEvent(e));
        // The times are read back from the event because the bare one does not report 2 and 6. The
        // checks after the branch then hold for both kinds: undone or never applied, the event is
        // as it was.
        const double start = e->getStart(), length = e->getLength(), offset = e->getOffset();
        auto* command = new MSizeCommand(e, node, c.start, c.length, c.offset);
        EXPECT_EQ(command->perform("Size", root), c.recorded);
        EXPECT_EQ(history().countUndoActions(), c.recorded ? 1 : 0);
        if (c.recorded) {
            EXPECT_EQ(e->getStart(), c.start);
            EXPECT_EQ(e->getLength(), c.length);
            EXPECT_EQ(e->getOffset(), c.offset);
            history().undo();
        } else {
            EXPECT_EQ(command->getStartValue(), c.start);
            EXPECT_EQ(command->getLengthValue(), c.length);
            EXPECT_EQ(command->getOffsetValue(), c.offset);
        }
        EXPECT_EQ(e->getStart(), start);
        EXPECT_EQ(e->getLength(), length);
        EXPECT_EQ(e->getOffset(), offset);
        command->release();
        history().clear();
    }
}

TEST_F(EditCommandTest, SizeValuesAreComputedInTheEventsOwnDomain)
{
    TTempoMap* tempo = root->getTempoMap();
    ASSERT_NE(tempo, nullptr);
    // A fixed tempo makes the conversion predictable: 120 beats a minute is two a second, so 960
    // ticks a second means 480 ticks a beat.
    tempo->setRehearsalTempo(120.0f);
    tempo->setRehearsalMode(true);
    // An event at 2 s lasting 6 s, its content musical (960 ticks a second) or 25 fps.
    struct Case {
        const char* name;
        TTimeDomain domain;
        double unit; // content units per second
    };
    const Case cases[] = {
        {"musical", TTimeDomain(tempo, root->getSignatureMap()), 960.0},
        {"25 fps", TTimeDomain(kDomain25fps), 25.0},
    };
    for (const Case& c : cases) {
        auto make = [&] {
            // The start is in the parent's seconds but the length is in content units, so 6
            // seconds is written as 5760 ticks or 150 frames.
            TestEvent* e = test::namedEvent("content", 2, 6 * c.unit);
            e->getNode()->setDomain(c.domain);
            node->addEvent(e);
            return e;
        };
        // The commands work out their values when they are built, so the getters can be read
        // before anything runs. With the start at 4 s the start stays in seconds, while the offset
        // of 2 s becomes 1920 ticks or 50 frames and the length of 4 s becomes 3840 ticks or 100
        // frames.
        auto* sizeStart = new MSizeStartCommand(make(), *context, 4);
        EXPECT_DOUBLE_EQ(sizeStart->getStartValue(), 4) << c.name;
        EXPECT_DOUBLE_EQ(sizeStart->getOffsetValue(), 2 * c.unit) << c.name;
        EXPECT_DOUBLE_EQ(sizeStart->getLengthValue(), 4 * c.unit) << c.name;
        // Ending at 5 s leaves 3 s of content, which is 2880 ticks or 75 frames. The move-end
        // below has that length too, and its offset moves by the 3 s taken off the end.
        auto* sizeEnd = new MSizeEndCommand(make(), *context, 5);
        EXPECT_DOUBLE_EQ(sizeEnd->getLengthValue(), 3 * c.unit) << c.name;
        EXPECT_DOUBLE_EQ(sizeEnd->getOffsetValue(), 0) << c.name;
        auto* moveEnd = new MMoveEndCommand(make(), *context, 5);
        EXPECT_DOUBLE_EQ(moveEnd->getLengthValue(), 3 * c.unit) << c.name;
        EXPECT_DOUBLE_EQ(moveEnd->getOffsetValue(), 3 * c.unit) << c.name;
        MEvent* e = sizeStart->getEvent();
        sizeStart->executeNow();
        // Start and length are in different units, so the end is checked through the context: 4 s
        // plus 4 s of content is the old end, 8 s.
        EXPECT_DOUBLE_EQ(context->eventEndToGlobal(e), 8) << c.name;
        for (MCommand* command : std::initializer_list<MCommand*>{sizeStart, sizeEnd, moveEnd})
            command->release();
    }
}

TEST_F(EditCommandTest, SizeEndMeasuresFromAGivenGlobalStart)
{
    TestEvent* e = event(5, 20);
    const double from = 10;
    auto* start = new MSizeStartCommand(e, *context, 10);
    // Both commands are built before either runs, while the event still starts at 5. Without the
    // given start the length would be 20 - 5 = 15 and the event would end at 25 once its start is
    // at 10; measured from 10 it is 10.
    auto* end = new MSizeEndCommand(e, *context, 20, &from);
    start->executeNow();
    end->executeNow();
    EXPECT_EQ(spans(), "10-20");
    start->release();
    end->release();
}

TEST_F(EditCommandTest, SizeCommandsUniteOnlyWithTheSameClassEventAndBits)
{
    TestEvent* e = event(2, 6);
    TestEvent* other = event(10, 2);
    auto* first = new MSizeStartCommand(e, *context, 3);
    auto* same = new MSizeStartCommand(e, *context, 4);
    auto* otherEvent = new MSizeStartCommand(other, *context, 11);
    auto* end = new MSizeEndCommand(e, *context, 7);
    EXPECT_TRUE(first->unite(same));
    EXPECT_FALSE(first->unite(otherEvent));
    // Class and event still match, so the differing flag alone makes the two commands refuse to
    // unite.
    same->setFlag(MSizeCommand::kApplyOffset, false);
    EXPECT_FALSE(first->unite(same));
    // Through the history: a size-start then a size-end stay two steps, two size-starts one.
    EXPECT_TRUE(first->perform("Size", root));
    // A new command is needed because the flag cleared on the earlier one would keep it from
    // uniting. This one matches the recorded step in class, event and flags, so the history still
    // counts one step.
    auto* again = new MSizeStartCommand(e, *context, 4);
    EXPECT_TRUE(again->perform("Size", root));
    EXPECT_EQ(history().countUndoActions(), 1);
    EXPECT_TRUE(end->perform("Size", root));
    EXPECT_EQ(history().countUndoActions(), 2);
    // The first undo takes back the size-end, the second the united size-start. The united step
    // has to keep the state from before the first command, or the event would stop at an
    // intermediate start.
    history().undo();
    history().undo();
    // One undo of the united drag goes back to where it began.
    EXPECT_EQ(e->getStart(), 2);
    EXPECT_EQ(e->getLength(), 6);
    for (MCommand* c : std::initializer_list<MCommand*>{first, same, otherEvent, end, again})
        c->release();
}

TEST_F(EditCommandTest, MoveBetweenNodesLeavesActivationAndUsersAlone)
{
    MTrackEvent* second = addTrack("Audio 2");
    auto* target = static_cast<MListNode*>(second->getNode());
    makeActive();
    // The spy counts activations and user changes. The node is already active, so a move done as a
    // plain removal and insertion with their usual side effects would show up here.
    SpyLog log;
    auto* e = new SpyEvent(log, 1, 2);
    node->addEvent(e);
    // The command carries the target node, the new start and the new priority. The length stays 2,
    // giving 7-9, and undo must bring back all three.
    auto* move = new MMoveCommand(e, node, target, 7, 3);
    EXPECT_TRUE(move->perform("Move", root));
    EXPECT_EQ(spans(), "");
    EXPECT_EQ(spans(target), "7-9");
    EXPECT_EQ(e->getPriority(), 3);
    history().undo();
    EXPECT_EQ(spans(), "1-3");
    EXPECT_EQ(e->getPriority(), 0);
    EXPECT_EQ(log.activations + log.deactivations + log.addedUsers + log.removedUsers, 0);
    history().clear();
    move->release();
    // The log lives on this stack: the event goes first.
    node->removeEvent(e);
    e->release();
}

TEST_F(EditCommandTest, MoveInsideReordersAndUndoes)
{
    // Moving from 1 to 8 passes the event at 5, so the command must reorder the list as well as
    // change the start. Undo has to restore the order too.
    TestEvent* a = event(1, 1);
    event(5, 1);
    auto* move = new MMoveInsideCommand(a, node, 8, 4);
    EXPECT_TRUE(move->perform("Move", root));
    EXPECT_EQ(spans(), "5-6 8-9");
    EXPECT_EQ(a->getPriority(), 4);
    history().undo();
    EXPECT_EQ(spans(), "1-2 5-6");
    EXPECT_EQ(a->getPriority(), 0);
    move->release();
    // An event that is not in the node is not put there by a move or a resize.
    auto* outside = new TestEvent(2, 1);
    // Both commands name an event that has no parent node. They return false and leave the list as
    // it is, and the event is still the test's to release.
    auto* stray = new MMoveInsideCommand(outside, node, 3, 0);
    auto* size = new MSizeStartCommand(outside, *context, 2.5);
    EXPECT_FALSE(stray->perform("Move", root));
    EXPECT_FALSE(size->perform("Size", root));
    EXPECT_EQ(spans(), "1-2 5-6");
    stray->release();
    size->release();
    outside->release();
}

TEST_F(EditCommandTest, MoveInsideSetsTheVerticalValueOnlyWhenGiven)
{
    // -1 stands for no vertical value given, so the event keeps its 48; with 60 the move sets it.
    // Undo ends at 48 in both rounds.
    for (int32_t vertical : {-1, 60}) {
        auto* e = new test::VerticalEvent(1, 1, 48);
        node->addEvent(e);
        auto* move = new MMoveInsideCommand(e, node, 3, 0, vertical);
        // executeNow() and undoIfDone() run the command directly, without the history.
        move->executeNow();
        EXPECT_EQ(e->getVertical(), vertical < 0 ? 48 : 60);
        move->undoIfDone();
        EXPECT_EQ(e->getVertical(), 48);
        EXPECT_EQ(e->getStart(), 1);
        move->release();
    }
}

TEST_F(EditCommandTest, AMoveRunShiftsConsecutiveEventsInPlaceOnlyWhileTheListStaysInOrder)
{
    // p(0) a(2) b(2) c(3) n(10); a, b and c move by the distance. Equal to n is out of
    // order (a put-back event goes after equal starts), equal to p is not.
    struct Case {
        double distance;
        bool inPlace;
        const char* moved;
    };
    // With 6.5, c reaches 9.5 and stays before n. With 7.0 it reaches 10, the same start as n, and
    // ends up behind it, so the run cannot stay in place. With -2.0, a and b land on 0 beside p
    // and keep their order; with -2.5 they start at -0.5 and must go before it. In the spans
    // "-0.5-0.5" means from -0.5 to 0.5.
    const Case cases[] = {
        {6.5, true, "0-0.1 8.5-9.5 8.5-10.5 9.5-12.5 10-10.5"},
        {7.0, false, "0-0.1 9-10 9-11 10-10.5 10-13"},
        {7.5, false, "0-0.1 9.5-10.5 9.5-11.5 10-10.5 10.5-13.5"},
        {-1.5, true, "0-0.1 0.5-1.5 0.5-2.5 1.5-4.5 10-10.5"},
        {-2.0, true, "0-0.1 0-1 0-2 1-4 10-10.5"},
        {-2.5, false, "-0.5-0.5 -0.5-1.5 0-0.1 0.5-3.5 10-10.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Each round starts from an empty node, so the spans hold just the five events added
        // below.
        MAccessor* clear = node->createAccessor(MAccessor::kWrite);
        clear->removeAll();
        clear->release();
        event(0, 0.1);
        TestEvent* a = event(2, 1);
        TestEvent* b = event(2, 2);
        TestEvent* d = event(3, 3);
        event(10, 0.5);
        auto* run = new MMoveRunCommand(node);
        // The moves are added in list order, and each new start is worked out from the event's own
        // start.
        for (TestEvent* e : {a, b, d})
            run->addMove(e, e->getStart() + c.distance);
        ASSERT_TRUE(run->perform("Move", root));
        EXPECT_EQ(run->movedInPlace(), c.inPlace);
        EXPECT_EQ(spans(), c.moved);
        EXPECT_EQ(node->getEventCount(), 5);
        // a and b both start at 2, so the spans "2-3 2-4" would show it if undo swapped them.
        if (c.inPlace) {
            // In place, undo brings back the very order, equal starts included.
            history().undo();
            EXPECT_EQ(spans(), "0-0.1 2-3 2-4 3-6 10-10.5");
            history().redo();
            EXPECT_EQ(spans(), c.moved);
        }
        history().clear();
        run->release();
    }
}

TEST_F(EditCommandTest, AMoveRunOfEventsThatAreNotConsecutiveGoesOneByOne)
{
    TestEvent* a = event(1, 1);
    TestEvent* b = event(2, 1);
    TestEvent* c = event(3, 1);
    auto* outside = new TestEvent(4, 1);
    struct Case {
        std::vector<MEvent*> events;
        const char* moved;
    };
    // A gap (b stays), the list's order turned round, and an event of no node (left out).
    const Case cases[] = {
        {{a, c}, "2-3 11-12 13-14"},
        {{c, b}, "1-2 12-13 13-14"},
        {{a, outside}, "2-3 3-4 11-12"},
    };
    for (const Case& k : cases) {
        auto* run = new MMoveRunCommand(node);
        for (MEvent* e : k.events)
            run->addMove(e, e->getStart() + 10);
        ASSERT_TRUE(run->perform("Move", root));
        EXPECT_FALSE(run->movedInPlace());
        EXPECT_EQ(spans(), k.moved);
        // The event left out of the run must not gain a parent from it.
        EXPECT_EQ(outside->getParentNode(), nullptr);
        history().undo();
        EXPECT_EQ(spans(), "1-2 2-3 3-4");
        history().clear();
        run->release();
    }
    outside->release();
}

// ---- Replace and split

TEST_F(EditCommandTest, ReplacementsAreFoundUntilTheRootAnnouncesTheChange)
{
    TestEvent* a = event(1, 1);
    // The new event belongs to no node until the command puts it in.
    auto* b = new TestEvent(3, 1);
    auto* replace = new MReplaceCommand(node, a, b);
    EXPECT_TRUE(replace->perform("Replace", root));
    EXPECT_EQ(spans(), "3-4");
    std::vector<MEvent*> found;
    EXPECT_TRUE(MReplaceCommand::findReplacements(a, found));
    EXPECT_EQ(found, std::vector<MEvent*>{b});
    history().undo();
    EXPECT_EQ(spans(), "1-2");
    found.clear();
    // After the undo the question runs the other way: b is the event that left, and a is what took
    // its place.
    EXPECT_TRUE(MReplaceCommand::findReplacements(b, found));
    // Registered by the execute and by the undo: each contributes.
    EXPECT_EQ(found, (std::vector<MEvent*>{a, a}));
    // The change announcement empties the registry, so replacements can be looked up only between
    // the edit and this call. The redo below registers the command again.
    root->didChange();
    found.clear();
    EXPECT_FALSE(MReplaceCommand::findReplacements(b, found));
    history().redo();
    EXPECT_EQ(MReplaceCommand::registeredCount(), 1u);
    history().clear();
    // This is the last reference. The command is still registered from the redo, so its destructor
    // has to take it out of the registry.
    replace->release();
    // Destroyed while registered: the registry forgets it.
    EXPECT_EQ(MReplaceCommand::registeredCount(), 0u);
    EXPECT_FALSE(MReplaceCommand::findReplacements(a, found));
}

TEST_F(EditCommandTest, ReplaceWithOneSideEmptyRemovesOrInserts)
{
    TestEvent* a = event(1, 1);
    // A null new event makes the replacement a removal, and a null old event, below, makes it an
    // insertion.
    auto* removal = new MReplaceCommand(node, a, nullptr);
    EXPECT_TRUE(removal->perform("Delete", root));
    EXPECT_EQ(spans(), "");
    // The new event is handed to the command and the test keeps no pointer to it. While the
    // insertion is undone the command is what holds the event.
    auto* insertion = new MReplaceCommand(node, nullptr, new TestEvent(4, 1));
    EXPECT_TRUE(insertion->perform("Add", root));
    EXPECT_EQ(spans(), "4-5");
    history().undo();
    history().undo();
    EXPECT_EQ(spans(), "1-2");
    history().clear();
    removal->release();
    insertion->release();
}

TEST_F(EditCommandTest, ReplaceKeepsTheRangeBitAsItWasUnlessAsked)
{
    for (bool report : {false, true}) {
        TestEvent* a = event(1, 1);
        // The bit is cleared first, so what is read afterwards comes from the replacement and not
        // from adding the event. Both events run from 1 to 2, so the flag follows the request and
        // not a real change of range.
        node->clearChangeFlags(MDataNode::kChangedRange);
        auto* replace = new MReplaceCommand(node, a, new TestEvent(1, 1));
        replace->setReportRangeChange(report);
        replace->executeNow();
        EXPECT_EQ((node->getChangeFlags() & MDataNode::kChangedRange) != 0, report) << report;
        replace->release();
    }
}

TEST_F(EditCommandTest, SplitIntoThreeAndRedoReusesThePieces)
{
    TestEvent* e = event(0, 3);
    // The selection is set before the split because the pieces must take it over from the event
    // they replace.
    e->setSelected(true);
    auto* split = new MSplitCommand(e, *context, 2);
    split->addSplitTime(1);
    split->addSplitTime(2);
    EXPECT_EQ(split->getSplitTimes().size(), 2u);
    EXPECT_TRUE(split->perform("Split", root));
    EXPECT_EQ(spans(), "0-1 1-2 2-3");
    // This is a copy of the pointers, taken so that the pieces used by the redo can be compared
    // with those from the first run. A redo that made new pieces would break later steps in the
    // history that refer to the old ones.
    const std::vector<MEvent*> pieces = split->getNewEvents();
    ASSERT_EQ(pieces.size(), 3u);
    for (MEvent* piece : pieces)
        EXPECT_TRUE(piece->isSelected());
    history().undo();
    EXPECT_EQ(spans(), "0-3");
    // Undo returns the original event itself and not a joined copy.
    EXPECT_EQ(node->getEvent(0), e);
    history().redo();
    EXPECT_EQ(split->getNewEvents(), pieces);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(node->getEvent(i), pieces[size_t(i)]);
    history().clear();
    split->release();
}

TEST_F(EditCommandTest, SplitOutsideTheEventRecordsNothing)
{
    // 0 and 3 are the event's own edges and 5 lies past its end. Only a time strictly inside gives
    // two pieces with a length, so all three leave the event whole and no new events are made.
    for (double bad : {0.0, 3.0, 5.0}) {
        TestEvent* e = event(0, 3);
        auto* split = new MSplitCommand(e, *context, 1);
        split->addSplitTime(bad);
        EXPECT_FALSE(split->perform("Split", root)) << bad;
        EXPECT_EQ(history().countUndoActions(), 0) << bad;
        EXPECT_EQ(spans(), "0-3") << bad;
        EXPECT_TRUE(split->getNewEvents().empty());
        EXPECT_FALSE(split->hasFlag(MCommand::kOwns | MCommand::kChanged));
        split->release();
        // The event is taken out so that the next round's spans show a single 0-3. removeEvent()
        // leaves its reference with the caller, which releases it.
        node->removeEvent(e);
        e->release();
    }
}

// ---- Attributes

TEST_F(EditCommandTest, ColourCommandsKeepOneAttributeAndUndoToTheOldOne)
{
    constexpr uint32_t kIndex = MColorCommand::kIndexId;
    constexpr uint32_t kDirect = MColorCommand::kDirectId;
    struct Case {
        int64_t oldIndex;  // -1: none
        int64_t oldDirect; // 0: none
        int32_t newIndex;
    };
    // In the first row a direct colour gives way to index 3, and undo brings the direct colour
    // back and removes the index. The second row passes -1, which removes index 5. The third
    // starts with no colour, so undo must leave none, and the fourth swaps one index for another.
    const Case cases[] = {{-1, 0x123456, 3}, {5, 0, -1}, {-1, 0, 2}, {4, 0, 7}};
    for (const Case& c : cases) {
        TestEvent* e = event(0, 1);
        if (c.oldIndex >= 0)
            e->getAttributes().setInt64(kIndex, c.oldIndex);
        if (c.oldDirect)
            e->getAttributes().setInt64(kDirect, c.oldDirect);
        auto* colour = new MColorCommand(e, c.newIndex, node);
        EXPECT_TRUE(colour->perform("Colour", root));
        int64_t value = 0;
        // getInt64() returns whether the attribute exists, so value is compared only where it
        // does. Whatever the new index is, the direct colour is gone after the command.
        EXPECT_FALSE(e->getAttributes().getInt64(kDirect, value));
        EXPECT_EQ(e->getAttributes().getInt64(kIndex, value), c.newIndex >= 0);
        if (c.newIndex >= 0) {
            EXPECT_EQ(value, c.newIndex);
        }
        history().undo();
        EXPECT_EQ(e->getAttributes().getInt64(kIndex, value), c.oldIndex >= 0);
        if (c.oldIndex >= 0) {
            EXPECT_EQ(value, c.oldIndex);
        }
        EXPECT_EQ(e->getAttributes().getInt64(kDirect, value), c.oldDirect != 0);
        if (c.oldDirect) {
            EXPECT_EQ(value, c.oldDirect);
        }
        history().clear();
        colour->release();
    }
}

TEST_F(EditCommandTest, ColourIndexAndDirectValueKeepTheirWidths)
{
    TestEvent* e = event(0, 1);
    // A negative index is a removal; the stored index of -2 comes back sign-extended.
    e->getAttributes().setInt64(MColorCommand::kIndexId, -2);
    // The node is null here: the command works on the event's attributes without one.
    auto* colour = new MColorCommand(e, 1, nullptr);
    colour->executeNow();
    colour->undoIfDone();
    EXPECT_EQ(e->getAttributes().getInt64Value(MColorCommand::kIndexId), -2);
    colour->release();
    // The index is cleared away so that the direct colour is the only thing for the next command
    // to save and restore.
    e->getAttributes().removeAll();
    // This value has its top bit set. Kept as a signed 32-bit number it would come back negative;
    // it has to return as 4293844428, unlike the index above, which must keep its sign.
    e->getAttributes().setInt64(MColorCommand::kDirectId, int64_t(0xFFEEDDCCu));
    colour = new MColorCommand(e, 1, nullptr);
    colour->executeNow();
    colour->undoIfDone();
    EXPECT_EQ(e->getAttributes().getInt64Value(MColorCommand::kDirectId), int64_t(0xFFEEDDCCu));
    colour->release();
}

TEST_F(EditCommandTest, LockMaskMapsToTheEventFlags)
{
    TestEvent* e = event(0, 1);
    // The mask 5 is 1 + 4, position and other. The bit between them, 2, is the size lock, which is
    // why setting that flag by hand further down turns the mask into 7.
    auto* lock = new MEditLockCommand(e, node, 5);
    EXPECT_TRUE(lock->perform("Lock", root));
    EXPECT_EQ(e->getFlags() & (MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOtherLocked),
              MEvent::kPositionLocked | MEvent::kOtherLocked);
    EXPECT_EQ(MEditLockCommand::getLockMask(e), 5);
    history().undo();
    EXPECT_FALSE(e->isLocked());
    history().redo();
    e->setFlag(MEvent::kSizeLocked, true);
    EXPECT_EQ(MEditLockCommand::getLockMask(e), 7);
    // The mask already present records nothing.
    auto* same = new MEditLockCommand(e, node, 7);
    EXPECT_FALSE(same->perform("Lock", root));
    // The one step counted is the first lock; the second command found its mask already in place.
    EXPECT_EQ(history().countUndoActions(), 1);
    lock->release();
    same->release();
}

TEST_F(EditCommandTest, MuteUndoRestoresEachEventsOwnState)
{
    struct Case {
        std::vector<bool> before;
        bool mute;
        bool recorded;
    };
    // The macro is recorded if at least one event changes. In the third row only the second event
    // does, and undo must return them to muted and not muted, not give both the same state.
    const Case cases[] = {
        {{true, true}, true, false},
        {{false, false}, true, true},
        {{true, false}, true, true},
        {{true, false}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<MEvent*> events;
        auto* macro = new MMacroCommand;
        for (size_t i = 0; i < c.before.size(); ++i) {
            events.push_back(event(double(i), 1));
            events.back()->setMuted(c.before[i]);
            // Each event has its own command, which remembers that event's earlier state. The
            // macro takes the commands over, so they are not released here.
            macro->addCommand(new MMuteCommand(events.back(), node, c.mute));
        }
        EXPECT_EQ(macro->perform("Mute", root), c.recorded);
        for (MEvent* e : events)
            EXPECT_EQ(e->isMuted(), c.mute);
        if (c.recorded) {
            history().undo();
            for (size_t i = 0; i < events.size(); ++i)
                EXPECT_EQ(events[i]->isMuted(), c.before[i]) << i;
            history().redo();
            for (MEvent* e : events)
                EXPECT_EQ(e->isMuted(), c.mute);
        }
        history().clear();
        macro->release();
        for (MEvent* e : events) {
            node->removeEvent(e);
            e->release();
        }
    }
}

TEST_F(EditCommandTest, RenameIsAppliedButNeverRecorded)
{
    TestEvent* e = test::namedEvent("Old");
    node->addEvent(e);
    auto* rename = new MRenameCommand(e, "New", node);
    // False means here that no undo step was recorded, not that the rename failed: the new name is
    // checked next.
    EXPECT_FALSE(rename->perform("Rename", root));
    EXPECT_STREQ(e->getName(), "New");
    EXPECT_EQ(history().countUndoActions(), 0);
    rename->release();
}

TEST_F(EditCommandTest, PriorityCommandsUniteOnTheSameEvent)
{
    TestEvent* e = event(0, 1);
    auto* first = new MPriorityCommand(e, node, 2);
    auto* second = new MPriorityCommand(e, node, 5);
    // It has the same event and the same value as the second priority command, so only the class
    // can make it refuse to unite.
    auto* vertical = new MVerticalCommand(e, node, 5);
    EXPECT_TRUE(first->unite(second));
    EXPECT_FALSE(first->unite(vertical));
    EXPECT_TRUE(first->perform("Priority", root));
    EXPECT_TRUE(second->perform("Priority", root));
    EXPECT_EQ(e->getPriority(), 5);
    EXPECT_EQ(history().countUndoActions(), 1);
    // One undo passes over both values, 5 and 2, and returns to the priority from before the first
    // command.
    history().undo();
    EXPECT_EQ(e->getPriority(), 0);
    for (MCommand* c : std::initializer_list<MCommand*>{first, second, vertical})
        c->release();
}

// ---- Virtual groups

TEST_F(EditCommandTest, GroupCreateUndoRedoKeepsTheGroupAndTheMemberFlags)
{
    std::vector<MEvent*> members{event(0, 1), event(2, 1), event(4, 1)};
    auto* create = new MVGroupCreateCommand(root);
    for (MEvent* e : members)
        create->addEvent(e);
    // The first member is added a second time on purpose: the group must count 3 events, not 4.
    create->addEvent(members[0]);
    EXPECT_TRUE(create->perform("Group", root));
    MVirtualGroupEvent* group = create->getGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getGroup()->getEventCount(), 3);
    for (MEvent* e : members)
        EXPECT_TRUE(e->hasFlag(MEvent::kGroupMember));
    EXPECT_EQ(root->findVirtualGroup(members[1]), group);
    history().undo();
    for (MEvent* e : members)
        EXPECT_FALSE(e->hasFlag(MEvent::kGroupMember));
    EXPECT_EQ(root->findVirtualGroup(members[1]), nullptr);
    history().redo();
    // Redo puts back the same group object, so a pointer to it held by a later command stays good.
    // The remove command below relies on finding that group.
    EXPECT_EQ(create->getGroup(), group);
    for (MEvent* e : members)
        EXPECT_TRUE(e->hasFlag(MEvent::kGroupMember));

    // One member is enough: the command finds the group through it and dissolves the whole group,
    // so the flag is cleared on the first member too.
    auto* remove = new MVGroupRemoveCommand(root, members[2]);
    EXPECT_EQ(remove->getGroup(), group);
    EXPECT_TRUE(remove->perform("Ungroup", root));
    EXPECT_FALSE(members[0]->hasFlag(MEvent::kGroupMember));
    history().undo();
    EXPECT_TRUE(members[0]->hasFlag(MEvent::kGroupMember));
    // The redo leaves the removal done, which decides which of the two commands owns the group
    // when both are released.
    history().redo();
    history().clear();
    // Done: the remove command owned the group; the create command, done, did not.
    remove->release();
    create->release();
}

TEST_F(EditCommandTest, GroupCommandsWithNothingToDoAreNotRecorded)
{
    // A create command without events has nothing to group, so it returns false and makes no step.
    auto* empty = new MVGroupCreateCommand(root);
    EXPECT_FALSE(empty->perform("Group", root));
    // The event belongs to no group, so the command finds none and has nothing to remove.
    auto* remove = new MVGroupRemoveCommand(root, event(0, 1));
    EXPECT_EQ(remove->getGroup(), nullptr);
    EXPECT_FALSE(remove->perform("Ungroup", root));
    EXPECT_EQ(history().countUndoActions(), 0);
    empty->release();
    remove->release();
}

TEST_F(EditCommandTest, UndoneGroupCreateReleasesItsGroup)
{
    auto* create = new MVGroupCreateCommand(root);
    create->addEvent(event(0, 1));
    EXPECT_TRUE(create->perform("Group", root));
    // The undo takes the group out of the root and leaves it with the command. Clearing the
    // history then drops that reference to the command, so the release below is the last one.
    history().undo();
    history().clear();
    create->release(); // the group goes with it (ASan sees a leak otherwise)
    EXPECT_TRUE(root->getVirtualGroups().isEmpty());
}

}} // namespace
} // namespace lumetra
