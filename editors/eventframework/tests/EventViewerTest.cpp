// The event viewer: its action dispatch, select all / none / in loop, keyboard stepping,
// deleting, the accessors narrowed to each part, range contents and the lanes of drags.

#include <string>
#include <vector>

#include "editors/eventframework/MEventSelection.h"
#include "editors/eventframework/tests/EventViewerFixture.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UDragPack.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Names = std::vector<std::string>;

class EventViewerTestCase : public EventViewerTest {
protected:
    void SetUp() override
    {
        EventViewerTest::SetUp();
        // Part A (0 .. 20 s): a b c d; part B (30 .. 50 s): e.
        a = add(contextA, "a", 1.0, 1.0, 5);
        b = add(contextA, "b", 3.0, 1.0, 6);
        c = add(contextA, "c", 5.0, 1.0, 7);
        d = add(contextA, "d", 7.0, 1.0, 8);
        e = add(contextB, "e", 2.0, 1.0, 5);
    }
    PRangeSelection* useRange()
    {
        auto* range = new PRangeSelection(view, nullptr);
        view->setSelection(range);
        return range;
    }
    int32_t message(const char* name)
    {
        FMessage m(name);
        return offerMessage(view, &m);
    }
    KeyEvent *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
};

TEST_F(EventViewerTestCase, PartEventsAreLocalToTheirPart)
{
    EXPECT_EQ(contextA->eventStartToGlobal(a), 1.0);
    EXPECT_EQ(contextB->eventStartToGlobal(e), 32.0);
}

TEST_F(EventViewerTestCase, TheFactoryMakesABareViewerAndTheEditorsOneShowsItsSelectionAndTakesTheFocus)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("MEventViewer");
    auto* bare = dynamic_cast<MEventViewer*>(made);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->isA("MTimeView"));
    EXPECT_EQ(bare->getOptions(), 0u);
    // Only what the time view's own default construction sets.
    EXPECT_EQ(bare->getViewerFlags() & MEventViewer::kTakesUnitTool, 0u);
    EXPECT_EQ(bare->getFlags() & UView::kWantFocus, 0u);
    made->release();
    EXPECT_EQ(view->getViewerFlags() & (MEventViewer::kTakesUnitTool | PTimeView::kSelectionShown),
              MEventViewer::kTakesUnitTool | PTimeView::kSelectionShown);
    EXPECT_NE(view->getFlags() & UView::kWantFocus, 0u);
    view->setOptions(MEventViewer::kOffersNudge | MEventViewer::kNoLanes);
    auto* copy = static_cast<MEventViewer*>(view->clone());
    EXPECT_EQ(copy->getOptions(), MEventViewer::kOffersNudge | MEventViewer::kNoLanes);
    copy->release();
}

TEST_F(EventViewerTestCase, DispatchAnswersByNameOptionsAndSelectionKind)
{
    enum Kind { kEvents, kEventsSelected, kRange, kRangeSet };
    const struct {
        const char* category;
        const char* name;
        uint32_t options;
        Kind kind;
        bool query;
        int32_t answer;
    } cases[] = {
        // The parts' own operations see every action first.
        {"Edit", "Glue", 0, kEvents, false, 7},
        {"Edit", "Glue", 0, kRange, true, 7},
        {"Edit", "Select All", 0, kEvents, false, 1},
        {"Edit", "Select All", 0, kEvents, true, 1},
        {"Edit", "Select None", 0, kEventsSelected, false, 2},
        {"Edit", "Select None", 0, kEventsSelected, true, 1},
        {"Edit", "Select None", 0, kEvents, true, 0},
        {"Edit", "Loop Selection", 0, kEvents, true, 0},
        {"Edit", "Locate Selection", 0, kEventsSelected, true, 1},
        {"Edit", "Delete", 0, kEventsSelected, true, 1},
        {"Edit", "Delete", 0, kEvents, true, 0},
        // Range edits are refused with 0x10, and only then.
        {"Edit", "Delete", MEventViewer::kNoRangeEdits, kRangeSet, false, -1},
        {"Edit", "Crop Range", MEventViewer::kNoRangeEdits, kRangeSet, true, -1},
        {"Edit", "Crop Range", 0, kRangeSet, true, 0},
        // Lock and Unlock exist only with 0x200; splits not in step mode.
        {"Edit", "Lock", 0, kEventsSelected, true, 0},
        {"Nudge", "Left", 0, kEventsSelected, false, 0},
        {"Nudge", "Left", 0, kRangeSet, false, 0},
        {"Color", "Setup Changed", 0, kEvents, false, 1},
        {"Color", "Anything", 0, kRange, true, 1},
        {"Navigate", "Left", MEventViewer::kNoHorizontalSteps, kEventsSelected, false, -1},
        {"Navigate", "Right", MEventViewer::kNoHorizontalSteps, kEventsSelected, true, -1},
        {"Navigate", "Up", MEventViewer::kNoLanes, kEventsSelected, false, -1},
        {"Navigate", "Up", 0, kEventsSelected, false, 0},
        {"Navigate", "Down", 0, kEventsSelected, true, 1},
        {"Navigate", "Right", 0, kEventsSelected, true, 1},
        {"Navigate", "Sideways", 0, kEventsSelected, false, -1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.category) + " / " + test.name + (test.query ? " (query)" : ""));
        view->setOptions(test.options);
        view->setSelection(nullptr);
        for (KeyEvent* event : {a, b, c, d, e})
            event->setSelected(false);
        if (test.kind == kRange || test.kind == kRangeSet) {
            PRangeSelection* range = useRange();
            if (test.kind == kRangeSet)
                range->setRange(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 6.0));
        } else if (test.kind == kEventsSelected) {
            view->getSelection()->add(b);
        }
        EXPECT_EQ(send(test.category, test.name, test.query), test.answer);
    }
    EXPECT_EQ(message("Redraw Events"), 1);
    EXPECT_EQ(message("Move Events Prepare"), -1);
}

TEST_F(EventViewerTestCase, SelectAllTakesEveryPartAndSelectNoneEmpties)
{
    EXPECT_EQ(send("Edit", "Select All", false), 1);
    EXPECT_EQ(selectedNames(), (Names{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(view->getSelection()->getSize(), 5);
    EXPECT_EQ(send("Edit", "Select None", false), 2);
    EXPECT_EQ(selectedNames(), Names{});
    EXPECT_EQ(send("Edit", "Select None", true), 0);

    // A range selection spans the first start to the last end over all parts, and every
    // lane it has.
    static UScale* rows = [] {
        auto* made = new UScale();
        made->setCount(10);
        return made;
    }();
    auto* range = new PRangeSelection(view, rows);
    view->setSelection(range);
    EXPECT_FALSE(view->anyEvent(true));
    EXPECT_EQ(view->selectAll(true), 1);
    EXPECT_EQ(range->getStart().convertInto(gSecondsDomain), 1.0);
    EXPECT_EQ(range->getEnd().convertInto(gSecondsDomain), 33.0);
    EXPECT_EQ(range->firstTrack(), 0);
    EXPECT_EQ(range->lastTrack(), 9);
    EXPECT_TRUE(view->anyEvent(true));
    EXPECT_EQ(view->selectAll(false), 1);
    EXPECT_FALSE(view->anyEvent(true));
}

TEST_F(EventViewerTestCase, NavigationStepsAndExtendsTheSelectionAndQueriesOnlyAnswer)
{
    // From nothing: the first event.
    EXPECT_EQ(send("Navigate", "Right", false), 1);
    EXPECT_EQ(selectedNames(), Names{"a"});
    EXPECT_EQ(send("Navigate", "Right", false), 1);
    EXPECT_EQ(selectedNames(), Names{"b"});
    EXPECT_EQ(send("Navigate", "Left", false), 1);
    EXPECT_EQ(send("Navigate", "Left", false), 1);
    EXPECT_EQ(selectedNames(), Names{"a"}) << "nothing before the first";
    // A query moves nothing.
    EXPECT_EQ(send("Navigate", "Right", true), 1);
    EXPECT_EQ(selectedNames(), Names{"a"});

    // The last event stays where it is.
    view->selectAll(false);
    view->getSelection()->add(d);
    send("Navigate", "Right", false);
    EXPECT_EQ(selectedNames(), Names{"d"});

    // Add Right twice, then Add Left drops the last one added again.
    view->selectAll(false);
    view->getSelection()->add(b);
    view->setOption(MEventViewer::kExtendedByKeys, false);
    send("Navigate", "Add Right", false);
    EXPECT_EQ(selectedNames(), (Names{"b", "c"}));
    send("Navigate", "Add Right", false);
    EXPECT_EQ(selectedNames(), (Names{"b", "c", "d"}));
    view->stepped.clear();
    send("Navigate", "Add Left", false);
    EXPECT_EQ(selectedNames(), (Names{"b", "c"}));
    EXPECT_EQ(view->stepped, Names{"c"}) << "the new edge";
    EXPECT_TRUE(view->hasOption(MEventViewer::kExtendedByKeys));

    // From a single event, Add Left grows at the start.
    view->selectAll(false);
    view->getSelection()->add(c);
    send("Navigate", "Add Left", false);
    EXPECT_EQ(selectedNames(), (Names{"b", "c"}));
    EXPECT_FALSE(view->hasOption(MEventViewer::kExtendAtEnd));

    // Up and down: 1, or the big step extended; reversed under 0x100; always answering 0.
    view->bigStep = 12;
    for (uint32_t options : {0u, MEventViewer::kValuesGrowDown}) {
        view->setOptions(options);
        view->verticalMoves.clear();
        for (const char* name : {"Up", "Down", "Add Up", "Add Down"})
            EXPECT_EQ(send("Navigate", name, false), 0) << name;
        const int32_t sign = options ? -1 : 1;
        EXPECT_EQ(view->verticalMoves, (std::vector<int32_t>{sign, -sign, 12 * sign, -12 * sign}));
    }
    view->verticalMoves.clear();
    send("Navigate", "Up", true);
    EXPECT_TRUE(view->verticalMoves.empty()) << "a query moves nothing";
}

TEST_F(EventViewerTestCase, SelectInLoopClampsToThePartsAndStopsAfterTheRightLocator)
{
    // Both locators outside the parts' data (0 .. 40 s).
    setLocators(55.0, 70.0);
    EXPECT_EQ(send("Edit", "Select in Loop", true), -1);
    EXPECT_EQ(send("Edit", "Select in Loop", false), -1);
    // Left raised to the data start, right lowered to its end (0 .. 40).
    setLocators(-5.0, 4.0);
    view->getSelection()->add(d);
    EXPECT_EQ(send("Edit", "Select in Loop", true), 1);
    EXPECT_EQ(selectedNames(), Names{"d"}) << "a query only answers";
    EXPECT_EQ(send("Edit", "Select in Loop", false), 1);
    EXPECT_EQ(selectedNames(), (Names{"a", "b"})) << "b starts at 3 and ends at 4, at the right locator";
    // The bounds: an event ending at the left locator qualifies, one starting after the
    // right one does not.
    const struct {
        double left, right;
        Names selected;
    } bounds[] = {
        {2.0, 2.99, {"a"}},
        {2.0, 3.0, {"a", "b"}},
        {2.01, 3.0, {"b"}},
        {33.0, 45.0, {"e"}},
        {33.01, 45.0, {}},
    };
    for (const auto& bound : bounds) {
        setLocators(bound.left, bound.right);
        const int32_t answer = send("Edit", "Select in Loop", false);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(selectedNames(), bound.selected) << bound.left << " .. " << bound.right;
        EXPECT_EQ(send("Edit", "Select in Loop", true), bound.selected.empty() ? 0 : 1);
    }
}

TEST_F(EventViewerTestCase, DeleteRemovesOnlyRemovableEventsAsOneUndoEntry)
{
    view->getSelection()->add(a);
    view->getSelection()->add(b);
    a->setRemovable(false);
    b->setRemovable(false);
    EXPECT_EQ(send("Edit", "Delete", true), 0);
    EXPECT_EQ(send("Edit", "Delete", false), 0);
    EXPECT_EQ(undoCount(), 0) << "nothing removable leaves no undo entry";
    EXPECT_EQ(selectedNames(), (Names{"a", "b"}));

    b->setRemovable(true);
    view->getSelection()->add(e);
    EXPECT_EQ(send("Edit", "Delete", false), 1);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(static_cast<MListNode*>(contextA->getNode())->getEventCount(), 3);
    EXPECT_EQ(static_cast<MListNode*>(contextB->getNode())->getEventCount(), 0);
    EXPECT_EQ(selectedNames(), Names{"a"});
    root->getActionProcessor()->undo();
    EXPECT_EQ(static_cast<MListNode*>(contextA->getNode())->getEventCount(), 4);
    EXPECT_EQ(static_cast<MListNode*>(contextB->getNode())->getEventCount(), 1);
}

TEST_F(EventViewerTestCase, AccessorsKeepOnlyThePartsEventsAndTheirOwnEarlierFilter)
{
    // Outside the part (20 s and later in part A's own units) is hidden from the viewer;
    // part B is 10 s long, so a filter shared with B's accessor would hide "touching".
    add(contextA, "after", 20.0, 1.0, 1);
    add(contextA, "touching", 19.5, 0.5, 1);
    class NotKey7 : public MEventFilter {
    public:
        bool accept(MEvent* event) override { return event->getVertical() != 7; }
    };
    auto kept = std::make_shared<NotKey7>();
    MAccessor* accessor = static_cast<MListNode*>(contextA->getNode())->createAccessor(MAccessor::kRead);
    accessor->adoptFilter(kept);
    view->prepareAccessor(accessor, contextA);
    // An accessor opened meanwhile has its own filters.
    MAccessor* other = view->newEventAccessor(MAccessor::kRead, contextB);
    Names seen;
    accessor->first();
    while (MEvent* event = accessor->next())
        seen.push_back(view->names[event]);
    EXPECT_EQ(seen, (Names{"a", "b", "d", "touching"}));
    other->first();
    EXPECT_EQ(view->names[other->next()], "e");
    other->release();
    accessor->release();
}

TEST_F(EventViewerTestCase, RangeContentsFollowTheLanesAndStepMode)
{
    static UScale* rows = [] {
        auto* made = new UScale();
        made->setCount(10);
        return made;
    }();
    auto* range = new PRangeSelection(view, rows);
    view->setSelection(range);
    range->setRange(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 5.5));
    // Lanes 2 and 3 are keys 7 and 6.
    range->setTracks(2, 3);
    CmLinkedList found;
    EXPECT_EQ(view->collectRangeEvents(found), 1);
    Names names;
    for (int32_t i = 0; i < found.getCount(); ++i)
        names.push_back(view->names[static_cast<MEvent*>(found.at(i))]);
    EXPECT_EQ(names, (Names{"b", "c"}));
    // In step mode only the start counts: c starts at 5.0 <= 5.5; with an end of 4.99
    // neither b's end nor c is inside.
    view->setViewerFlag(MTimeView::kStepMode, true);
    range->setRange(TTime(gSecondsDomain, 3.0), TTime(gSecondsDomain, 4.99));
    CmLinkedList step;
    view->collectRangeEvents(step);
    ASSERT_EQ(step.getCount(), 1);
    EXPECT_EQ(view->names[static_cast<MEvent*>(step.at(0))], "b");
    view->setViewerFlag(MTimeView::kStepMode, false);
    view->setSelection(nullptr);
}

TEST_F(EventViewerTestCase, ARootChangeIsIgnoredOnceWhenAskedAndOnlyWithAPendingChange)
{
    auto* selection = dynamic_cast<MEventSelection*>(view->getSelection());
    ASSERT_NE(selection, nullptr);
    selection->add(a);
    EXPECT_EQ(selection->getSize(), 1);
    view->setOption(MEventViewer::kIgnoreNextChange, true);
    // No part has a pending change: nothing happens, the switch stays.
    view->update(root, 0);
    EXPECT_TRUE(view->hasOption(MEventViewer::kIgnoreNextChange));
    EXPECT_FALSE(selection->needsRecount());
    // A pending change in part B is the one ignored.
    contextB->getNode()->extendChangedRange(0.0, 1.0, true);
    view->update(root, 0);
    EXPECT_FALSE(view->hasOption(MEventViewer::kIgnoreNextChange));
    EXPECT_FALSE(selection->needsRecount());
    // The next one makes the selection count again.
    view->update(root, 0);
    EXPECT_TRUE(selection->needsRecount());
    contextB->getNode()->resetChangedRange();
}

TEST_F(EventViewerTestCase, DragRowsStayOnLanesWithinTheKeys)
{
    // An outline over keys 6 .. 5 (y 30 .. 50), grabbed at y 35.
    auto* drag = new UDragPack(nullptr, view, 0);
    UPoint start(100, 35);
    view->localToGlobal(start);
    drag->setStartPoint(start);
    drag->setDragRect(URect(80, 30, 120, 50));
    const struct {
        int32_t y, expected;
    } cases[] = {
        {35, 30},  // no move
        {48, 40},  // one lane down
        {5, 0},    // up to key 9: top key 6 + 3 fits
        {99, 90},  // down to key 0: the top may reach 0
        {-20, 30}, // no lane under the mouse: the start row
    };
    for (const auto& test : cases) {
        int32_t y = test.y;
        EXPECT_TRUE(view->snapDragPoint(y, drag));
        EXPECT_EQ(y, test.expected) << test.y;
    }
    // The bottom edge may reach one past the largest key, not further (keys grow
    // downwards: the outline's bottom lane is 5 + 1).
    view->setOptions(MEventViewer::kValuesGrowDown);
    drag->setDragRect(URect(80, 30, 120, 50)); // keys 3 .. 4, bottom edge on key 5
    for (const auto& [y0, expected] : {std::pair{95, 80}, std::pair{75, 70}, std::pair{65, 60}}) {
        int32_t y = y0;
        view->snapDragPoint(y, drag);
        EXPECT_EQ(y, expected) << y0;
    }
    drag->release();
    // A drag from elsewhere snaps to the row under it, or to 0 without one.
    int32_t y = 47;
    view->snapDragPoint(y, nullptr);
    EXPECT_EQ(y, 40);
    y = 140;
    view->snapDragPoint(y, nullptr);
    EXPECT_EQ(y, 0);
}

}} // namespace
} // namespace lumetra::testing
