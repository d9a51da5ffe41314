// The snapper on a scale of 100 pixels a second: the switch, shuffle, the 20-pixel catch
// range, ties, the cursor while the transport runs, the events it leaves out, the search over
// child views, the stored mode and the scale's grid-snap flag.

#include "editors/eventframework/PSnapper.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/editors/GTool.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDragPack.h"
#include "platform/ui/Events.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Keeps one snapper, attached to the fixture's editor, and drives it through snapped(). Times in
// the tests read as pixels divided by 100, so the 20-pixel catch range is 0.2 s.
class SnapperTest : public EventViewTest {
protected:
    // Shows 0 to 4 s and turns the snap switch on, so that a test which wants it off has to say
    // so.
    void SetUp() override
    {
        EventViewTest::SetUp();
        editor->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 4.0), true, false);
        int32_t x = 0;
        scale->timeToPixel(TTime(gSecondsDomain, 1.0), x);
        // Each expected value below depends on this scale. A failure here is fatal in SetUp, so
        // the test body is then skipped.
        ASSERT_EQ(x, 100);
        snapper = new PSnapper(unit, false);
        editor->setSnapper(snapper);
        // The editor keeps the snapper alive from here on. The plain pointer is good until a test
        // gives the editor another snapper.
        snapper->release();
        editor->getSnapValue()->setValue(1);
    }
    // The transport is one shared instance, so a state left running would reach the tests that
    // follow.
    void TearDown() override
    {
        TGTransport::instance().setState(TGTransport::kStopped);
        EventViewTest::TearDown();
    }
    // The time snapped in the given mode.
    double snapped(int32_t mode, double s, bool* answer = nullptr, CmObject* drag = nullptr)
    {
        // The mode stays set on the snapper after the call, while the time starts afresh from s on
        // each call.
        snapper->setMode(mode);
        TTime t = seconds(s);
        const bool result = snapper->snapTime(t, drag, 0);
        if (answer)
            *answer = result;
        return t.convertInto(gSecondsDomain);
    }
    // Asks the scale itself for the grid line, so the tests need no fixed grid spacing of their
    // own.
    double gridOf(double s)
    {
        TTime t = seconds(s);
        scale->snapToGrid(t, 0);
        return t.convertInto(gSecondsDomain);
    }
    void setCursor(double s) { editor->setTransportPosition(seconds(s)); }

    PSnapper* snapper = nullptr;
};

// The edge at 1.0 s lies 5 pixels from the probe at 1.05 s and would catch it if the switch were
// on. With the switch off the time stays, and -0.5 is still raised to 0.
TEST_F(SnapperTest, WithTheSwitchOffOnlyANegativeTimeChangesAndShuffleStillDeclinesCoordinates)
{
    editor->getSnapValue()->setValue(0);
    add("edge", 1.0, 1.0);
    for (int32_t mode = 0; mode < PSnapper::kModeCount; ++mode) {
        SCOPED_TRACE(mode);
        bool answer = false;
        EXPECT_EQ(snapped(mode, 1.05, &answer), 1.05);
        EXPECT_TRUE(answer);
        EXPECT_EQ(snapped(mode, -0.5), 0.0);
        int32_t x = 103;
        // In shuffle mode the two calls differ while the switch is off: snapTime() answers true,
        // snapCoordinate() false. Neither moves its argument.
        EXPECT_EQ(snapper->snapCoordinate(x, nullptr), mode != PSnapper::kShuffle);
        EXPECT_EQ(x, 103);
        EXPECT_FALSE(snapper->isShuffle());
    }

    // Shuffle with the switch on declines both ways.
    editor->getSnapValue()->setValue(1);
    // Starts as true so that the false checked below must have come from the call.
    bool answer = true;
    EXPECT_EQ(snapped(PSnapper::kShuffle, 1.05, &answer), 1.05);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(snapper->isShuffle());
    int32_t x = 103;
    EXPECT_FALSE(snapper->snapCoordinate(x, nullptr));
    EXPECT_EQ(x, 103);
}

// A snapper from the class registry has no mode value. It still has to answer both calls: -2 s
// becomes 0, and a coordinate passes unchanged with the answer true.
TEST_F(SnapperTest, ASnapperMadeByClassNameActsAsWithTheSwitchOff)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PSnapper");
    ASSERT_NE(made, nullptr);
    auto* bare = static_cast<PSnapper*>(made);
    EXPECT_EQ(bare->getModeValue(), nullptr);
    TTime t = seconds(-2.0);
    EXPECT_TRUE(bare->snapTime(t, nullptr, 0));
    EXPECT_EQ(t.getValue(), 0.0);
    int32_t x = 7;
    EXPECT_TRUE(bare->snapCoordinate(x, nullptr));
    EXPECT_EQ(x, 7);
    EXPECT_FALSE(bare->isShuffle());
    // The object from createObject() belongs to the caller, unlike the fixture's snapper, which
    // the editor holds.
    made->release();
}

// Zero is a candidate as soon as there is an event to search. Without events 0.15 stays, although
// it lies only 15 pixels from zero.
TEST_F(SnapperTest, EventsModeCatchesEdgesWithinTwentyPixelsAndZeroAlways)
{
    EXPECT_EQ(snapped(PSnapper::kEvents, 0.15), 0.15) << "no events: nothing searched";
    // The range includes its limit: 0.80 is exactly 20 pixels before the edge at 1.0 and is
    // caught, 0.79 is 21 pixels away and stays. The other side behaves alike, with 1.20 caught and
    // 1.21 left.
    add("edge", 1.0, 1.0); // edges at 100 and 200 pixels
    const struct {
        double time, expected;
    } cases[] = {
        {0.15, 0.0}, // 15 px after zero, no edge nearer
        {0.80, 1.0}, {0.79, 0.79}, {1.20, 1.0}, {1.21, 1.21}, {1.80, 2.0}, {2.20, 2.0}, {2.21, 2.21},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, c.time), c.expected) << c.time;
}

// An equally near candidate does not replace one already found, so the results show the search
// order: start, end, snap point, and the current context ahead of the others.
TEST_F(SnapperTest, TiesGoToTheFirstCandidateFound)
{
    // Start before end: 1.0 and 1.25 both 12.5 px from 1.125.
    add("short", 1.0, 0.25);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.125), 1.0);

    // End before the snap point: 3.25 (end) and 3.5 (snap point 0.5 after the start).
    TestEvent* snapping = add("snapping", 3.0, 0.25, 1);
    // Puts the snap point at 3.5 s. The probe 3.375 is 12.5 pixels from it and from the end at
    // 3.25, and the end wins. From 3.45 the snap point is 5 pixels away and the end 20, so
    // distance decides.
    snapping->setSnapPoint(0.5);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 3.375), 3.25);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 3.45), 3.5) << "the snap point itself";

    // The current context before the others: an edge of another context at the same distance.
    auto* other = new MListNode("other");
    auto* otherContext = new MEditContext(root, other);
    view->addContext(otherContext);
    add("elsewhere", 1.5, 0.5, 2, other);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.375), 1.25) << "1.25 and 1.5 are equally near";
    // Same probe, same events: only the current context changes, and the answer moves from 1.25 to
    // 1.5.
    view->setCurrentContext(otherContext);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.375), 1.5);
    // The view drops the context before the test gives up its own references to the context and
    // its node.
    view->removeContext(otherContext);
    otherContext->release();
    other->release();
}

// The cursor stands at 2.0 s and the nearest edge at 1.5 s, 63 pixels from the probe at 2.13. What
// 2.13 snaps to therefore depends on the cursor and the grid alone.
TEST_F(SnapperTest, CursorCandidatesAreIgnoredWhileTheTransportRuns)
{
    setCursor(2.0);
    add("edge", 1.0, 0.5);
    const double grid = gridOf(2.13);
    ASSERT_NE(grid, 2.0) << "the grid line must differ from the cursor for this case";
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        TGTransport::instance().setState(running ? TGTransport::kRunning : TGTransport::kStopped);
        EXPECT_DOUBLE_EQ(snapped(PSnapper::kMagneticCursor, 2.13), running ? 2.13 : 2.0);
        EXPECT_DOUBLE_EQ(snapped(PSnapper::kMagneticCursor, 2.21), 2.21) << "outside the catch range";
        // Works out the expected time from the actual grid line. The <= gives a tie to the grid,
        // the same preference the combined modes have in the next test.
        const double nearGrid = std::fabs(grid - 2.13) <= std::fabs(2.0 - 2.13) ? grid : 2.0;
        // While the transport runs the cursor drops out, and the grid line is the answer however
        // it compares with the cursor.
        EXPECT_DOUBLE_EQ(snapped(PSnapper::kGridCursor, 2.13), running ? grid : nearGrid);
        EXPECT_DOUBLE_EQ(snapped(PSnapper::kEventsCursor, 1.45), 1.5) << "an edge counts either way";
        EXPECT_DOUBLE_EQ(snapped(PSnapper::kEventsCursor, 2.13), running ? 2.13 : 2.0);
    }
}

TEST_F(SnapperTest, CombinedModesPreferTheEventOverTheGridAndTheResultOverTheCursor)
{
    // The probe lies d after the grid line at 2 s; an event ends d after the probe (exact
    // binary values, so that the distances tie exactly).
    const double d = 0.03125, probe = 2.0 + d;
    ASSERT_EQ(gridOf(probe), 2.0);
    add("edge", 0.5, 1.5 + 2 * d);
    EXPECT_EQ(snapped(PSnapper::kEventsGridCursor, probe), probe + d) << "edge over grid";
    // The cursor now coincides with the grid line at 2.0. With the grid in the mode the edge still
    // wins, but in the events and cursor mode the cursor beats the edge.
    setCursor(probe - d);
    EXPECT_EQ(snapped(PSnapper::kEventsGridCursor, probe), probe + d) << "that result over the cursor";
    EXPECT_EQ(snapped(PSnapper::kEventsCursor, probe), probe - d) << "cursor over an edge";
    // Moves the cursor to the edge's side, so that the grid and the cursor give different answers.
    setCursor(probe + d);
    EXPECT_EQ(snapped(PSnapper::kGridCursor, probe), 2.0) << "grid over cursor";
}

// The one event is selected and starts 10 pixels before the probe. An answer of 1.1 means the
// event was left out, 1.0 that it was searched; each block below changes one condition.
TEST_F(SnapperTest, SelectedEventsAreLeftOutUnlessTheOperationComesFromElsewhere)
{
    TestEvent* selected = add("selected", 1.0, 2.0);
    view->getSelection()->add(selected);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.1), 1.1) << "the moving events do not attract themselves";

    // Another tool than the select tool.
    GTool* tool = new GTool();
    view->setTool(tool);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.1), 1.0);
    view->setTool(nullptr); // the view released the tool

    // The selection-snap flag with option held.
    editor->setSelectionSnapModifier(true);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.1), 1.1) << "no key held";
    host.keyDown(ui::kKeyOption);
    run();
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.1), 1.0);
    host.keyUp(ui::kKeyOption);
    run();
    editor->setSelectionSnapModifier(false);

    // A drag that started in another view, and one from this view.
    auto* elsewhere = new UView(URect(0, 0, 10, 10), "elsewhere");
    // The second argument is the view the drag began in. The same selected event counts as a
    // target when that is another view and is left out when it is this one.
    auto* foreign = new UDragPack(selected, elsewhere, 0);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.1, nullptr, foreign), 1.0);
    auto* own = new UDragPack(selected, view, 0);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.1, nullptr, own), 1.1);
    foreign->release();
    own->release();
    elsewhere->release();
}

// The same event and probe are tried twice, and only the track's flag differs. First 1.1 snaps to
// the edge 10 pixels away, then it stays.
TEST_F(SnapperTest, ATrackThatRefusesEventSnappingGivesNoCandidates)
{
    auto* track = new MTrackEvent();
    auto* trackNode = new MListNode("track");
    track->setNode(trackNode);
    // The track holds the node from here on, which is why trackNode can still be used further
    // down.
    trackNode->release();
    track->setLength(600.0);
    rootNode->addEvent(track);
    auto* trackContext = new MEditContext(context, track);
    // The fixture's context is swapped for the track's, so the edge can be found through that
    // track alone. It is put back before the test ends.
    view->removeContext(context);
    view->addContext(trackContext);
    add("edge", 1.0, 1.0, 0, trackNode);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.1), 1.0);
    track->setTrackFlags(PSnapper::kNoEventSnapTrack);
    EXPECT_DOUBLE_EQ(snapped(PSnapper::kEvents, 1.1), 1.1);
    view->removeContext(trackContext);
    view->addContext(context);
    trackContext->release();
}

// Uses a snapper made with true as its second argument, which looks at the view's children in
// place of the view's own events.
TEST_F(SnapperTest, ChildViewsAreSearchedForTheStrictlyNearestEdge)
{
    auto* searching = new PSnapper(unit, true);
    editor->setSnapper(searching);
    searching->release();
    searching->setMode(PSnapper::kEvents);
    auto snap = [&](double s) {
        TTime t = seconds(s);
        searching->snapTime(t, nullptr, 0);
        return t.convertInto(gSecondsDomain);
    };
    EXPECT_DOUBLE_EQ(snap(1.1), 1.1) << "no child views";
    // Starts 7.5 pixels from the later probe 1.125, nearer than either row's edge. It would win
    // there if the view's own events counted.
    add("own", 1.05, 1.0); // the view's own events are not searched
    std::vector<LaneView*> rows;
    std::vector<MListNode*> nodes;
    // The starts are out of order on purpose. The first child wins a tie, yet the third still has
    // to win when it is strictly nearer: from 0.92 it is 4.5 pixels away and the first is 8. Each
    // event lasts 3 s, so the ends lie far from both probes.
    for (double start : {1.0, 1.25, 0.875}) {
        auto* node = new MListNode("row");
        auto* rowContext = new MEditContext(root, node);
        auto* row = new LaneView(URect(0, 0, 400, 10), rowContext, nullptr);
        row->setTimeScale(scale);
        view->addChild(row);
        auto* event = new TestEvent(start, 3.0);
        node->addEvent(event);
        rowContext->release();
        rows.push_back(row);
        nodes.push_back(node);
    }
    EXPECT_EQ(snap(1.125), 1.0) << "1.0 and 1.25 are equally near: the first child's";
    EXPECT_EQ(snap(0.92), 0.875) << "0.875 is nearer than 1.0";
    // The rows leave the view before they are released, and the nodes their contexts refer to go
    // last.
    for (LaneView* row : rows) {
        view->removeChild(row);
        row->release();
    }
    for (MListNode* node : nodes)
        node->release();
}

// Follows the mode from setMode() through cloning, saving and loading. The modes with an even
// number set the scale's grid-snap flag and the odd ones clear it.
TEST_F(SnapperTest, TheModeIsStoredClampedAndSetsTheGridSnapFlag)
{
    const bool gridFlag[PSnapper::kModeCount] = {true, false, true, false, true, false, true};
    // Neighbouring modes expect opposite flags, so from the second round on the flag must really
    // change to pass.
    for (int32_t mode = PSnapper::kModeCount - 1; mode >= 0; --mode) {
        snapper->setMode(mode);
        EXPECT_EQ((scale->getFlags() & PTimeScale::kSnapLocate) != 0, gridFlag[mode]) << mode;
    }
    EXPECT_STREQ(snapper->getModeValue()->getStringAt(6), "Events + Grid + Cursor");
    snapper->setMode(PSnapper::kEventsCursor);
    const int32_t held = snapper->getModeValue()->getRetainCount();
    // The clone shares the mode value instead of copying it, so the mode is common to both
    // snappers. The value's owner remains the original.
    auto* copy = static_cast<PSnapper*>(snapper->clone());
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getMode(), PSnapper::kEventsCursor);
    EXPECT_EQ(copy->getUnit(), unit);
    EXPECT_EQ(copy->searchesChildViews(), snapper->searchesChildViews());
    // One mode value for both, held once more while the copy lives.
    EXPECT_EQ(copy->getModeValue(), snapper->getModeValue());
    EXPECT_EQ(snapper->getModeValue()->getRetainCount(), held + 1);
    copy->release();
    EXPECT_EQ(snapper->getModeValue()->getRetainCount(), held);
    EXPECT_EQ(snapper->getModeValue()->getTag(), PSnapper::kModeTag);
    EXPECT_EQ(snapper->getModeValue()->getOwner(), snapper);

    snapper->setMode(PSnapper::kMagneticCursor);
    FAttributes stored;
    ASSERT_TRUE(snapper->saveAttributes(stored));
    // No valid mode is -1, so the check below cannot pass on a value that getInt32() left alone.
    int32_t mode = -1;
    ASSERT_TRUE(stored.getInt32("Mode", mode));
    EXPECT_EQ(mode, PSnapper::kMagneticCursor);

    FAttributes without;
    snapper->setMode(PSnapper::kEvents);
    EXPECT_TRUE(snapper->loadAttributes(without));
    EXPECT_EQ(snapper->getMode(), PSnapper::kEvents) << "no Mode: unchanged";
    // Modes outside 0 to 6 are brought to the nearer end: -1 gives 0 and 7 gives 6. The stored
    // number is limited at its full 64 bits; cut to 32 bits first, 1 << 40 would become 0 instead
    // of 6.
    const struct {
        int64_t stored;
        int32_t mode;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {5, 5}, {6, 6}, {7, 6}, {int64_t(1) << 40, 6}};
    for (const auto& c : cases) {
        FAttributes list;
        list.setInt("Mode", c.stored);
        EXPECT_TRUE(snapper->loadAttributes(list));
        EXPECT_EQ(snapper->getMode(), c.mode) << c.stored;
    }
    EXPECT_TRUE((scale->getFlags() & PTimeScale::kSnapLocate) != 0) << "the last load (6) went through update";
}

}} // namespace
} // namespace lumetra::testing
