// The event viewer's moves and copies over two parts: drops of its own drag (moves, copies,
// distinct moves, shuffle moves), "Move to Cursor", "Duplicate" and "Repeat"; each one undo
// entry that undo and redo restore exactly.

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "editors/eventframework/MDistinctMoveCommand.h"
#include "editors/eventframework/PSnapper.h"
#include "framework/editors/GTool.h"
#include "ui/windows/UDragPack.h"
#include "editors/eventframework/tests/EventViewerEditFixture.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "platform/ui/KeyCodes.h"
#include "transport/tests/TestMaps.h"
#include "foundation/messaging/FMessage.h"
#include "ui/windows/UView.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// An event with content whose light copies share it.
class ContentEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
    // Returning a ContentEvent keeps the type across clones, so a clone still uses the copy rule
    // below.
    CmObject* clone() const override { return new ContentEvent(*this); }
    MEvent* copy(int32_t mode) const override
    {
        // Mode 1 is the one mode handled here; the others go to the base class unchanged.
        if (mode != 1)
            return KeyEvent::copy(mode);
        auto* bare = new ContentEvent(*this);
        // The bare copy ends up with no node whatever the copy constructor carried over, so its
        // getNode() differs from that of a source with content. The copy test tells full and light
        // copies apart by that comparison.
        bare->setNode(nullptr);
        return bare;
    }
};

// Turns seconds and key lanes into the pixel points a drop action carries and sends the action
// through the fixture's send(). The tests then compare the parts' events with a state taken before
// the edit.
class MoveEventsTest : public EventViewerEditTest {
protected:
    // Has to match the scale the fixture opens the view at, since dropBy() computes its
    // destination with it.
    static constexpr int32_t kPixelsPerSecond = 8;
    // The y of a key's lane (key 9 at the top).
    static int32_t laneY(int32_t key) { return (9 - key) * KeyViewer::kLaneHeight + 5; }
    // The x where an event starts.
    int32_t pixelsOf(MEvent* event)
    {
        int32_t x = 0;
        // An event's start is local to its part, so it goes through the event's own context first:
        // a local start of 4 s in part B lies at 34 s globally.
        view->timeToPixel(TTime(gSecondsDomain, view->findContext(event)->eventStartToGlobal(event)), x);
        return x;
    }

    int32_t drop(const char* name, UPoint origin, UPoint destination, bool light = false, bool query = false)
    {
        // The reference made here is released below, because send() releases an action only when
        // it created it itself.
        auto* action = new GAction("Edit", name);
        action->addAttribute("Origin", new UPoint(origin), true);
        action->addAttribute("Destination", new UPoint(destination), true);
        // A full copy carries no "LightCopy" attribute at all rather than one set to 0.
        if (light)
            action->addIntAttribute("LightCopy", 1);
        const int32_t answer = send("Edit", name, query, action);
        action->release();
        return answer;
    }
    // A drop that moves by a number of seconds and lanes from a's place.
    int32_t dropBy(const char* name, double seconds, int32_t lanes, bool light = false)
    {
        // For several events only the difference between the two points counts, so the origin need
        // not lie on an event. It sits on lane 5, which is a's lane, so a lone a also ends up the
        // given number of lanes away. For example, 2 s and one lane up go from (200, 45) to (216,
        // 35): y shrinks upwards, and fractions of a pixel are cut off.
        const UPoint origin(200, laneY(5));
        return drop(name, origin,
                    UPoint(origin.x + int32_t(seconds * kPixelsPerSecond), origin.y - lanes * KeyViewer::kLaneHeight),
                    light);
    }
    void setCursor(double seconds)
    {
        view->getTimeEditController()->setTransportPosition(TTime(gSecondsDomain, seconds));
    }
    void useSnapper(int32_t mode)
    {
        // setMode() runs after the local reference is given up, so it relies on the controller
        // holding a reference of its own from setSnapper().
        auto* snapper = new PSnapper(unit, false);
        view->getTimeEditController()->setSnapper(snapper);
        snapper->release();
        snapper->setMode(mode);
    }
};

// Each row computes its expected places from a0 and c0, so it needs the row before to be fully
// taken back. expectUndoable() leaves the edit undone, and the clear() after it drops what could
// still be redone.
TEST_F(MoveEventsTest, ADropMovesTheSelectionByTheSameLocalAmountInEveryPart)
{
    view->realVertical = true;
    struct Row {
        const char* what;
        double seconds;
        int32_t lanes;
        // One locked event holds the whole selection in time: with a locked, c stays at c0 too,
        // although c itself has no lock. The lanes still change, from 5 to 7 and from 0 to 2.
        bool lockA;
        double aStart, cStart; // local, afterwards
        int32_t aKey, cKey;
    };
    const double a0 = 4 * g, c0 = 2 * g;
    for (const Row& row : {
             // The limits differ in kind. In time the selection shares one amount: far left stops
             // at -4g because a reaches 0, which takes c to 2g - 4g = -2g. In lanes each event is
             // limited by itself: five down takes a from 5 to 0, while c stays at 0 instead of
             // going to -5.
             Row{"one step right", g, 0, false, a0 + g, c0 + g, 5, 0},
             Row{"one step left, a lane up", -g, 1, false, a0 - g, c0 - g, 6, 1},
             // a's start reaches 0 and c moves by as much (out of its part's start).
             Row{"far left", -a0 - 50.0, 0, false, 0.0, c0 - a0, 5, 0},
             // Several events: the lane difference, each limited to 0 .. 9.
             Row{"five lanes down", 0.0, -5, false, a0, c0, 0, 0},
             Row{"four lanes up", 0.0, 4, false, a0, c0, 9, 4},
             Row{"position lock: lanes only", 3 * g, 2, true, a0, c0, 7, 2},
         }) {
        SCOPED_TRACE(row.what);
        a->setFlag(MEvent::kPositionLocked, row.lockA);
        select({a, c});
        const Snapshot before = snapshot();
        EXPECT_EQ(dropBy("Move", row.seconds, row.lanes), 1);
        EXPECT_NEAR(a->getStart(), row.aStart, 1e-9);
        EXPECT_NEAR(c->getStart(), row.cStart, 1e-9);
        EXPECT_EQ(a->getVertical(), row.aKey);
        EXPECT_EQ(c->getVertical(), row.cKey);
        EXPECT_EQ(b->getStart(), 8 * g) << "unselected events stay";
        expectUndoable(before, "Move Events");
        root->getActionProcessor()->clear();
        a->setFlag(MEvent::kPositionLocked, false);
    }
}

TEST_F(MoveEventsTest, OneEventFollowsThePointersLaneAndNoChangeOrMissingPointsCommitNothing)
{
    view->realVertical = true;
    select({b}); // key 9
    // Picked up on lane 5's row, dropped on lane 2's: the event goes to lane 2.
    EXPECT_EQ(drop("Move", UPoint(200, laneY(5)), UPoint(200, laneY(2))), 1);
    // The pointer's lane wins over the distance dragged: three lanes down from key 9 would have
    // given key 6.
    EXPECT_EQ(b->getVertical(), 2);
    EXPECT_EQ(b->getStart(), 8 * g) << "the same x moves nothing in time";
    root->getActionProcessor()->undo();
    root->getActionProcessor()->clear();
    // Several: the lane difference, limited to the largest key.
    select({b, c}); // keys 9 and 0
    // Three lanes up: b would reach 12 and is held at 9, while c goes from 0 to 3. The distance
    // between the two shrinks from nine lanes to six.
    EXPECT_EQ(drop("Move", UPoint(200, laneY(5)), UPoint(200, laneY(8))), 1);
    EXPECT_EQ(b->getVertical(), 9);
    EXPECT_EQ(c->getVertical(), 3);
    root->getActionProcessor()->undo();
    root->getActionProcessor()->clear();

    const Snapshot before = snapshot();
    // b and c are still selected here, so this answer and the next two come from the query flag or
    // the points, not from an empty selection.
    EXPECT_EQ(drop("Move", UPoint(200, 5), UPoint(200, 5), false, true), -1) << "a query";
    EXPECT_EQ(drop("Move", UPoint(200, 5), UPoint(200, 5)), 0) << "nowhere";
    // Built by hand because drop() always adds both points.
    auto* action = new GAction("Edit", "Move");
    action->addAttribute("Destination", new UPoint(300, 5), true);
    EXPECT_EQ(send("Edit", "Move", false, action), 0) << "no origin";
    action->release();
    select({});
    EXPECT_EQ(dropBy("Move", 2.0, 0), 0) << "nothing selected";
    EXPECT_EQ(snapshot(), before);
    // A refused drop must not leave an empty entry in the undo history either.
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(MoveEventsTest, ACopyLeavesTheOriginalsSelectsTheCopiesAndClearsTheirPositionLock)
{
    // a with content of its own, position-locked.
    static_cast<MListNode*>(contextA->getNode())->removeEvent(a);
    // selectedNames() calls isSelected() on each key of this map, so the entry has to go before
    // the event is released.
    view->names.erase(a);
    a->release();
    a = nullptr;
    // Takes a's old place, start 4g and key 5, so the expected positions are the same as for a.
    auto* d = new ContentEvent(4 * g, 2 * g, 5);
    auto* content = new MListNode("content");
    d->setNode(content);
    content->release();
    d->setFlag(MEvent::kPositionLocked, true);
    static_cast<MListNode*>(contextA->getNode())->addEvent(d);
    view->names[d] = "d";
    // The second pass starts from the same parts because the first one ends undone.
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light);
        select({d, c});
        const auto before = both();
        const Snapshot originals = snapshot();
        EXPECT_EQ(dropBy("Duplicate", 2 * g, 0, light), 1);
        // This holds although both parts have gained an event; the copies themselves are checked
        // through contents() below.
        EXPECT_EQ(snapshot(), originals) << "the copied events stay as they were";
        // The copies have no entry in view->names, so an empty list means that no named event is
        // selected any more. The selection count further down shows that the copies are.
        EXPECT_TRUE(selectedNames().empty()) << "only the copies are selected";
        const Contents partA = contents(contextA), partB = contents(contextB);
        // Part A now holds d, its copy and b; part B holds c and its copy.
        ASSERT_EQ(partA.size(), 3u);
        ASSERT_EQ(partB.size(), 2u);
        std::vector<std::tuple<double, int32_t, uint16_t>> placed;
        for (const auto& [start, length, key, flags, priority] : partA)
            placed.emplace_back(start, key, flags);
        // The lists run in order of start, so the copy at 4g + 2g = 6g sits between d and b at
        // index 1, which the priority check below uses.
        EXPECT_EQ(placed, (std::vector<std::tuple<double, int32_t, uint16_t>>{
                              {4 * g, 5, MEvent::kPositionLocked}, {6 * g, 5, 0}, {8 * g, 9, 0}}))
            << "the copy two steps on, its position lock cleared";
        EXPECT_GT(std::get<4>(partA[1]), 0) << "the copy comes in front";
        EXPECT_NEAR(std::get<0>(partB[1]), 4 * g, 1e-9);
        GSelection* selection = view->getSelection();
        ASSERT_EQ(selection->getCount(), 2);
        // The first selected event is taken to be d's copy; the content comparison below depends
        // on that order.
        auto* copy = dynamic_cast<MEvent*>(selection->at(0));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isSelected());
        // Checks both passes at once: a light copy must have d's very node, and a full one must
        // not.
        EXPECT_EQ(copy->getNode() == d->getNode(), light) << "a light copy shares its content";
        expectUndoableContents(before, "Duplicate");
    }
}

TEST_F(MoveEventsTest, ADistinctMoveTakesOutTheEventsItLandsOnInEachPartsOwnNode)
{
    view->setOptions(view->getOptions() | MEventViewer::kDistinctMoves);
    // Unselected events where a and c land two seconds later.
    auto* x = add(contextA, "x", 4 * g + 2.0, g, 1);
    // x and y have key 1 while a and c have keys 5 and 0, so an event is taken out for sharing a
    // start, even in another lane.
    auto* y = add(contextB, "y", 2 * g + 2.0, g, 1);
    select({a, c});
    const auto before = both();
    EXPECT_EQ(dropBy("Move", 2.0, 0), 2) << "a distinct command";
    EXPECT_NEAR(a->getStart(), 4 * g + 2.0, 1e-9);
    EXPECT_NEAR(c->getStart(), 2 * g + 2.0, 1e-9);
    EXPECT_FALSE(holds(contextA, x));
    EXPECT_FALSE(holds(contextB, y));
    EXPECT_TRUE(holds(contextA, a)) << "a stays in its own part";
    EXPECT_TRUE(holds(contextB, c)) << "c stays in its own part";
    EXPECT_FALSE(holds(contextA, c));
    EXPECT_FALSE(holds(contextB, a));
    // Of the five events before the move, a, b and c are left.
    EXPECT_EQ(int32_t(contents(contextA).size() + contents(contextB).size()), 3);
    expectUndoableContents(before, "Move Events");
    EXPECT_TRUE(holds(contextA, x)) << "undo puts x back";
    EXPECT_TRUE(holds(contextB, y));

    // A start within 1e-5 counts as the same; one further does not.
    for (const auto& [offset, removed] : {std::pair{0.9e-5, true}, std::pair{1.1e-5, false}}) {
        SCOPED_TRACE(offset);
        // Set directly on the event and not through an action, so the undo below brings a back and
        // leaves x where the next pass can place it again.
        x->setStart(4 * g + 2.0 + offset);
        select({a});
        EXPECT_EQ(dropBy("Move", 2.0, 0), 2);
        EXPECT_NE(holds(contextA, x), removed);
        root->getActionProcessor()->undo();
        root->getActionProcessor()->clear();
    }
}

// The shuffled places themselves are not spelled out: the test asks that something changed, that
// it made one "Move Events" entry, and that undo restores the start state.
TEST_F(MoveEventsTest, TheShuffleModeMovesBlocksAndRefusesLockedEventsAndDistinctMoves)
{
    useSnapper(PSnapper::kShuffle);
    select({a});
    const Snapshot before = snapshot();
    EXPECT_EQ(dropBy("Move", 5.0, 0), 1);
    EXPECT_NE(snapshot(), before);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(lastDescription(), "Move Events");
    root->getActionProcessor()->undo();
    EXPECT_EQ(snapshot(), before);
    root->getActionProcessor()->clear();

    // A position-locked event refuses the shuffle move, and distinct mode every one.
    a->setFlag(MEvent::kPositionLocked, true);
    EXPECT_EQ(dropBy("Move", 5.0, 0), -1);
    // The lock has to come off first, so that the next refusal can only be due to the distinct
    // option.
    a->setFlag(MEvent::kPositionLocked, false);
    view->setOptions(view->getOptions() | MEventViewer::kDistinctMoves);
    EXPECT_EQ(dropBy("Move", 5.0, 0), -1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(MoveEventsTest, MoveToCursorPutsTheEarliestEventOnTheCursorAndKeepsTheDistances)
{
    // The events share one shift in global time, 10 s - 4g, even across parts.
    select({b, a, c}); // a (4g) is the earliest, whatever the selection order
    setCursor(10.0);
    const Snapshot before = snapshot();
    EXPECT_EQ(send("Edit", "Move to Cursor", true), 1);
    EXPECT_EQ(snapshot(), before) << "a query only answers";
    EXPECT_EQ(send("Edit", "Move to Cursor", false), 1);
    EXPECT_NEAR(a->getStart(), 10.0, 1e-9);
    EXPECT_NEAR(b->getStart(), 10.0 + 4 * g, 1e-9);
    // c lies globally at 30 s + 2g and moves to 40 s - 2g, which is 10 s - 2g from part B's start.
    // kPartA is 0 and adds nothing.
    EXPECT_NEAR(c->getStart(), kPartA + 10.0 - 2 * g, 1e-9) << "its distance from a, 30 s - 2g, kept";
    expectUndoable(before, "Move to Cursor");
    root->getActionProcessor()->clear();

    // With overlaps removed, what the moved events land on gives way, part by part.
    KeyOperations::instance().removeOverlaps = true;
    // Starts half a second after a's new start and in another lane, so it is the overlap in time
    // that removes it, not an equal start.
    auto* under = add(contextA, "under", 10.5, 1.0, 1);
    select({a, b});
    const auto withUnder = both();
    EXPECT_EQ(send("Edit", "Move to Cursor", false), 1);
    EXPECT_FALSE(holds(contextA, under)) << "a now covers 10 .. 14 s";
    expectUndoableContents(withUnder, "Move to Cursor");
    EXPECT_TRUE(holds(contextA, under));
    // The operations object is one static instance shared by every KeyPart, so a flag left on
    // would carry over into later tests.
    KeyOperations::instance().removeOverlaps = false;
    static_cast<MListNode*>(contextA->getNode())->removeEvent(under);
    view->names.erase(under);
    under->release();

    // Every selected event at the cursor already: nothing to do.
    select({a});
    // This is a's own start, so the shift would be zero, and the query answers -1 just as for an
    // empty selection.
    setCursor(4 * g);
    EXPECT_EQ(send("Edit", "Move to Cursor", true), -1);
    // A cursor before the snap offset's length clamps at 0; a distinct viewer refuses.
    select({});
    EXPECT_EQ(send("Edit", "Move to Cursor", true), -1);
    view->setOptions(view->getOptions() | MEventViewer::kDistinctMoves);
    select({a});
    // Away from a's start, so the refusal below comes from the distinct option and not from a zero
    // shift.
    setCursor(1.0);
    EXPECT_EQ(send("Edit", "Move to Cursor", true), -1);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(MoveEventsTest, DuplicateAndRepeatLayCopiesOfTheBlockOneAfterAnother)
{
    // Brings b inside a's span, so the block is as long as a alone, 2g, and its copies interleave:
    // 4g, 5g, 6g, 7g.
    b->setStart(5 * g);
    select({a, b}); // the block 4g .. 6g in part A
    const double block = 2 * g;
    EXPECT_EQ(send("Edit", "Duplicate", true), 1);
    const auto before = both();
    EXPECT_EQ(send("Edit", "Duplicate", false), 1);
    Contents partA = contents(contextA);
    ASSERT_EQ(partA.size(), 4u);
    EXPECT_NEAR(std::get<0>(partA[2]), 4 * g + block, 1e-9);
    EXPECT_NEAR(std::get<0>(partA[3]), 5 * g + block, 1e-9);
    EXPECT_EQ(view->getSelection()->getCount(), 2) << "the copies are selected";
    EXPECT_TRUE(selectedNames().empty());
    // This command's undo entry is named "Repeat", unlike a drop named "Duplicate", whose entry
    // keeps that name.
    expectUndoableContents(before, "Repeat");

    // Repeat asks how many through the number dialog: 1 and 100 are the bounds, what lies
    // beyond is held to them; a cancel repeats nothing.
    struct Row {
        const char* typed; // none: cancelled
        int32_t answer, copies;
    };
    // The dialog as it shows, taken by a timer while it runs.
    struct Looker : CmObject {
        // Called by the timer while send() is still inside the dialog's modal loop. Title and
        // field are written only when there is a dialog or a focus view, so calls in between keep
        // what was last seen.
        bool handleMessage(FMessage*) override
        {
            if (auto* dialog = UController::getController()->getDesktop()->getModalDialog())
                title = dialog->getName().text();
            if (UView* focus = UController::getController()->getFocusView())
                field = std::string(focus->getClassName()) + " " + focus->getName().text();
            return true;
        }
        std::string title, field;
    } looker;
    // looker lives on this function's stack, so the timer has to be released before the function
    // ends.
    UTimer* timer = controller->createTimer(&looker, 0, 200);
    // Return on an untouched field gives one copy, the same as typing 0 or 1. A cancel answers -1
    // and leaves the parts alone, even with a 5 already typed.
    for (const Row& row : {Row{"3", 1, 3}, Row{"0", 1, 1}, Row{"1", 1, 1}, Row{"2", 1, 2}, Row{"99", 1, 99},
                           Row{"100", 1, 100}, Row{"101", 1, 100}, Row{"", 1, 1}, Row{nullptr, -1, 0}}) {
        SCOPED_TRACE(row.typed ? row.typed : "cancelled");
        // Each repeat moves the selection to its copies, so the originals are selected anew.
        select({a, b});
        // The keys are queued before the action is sent, because send() does not return until the
        // dialog has closed.
        if (row.typed)
            host.hold(400).type(row.typed).key(ui::kKeyReturn);
        else
            host.hold(400).type("5").key(ui::kKeyEscape);
        EXPECT_EQ(send("Edit", "Repeat", false), row.answer);
        EXPECT_FALSE(controller->isModalLoopRunning());
        partA = contents(contextA);
        // The two originals plus two events for each copy: 3 copies give 8 events, 100 give 202.
        ASSERT_EQ(int32_t(partA.size()), 2 + 2 * row.copies);
        if (row.copies > 0) {
            // The last event is b's last copy, one block further for each repeat: with 3 copies,
            // 5g + 3 * 2g = 11g.
            EXPECT_NEAR(std::get<0>(partA.back()), 5 * g + row.copies * block, 1e-6);
            expectUndoableContents(before, "Repeat");
        }
        EXPECT_EQ(undoCount(), 0);
    }
    controller->releaseTimer(timer);
    EXPECT_EQ(looker.title, "Repeat Events");
    EXPECT_EQ(looker.field, "UValueBox Count");

    select({});
    // With nothing selected these two answer 0, where "Move to Cursor" answers -1.
    EXPECT_EQ(send("Edit", "Repeat", true), 0);
    EXPECT_EQ(send("Edit", "Duplicate", false), 0);
    view->setOptions(view->getOptions() | MEventViewer::kDistinctMoves);
    select({a});
    EXPECT_EQ(send("Edit", "Duplicate", true), 0) << "a distinct viewer leaves it to others";
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(MoveEventsTest, RepeatInBarsAndBeatsLaysEachCopyABarOnAcrossATempoChange)
{
    MTempoTrackEvent* tempo = root->getTempoTrack();
    ASSERT_NE(tempo, nullptr);
    // Either the call sets the tempo or the track was at 120 BPM already; both will do as a start.
    ASSERT_TRUE(tempo->setTempo(0.0, 120.0f, 0) || tempo->getTempoAtTicks(0.0) == 120.0f);
    // A 4/4 bar lasts 2 s at 120 BPM; from bar 3 on the tempo halves.
    const double bar = tempo->secondsToTicks(2.0);
    ASSERT_GT(bar, 0.0);
    // Position 2 * bar is where bar 3 begins: bars 1 and 2 last 2 s each, and bars 3 and 4 last 4
    // s each.
    ASSERT_TRUE(tempo->setTempo(2 * bar, 60.0f, 0));
    // Empties the history after the tempo edits, so the Repeat is the one entry the undo check
    // meets.
    root->getActionProcessor()->clear();
    // From here on part A's starts and lengths are musical positions in ticks, which is why the
    // events below are placed in multiples of bar.
    contextA->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    ASSERT_TRUE(contextA->getDomain().isMusical());

    // Bar 1 holds a whole-bar event and a beat on the second beat.
    auto* whole = add(contextA, "whole", 0.0, bar, 2);
    // Lies within the whole-bar event, so the block to repeat is one bar long and not one beat.
    auto* beat = add(contextA, "beat", bar / 4, bar / 4, 3);
    // The three copies reach to the end of bar 4, so positions 6 and 7 are clear of them.
    a->setStart(6 * bar), b->setStart(7 * bar); // out of the way
    select({whole, beat});
    host.hold(400).type("3").key(ui::kKeyReturn);
    const auto before = both();
    EXPECT_EQ(send("Edit", "Repeat", false), 1);
    std::vector<double> wholes, beats;
    for (const auto& [start, length, key, flags, priority] : contents(contextA)) {
        if (key == 2) {
            wholes.push_back(start / bar);
            EXPECT_NEAR(length, bar, 1e-6) << "a bar long in every tempo";
        } else if (key == 3) {
            beats.push_back(start / bar);
        }
    }
    // Steps measured in seconds would fail here: the third copy would start at 6 s, which is
    // halfway through bar 3, at 2.5 instead of 3.0.
    const std::vector<double> expectedWholes{0.0, 1.0, 2.0, 3.0}, expectedBeats{0.25, 1.25, 2.25, 3.25};
    ASSERT_EQ(wholes.size(), 4u);
    ASSERT_EQ(beats.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(wholes[i], expectedWholes[i], 1e-6) << "bar " << i + 1;
        EXPECT_NEAR(beats[i], expectedBeats[i], 1e-6) << "bar " << i + 1;
    }
    expectUndoableContents(before, "Repeat");
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The whole way of a drop of the view's own drag: the viewer base makes the action, the
// dispatch hands it to the move or the copy.
TEST_F(MoveEventsTest, DroppingTheViewsOwnDragMovesOrCopiesTheSelection)
{
    select({a, c});
    struct Row {
        const char* what;
        uint32_t modifiers;
        int32_t answer;
        size_t partA; // events afterwards
        const char* description;
    };
    // Part A holds a and b. The move keeps it at two events and answers 1; the copy makes it three
    // and answers 2.
    for (const Row& row : {Row{"plain: a move", 0, 1, 2, "Move Events"},
                           Row{"copy modifier: a copy", GSelectTool::getCopyModifiers(), 2, 3, "Duplicate"}}) {
        SCOPED_TRACE(row.what);
        select({a, c});
        // The view is given as the drag's source, which makes this the view's own drag.
        auto* drag = new UDragPack(nullptr, view, 0);
        UPoint start(pixelsOf(a), laneY(5));
        // The drag keeps its start in global coordinates, while the drop point passed to
        // dropOwnDrag() below stays in the view's own.
        view->localToGlobal(start);
        drag->setStartPoint(start);
        const auto before = both();
        // One grid step right, one lane up.
        EXPECT_EQ(view->dropOwnDrag(UPoint(pixelsOf(a) + int32_t(g * kPixelsPerSecond), laneY(6)), drag, row.modifiers),
                  row.answer);
        drag->release();
        EXPECT_EQ(contents(contextA).size(), row.partA);
        // Looks for any event at 4g + g = 5g with key 5 + 1 = 6, so the same check serves the
        // moved a and its copy.
        bool moved = false;
        for (const auto& [s, length, key, flags, priority] : contents(contextA))
            moved = moved || (std::abs(s - (4 * g + g)) < 1e-9 && key == 6);
        EXPECT_TRUE(moved) << "a (or its copy) one step later and one lane up";
        // An exact comparison is enough, because a copy must not touch a's start at all.
        EXPECT_EQ(a->getStart() == 4 * g, row.answer == 2) << "a copy leaves a where it was";
        expectUndoableContents(before, row.description);
    }
}

}} // namespace
} // namespace lumetra::testing
