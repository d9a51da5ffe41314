// "Select All", "Select None", "Select All on Tracks" and "Select in Loop" of the track
// view list, over object and range selections on several rows.

#include <set>

#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/tests/TrackViewListFixture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs edit commands through the fixture's act() and withTrackView(), first as a query and then as
// a perform, with 1 for enabled or done and -1 for refused. A test builds its rows with
// addRowsAndSelection(), fills them through event(), and may then swap the object selection for a
// range with useRange(). Results are read back from the events' own flags or from the range's
// times and rows. selected() sees only what event() recorded, so events made with addEvent()
// directly don't show up in it.
class SelectionCommandsTest : public TrackViewListTest {
protected:
    // Commands issued after this act on the range, not on the object selection. The range is
    // handed to the view, so callers use the returned pointer without releasing it.
    PRangeSelection* useRange()
    {
        auto* range = new PRangeSelection(view, list->getScale());
        view->setSelection(range);
        return range;
    }
    // Reads each event's own flag instead of asking the selection, so a selection that lost track
    // of its events would show. A set makes the comparison independent of creation order.
    std::set<MEvent*> selected() const
    {
        std::set<MEvent*> out;
        for (MEvent* e : events)
            if (e->isSelected())
                out.insert(e);
        return out;
    }
    // The row must already exist, so addRowsAndSelection() comes first; the index into tracks
    // isn't checked.
    template <class Kind = TestEvent>
    Kind* event(int32_t row, double start, double length)
    {
        Kind* made = addEvent<Kind>(tracks[size_t(row)], start, length);
        events.push_back(made);
        return made;
    }
    // act() leaves the action to its caller, so the answer is stored before the release.
    int32_t withTrackView(const char* name, int32_t row, bool query)
    {
        GAction* action = new GAction("Edit", name);
        action->addAttribute("TrackView", view->getTrackView(row), false);
        const int32_t answer = act(action, query);
        action->release();
        return answer;
    }
    // Asks row by row, so gaps such as {0, 2, 3} and a range flagged for all tracks are reported
    // the same way. Rows come out ascending, ready to compare with a literal list.
    std::vector<int32_t> rangeRows(PRangeSelection* range) const
    {
        std::vector<int32_t> rows;
        for (int32_t row = 0; row < view->countTrackViews(); ++row)
            if (range->includesTrack(row))
                rows.push_back(row);
        return rows;
    }
    double at(const TTime& t) const { return t.convertInto(gSecondsDomain); }
    // Plain pointers without a reference of their own: an event freed during a test must not be in
    // here.
    std::vector<MEvent*> events;
};

TEST_F(SelectionCommandsTest, SelectNoneIsEnabledOnlyWithASelectionAndEmptiesIt)
{
    addRowsAndSelection(2);
    TestEvent* a = event(0, 1.0, 1.0);
    TestEvent* b = event(1, 2.0, 1.0);
    EXPECT_EQ(act("Edit", "Select None", true), -1);
    selection->add(a);
    selection->add(b);
    // Adding to the selection may already have raised the flag; lowered here, it can only be
    // raised again by the command.
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    EXPECT_EQ(act("Edit", "Select None", true), 1);
    EXPECT_EQ(selected().size(), 2u); // a query changes nothing
    EXPECT_EQ(act("Edit", "Select None"), 1);
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(selection->isEmpty());
    // The hide and show around the change mark the selection as changed for the idle pass.
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kRefreshPending));
    EXPECT_EQ(act("Edit", "Select None", true), -1);
}

TEST_F(SelectionCommandsTest, SelectAllOfObjectsTakesEverySelectableEventOfEveryRow)
{
    addRowsAndSelection(3);
    EXPECT_EQ(act("Edit", "Select All", true), -1); // rows, but nothing listed
    TestEvent* a = event(0, 1.0, 1.0);
    TestEvent* b = event(0, 5.0, 1.0);
    TestEvent* c = event(2, 3.0, 2.0);
    TestEvent* recorded = event(2, 9.0, 1.0);
    // An event being recorded isn't selectable, so it is missing from the expected set and from
    // the count of 3.
    recorded->setRecording(true);
    EXPECT_EQ(act("Edit", "Select All", true), 1);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(act("Edit", "Select All"), 1);
    EXPECT_EQ(selected(), (std::set<MEvent*>{a, b, c}));
    EXPECT_EQ(selection->getSize(), 3);
}

TEST_F(SelectionCommandsTest, SelectAllWithoutRowsIsRefused)
{
    // Made by hand because addRowsAndSelection() would add rows along with the selection.
    selection = new PTrackListSelection(view, root);
    view->setSelection(selection);
    EXPECT_EQ(act("Edit", "Select All", true), -1);
    EXPECT_EQ(act("Edit", "Select All"), -1);
}

TEST_F(SelectionCommandsTest, SelectAllOfARangeSpansTheListedEventsAndDropsEmptyRows)
{
    addRowsAndSelection(4);
    event(0, 4.0, 2.0);
    event(0, 7.0, 1.0);
    event<PointEvent>(2, 12.0, 3.0); // a point event ends where it starts
    event(3, 2.5, 1.0);
    PRangeSelection* range = useRange();
    EXPECT_EQ(act("Edit", "Select All", true), 1);
    EXPECT_EQ(act("Edit", "Select All"), 1);
    // Row 1 holds no event and falls out, which leaves a gap in the range's rows.
    EXPECT_EQ(rangeRows(range), (std::vector<int32_t>{0, 2, 3}));
    // The earliest start comes from the last row: 2.5 in row 3 against 4.0 in row 0.
    EXPECT_DOUBLE_EQ(at(range->getStart()), 2.5);
    // The ends are 6, 8, 12 and 3.5. Had the point event's length of 3 counted, the range would
    // end at 15.
    EXPECT_DOUBLE_EQ(at(range->getEnd()), 12.0);
}

TEST_F(SelectionCommandsTest, SelectAllOfARangeBeginsNoEarlierThanFortyEightHours)
{
    // 48 hours are 172800 seconds, and the expected start is the smaller of that and the event's
    // start.
    struct Case {
        double start;
        double expectedStart;
    };
    // At the bound, just inside it and just past it.
    const Case cases[] = {{172800.0, 172800.0}, {172799.0, 172799.0}, {172801.0, 172800.0}};
    addRowsAndSelection(2);
    PRangeSelection* range = useRange();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Added without event(), since it is released at the end of the pass and would leave a
        // dangling pointer in events.
        TestEvent* late = addEvent(tracks[1], c.start, 10.0);
        ASSERT_EQ(act("Edit", "Select All"), 1);
        EXPECT_DOUBLE_EQ(at(range->getStart()), c.expectedStart);
        // The end has no such bound: a start of 172801 gives a range from 172800 to 172811.
        EXPECT_DOUBLE_EQ(at(range->getEnd()), c.start + 10.0);
        EXPECT_EQ(rangeRows(range), (std::vector<int32_t>{1}));
        // Left in place, the event at 172799 would set the start of the next case, which expects
        // 172800.
        tracks[1]->getNode()->removeEvent(late);
        late->release();
    }
}

TEST_F(SelectionCommandsTest, SelectAllOfARangeOverEmptyRowsKeepsItsTimes)
{
    addRowsAndSelection(2);
    PRangeSelection* range = useRange();
    // With nothing listed there is no span to take over, so 3 to 4 must survive, while the rows
    // are still dropped and the answer is still 1.
    range->setRange(seconds(3.0), seconds(4.0));
    EXPECT_EQ(act("Edit", "Select All"), 1);
    EXPECT_DOUBLE_EQ(at(range->getStart()), 3.0);
    EXPECT_DOUBLE_EQ(at(range->getEnd()), 4.0);
    EXPECT_TRUE(rangeRows(range).empty());
}

TEST_F(SelectionCommandsTest, SelectAllOnTracksTakesTheSelectedTracksWithEvents)
{
    addRowsAndSelection(3);
    TestEvent* a = event(0, 1.0, 1.0);
    TestEvent* b = event(1, 2.0, 1.0);
    TestEvent* c = event(1, 4.0, 1.0);
    TestEvent* recorded = event(1, 6.0, 1.0);
    recorded->setRecording(true);
    // The events of rows 0 and 1 don't help here, as their tracks aren't selected yet; the one
    // selected track has nothing to offer.
    tracks[2]->setSelected(true); // selected but empty
    EXPECT_EQ(act("Edit", "Select All on Tracks", true), -1);
    EXPECT_EQ(act("Edit", "Select All on Tracks"), -1);
    tracks[1]->setSelected(true);
    selection->add(a); // what was selected before goes
    EXPECT_EQ(act("Edit", "Select All on Tracks", true), 1);
    EXPECT_EQ(act("Edit", "Select All on Tracks"), 1);
    EXPECT_EQ(selected(), (std::set<MEvent*>{b, c}));
}

TEST_F(SelectionCommandsTest, SelectAllOnTracksOfARangeWantsATrackView)
{
    addRowsAndSelection(2);
    event(0, 1.0, 1.0);
    // A selected track with an event would be enough for an object selection; a range refuses
    // without the "TrackView" attribute.
    tracks[0]->setSelected(true);
    useRange();
    EXPECT_EQ(act("Edit", "Select All on Tracks", true), -1);
    EXPECT_EQ(act("Edit", "Select All on Tracks"), -1);
}

TEST_F(SelectionCommandsTest, SelectAllOnTracksOfATrackViewSelectsThatRowAlone)
{
    addRowsAndSelection(3);
    event(0, 1.0, 1.0);
    TestEvent* b = event(1, 2.0, 1.0);
    TestEvent* c = event(1, 8.0, 0.5);
    TestEvent* recorded = event(1, 9.0, 1.0);
    recorded->setRecording(true);
    // Objects: the named row's selectable events, whether or not its track is selected.
    EXPECT_EQ(withTrackView("Select All on Tracks", 1, true), 1);
    EXPECT_EQ(withTrackView("Select All on Tracks", 1, false), 1);
    EXPECT_EQ(selected(), (std::set<MEvent*>{b, c}));

    // A range: the row's span (the recorded event is listed, so it counts) and that row.
    PRangeSelection* range = useRange();
    // Starts on rows 0 to 2, so that ending on row 1 alone shows the rows were replaced and not
    // added to.
    range->setTracks(0, 2);
    EXPECT_EQ(withTrackView("Select All on Tracks", 1, false), 1);
    EXPECT_DOUBLE_EQ(at(range->getStart()), 2.0);
    // The recorded event runs from 9 to 10; without it the span would end at 8.5.
    EXPECT_DOUBLE_EQ(at(range->getEnd()), 10.0);
    EXPECT_EQ(rangeRows(range), (std::vector<int32_t>{1}));

    // An empty row clears the range's times and still becomes the range's only row.
    EXPECT_EQ(withTrackView("Select All on Tracks", 2, false), 1);
    // Unlike "Select All" over empty rows, which keeps the times, this drops the 2 to 10 left by
    // the step before.
    EXPECT_TRUE(range->isEmptyRange());
    EXPECT_DOUBLE_EQ(at(range->getStart()), 0.0);
    EXPECT_DOUBLE_EQ(at(range->getEnd()), 0.0);
    EXPECT_EQ(rangeRows(range), (std::vector<int32_t>{2}));
}

TEST_F(SelectionCommandsTest, SelectInLoopTakesStrictOverlapsOnly)
{
    addRowsAndSelection(2);
    event(0, 1.0, 1.0);                         // ends at the left locator
    TestEvent* across = event(0, 1.5, 1.0);     // crosses the left locator
    TestEvent* inside = event(1, 3.0, 1.0);
    event(1, 5.0, 1.0);                         // starts at the right locator
    TestEvent* recorded = event(1, 4.0, 0.5);
    // Its 4.0 to 4.5 lies well inside the loop, so only the recording keeps it out.
    recorded->setRecording(true);
    event<PointEvent>(0, 2.0, 0.0);             // a point at the left locator
    // A point counts when it lies strictly between the locators: 2.5 is taken, 2.0 is not.
    PointEvent* point = event<PointEvent>(0, 2.5, 0.0);
    transport.left = seconds(2.0);
    transport.right = seconds(5.0);
    EXPECT_EQ(act("Edit", "Select in Loop", true), 1);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(act("Edit", "Select in Loop"), 1);
    EXPECT_EQ(selected(), (std::set<MEvent*>{across, inside, point}));

    // A loop with nothing in it: a query says no, a perform empties the selection.
    transport.left = seconds(20.0);
    transport.right = seconds(30.0);
    EXPECT_EQ(act("Edit", "Select in Loop", true), -1);
    EXPECT_EQ(selected().size(), 3u);
    // The answer 1 here differs from the query's -1 on purpose: finding nothing still replaces the
    // old selection with an empty one.
    EXPECT_EQ(act("Edit", "Select in Loop"), 1);
    EXPECT_TRUE(selected().empty());
}

TEST_F(SelectionCommandsTest, SelectInLoopWantsTheLocatorsInOrder)
{
    addRowsAndSelection(1);
    // Spans 1 to 4 and so overlaps the valid loop in the table; the refusals come from the
    // locators alone.
    TestEvent* a = event(0, 1.0, 3.0);
    selection->add(a);
    struct Case {
        double left, right;
        int32_t answer;
    };
    // Equal locators are refused like reversed ones, while a loop of one millisecond is enough.
    const Case cases[] = {{2.0, 2.0, -1}, {3.0, 2.0, -1}, {2.0, 2.001, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        transport.left = seconds(c.left);
        transport.right = seconds(c.right);
        EXPECT_EQ(act("Edit", "Select in Loop", true), c.answer);
    }
    transport.left = seconds(3.0);
    transport.right = seconds(2.0);
    EXPECT_EQ(act("Edit", "Select in Loop"), -1);
    EXPECT_TRUE(a->isSelected()); // refused: nothing changed
}

TEST_F(SelectionCommandsTest, SelectInLoopOfARangeCoversAllRows)
{
    addRowsAndSelection(3);
    PRangeSelection* range = useRange();
    // Begins on row 1 alone, so the command has to widen the range. No row holds an event: for a
    // range the loop's times suffice, and the query still answers 1.
    range->setTracks(1, 1);
    transport.left = seconds(2.0);
    transport.right = seconds(6.0);
    EXPECT_EQ(act("Edit", "Select in Loop", true), 1);
    EXPECT_EQ(act("Edit", "Select in Loop"), 1);
    EXPECT_TRUE(range->hasFlag(PRangeSelection::kAllTracks));
    EXPECT_DOUBLE_EQ(at(range->getStart()), 2.0);
    EXPECT_DOUBLE_EQ(at(range->getEnd()), 6.0);
    EXPECT_EQ(rangeRows(range), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(SelectionCommandsTest, HidingAndShowingEndAnExtendingNavigationAndMarkTheRows)
{
    addRowsAndSelection(2);
    TestEvent* a = event(1, 1.0, 1.0);
    selection->add(a);
    // Lowered on both rows, though the selected event is on row 1, because hiding must mark row 0
    // as well.
    for (int32_t row = 0; row < 2; ++row)
        view->getTrackView(row)->setViewerFlag(PTimeView::kSelectionShown, false);
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    view->hideSelection(selection);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kRefreshPending));
    for (int32_t row = 0; row < 2; ++row)
        EXPECT_TRUE(view->getTrackView(row)->hasViewerFlag(PTimeView::kSelectionShown));
    // A quiet selection shown does not ask for the idle pass's refresh.
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    selection->setNotifying(false);
    view->showSelection(selection);
    EXPECT_FALSE(view->hasViewerFlag(PTimeView::kRefreshPending));
    selection->setNotifying(true);
    view->showSelection(selection);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kRefreshPending));
    EXPECT_EQ(view->getNavigationMode(), 0);
}

}} // namespace
} // namespace lumetra::testing
