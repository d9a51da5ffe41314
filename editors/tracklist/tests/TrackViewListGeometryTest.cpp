// The rows of the track view list: finding a row, rectangles in list coordinates, the
// selection's extent and start, click-to-locate, and the transfer helpers.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/timeview/MTransferMatrix.h"

#include "editors/timeview/PRangeSelection.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Each test starts from six fresh rows and an empty object selection, puts events straight into
// the track nodes and then queries the list. Expected pixels come from rowTop and pixelOf, not
// from fixed numbers, so the checks hold for whatever row heights and zoom are set. Times are
// compared in seconds, after conversion out of the list's own time type. Clicks and mouse moves
// are judged by their answer together with what the test transport or a noting tool has recorded.
class TrackViewListGeometryTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first: it builds the root and the view that the rows and the
        // selection are attached to.
        TrackViewListTest::SetUp();
        addRowsAndSelection(6);
    }
};

TEST_F(TrackViewListGeometryTest, RowsAreFoundByPointAndByObject)
{
    TestEvent* e = addEvent(tracks[3], 4.0, 2.0);
    // A row owns the pixels from its own top up to, but not including, the next row's top. For the
    // last row that limit is rowTop(6), although there is no row 6.
    for (int32_t row = 0; row < 6; ++row) {
        EXPECT_EQ(view->trackEventAt(UPoint(5, rowTop(row))), tracks[size_t(row)]) << row;
        EXPECT_EQ(view->trackEventAt(UPoint(5, rowTop(row + 1) - 1)), tracks[size_t(row)]) << row;
        URect rect;
        ASSERT_TRUE(view->getTrackRect(tracks[size_t(row)], rect));
        EXPECT_EQ(rect, URect(0, rowTop(row), view->getWidth(), rowTop(row + 1)));
    }
    EXPECT_EQ(view->trackEventAt(UPoint(5, rowTop(6))), nullptr);
    MTrackEvent* track = nullptr;
    int32_t row = -1;
    ASSERT_TRUE(view->findTrackOf(e, track, row));
    EXPECT_EQ(track, tracks[3]);
    EXPECT_EQ(row, 3);
    // This event was never added to a track, so no row can be found for it.
    TestEvent stray(1.0, 1.0);
    EXPECT_FALSE(view->findTrackOf(&stray, track, row));
    URect untouched(1, 2, 3, 4);
    EXPECT_FALSE(view->getTrackRect(nullptr, untouched));
}

TEST_F(TrackViewListGeometryTest, ObjectsAreHitAndCollectedThroughTheirRows)
{
    TestEvent* e1 = addEvent(tracks[1], 4.0, 2.0);
    TestEvent* e2 = addEvent(tracks[2], 4.0, 2.0);
    TestEvent* e3 = addEvent(tracks[3], 4.0, 2.0);
    addEvent(tracks[4], 4.0, 2.0);
    // Second 5.0 is the middle of the events, which all run from 4.0 to 6.0, so rounding to a
    // pixel cannot miss them.
    const int32_t x = pixelOf(5.0);
    EXPECT_EQ(view->getObjectAt(UPoint(x, rowTop(2) + 3)), e2);
    EXPECT_EQ(view->getObjectAt(UPoint(x, rowTop(6) + 3)), nullptr); // below the last row
    // Row 2 is right but second 20.0 is past the end of its event, so the empty part of a row
    // yields no object.
    EXPECT_EQ(view->getObjectAt(UPoint(pixelOf(20.0), rowTop(2) + 3)), nullptr);

    URect rect;
    ASSERT_TRUE(view->getObjectRect(e3, rect));
    // Events sit 2 pixels inside their row at the top and the bottom.
    EXPECT_EQ(rect.top, rowTop(3) + PTrackView::kEventInset);
    EXPECT_EQ(rect.bottom, rowTop(4) - PTrackView::kEventInset);
    EXPECT_EQ(rect.left, pixelOf(4.0));
    EXPECT_EQ(rect.right, pixelOf(6.0));

    // A rectangle over three rows collects their objects in row order.
    CmLinkedList found;
    // The lower edge lies 2 pixels into row 3, exactly at the top of e3, and e3 still has to be
    // collected. The event in row 4 stays out.
    EXPECT_TRUE(view->collectObjectsInRect(URect(x - 1, rowTop(1) + 2, x + 1, rowTop(3) + 2), found));
    ASSERT_EQ(found.getCount(), 3);
    EXPECT_EQ(found.at(0), e1);
    EXPECT_EQ(found.at(1), e2);
    EXPECT_EQ(found.at(2), e3);
    found.removeAll();
}

TEST_F(TrackViewListGeometryTest, SelectionRectSpansTheWholeRowsOfTheSelectedObjects)
{
    TestEvent* e2 = addEvent(tracks[2], 4.0, 2.0);
    TestEvent* e5 = addEvent(tracks[5], 8.0, 2.0);
    // Starts with non-zero values, so the check proves that an empty selection writes a zero
    // rectangle instead of leaving the argument alone.
    URect rect(9, 9, 9, 9);
    view->getSelectionRect(nullptr, rect);
    EXPECT_EQ(rect, URect(0, 0, 0, 0));
    view->getSelection()->add(e2);
    view->getSelection()->add(e5);
    view->getSelectionRect(nullptr, rect);
    // From the start of e2 at 4.0 to the end of e5 at 8.0 + 2.0 = 10.0, with rows 3 and 4 included
    // though nothing is selected there. The bottom is one pixel less than the bottom getTrackRect
    // gives for row 5.
    EXPECT_EQ(rect, URect(pixelOf(4.0), rowTop(2), pixelOf(10.0), rowTop(6) - 1));
}

TEST_F(TrackViewListGeometryTest, SelectionStartIsTheSnapPointOnOneRowAndTheEarliestStartOnSeveral)
{
    auto* first = addEvent<SnapEvent>(tracks[1], 6.0, 4.0);
    first->snap = 1.5;
    auto* later = addEvent<SnapEvent>(tracks[1], 2.0, 1.0); // earlier, but not the row's first selected
    later->snap = 0.5;
    TestEvent* other = addEvent(tracks[3], 5.0, 1.0);
    GSelection* selection = view->getSelection();
    TTime start;
    view->getSelectionStart(nullptr, start);
    // With nothing selected the start is the largest double, so a caller has to expect this value
    // as well as real times.
    EXPECT_EQ(start.convertInto(gSecondsDomain), std::numeric_limits<double>::max());

    selection->add(first);
    view->getSelectionStart(nullptr, start);
    // The snap point is an offset from the event's start: 6.0 + 1.5 = 7.5.
    EXPECT_EQ(start.convertInto(gSecondsDomain), 7.5);
    // Two selected on one row: the row's first selected event in event order counts.
    selection->add(later);
    view->getSelectionStart(nullptr, start);
    // The event at 2.0 comes first in the row though it was selected second, which gives 2.0 + 0.5
    // = 2.5.
    EXPECT_EQ(start.convertInto(gSecondsDomain), 2.5);
    // A second row: the earliest start of the rows' first selected events.
    selection->remove(later);
    selection->add(other);
    view->getSelectionStart(nullptr, start);
    // Row 1 offers 6.0 and row 3 offers 5.0, so the smaller one is the answer.
    EXPECT_EQ(start.convertInto(gSecondsDomain), 5.0);

    TTime from, to;
    ASSERT_TRUE(view->getSelectionTimeRange(nullptr, from, to));
    // The selected events run from 6.0 to 10.0 and from 5.0 to 6.0, together 5.0 to 10.0.
    EXPECT_EQ(from.convertInto(gSecondsDomain), 5.0);
    EXPECT_EQ(to.convertInto(gSecondsDomain), 10.0);
    // The content range also counts the unselected event at 2.0, so only the start moves.
    ASSERT_TRUE(view->getContentRange(from, to));
    EXPECT_EQ(from.convertInto(gSecondsDomain), 2.0);
    EXPECT_EQ(to.convertInto(gSecondsDomain), 10.0);
}

TEST_F(TrackViewListGeometryTest, AClickReleasedNearItsPressLocates)
{
    PTimeView::setLocateInEmptySpace(true);
    const UPoint press(100, rowTop(1) + 10);
    struct Case {
        int32_t dx, dy;
        bool locates;
    };
    // The square runs from press - 2 (included) to press + 2 (excluded).
    const Case cases[] = {{0, 0, true},   {-2, 0, true},  {-3, 0, false}, {1, 0, true},  {2, 0, false},
                          {0, -2, true},  {0, -3, false}, {0, 1, true},   {0, 2, false}, {-2, -2, true},
                          {1, 1, true},   {2, 2, false}};
    for (const Case& c : cases) {
        // Cleared for each case, so an entry found afterwards can only come from this click.
        transport.locates.clear();
        auto* manipulator = new GSelectManipulator(view, press, 0);
        manipulator->setState(GManipulator::kEnding);
        // The answer is 1 whether or not the click locates; only the transport's record tells the
        // two apart.
        EXPECT_EQ(view->clickToLocateAt(manipulator, UPoint(press.x + c.dx, press.y + c.dy)), 1);
        manipulator->release();
        EXPECT_EQ(!transport.locates.empty(), c.locates) << c.dx << "," << c.dy;
        if (c.locates) {
            TTime t(gSecondsDomain, 0.0);
            // The time comes from the press, not the release: a release 2 pixels to the left still
            // locates to the pressed pixel's time.
            scale->pixelToTime(press.x, t);
            EXPECT_EQ(transport.locates.back(), t.convertInto(gSecondsDomain));
        }
    }
    // A manipulator still dragging, or the preference off, does not locate.
    transport.locates.clear();
    auto* dragging = new GSelectManipulator(view, press, 0);
    dragging->setState(GManipulator::kDragging);
    // The preference is still on here, so the dragging state alone holds the locate back. The
    // second call turns this round: the state is ending and only the preference is off.
    view->clickToLocateAt(dragging, press);
    PTimeView::setLocateInEmptySpace(false);
    dragging->setState(GManipulator::kEnding);
    view->clickToLocateAt(dragging, press);
    dragging->release();
    EXPECT_TRUE(transport.locates.empty());
    // Without a manipulator the answer is 0 instead of 1.
    EXPECT_EQ(view->clickToLocateAt(nullptr, press), 0);
}

// A tool that notes the moves it is told of.
class NotingTool : public GTool {
public:
    void mouseMoved(const UPoint& where, bool inside) override
    {
        moves.push_back(where);
        GTool::mouseMoved(where, inside);
    }
    std::vector<UPoint> moves;
};

TEST_F(TrackViewListGeometryTest, AMouseMoveBelowTheRowsGoesToTheTool)
{
    auto* tool = new NotingTool();
    view->setTool(tool);
    EXPECT_TRUE(view->onMouseMove(UPoint(10, rowTop(6) + 4)));
    ASSERT_EQ(tool->moves.size(), 1u);
    EXPECT_EQ(tool->moves[0], UPoint(10, rowTop(6) + 4));
    view->setTool(nullptr);
}

TEST_F(TrackViewListGeometryTest, AMouseMoveOutsideTheListLetsTheMouseGo)
{
    auto* tool = new NotingTool();
    view->setTool(tool);
    const int32_t w = view->getWidth(), h = view->getHeight(), y = rowTop(6) + 4;
    // Keeps the test point inside the view. If the rows filled the whole height, the cases meant
    // to be inside would lie outside.
    ASSERT_LT(y, h - 1);
    struct Case {
        UPoint where;
        bool inside;
    } const cases[] = {
        {UPoint(-1, y), false}, {UPoint(0, y), true},      {UPoint(w - 1, y), true},
        {UPoint(w, y), false},  {UPoint(10, h - 1), true}, {UPoint(10, h), false},
        {UPoint(10, -1), false},
    };
    // Left and top edges count as inside, while x equal to the width or y equal to the height is
    // already outside. For an outside point the answer is false and the tool hears nothing.
    for (const Case& c : cases) {
        tool->moves.clear();
        EXPECT_EQ(view->onMouseMove(c.where), c.inside) << c.where.x << "," << c.where.y;
        EXPECT_EQ(tool->moves.size(), c.inside ? 1u : 0u) << c.where.x << "," << c.where.y;
    }
    view->setTool(nullptr);
}

TEST_F(TrackViewListGeometryTest, TransfersAreOfTheRangeOrOfTheObjects)
{
    TestEvent* e = addEvent(tracks[3], 4.0, 2.0);
    addEvent(tracks[1], 1.0, 1.0);
    view->getSelection()->add(e);
    MTransferMatrix* objects = view->createTransfer(view->getSelection());
    ASSERT_NE(objects, nullptr);
    // Only the row of the selected event is taken; the unselected event in row 1 adds no track.
    // The origin is the selected event's start.
    EXPECT_EQ(objects->countTracks(), 1);
    EXPECT_EQ(objects->getOrigin(), 4.0);
    objects->release();
    auto* range = new PRangeSelection(view, list->getScale());
    range->setRange(seconds(0.0), seconds(8.0));
    range->setTracks(1, 3);
    MTransferMatrix* ranged = view->createTransfer(range);
    range->release();
    ASSERT_NE(ranged, nullptr);
    // Rows 1 to 3 are all counted, even row 2, which holds no event. The length is that of the
    // range, 8.0 - 0.0, although the last event ends at 6.0.
    EXPECT_EQ(ranged->countTracks(), 3);
    EXPECT_EQ(ranged->getLength(), 8.0);
    ranged->release();
}

// Makes a track for test events: a plain one, or for refused events a folder holding one.
class TestTrackClass : public MTrackClassEntry {
public:
    // Needs a non-null object, which accepts guarantees for callers that ask it first. A
    // RefusedEvent passes accepts too, since its isA falls back to that of TestEvent.
    MEvent* create(const MContext&, CmObject* object) override
    {
        auto* track = new TestTrack("Made");
        if (object->isA("RefusedEvent"))
            track->getNode()->addEvent(new TestTrack("Inner"));
        return track;
    }
    bool accepts(const MContext&, CmObject* object) override { return object && object->isA("TestEvent"); }
};

TEST_F(TrackViewListGeometryTest, ANewTrackForAnObjectAndItsInnerTrack)
{
    TestTrackClass kind;
    // The registry is given the address of a local object, so the track classes are reset before
    // the test returns; otherwise a later lookup could reach a dead entry.
    MTrackEvent::registerInstance(&kind);
    TestEvent plain(1.0, 1.0);
    RefusedEvent boxed(1.0, 1.0);
    CmObject other;
    MTrackEvent* track = nullptr;
    MTrackEvent* inner = nullptr;
    ASSERT_TRUE(view->createTrackFor(&plain, track, inner));
    // For a plain track both results are the same object, so it is released once.
    EXPECT_EQ(track, inner);
    EXPECT_STREQ(track->getName(), "Made");
    track->release();
    ASSERT_TRUE(view->createTrackFor(&boxed, track, inner));
    EXPECT_NE(track, inner);
    EXPECT_STREQ(inner->getName(), "Inner");
    // The inner track sits in the folder's node, so only the folder is released here.
    track->release();
    EXPECT_FALSE(view->createTrackFor(&other, track, inner));
    MTrackEvent::resetTrackClasses();
}

TEST_F(TrackViewListGeometryTest, TransferContextsNestTheInnerTrack)
{
    auto* outer = new TestTrack("Outer");
    auto* inner = new TestTrack("Inner");
    MEditContext* made = view->makeTransferContext(outer, inner);
    EXPECT_EQ(made->getEvent(), inner);
    ASSERT_NE(made->getParent(), nullptr);
    EXPECT_EQ(made->getParent()->getEvent(), outer);
    made->release();
    // Passing one track as both outer and inner is what createTrackFor's results lead to for a
    // plain track.
    MEditContext* plain = view->makeTransferContext(outer, outer);
    EXPECT_EQ(plain->getEvent(), outer);
    plain->release();
    // Neither track was added to a node, so the test gives up its own references, after the
    // contexts that refer to them.
    inner->release();
    outer->release();
}

}} // namespace
} // namespace lumetra::testing
