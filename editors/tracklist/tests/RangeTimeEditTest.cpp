// Delete of a range, Delete Time, Insert Silence and Crop Range in the track view list:
// which rows take part, what the tracks' operations do to them, and one undo for each.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include <utility>

#include "editors/timeview/PRangeSelection.h"
#include "framework/GActionProcessor.h"
#include "model/commands/MCommand.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Spans = std::vector<std::pair<double, double>>;

// Gives the range tests four rows, exact times and helpers that turn a track into a sorted list of
// start and end pairs. A test fills the tracks, installs a range, performs a command by name and
// compares the pairs of all rows, so that rows outside the range are checked as well. One undo()
// must then restore the starting state.
class RangeTimeEditTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(4);
        editor->getSnapValue()->setValue(0);
    }
    // A range from a to b over rows first .. last, installed as the list's selection.
    PRangeSelection* selectRange(double a, double b, int32_t first, int32_t last)
    {
        auto* range = new PRangeSelection(view, list->getScale());
        range->setRange(seconds(a), seconds(b));
        range->setTracks(first, last);
        view->setSelection(range); // the list takes the reference
        return range;
    }
    static Spans spansOf(MTrackEvent* track)
    {
        Spans out;
        MAccessor* accessor = track->getNode()->createAccessor(MAccessor::kRead);
        while (MEvent* e = accessor->next())
            out.emplace_back(e->getStart(), e->getStart() + e->getLength());
        accessor->release();
        // Cutting or splitting may add events in any order. Sorting by start and then by end makes
        // the comparison independent of their order in the node.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<Spans> allSpans() const
    {
        std::vector<Spans> out;
        for (TestTrack* track : tracks)
            out.push_back(spansOf(track));
        return out;
    }
    // Each track: one event 0..2, one 3..5 and one 8..9.
    void fillTracks()
    {
        for (TestTrack* track : tracks) {
            addEvent(track, 0.0, 2.0);
            addEvent(track, 3.0, 2.0);
            addEvent(track, 8.0, 1.0);
        }
    }
    int32_t perform(const char* name)
    {
        auto* action = new GAction("Edit", name);
        const int32_t answer = act(action);
        // The command writes its name into the action, so it is copied into the string after the
        // call and before the action is released.
        description = action->getDescription().text();
        action->release();
        return answer;
    }
    void undo() { root->getActionProcessor()->undo(); }

    std::string description;
};

// Mirrors what fillTracks() adds, as start and end pairs in sorted order. The two have to be
// changed together.
const Spans kUntouched{{0.0, 2.0}, {3.0, 5.0}, {8.0, 9.0}};

TEST_F(RangeTimeEditTest, DeleteOfARangeOverTwoRowsCutsThereCollapsesTheRangeAndUndoesAtOnce)
{
    fillTracks();
    selectRange(1.0, 4.0, 1, 2);
    EXPECT_EQ(act("Edit", "Delete", true), 1);
    ASSERT_EQ(perform("Delete"), 1);
    EXPECT_EQ(description, "Delete");
    const Spans cut{{0.0, 1.0}, {4.0, 5.0}, {8.0, 9.0}};
    // The range 1 to 4 shortens the first event to 0 to 1 and leaves 4 to 5 of the second. Nothing
    // moves up to fill the hole, so 8 to 9 keeps its place.
    EXPECT_EQ(allSpans(), (std::vector<Spans>{kUntouched, cut, cut, kUntouched}));
    undo();
    EXPECT_EQ(allSpans(), (std::vector<Spans>(4, kUntouched)));
}

TEST_F(RangeTimeEditTest, DeleteIsRefusedWithoutAnExtentOrWithNothingInsideAndPassesOverLockedRows)
{
    fillTracks();
    // Nothing lies in 5.5 .. 7.5: disabled.
    selectRange(5.5, 7.5, 0, 3);
    EXPECT_EQ(act("Edit", "Delete", true), -1);
    // A position is no range.
    selectRange(1.0, 1.0, 0, 3);
    EXPECT_EQ(act("Edit", "Delete", true), -1);
    // Without a range argument the list's own selection is used, which is still the one without
    // extent.
    EXPECT_EQ(view->deleteRange(nullptr, false, false, nullptr), -1);
    // A locked row keeps its events; the other row loses them.
    tracks[1]->setFlag(MEvent::kPositionLocked, true);
    // The event from 3 to 5 lies wholly inside 2.5 to 6, so it is removed and not trimmed.
    selectRange(2.5, 6.0, 1, 2);
    ASSERT_EQ(perform("Delete"), 1);
    EXPECT_EQ(spansOf(tracks[1]), kUntouched);
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{0.0, 2.0}, {8.0, 9.0}}));
}

TEST_F(RangeTimeEditTest, WithAnOuterMacroTheDeletionsWaitThereForTheCaller)
{
    fillTracks();
    selectRange(1.0, 4.0, 0, 1);
    auto* macro = new MMacroCommand;
    // The commands are only collected in the macro passed in. The events stay as they were and the
    // undo list stays empty until the caller performs the macro, so a larger edit can add its own
    // commands to the same step.
    ASSERT_EQ(view->deleteRange(nullptr, false, false, macro), 1);
    EXPECT_EQ(allSpans(), (std::vector<Spans>(4, kUntouched))) << "nothing performed yet";
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
    EXPECT_GT(macro->getCommandCount(), 0);
    ASSERT_TRUE(macro->perform("Move Range", root));
    const Spans cut{{0.0, 1.0}, {4.0, 5.0}, {8.0, 9.0}};
    EXPECT_EQ(allSpans(), (std::vector<Spans>{cut, cut, kUntouched, kUntouched}));
    // Balances the new above: passing the macro to deleteRange does not take away the caller's
    // reference.
    macro->release();
}

TEST_F(RangeTimeEditTest, AShuffleDeleteClosesTheGap)
{
    fillTracks();
    editor->getSnapValue()->setValue(1);
    snapper->setMode(PSnapper::kShuffle);
    // The cut leaves 3.5 to 5 of the middle event. It then moves back by the full second of the
    // range to 2.5 to 4, not just by the half second that was cut off it, and 8 to 9 becomes 7 to
    // 8.
    selectRange(2.5, 3.5, 0, 0);
    ASSERT_EQ(perform("Delete"), 1);
    // The cut event and the later ones move back by the deleted length.
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{0.0, 2.0}, {2.5, 4.0}, {7.0, 8.0}}));
    EXPECT_EQ(spansOf(tracks[1]), kUntouched);
}

TEST_F(RangeTimeEditTest, DeleteTimeTakesEveryTrackWhenEveryRowIsSelectedElseOnlyTheRows)
{
    // The first event loses its second half, and what starts after the range moves back by 1.
    const Spans closed{{0.0, 1.0}, {2.0, 4.0}, {7.0, 8.0}}; // 1 .. 2 taken out
    struct Case {
        int32_t first, last;
        std::vector<Spans> expected;
    };
    const Case cases[] = {
        {0, 3, {closed, closed, closed, closed}},
        {1, 2, {kUntouched, closed, closed, kUntouched}},
        {0, 2, {closed, closed, closed, kUntouched}}, // one row short of all
    };
    fillTracks();
    for (const Case& c : cases) {
        // Puts both rows into one number for the failure message: rows 1 to 2 show as 12, rows 0
        // to 3 as 3.
        SCOPED_TRACE(c.first * 10 + c.last);
        selectRange(1.0, 2.0, c.first, c.last);
        EXPECT_EQ(act("Edit", "Delete Time", true), 1);
        ASSERT_EQ(perform("Delete Time"), 1);
        EXPECT_EQ(description, "Delete Time");
        EXPECT_EQ(allSpans(), c.expected);
        // The undo also prepares the next case, since the tracks are filled only once.
        undo();
        EXPECT_EQ(allSpans(), (std::vector<Spans>(4, kUntouched)));
    }
}

TEST_F(RangeTimeEditTest, DeleteTimeOverEveryTrackPassesOverLockedTracks)
{
    fillTracks();
    tracks[3]->setFlag(MEvent::kPositionLocked, true);
    selectRange(1.0, 2.0, 0, 3);
    ASSERT_EQ(perform("Delete Time"), 1);
    // The unlocked tracks close up by one second while the locked one does not, so their later
    // events no longer line up.
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{0.0, 1.0}, {2.0, 4.0}, {7.0, 8.0}}));
    EXPECT_EQ(spansOf(tracks[3]), kUntouched);
}

TEST_F(RangeTimeEditTest, WithObjectsSelectedTheTimeCommandsUseTheLocators)
{
    fillTracks(); // the object selection is the list's
    struct Case {
        double left, right;
        int32_t answer;
    };
    // At the left locator and one step either side of it.
    const Case cases[] = {{6.0, 5.0, -1}, {6.0, 6.0, -1}, {6.0, 6.5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        TGTransport::instance().setLocators(seconds(c.left), seconds(c.right));
        EXPECT_EQ(act("Edit", "Delete Time", true), c.answer);
        EXPECT_EQ(act("Edit", "Insert Silence", true), c.answer);
    }
    TGTransport::instance().setLocators(seconds(6.0), seconds(7.0));
    ASSERT_EQ(perform("Insert Silence"), 1);
    EXPECT_EQ(description, "Insert Silence");
    // One second is inserted at 6, so only the event at 8 moves, to 9. No rows are selected here,
    // and all four tracks are changed.
    EXPECT_EQ(allSpans(), (std::vector<Spans>(4, Spans{{0.0, 2.0}, {3.0, 5.0}, {9.0, 10.0}})));
    // Taking out the same second from 6 to 7 is the exact reverse, so the starting state returns
    // without an undo.
    ASSERT_EQ(perform("Delete Time"), 1);
    EXPECT_EQ(allSpans(), (std::vector<Spans>(4, kUntouched)));
}

TEST_F(RangeTimeEditTest, InsertSilenceSplitsAnEventAcrossTheStartAndKeepsTheRange)
{
    addEvent(tracks[0], 9.0, 3.0);
    addEvent(tracks[1], 9.0, 3.0);
    // The event from 9 to 12 is divided at 10. Its second part, 10 to 12, moves on by the 2 s of
    // silence to 12 to 14.
    const Spans split{{9.0, 10.0}, {12.0, 14.0}};
    // The range covers first row 0 alone, which must leave row 1 whole, and then all four rows.
    for (int32_t last : {0, 3}) {
        SCOPED_TRACE(last);
        selectRange(10.0, 12.0, 0, last);
        EXPECT_EQ(act("Edit", "Insert Silence", true), 1);
        ASSERT_EQ(perform("Insert Silence"), 1);
        EXPECT_EQ(spansOf(tracks[0]), split);
        EXPECT_EQ(spansOf(tracks[1]), (last == 0 ? Spans{{9.0, 12.0}} : split));
        auto* range = static_cast<PRangeSelection*>(view->existingSelection());
        // The range must still have its extent after the edit. The cast above is valid because
        // selectRange() has just installed this type of selection.
        EXPECT_EQ(range->getState(), PRangeSelection::kRange);
        undo();
        EXPECT_EQ(spansOf(tracks[0]), (Spans{{9.0, 12.0}}));
        EXPECT_EQ(spansOf(tracks[1]), (Spans{{9.0, 12.0}}));
    }
    // A row with nothing at or after the start does not change.
    selectRange(20.0, 22.0, 2, 2);
    EXPECT_EQ(act("Edit", "Insert Silence", true), -1);
}

TEST_F(RangeTimeEditTest, CropRangeTrimsTheRowsOfTheRangeAndIsEnabledOnlyWhenSomethingCrosses)
{
    fillTracks();
    // No event crosses either end of 5.5 to 7.5, so there is nothing to trim.
    selectRange(5.5, 7.5, 0, 3);
    EXPECT_EQ(act("Edit", "Crop Range", true), -1);
    selectRange(1.0, 4.0, 1, 2);
    EXPECT_EQ(act("Edit", "Crop Range", true), 1);
    ASSERT_EQ(perform("Crop Range"), 1);
    EXPECT_EQ(description, "Crop Range");
    // Only events that cross an end of the range are changed: 0 to 2 loses its first second and 3
    // to 5 its last. The one at 8 to 9 does not touch the range and is not removed.
    const Spans cropped{{1.0, 2.0}, {3.0, 4.0}, {8.0, 9.0}}; // what lies outside stays
    EXPECT_EQ(allSpans(), (std::vector<Spans>{kUntouched, cropped, cropped, kUntouched}));
    undo();
    EXPECT_EQ(allSpans(), (std::vector<Spans>(4, kUntouched)));
}

}} // namespace
} // namespace lumetra::testing
