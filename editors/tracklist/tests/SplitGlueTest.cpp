// The split and glue tools' operations and the menu commands that cut every track at the
// cursor, at the locators and at the range edges, each one undoable action.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include <algorithm>
#include <utility>

#include "editors/timeview/PRangeSelection.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MAccessor.h"
#include "model/MVirtualGroup.h"
#include "framework/GActionProcessor.h"
#include "ui/draw/UGeometry.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A point event, never split.
class PointEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    // Returns the derived type, so a copy still answers true to isPointEvent.
    CmObject* clone() const override { return new PointEvent(*this); }
    bool isPointEvent() const override { return true; }
};

// Fixture with three rows and snapping off. The helpers build an action the way the tools or the
// menu would, and they all end in finish, which runs the action and gives up its reference. An
// answer of 1 means handled and -1 refused; what was really cut is read back from the tracks.
class SplitGlueTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(3);
        editor->getSnapValue()->setValue(0); // exact times unless a test snaps
    }
    // The time a click at the pixel of t lands on.
    double clickTime(double t) const
    {
        // Pixels are coarser than seconds, so the time that comes back can differ a little from t.
        // Expected cuts made by a click are therefore compared with this value and not with t
        // itself.
        TTime time(gSecondsDomain, 0.0);
        scale->pixelToTime(pixelOf(t), time);
        return time.convertInto(gSecondsDomain);
    }
    // The split tool's action on the objects at the click time t.
    int32_t split(std::vector<MEvent*> objects, double t, int32_t equalParts = 0)
    {
        auto* container = new CmLinkedList();
        for (MEvent* e : objects)
            container->add(e);
        auto* action = new GAction("Edit", "Split");
        action->addAttribute("Objects", container, true);
        // Gives up the creating reference. The action goes on using the list until finish has run
        // it.
        container->release();
        // The point lies 3 pixels below the top of row 0 whichever rows the objects are on. It
        // supplies the time, while the object list says what is to be cut.
        action->addAttribute("Point", new UPoint(pixelOf(t), rowTop(0) + 3), true);
        // With 0 the attribute is left off altogether, so a plain split runs without it.
        if (equalParts)
            action->addIntAttribute("Equal Parts", equalParts);
        return finish(action);
    }
    int32_t glue(MEvent* object, double t)
    {
        auto* action = new GAction("Edit", "Glue");
        // The flag is false here, unlike for the point, which is made just for this action: the
        // event belongs to the track and the tests use it again after the action is gone.
        action->addAttribute("Object", object, false);
        action->addAttribute("Point", new UPoint(pixelOf(t), rowTop(0) + 3), true);
        return finish(action);
    }
    // Runs a command by name with no attributes. The menu commands need none; for "Split" and
    // "Glue" it stands for a click that brought no object. With query set, the action is asked
    // about and not carried out.
    int32_t perform(const char* name, bool query = false)
    {
        return finish(new GAction("Edit", name), query);
    }
    int32_t finish(GAction* action, bool query = false)
    {
        const int32_t answer = act(action, query);
        // Read after the run, because the command sets the text itself: the action named "Split At
        // Cursor" ends up described as "Split at Cursor". It is copied before the release below,
        // which may end the action.
        description = action->getDescription().text();
        action->release();
        return answer;
    }
    // Members of each registered group, as start times.
    std::vector<std::vector<double>> groupStarts() const
    {
        // Sorted twice, inside each group and then across the groups, so the result does not
        // depend on the order in which members joined or groups were registered.
        std::vector<std::vector<double>> out;
        const CmIDLinkedList& groups = root->getVirtualGroups();
        for (int32_t g = 0; g < groups.getCount(); ++g) {
            auto* group = static_cast<MVirtualGroupEvent*>(groups.at(g));
            std::vector<double> starts;
            const CmLinkedList& members = group->getGroup()->getMembers();
            for (int32_t i = 0; i < members.getCount(); ++i)
                starts.push_back(static_cast<MEvent*>(members.at(i))->getStart());
            std::sort(starts.begin(), starts.end());
            out.push_back(starts);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    void undo() { root->getActionProcessor()->undo(); }

    // Text of the last action that went through finish; the next one overwrites it.
    std::string description;
};

TEST_F(SplitGlueTest, ASplitCutsEachClickedEventOnceAndUndoesAsOne)
{
    const double t = clickTime(4.0);
    // addEvent takes a start and a length while spansOf gives start and end, so 1.0 with length
    // 5.0 reads back as {1.0, 6.0}.
    MEvent* a = addEvent(tracks[0], 1.0, 5.0);
    MEvent* b = addEvent(tracks[1], 2.0, 4.0);
    // This event and the locked one have the same span, 1.0 to 7.0, on the same row. A cut in
    // either would show up as an additional entry in that row's list.
    MEvent* point = addEvent<PointEvent>(tracks[2], 1.0, 6.0);
    MEvent* locked = addEvent(tracks[2], 1.0, 6.0);
    locked->setFlag(MEvent::kOtherLocked, true);
    a->setSelected(true);
    // The answer is 1 although two of the four objects are passed over: objects that cannot be cut
    // do not make the action fail.
    EXPECT_EQ(split({a, b, point, locked}, 4.0), 1);
    EXPECT_EQ(description, "Split");
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, t}, {t, 6.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, t}, {t, 6.0}}));
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{1.0, 7.0}, {1.0, 7.0}})); // point and other-locked stay
    // Two events were cut, yet there is one undo step, and the single undo below restores both
    // rows.
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 1);
    undo();
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 6.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, 6.0}}));
}

TEST_F(SplitGlueTest, WithoutObjectsOrPointNothingHappensAndAQueryIsRefused)
{
    addEvent(tracks[0], 1.0, 5.0);
    // Carrying out the action with nothing to work on still answers 1, whereas the query for the
    // same action answers -1. The undo count of 0 shows that no empty step is left behind.
    EXPECT_EQ(perform("Split"), 1);
    EXPECT_EQ(perform("Glue"), 1);
    EXPECT_EQ(perform("Split", true), -1);
    EXPECT_EQ(perform("Glue", true), -1);
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 6.0}}));
}

TEST_F(SplitGlueTest, SnappingMovesTheSplitTimeUnlessShuffling)
{
    MEvent* a = addEvent(tracks[0], 1.0, 9.0);
    editor->getSnapValue()->setValue(1);
    snapper->setMode(PSnapper::kGrid);
    // The expected time comes from the same snapper and starts from the click time, since the tool
    // gets a pixel and not 4.3.
    TTime snapped(gSecondsDomain, clickTime(4.3));
    snapper->snapTime(snapped, nullptr, 0);
    const double s = snapped.convertInto(gSecondsDomain);
    // If the click already lay on the grid, a snapped and an unsnapped cut would be equal and the
    // comparison below would prove nothing.
    ASSERT_NE(s, clickTime(4.3));
    EXPECT_EQ(split({a}, 4.3), 1);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, s}, {s, 10.0}}));
    // Puts the event back to 1.0 to 10.0, so the second split starts from the same state.
    undo();
    // The snap value stays on; the change of mode alone makes the cut land on the unsnapped click
    // time.
    snapper->setMode(PSnapper::kShuffle);
    EXPECT_EQ(split({a}, 4.3), 1);
    const double t = clickTime(4.3);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, t}, {t, 10.0}}));
}

TEST_F(SplitGlueTest, EqualPartsCutTheEventIntoPiecesOfTheFirstLength)
{
    // A 10 s event clicked 2 s after its start: five 2 s events.
    const double t = clickTime(5.0);
    const double d = 2.0;
    // The start is counted back from the click time and not from 5.0, so the first piece is 2.0
    // long whatever the pixel rounding did.
    MEvent* a = addEvent(tracks[0], t - d, 5 * d);
    EXPECT_EQ(split({a}, 5.0, 1), 1);
    // The starts are t - 2, t, t + 2, t + 4 and t + 6, and the last piece ends at the event's own
    // end, t + 8.
    Spans expected;
    for (int32_t k = 0; k < 5; ++k)
        expected.emplace_back(t - d + d * k, k == 4 ? t - d + 5 * d : t - d + d * (k + 1));
    EXPECT_EQ(spansOf(tracks[0]), expected);
    // Clicked on its start, nothing is cut (and the parts would never end).
    MEvent* b = addEvent(tracks[1], t, 4.0);
    EXPECT_EQ(split({b}, 5.0, 1), 1);
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{t, t + 4.0}}));
}

TEST_F(SplitGlueTest, EqualPartsStopAtTheLargestNumberOfParts)
{
    const double t = clickTime(2.0);
    // Distance from the event's start at 1.0 to the click, about 1 s, which becomes the length of
    // the parts.
    const double d = t - 1.0;
    const int32_t limit = PTrackViewList::kMaxEqualParts;
    struct Case {
        int32_t parts; // the event is that many d long
        size_t pieces;
    };
    // One part below the limit, exactly on it and one above. In the last case the event is limit +
    // 1 parts long but gives limit pieces, so the final piece is two parts long.
    for (const Case& c : {Case{limit - 1, size_t(limit - 1)}, Case{limit, size_t(limit)},
                          Case{limit + 1, size_t(limit)}}) {
        SCOPED_TRACE(c.parts);
        MEvent* a = addEvent(tracks[0], 1.0, d * c.parts);
        const double end = 1.0 + d * c.parts;
        ASSERT_EQ(split({a}, 2.0, 1), 1);
        const Spans spans = spansOf(tracks[0]);
        ASSERT_EQ(spans.size(), c.pieces);
        // The last piece has to reach the old end even when the limit stopped the cutting, or the
        // tail of the event would be lost.
        EXPECT_EQ(spans.back().second, end);
        EXPECT_EQ(spans.front().first, 1.0);
        // After the undo the row holds the one event a again, which can then be taken out so that
        // the next case finds an empty row.
        undo();
        ASSERT_EQ(spansOf(tracks[0]), (Spans{{1.0, end}}));
        tracks[0]->getNode()->removeEvent(a);
        a->release();
    }
}

TEST_F(SplitGlueTest, ASplitOfAGroupMemberCutsTheGroupInTwo)
{
    const double t = clickTime(4.0);
    MEvent* a = addEvent(tracks[0], 1.0, 5.0); // across the split time
    MEvent* b = addEvent(tracks[1], 2.0, 1.0); // before it
    MEvent* c = addEvent(tracks[2], 6.0, 2.0); // after it
    // Spans 3.0 to 6.0, across the split time, and must stay whole: a cut spreads to the members
    // of a group, not to whatever else lies at that time.
    MEvent* other = addEvent(tracks[1], 3.0, 3.0); // not grouped, not clicked
    makeGroup({a, b, c});
    a->setSelected(true);
    // Two members clicked: the group is taken once.
    EXPECT_EQ(split({a, b}, 4.0, 1), 1);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, t}, {t, 6.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, 3.0}, {3.0, 6.0}}));
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{6.0, 8.0}}));
    // The pieces are shared out by side: the left half of a stays with b, and the right half,
    // starting at t, goes with c, which the click did not name.
    EXPECT_EQ(groupStarts(), (std::vector<std::vector<double>>{{1.0, 2.0}, {t, 6.0}}));
    // Both halves take over the selection of the event they came from.
    for (MEvent* piece : eventsOf(tracks[0]))
        EXPECT_TRUE(piece->isSelected());
    (void)other;
    undo();
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 6.0}}));
    EXPECT_EQ(groupStarts(), (std::vector<std::vector<double>>{{1.0, 2.0, 6.0}}));
}

TEST_F(SplitGlueTest, GlueTakesTheNextEventOrElseTheNearestEdgeAtOrAfterTheClick)
{
    // A later event on the row wins: 10 to 12 joined with 14 to 15 gives 10 to 15. Without one, an
    // event ending after the click is taken, the nearest end first: of ends 11.6 and 11.3 with a
    // click at 11.0, 11.3 wins and the result is 3.0 to 12.0. The joined span covers both events,
    // so a partner from 2.0 to 13.5 keeps its span.
    struct Case {
        const char* name;
        Spans others;  // on the same row
        double click;
        Spans after;
    };
    // The object lies 10 .. 12.
    const Case cases[] = {
        {"the next event", {{14.0, 15.0}, {20.0, 21.0}}, 11.0, {{10.0, 15.0}, {20.0, 21.0}}},
        {"an earlier event ending after the click", {{2.0, 13.5}}, 11.0, {{2.0, 13.5}}},
        {"the nearer of two earlier ends", {{1.0, 11.6}, {3.0, 11.3}}, 11.0, {{1.0, 11.6}, {3.0, 12.0}}},
        {"nothing ends after the click", {{1.0, 3.0}}, 11.0, {{1.0, 3.0}, {10.0, 12.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the row of whatever the previous case left, joined or not, since these cases are
        // not undone.
        for (MEvent* e : eventsOf(tracks[0])) {
            tracks[0]->getNode()->removeEvent(e);
            e->release();
        }
        MEvent* object = addEvent<GlueEvent>(tracks[0], 10.0, 2.0);
        for (auto [s, e] : c.others)
            addEvent(tracks[0], s, e - s);
        // The answer is 1 even in the case where no partner is found and the row stays as it was.
        EXPECT_EQ(glue(object, c.click), 1);
        EXPECT_EQ(spansOf(tracks[0]), c.after);
    }
}

TEST_F(SplitGlueTest, GlueIsRefusedForAnOtherLockedObjectAndSkipsOtherLockedPartners)
{
    MEvent* object = addEvent<GlueEvent>(tracks[0], 10.0, 2.0);
    MEvent* locked = addEvent(tracks[0], 13.0, 1.0);
    addEvent(tracks[0], 15.0, 1.0);
    locked->setFlag(MEvent::kOtherLocked, true);
    EXPECT_EQ(glue(object, 11.0), 1);
    EXPECT_EQ(description, "Glue");
    // The locked event at 13.0 is passed over for the one at 15.0, so the joined event runs from
    // 10.0 to 16.0 right across it.
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{10.0, 16.0}, {13.0, 14.0}}));
    MEvent* glued = eventsOf(tracks[0])[0];
    // Makes sure the first entry is the joined event before it is locked.
    ASSERT_EQ(glued->getLength(), 6.0);
    glued->setFlag(MEvent::kOtherLocked, true);
    EXPECT_EQ(glue(glued, 11.0), -1);
    // The refused glue left no undo step, so this takes back the first glue and all three events
    // return.
    undo();
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{10.0, 12.0}, {13.0, 14.0}, {15.0, 16.0}}));
}

TEST_F(SplitGlueTest, GlueDissolvesGroupsThatWouldKeepOneMember)
{
    struct Case {
        const char* name;
        // Counts include the object or the partner itself. The joined event belongs to no group,
        // so a group loses its glued members and survives if at least two remain. A shared group
        // of four loses two and stays; a shared group of three would keep one and goes.
        int32_t objectGroup;  // members of the object's group (0 none)
        int32_t partnerGroup; // members of the partner's group; -1 the same group
        size_t groupsLeft;
    };
    const Case cases[] = {
        {"one grouped, two members", 2, 0, 0},
        {"one grouped, three members", 3, 0, 1},
        {"partner grouped, two members", 0, 2, 0},
        {"same group of three", 3, -1, 0},
        {"same group of four", 4, -1, 1},
        {"two groups of two", 2, 2, 0},
        {"groups of two and three", 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MEvent* object = addEvent<GlueEvent>(tracks[0], 10.0, 2.0);
        MEvent* partner = addEvent(tracks[0], 13.0, 1.0);
        std::vector<MEvent*> objectMembers{object};
        std::vector<MEvent*> partnerMembers{partner};
        if (c.partnerGroup < 0)
            objectMembers.push_back(partner);
        // Starts at the number already in the list, 1 or 2 with a shared group, and fills up with
        // events on another row, out of the glue's reach.
        for (int32_t i = int32_t(objectMembers.size()); i < c.objectGroup; ++i)
            objectMembers.push_back(addEvent(tracks[1], 10.0 * i, 1.0));
        // Adds nothing for 0 or -1, since the partner itself already counts as the first member.
        for (int32_t i = 1; i < c.partnerGroup; ++i)
            partnerMembers.push_back(addEvent(tracks[2], 10.0 * i, 1.0));
        if (c.objectGroup)
            makeGroup(objectMembers);
        if (c.partnerGroup > 0)
            makeGroup(partnerMembers);
        ASSERT_EQ(glue(object, 11.0), 1);
        EXPECT_EQ(size_t(root->getVirtualGroups().getCount()), c.groupsLeft);
        for (MEvent* e : eventsOf(tracks[0]))
            EXPECT_FALSE(e->hasFlag(MEvent::kGroupMember)); // the joined event is in no group
        undo();
        // A shared group counts once: with partnerGroup -1 the second term is 0.
        EXPECT_EQ(root->getVirtualGroups().getCount(), (c.objectGroup ? 1 : 0) + (c.partnerGroup > 0 ? 1 : 0));
        EXPECT_TRUE(object->hasFlag(MEvent::kGroupMember) == (c.objectGroup != 0));
        // Clean up for the next case: no groups, empty tracks.
        while (root->getVirtualGroups().getCount() > 0) {
            // Takes the first entry each time, because the removal shortens the list. The groups
            // go before the events that were their members.
            auto* g = static_cast<MVirtualGroupEvent*>(root->getVirtualGroups().at(0));
            root->removeVirtualGroup(g);
            g->release(); // the registry's reference
        }
        for (TestTrack* track : tracks)
            for (MEvent* e : eventsOf(track)) {
                track->getNode()->removeEvent(e);
                e->release();
            }
    }
}

TEST_F(SplitGlueTest, SplitAtCursorCutsTheSelectedEventsThereOrElseAllOfThem)
{
    // The cursor is set as a time and not through a pixel, so the cuts are expected at exactly
    // 4.0.
    editor->setTransportPosition(seconds(4.0));
    MEvent* a = addEvent(tracks[0], 1.0, 5.0);
    addEvent(tracks[1], 2.0, 4.0);
    addEvent(tracks[2], 5.0, 1.0); // not under the cursor
    a->setSelected(true);
    EXPECT_EQ(perform("Split At Cursor", true), 1);
    EXPECT_EQ(perform("Split At Cursor"), 1);
    EXPECT_EQ(description, "Split at Cursor");
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 4.0}, {4.0, 6.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, 6.0}}));
    undo();
    // With nothing selected the command falls back to all rows: the second row's event is now cut
    // as well.
    a->setSelected(false);
    EXPECT_EQ(perform("Split At Cursor"), 1);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 4.0}, {4.0, 6.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, 4.0}, {4.0, 6.0}}));
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{5.0, 6.0}}));
    // Nothing near the cursor: the query is refused.
    editor->setTransportPosition(seconds(30.0));
    // The last event ends at 6.0, far from the cursor at 30.0.
    EXPECT_EQ(perform("Split At Cursor", true), -1);
}

TEST_F(SplitGlueTest, SplitLoopCutsAtBothLocatorsAndWantsThemInOrder)
{
    addEvent(tracks[0], 1.0, 9.0);
    addEvent(tracks[1], 3.0, 1.0);
    struct Case {
        double left, right;
        int32_t answer;
    };
    // Equal locators are accepted; a left one behind the right one is refused.
    for (const Case& c : {Case{6.0, 5.0, -1}, Case{5.0, 5.0, 1}, Case{5.0, 6.0, 1}}) {
        TGTransport::instance().setLocators(seconds(c.left), seconds(c.right));
        EXPECT_EQ(perform("Split Loop", true), c.answer) << c.left << " " << c.right;
    }
    TGTransport::instance().setLocators(seconds(2.0), seconds(7.0));
    EXPECT_EQ(perform("Split Loop"), 1);
    EXPECT_EQ(description, "Split Loop");
    // Both cuts fall into the same event and leave three pieces. The event at 3.0 to 4.0 lies
    // wholly between the locators and is not touched.
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 2.0}, {2.0, 7.0}, {7.0, 10.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{3.0, 4.0}}));
    TGTransport::instance().setLocators(seconds(6.0), seconds(5.0));
    // Carrying the command out is refused too, not just the query.
    EXPECT_EQ(perform("Split Loop"), -1);
}

TEST_F(SplitGlueTest, SplitRangeCutsOnlyTheRowsOfTheRange)
{
    for (TestTrack* track : tracks)
        addEvent(track, 1.0, 9.0);
    // The lock sits on the track and not on its event, and it keeps the event in that row from
    // being cut.
    tracks[2]->setFlag(MEvent::kPositionLocked, true);
    auto* range = new PRangeSelection(view, list->getScale());
    view->setSelection(range);
    EXPECT_EQ(perform("Split Range", true), -1); // empty
    range->setRange(seconds(3.0), seconds(5.0));
    // First and last row, both included.
    range->setTracks(1, 2);
    EXPECT_EQ(perform("Split Range", true), 1);
    EXPECT_EQ(perform("Split Range"), 1);
    EXPECT_EQ(description, "Split Range");
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 10.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{1.0, 3.0}, {3.0, 5.0}, {5.0, 10.0}}));
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{1.0, 10.0}})); // locked
    range->setTracks(2, 2);
    // The one row left in the range is locked, so there is nothing to cut and the query is
    // refused.
    EXPECT_EQ(perform("Split Range", true), -1);
}

}} // namespace
} // namespace lumetra::testing
