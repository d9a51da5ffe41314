// The event viewer's clipboard, scissors, glue and layer edits of an event selection, and its
// edits of a range selection, over two parts; each one undo entry that undo and redo
// restore exactly.

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "editors/eventframework/tests/EventViewerEditFixture.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/UClipboard.h"
#include "model/MContext.h"
#include "ui/controls/UScale.h"
#include "platform/ui/KeyCodes.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A key event that joins another into one spanning both.
class GlueEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
    // Without this override a clone would come out as a plain KeyEvent and lose the glue() below.
    CmObject* clone() const override { return new GlueEvent(*this); }
    // Leaves both events as they are and returns a new one that the caller owns. Key, flags and
    // priority come from the event glue() is called on, because the result starts as a copy of it.
    MEvent* glue(const MContext&, MEvent* other) override
    {
        auto* joined = new GlueEvent(*this);
        // The joined event also covers a gap between the two: 1 .. 2 s and 5 .. 6 s give start 1,
        // end 6 and length 5. Taking min and max makes the order of the two events irrelevant.
        const double start = std::min(getStart(), other->getStart());
        const double end = std::max(getStart() + getLength(), other->getStart() + other->getLength());
        joined->setStart(start);
        joined->setLength(end - start);
        return joined;
    }
};

// A key event whose cuts move a quarter second later (as a zero crossing would).
class CrossingEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
    // A clone has to keep the adjustSplitTime() override, so it is made as the same class.
    CmObject* clone() const override { return new CrossingEvent(*this); }
    // The time is both input and output, and the shift is relative to what comes in. A caller that
    // passes the same variable on to a second event therefore gets 0.5 s in total.
    bool adjustSplitTime(const MContext&, double& time) override
    {
        time += 0.25;
        return true;
    }
};

// Snaps nothing, to zero crossings.
class CrossingSnapper : public PTimeSnapper {
public:
    // Returning false with the time untouched means this snapper alone moves nothing; any shift of
    // a cut comes from the event's adjustSplitTime().
    bool snapTime(TTime&, CmObject*, int32_t) override { return false; }
    bool isZeroCrossingSnap() override { return true; }
};

// Times are given in global seconds and turned into what the viewer takes: pixels for tool
// actions, a transport position for pastes, a range for range edits. Only addEvent() takes an
// event whose times are already local to its part.
class EventToolsTest : public EventViewerEditTest {
protected:
    // The result is a whole pixel, so a time that falls between two pixels does not survive the
    // way back exactly. The times used with it should lie on the grid.
    int32_t pixelOf(double seconds)
    {
        int32_t x = 0;
        view->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    }
    // The caller has to release the returned action; sending it does not use up that reference.
    GAction* pointAction(const char* name, double seconds, int32_t y = 5)
    {
        auto* action = new GAction("Edit", name);
        action->addAttribute("Point", new UPoint(pixelOf(seconds), y), true);
        return action;
    }
    // Positions outside the parts' data are allowed here. Holding them inside is left to the
    // paste, which the copy and paste test checks with -5 and 100 s.
    void setCursor(double seconds)
    {
        view->getTimeEditController()->setTransportPosition(TTime(gSecondsDomain, seconds));
    }
    // Replaces the view's current selection, so a selection of events made earlier is gone
    // afterwards. The returned range is the view's own selection object, which lets a test read
    // its bounds after an edit.
    PRangeSelection* useRange(double start, double end)
    {
        // Ten rows, one per lane, all in the range (the scale outlives every range).
        static UScale* rows = [] {
            auto* made = new UScale();
            made->setCount(10);
            return made;
        }();
        auto* range = new PRangeSelection(view, rows);
        view->setSelection(range);
        range->setRange(TTime(gSecondsDomain, start), TTime(gSecondsDomain, end));
        range->setTracks(0, 9);
        return range;
    }
    // Adds to the part's node directly and not through an edit, so undoCount() stays 0. The name
    // is registered as well, because the viewer reports events by the names kept in its map.
    KeyEvent* addEvent(KeyEvent* event, MEditContext* part, const char* name)
    {
        static_cast<MListNode*>(part->getNode())->addEvent(event);
        view->names[event] = name;
        return event;
    }
};

TEST_F(EventToolsTest, CopyPutsTheSelectionOnTheClipboardAndPasteLaysItAtTheCursorInsideTheData)
{
    select({a, c}); // a 8 .. 12 s in part A, c 34 .. 38 s in part B
    EXPECT_EQ(send("Edit", "Copy", true), 1);
    EXPECT_EQ(send("Edit", "Copy", false), 1);
    EXPECT_EQ(UClipboard::getClipboard().getItemCount(), 1);
    EXPECT_EQ(undoCount(), 0) << "a copy is no edit";
    EXPECT_EQ(send("Edit", "Paste", true), 1);

    struct Row {
        double cursor, lands; // global seconds: where the block's start goes
    };
    // The block runs from a's start at 8 s to c's end at 38 s, and its start goes to the cursor.
    // The data spans 0 .. 40 s, so -5 is raised to 0 and 100 is lowered to 40, which lies in part
    // B.
    for (const Row& row : {Row{14.0, 14.0}, Row{-5.0, 0.0}, Row{100.0, 40.0}}) {
        SCOPED_TRACE(row.cursor);
        setCursor(row.cursor);
        const auto before = both();
        EXPECT_EQ(send("Edit", "Paste", false), 1);
        // The two pasted events may land in either part, depending on the cursor, so the total is
        // counted over both: three events before, five after.
        Contents all = contents(contextA);
        const Contents partB = contents(contextB);
        all.insert(all.end(), partB.begin(), partB.end());
        EXPECT_EQ(all.size(), 5u);
        bool landed = false;
        for (const auto& [start, length, key, flags, priority] : contents(contextA))
            landed = landed || (std::abs(start - row.lands) < 1e-9 && key == 5);
        // Contents are local to their part. Part B needs its offset added before comparing with a
        // global time, while part A starts at 0 and needs none.
        for (const auto& [start, length, key, flags, priority] : partB)
            landed = landed || (std::abs(start + kPartB - row.lands) < 1e-9 && key == 5);
        EXPECT_TRUE(landed) << "a's copy starts where the cursor is held to";
        // The check ends with the paste undone. Each round relies on that, as it expects to start
        // from three events again.
        expectUndoableContents(before, "Paste");
    }

    // Cut: the copy, then the delete.
    select({a, c});
    const auto before = both();
    // Removes the item left by the copy above, so that the count of 1 below can only come from the
    // cut.
    UClipboard::getClipboard().removeAllItems();
    EXPECT_EQ(send("Edit", "Cut", true), 1);
    EXPECT_EQ(send("Edit", "Cut", false), 1);
    EXPECT_EQ(UClipboard::getClipboard().getItemCount(), 1);
    EXPECT_EQ(contents(contextA).size(), 1u);
    EXPECT_TRUE(contents(contextB).empty());
    // The clipboard half of a cut is no edit, so the single undo entry carries the name of the
    // delete.
    expectUndoableContents(before, "Delete");

    select({});
    EXPECT_EQ(send("Edit", "Copy", true), 0);
    EXPECT_EQ(send("Edit", "Copy", false), 0);
    UClipboard::getClipboard().removeAllItems();
    EXPECT_EQ(send("Edit", "Paste", true), -1) << "nothing to paste";
}

TEST_F(EventToolsTest, PasteTimeMovesWhatFollowsTheCursorByThePastedLength)
{
    // Part A: a 8 .. 12 s, b 16 .. 18 s; part B (from 30 s): c 34 .. 38 s.
    const auto startOf = [](MEditContext* context, MEvent* event) { return context->eventStartToGlobal(event); };
    struct Row {
        const char* name;
        std::vector<MEvent*> copied;
        double cursor;
        size_t eventsA, eventsB;
        double b, c; // global starts after the paste
    };
    const std::vector<Row> rows = {
        // a alone (4 s) before b: b moves by 4 s, part B is no destination.
        {"before b", {a}, 14.0, 3, 1, 20.0, 34.0},
        // At b's very start b moves too; a just ends before the gap.
        {"at b's start", {a}, 16.0, 3, 1, 20.0, 34.0},
        // Inside a: a is cut, its second piece moves behind the gap with b.
        {"inside a", {a}, 10.0, 4, 1, 20.0, 34.0},
        // a and c span 8 .. 38 s, 30 s: both parts open the gap.
        {"both parts", {a, c}, 14.0, 3, 2, 46.0, 64.0},
    };
    // The gap is as long as the copied block, and everything from the cursor on moves by it.
    // Inside a, the cut at 10 s leaves 8 .. 10 s in place and sends the rest to 14 .. 16 s; with
    // the copy at 10 .. 14 s and b at 20 s, part A holds four events. With both parts, 30 s are
    // added: b goes from 16 to 46 s and c from 34 to 64 s.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        select({});
        for (MEvent* event : row.copied)
            view->getSelection()->add(event);
        ASSERT_EQ(send("Edit", "Copy", false), 1);
        select({});
        setCursor(row.cursor);
        EXPECT_EQ(send("Edit", "Paste Time", true), 1);
        const auto before = both();
        EXPECT_EQ(send("Edit", "Paste Time", false), 1);
        EXPECT_EQ(contents(contextA).size(), row.eventsA);
        EXPECT_EQ(contents(contextB).size(), row.eventsB);
        EXPECT_DOUBLE_EQ(startOf(contextA, b), row.b);
        EXPECT_DOUBLE_EQ(startOf(contextB, c), row.c);
        bool landed = false;
        // The length is compared too, because the pieces of a split a have key 5 as well but last
        // only 2 s each.
        for (const auto& [start, length, key, flags, priority] : contents(contextA))
            landed = landed || (std::abs(start - row.cursor) < 1e-9 && key == 5 && std::abs(length - 4.0) < 1e-9);
        EXPECT_TRUE(landed) << "a's copy fills the gap";
        // The entry is named like that of a plain paste, although the gap belongs to the same undo
        // step.
        expectUndoableContents(before, "Paste");
        EXPECT_DOUBLE_EQ(startOf(contextA, b), 16.0) << "undo puts b back";
    }

    // A plain paste moves nothing.
    select({a});
    ASSERT_EQ(send("Edit", "Copy", false), 1);
    select({});
    setCursor(14.0);
    EXPECT_EQ(send("Edit", "Paste", false), 1);
    EXPECT_DOUBLE_EQ(startOf(contextA, b), 16.0);
    // Undo takes the plain paste back and clear() empties the history, so that the count of 0
    // below speaks for the refused paste alone.
    root->getActionProcessor()->undo();
    root->getActionProcessor()->clear();

    // A position-locked event behind the cursor refuses the gap: nothing is pasted.
    b->setFlag(MEvent::kPositionLocked, true);
    const auto before = both();
    // The cursor is still at 14 s and b starts at 16 s, so b would have to move. The refusal must
    // come before anything is changed, since neither contents nor history may differ.
    EXPECT_EQ(send("Edit", "Paste Time", false), -1);
    EXPECT_EQ(both(), before);
    EXPECT_EQ(undoCount(), 0);
    b->setFlag(MEvent::kPositionLocked, false);

    UClipboard::getClipboard().removeAllItems();
    EXPECT_EQ(send("Edit", "Paste Time", true), -1) << "nothing to paste";
}

TEST_F(EventToolsTest, TheScissorsCutEveryListedEventAndAnOthersLockedOneStopsThemAll)
{
    // a 8 .. 12 s, x 9 .. 13 s; cut at 10 s.
    auto* x = add(contextA, "x", 9.0, 4.0, 1);
    // One list serves all the calls below, so it is released only after the last of them.
    auto* objects = new CmLinkedList();
    objects->add(a);
    objects->add(x);
    const auto scissors = [&](bool query) {
        GAction* action = pointAction("Split", 10.0);
        action->addAttribute("Objects", objects, true);
        const int32_t answer = send("Edit", "Split", query, action);
        action->release();
        return answer;
    };
    // The query is answered with -1 even though the split itself works.
    EXPECT_EQ(scissors(true), -1);
    const auto before = both();
    EXPECT_EQ(scissors(false), 1);
    const Contents partA = contents(contextA);
    // a gives 8 .. 10 and 10 .. 12 s, x gives 9 .. 10 and 10 .. 13 s, and b stays whole. Ordered
    // by start, index 0 is a's first piece and index 2 is one of the two pieces starting at the
    // cut.
    ASSERT_EQ(partA.size(), 5u);
    EXPECT_EQ(std::get<0>(partA[0]), 8.0);
    EXPECT_NEAR(std::get<1>(partA[0]), 2.0, 1e-9);
    EXPECT_NEAR(std::get<0>(partA[2]), 10.0, 1e-9);
    expectUndoableContents(before, "Split");

    x->setFlag(MEvent::kOtherLocked, true);
    const auto locked = both();
    // a is not locked and comes first in the list, yet it must stay whole too: the locks have to
    // be checked for the whole list before the first cut.
    EXPECT_EQ(scissors(false), -1);
    EXPECT_EQ(both(), locked);
    EXPECT_EQ(undoCount(), 0);
    // The lock is lifted first, so that the answer 0 below is due to step mode alone.
    x->setFlag(MEvent::kOtherLocked, false);
    view->setViewerFlags(view->getViewerFlags() | MTimeView::kStepMode);
    EXPECT_EQ(scissors(false), 0);
    objects->release();
}

TEST_F(EventToolsTest, ZeroCrossingsMoveTheCutAndTheMovedTimeHoldsForTheEventsAfter)
{
    auto* snapper = new CrossingSnapper();
    view->getTimeEditController()->setSnapper(snapper);
    // Gives up the test's own reference; the controller has to hold one for the split further
    // down.
    snapper->release();
    auto* first = addEvent(new CrossingEvent(9.0, 4.0, 1), contextA, "first");
    auto* second = addEvent(new CrossingEvent(9.0, 4.0, 2), contextA, "second");
    auto* objects = new CmLinkedList();
    objects->add(first);
    objects->add(second);
    GAction* action = pointAction("Split", 10.0);
    action->addAttribute("Objects", objects, true);
    // The first event moves the cut from 10 to 10.25 s. The second is asked with that moved time,
    // not with 10 again, and moves it on to 10.5 s.
    EXPECT_EQ(send("Edit", "Split", false, action), 1);
    action->release();
    objects->release();
    std::vector<double> cuts;
    // The left pieces still start at 9.0, so the strict comparison keeps just the right pieces,
    // whose starts are the cuts. The keys leave out a and b.
    for (const auto& [start, length, key, flags, priority] : contents(contextA))
        if ((key == 1 || key == 2) && start > 9.0)
            cuts.push_back(start);
    std::sort(cuts.begin(), cuts.end());
    EXPECT_EQ(cuts, (std::vector<double>{10.25, 10.5}));
}

TEST_F(EventToolsTest, GlueJoinsTheNextEventOnTheSameKeyAndNeverOneOnAnother)
{
    auto* p = addEvent(new GlueEvent(1.0, 1.0, 3), contextA, "p");
    addEvent(new GlueEvent(3.0, 1.0, 4), contextA, "other key");
    addEvent(new GlueEvent(5.0, 1.0, 3), contextA, "q");
    // Calls glueAtPoint() directly instead of sending the action by name. In the dispatch test of
    // EventViewerTest.cpp, the parts' own operations answer Glue first, with 7.
    const auto glue = [&](MEvent* clicked, double at, bool query = false) {
        GAction* action = pointAction("Glue", at);
        if (clicked)
            action->addAttribute("Object", clicked, true);
        const int32_t answer = view->glueAtPoint(action, query);
        action->release();
        return answer;
    };
    EXPECT_EQ(glue(p, 1.5, true), -1);
    const auto before = both();
    EXPECT_EQ(glue(p, 1.5), 1);
    const Contents partA = contents(contextA);
    // The fields are start, length, key, flags and priority. The joined event runs from p's start
    // at 1 s to q's end at 6 s, right across the event on key 4 that lies between them.
    EXPECT_NE(std::find(partA.begin(), partA.end(), std::make_tuple(1.0, 5.0, 3, uint16_t(0), 0)), partA.end())
        << "p and q are one event";
    EXPECT_EQ(partA.size(), 4u) << "a, b, the other key's event and the glued one";
    expectUndoableContents(before, "Glue");

    // Nothing after it on its key, or no event clicked: nothing changes.
    auto* last = addEvent(new GlueEvent(15.0, 1.0, 7), contextA, "last");
    const auto alone = both();
    // The answer is 1 although nothing is joined, so a caller can't tell from it whether an edit
    // took place; only the contents and the undo count show that.
    EXPECT_EQ(glue(last, 15.5), 1);
    EXPECT_EQ(glue(nullptr, 15.5), 1);
    EXPECT_EQ(both(), alone);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(EventToolsTest, MoveToBackSelectsTheEventThatNowShowsOnTop)
{
    // E (priority 7) under X (3) and Y (5); T only touches E's start.
    auto* e = add(contextA, "E", 2.0, 4.0, 1);
    auto* x = add(contextA, "X", 3.0, 2.0, 1);
    auto* y = add(contextA, "Y", 1.0, 3.0, 1);
    auto* t = add(contextA, "T", 0.0, 2.005, 1);
    // T's priority 6 is above Y's 5, so T would be selected if its overlap of 0.005 s with E
    // counted. Of the real overlaps, Y (5) beats X (3).
    e->setPriority(7), x->setPriority(3), y->setPriority(5), t->setPriority(6);
    select({e});
    EXPECT_EQ(send("Edit", "Move to Back", true), 0) << "only in overlap mode";
    view->setViewerFlags(view->getViewerFlags() | MTimeView::kOverlapMode);
    EXPECT_EQ(send("Edit", "Move to Back", true), 1);
    Snapshot before = snapshot();
    EXPECT_EQ(send("Edit", "Move to Back", false), 1);
    EXPECT_LT(e->getPriority(), 0);
    EXPECT_EQ(selectedNames(), Names{"Y"});
    expectUndoable(before, "Move to Back");
    root->getActionProcessor()->clear();

    // Front: the next priority; a stack of two in one place moves as its later event.
    auto* twin = add(contextA, "twin", 2.005, 3.995, 1);
    select({e, twin});
    before = snapshot();
    EXPECT_EQ(send("Edit", "Move to Front", false), 1);
    // E is back at 7 through the undo above and keeps that value; only the twin is given a new
    // priority.
    EXPECT_EQ(e->getPriority(), 7) << "stacked under its twin";
    EXPECT_NE(twin->getPriority(), 0) << "the node's next priority";
    expectUndoable(before, "To Front");

    select({});
    EXPECT_EQ(send("Edit", "Move to Front", true), 0);
}

TEST_F(EventToolsTest, ADragValueGrowsOnlyInTheActiveCurrentWindow)
{
    UWindow* window = view->getWindow();
    ASSERT_NE(window, nullptr);
    // Has to come before the drag calls, since the value grows only while this window is the
    // active one.
    UController::getController()->selectWindow(window);
    const bool active = window->isActive() && UController::getController()->getActiveWindow() == window;
    ASSERT_TRUE(active) << "the editor's window is the active one";
    // The point is handed over in the window's coordinates, so it goes from the view to global and
    // then into the window.
    UPoint inside(10, 10);
    view->localToGlobal(inside);
    window->globalToLocal(inside);
    double value = 1.0;
    EXPECT_TRUE(view->adjustDragValue(3, 1, inside, value));
    // With a = 3 and b = 1 the step is 16 x 9 x 2 = 288, giving 289. Swapping them below turns the
    // sign round and gives -287.
    EXPECT_EQ(value, 1.0 + 16 * 9 * 2) << "16 x the largest key (9) x (a - b)";
    value = 1.0;
    EXPECT_TRUE(view->adjustDragValue(1, 3, inside, value));
    EXPECT_EQ(value, 1.0 - 16 * 9 * 2);

    // A view in no window leaves the value alone.
    KeyViewer loose(URect(0, 0, 10, 10), nullptr, nullptr);
    value = 1.0;
    // The answer is true here too, so it does not say that the value was changed.
    EXPECT_TRUE(loose.adjustDragValue(3, 1, inside, value));
    EXPECT_EQ(value, 1.0);
}

class RangeEditsTest : public EventToolsTest {};

TEST_F(RangeEditsTest, EveryRangeEditWorksOnEachPartAndDeleteAndCutCollapseTheRange)
{
    struct Row {
        const char* name;
        const char* description;
        bool collapses;
        size_t partA;  // events of part A afterwards
        double shiftB; // how far the time edits move part B's event
    };
    // The range 9 .. 11 s lies inside a (8 .. 12 s); b (16 .. 18 s) is after it.
    for (const Row& row : {Row{"Delete", "Delete", true, 3, 0.0}, Row{"Cut", "Cut", true, 3, 0.0},
                           Row{"Crop Range", "Crop", false, 2, 0.0},
                           Row{"InsertSilence", "Insert Silence", false, 3, 2.0},
                           Row{"Delete Time", "Delete Time", false, 3, -2.0},
                           Row{"Cut Time", "Cut Time", false, 3, -2.0}, Row{"Split Range", "Split Range", false, 4, 0.0}}) {
        SCOPED_TRACE(row.name);
        PRangeSelection* range = useRange(9.0, 11.0);
        EXPECT_EQ(send("Edit", row.name, true), 1);
        const auto before = both();
        EXPECT_EQ(send("Edit", row.name, false), 1);
        // Delete and Cut leave 8 .. 9 and 11 .. 12 s of a, plus b: three events. Insert Silence
        // and the two time cuts also leave a in two pieces. Split Range cuts at both bounds and
        // makes three pieces, so four events. Crop Range leaves two, as b stays although it is
        // outside the range.
        EXPECT_EQ(contents(contextA).size(), row.partA);
        ASSERT_EQ(contents(contextB).size(), 1u) << "nothing of part B lies in the range";
        // Part B's event starts at 4 s in its own units. The range is 2 s long, so inserted
        // silence takes it to 6 s and a removed time to 2 s, even though the range lies wholly in
        // part A.
        EXPECT_NEAR(std::get<0>(contents(contextB)[0]), 2 * g + row.shiftB, 1e-9);
        // Position 0 means that the name begins with Cut, which holds for Cut and Cut Time; these
        // two alone fill the clipboard.
        const bool cut = std::string(row.name).find("Cut") == 0;
        EXPECT_EQ(UClipboard::getClipboard().getItemCount(), cut ? 1 : 0);
        // Emptied in every round, or the item of one cut would be counted in the next row.
        UClipboard::getClipboard().removeAllItems();
        const double end = range->getEnd().convertInto(gSecondsDomain);
        // A collapsed range ends at its start, 9 s. The time edits keep the range at 11 s even
        // where they remove that time.
        EXPECT_NEAR(end, row.collapses ? 9.0 : 11.0, 1e-9);
        expectUndoableContents(before, row.description);
    }
    // An empty range does nothing; a cut of one has nothing to copy.
    PRangeSelection* range = useRange(0.0, 0.0);
    // The end is set onto the start explicitly, so the range is empty whatever setRange() makes of
    // two equal times.
    range->setEnd(range->getStart());
    EXPECT_EQ(send("Edit", "Delete", false), 0);
    EXPECT_EQ(send("Edit", "Cut", true), -1);
    EXPECT_EQ(send("Edit", "Copy", false), -1);
}

TEST_F(RangeEditsTest, TheRangeToolMovesWhatTheRangeHoldsAndTheRangeWithIt)
{
    useRange(6.0, 14.0); // a (8 .. 12 s); on the grid, so the drop needs no snapping
    auto* move = new GAction("Edit", "Move");
    EXPECT_EQ(send("Edit", "Move", true, move), -1) << "never a menu entry";
    EXPECT_EQ(send("Edit", "Move", false, move), -1) << "no points";
    // Both points have the same y, so the move is in time only: 2 * g is 4 s, which takes a from 8
    // to 12 s and leaves its key alone.
    move->addAttribute("Origin", new UPoint(pixelOf(6.0), 45), true);
    move->addAttribute("Destination", new UPoint(pixelOf(6.0 + 2 * g), 45), true);
    const auto before = both();
    EXPECT_EQ(send("Edit", "Move", false, move), 1);
    // The move takes its points off the action, so an action can't be sent a second time as it is.
    // The loop below builds a new one for each round.
    EXPECT_EQ(move->getAttribute("Origin"), nullptr);
    move->release();
    const Contents partA = contents(contextA);
    ASSERT_EQ(partA.size(), 2u);
    EXPECT_NEAR(std::get<0>(partA[0]), 8.0 + 2 * g, 1e-9);
    EXPECT_NEAR(std::get<0>(partA[1]), 16.0, 1e-9) << "b lies outside the range";
    expectUndoableContents(before, "Move Range");

    // Dropped onto b, the range clears b first unless Shift is held.
    KeyOperations::instance().removeOverlaps = true;
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        if (shift)
            host.keyDown(ui::kKeyShift);
        move = new GAction("Edit", "Move");
        move->addAttribute("Origin", new UPoint(pixelOf(6.0), 45), true);
        move->addAttribute("Destination", new UPoint(pixelOf(6.0 + 4 * g), 45), true);
        const auto onto = both();
        EXPECT_EQ(send("Edit", "Move", false, move), 1);
        move->release();
        bool bThere = false;
        // a lands at 16 s as well, 8 s later than before, so the start alone would not tell the
        // two apart; b is the one on key 9.
        for (const auto& [start, length, key, flags, priority] : contents(contextA))
            bThere = bThere || (start == 16.0 && key == 9);
        EXPECT_EQ(bThere, shift);
        expectUndoableContents(onto, "Move Range");
        if (shift)
            host.keyUp(ui::kKeyShift);
    }
    // The setting belongs to a shared instance and would otherwise carry over into later tests.
    KeyOperations::instance().removeOverlaps = false;

    // A position-locked event stays where it is.
    a->setFlag(MEvent::kPositionLocked, true);
    move = new GAction("Edit", "Move");
    move->addAttribute("Origin", new UPoint(pixelOf(6.0), 45), true);
    move->addAttribute("Destination", new UPoint(pixelOf(6.0 + 2 * g), 45), true);
    // The answer is 1 although nothing moves, and no empty undo entry may be left behind.
    EXPECT_EQ(send("Edit", "Move", false, move), 1) << "nothing to copy";
    move->release();
    EXPECT_EQ(a->getStart(), 8.0);
    EXPECT_EQ(undoCount(), 0);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(RangeEditsTest, DuplicateOfARangeLaysWhatItHoldsRightAfterIt)
{
    useRange(6.0, 14.0); // a (8 .. 12 s) inside it
    const auto before = both();
    EXPECT_EQ(send("Edit", "Duplicate", false), 1);
    const Contents partA = contents(contextA);
    // The original a stays, its copy is added, and b stays at 16 s although the copy is laid over
    // the same time.
    ASSERT_EQ(partA.size(), 3u);
    bool copied = false;
    // b also starts at 16 s, so key and length are needed to recognise the copy: key 5 and 4 s.
    for (const auto& [start, length, key, flags, priority] : partA)
        copied = copied || (std::abs(start - 16.0) < 1e-9 && key == 5 && std::abs(length - 4.0) < 1e-9);
    EXPECT_TRUE(copied) << "a's copy one range length (8 s) later";
    // The undo entry is called Repeat, not Duplicate like the command.
    expectUndoableContents(before, "Repeat");

    view->setOptions(view->getOptions() | MEventViewer::kNoRangeEdits);
    EXPECT_EQ(send("Edit", "Duplicate", true), -1) << "a viewer without range edits";
}

}} // namespace
} // namespace lumetra::testing
