// Where things land in the track view list: the snapper, the shuffle mode against the
// destination row's objects, and the rows.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/timeview/PRangeSelection.h"
#include "ui/windows/UDragPack.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class TrackViewListSnapTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(3);
    }
    // A drag of the list's objects that started at a list point, outlined by a rect.
    UDragPack* pack(const UPoint& start, const URect& outline)
    {
        auto* made = new UDragPack(nullptr, view, 0);
        UPoint global = start;
        view->localToGlobal(global);
        made->setStartPoint(global);
        made->setDragRect(outline);
        return made;
    }
    double snapped(double seconds, int32_t y, CmObject* object, bool* answer = nullptr)
    {
        TTime time(gSecondsDomain, seconds);
        const bool result = view->snapTime(time, y, object, 0);
        if (answer)
            *answer = result;
        return time.convertInto(gSecondsDomain);
    }
};

TEST_F(TrackViewListSnapTest, ATimeIsNeverSnappedBelowZero)
{
    snapper->setMode(PSnapper::kGrid);
    bool answer = false;
    EXPECT_EQ(snapped(-3.0, 0, nullptr, &answer), 0.0);
    EXPECT_TRUE(answer);
    TTime expected(gSecondsDomain, 7.3);
    snapper->snapTime(expected, nullptr, 0);
    EXPECT_EQ(snapped(7.3, 0, nullptr), expected.convertInto(gSecondsDomain));
}

TEST_F(TrackViewListSnapTest, AListWithoutSnapperKeepsTimesAtZeroOrLaterAndRowSnapsPoints)
{
    editor->setSnapper(nullptr);
    ASSERT_EQ(view->getSnapper(), nullptr);
    EXPECT_EQ(snapped(-1.0, 0, nullptr), 0.0);
    EXPECT_EQ(snapped(3.3, 0, nullptr), 3.3);
    UPoint point(77, rowTop(2) + 5);
    EXPECT_TRUE(view->snapPoint(point, nullptr));
    EXPECT_EQ(point, UPoint(77, rowTop(2)));
}

TEST_F(TrackViewListSnapTest, APointMovesToTheTopOfTheRowUnderIt)
{
    snapper->setMode(PSnapper::kGrid);
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t dy : {0, 1, -1}) {
            const int32_t y = rowTop(row + (dy < 0 ? 1 : 0)) + dy;
            UPoint point(50, y);
            view->snapPoint(point, nullptr);
            EXPECT_EQ(point.y, rowTop(row)) << row << " " << dy;
        }
}

TEST_F(TrackViewListSnapTest, SelectionStartAndSnapOffsetOfTheEarliestObject)
{
    auto* early = addEvent<SnapEvent>(tracks[1], 2.0, 4.0);
    auto* late = addEvent<SnapEvent>(tracks[0], 6.0, 4.0);
    selection->add(early);
    selection->add(late);
    double start = 0.0, offset = 0.0;
    // Offsets inside [0, length] are kept, the ends included; outside they become 0.
    const double offsets[][2] = {{1.5, 1.5}, {0.0, 0.0}, {4.0, 4.0}, {4.0001, 0.0}, {-0.5, 0.0}};
    for (const auto& [given, kept] : offsets) {
        early->snap = given;
        ASSERT_TRUE(view->findSelectionStart(selection, start, offset));
        EXPECT_EQ(start, 2.0);
        EXPECT_EQ(offset, kept) << given;
    }
    early->snap = 1.5;
    snapper->setMode(PSnapper::kShuffle);
    ASSERT_TRUE(view->findSelectionStart(selection, start, offset));
    EXPECT_EQ(offset, 0.0); // no snap offset in shuffle mode
    // Nothing shown selected: no start.
    selection->removeAll();
    EXPECT_FALSE(view->findSelectionStart(selection, start, offset));
    auto* range = new PRangeSelection(view, list->getScale());
    EXPECT_FALSE(view->findSelectionStart(range, start, offset));
    range->release();
}

TEST_F(TrackViewListSnapTest, DragOffsetKeepsTheReferencePointUnderTheMouse)
{
    auto* event = addEvent<SnapEvent>(tracks[1], 8.0, 4.0);
    event->snap = 1.0;
    selection->add(event);
    UDragPack* drag = pack(UPoint(120, rowTop(1) + 3), URect(64, rowTop(1), 96, rowTop(2)));
    UPoint out(-1, -1);
    snapper->setMode(PSnapper::kGrid);
    view->getDragOffset(UPoint(100, 10), drag, out);
    EXPECT_EQ(out, UPoint(pixelOf(9.0) - 100, -1));
    snapper->setMode(PSnapper::kShuffle);
    view->getDragOffset(UPoint(100, 10), drag, out);
    EXPECT_EQ(out.x, 120 - 100);
    // A range selection leaves the offset alone.
    view->setSelection(new PRangeSelection(view, list->getScale()));
    out = UPoint(-5, -5);
    view->getDragOffset(UPoint(100, 10), drag, out);
    EXPECT_EQ(out, UPoint(-5, -5));
    drag->release();
}

TEST_F(TrackViewListSnapTest, ShuffleSnapsAgainstTheDestinationRowsObjects)
{
    snapper->setMode(PSnapper::kShuffle);
    auto* moving = addEvent(tracks[0], 1.0, 1.0);
    addEvent(tracks[2], 10.0, 4.0); // the destination row's object: 10 .. 14
    selection->add(moving);
    UDragPack* drag = pack(UPoint(pixelOf(1.5), rowTop(0) + 4), URect(pixelOf(1.0), rowTop(0), pixelOf(2.0), rowTop(1)));
    const int32_t y2 = rowTop(2) + 4;
    bool answer = false;
    // Before the object: its start, or 0 before half of it; inside: the nearer edge; after: its end.
    EXPECT_EQ(snapped(8.0, y2, drag, &answer), 10.0);
    EXPECT_TRUE(answer);
    EXPECT_EQ(snapped(4.0, y2, drag), 0.0);
    EXPECT_EQ(snapped(11.0, y2, drag), 10.0);
    EXPECT_EQ(snapped(12.0, y2, drag), 10.0); // equal distances: the start
    EXPECT_EQ(snapped(13.0, y2, drag), 14.0);
    EXPECT_EQ(snapped(20.0, y2, drag), 14.0);

    // Not a drag pack, or not an object selection: no shuffle snap.
    EXPECT_EQ(snapped(8.0, y2, nullptr, &answer), 8.0);
    EXPECT_FALSE(answer);
    view->setSelection(new PRangeSelection(view, list->getScale()));
    EXPECT_EQ(snapped(8.0, y2, drag, &answer), 8.0);
    EXPECT_FALSE(answer);
    drag->release();
}

TEST_F(TrackViewListSnapTest, ShuffleAboveTheFirstRowClampsAndOtherDomainsDoNotSnap)
{
    snapper->setMode(PSnapper::kShuffle);
    auto* moving = addEvent(tracks[1], 1.0, 1.0);
    addEvent(tracks[0], 10.0, 4.0);
    selection->add(moving);
    // Dragged from row 1 to two rows up: the outline's top stays on row 0.
    UDragPack* drag = pack(UPoint(pixelOf(1.5), rowTop(1) + 4), URect(pixelOf(1.0), rowTop(1), pixelOf(2.0), rowTop(2)));
    EXPECT_EQ(snapped(8.0, -rowTop(1) + 4, drag), 10.0);

    // A destination in another time domain: unsnapped, answer 0.
    view->getTrackView(0)->currentContext()->setDomain(TTimeDomain(kDomainSamples, 48000.0));
    bool answer = true;
    EXPECT_EQ(snapped(8.0, rowTop(0) + 4, drag, &answer), 8.0);
    EXPECT_FALSE(answer);
    drag->release();
}

TEST_F(TrackViewListSnapTest, ShufflePointGoesThroughTheShuffleTime)
{
    snapper->setMode(PSnapper::kShuffle);
    auto* moving = addEvent(tracks[0], 1.0, 1.0);
    addEvent(tracks[1], 10.0, 4.0);
    selection->add(moving);
    UDragPack* drag = pack(UPoint(pixelOf(1.5), rowTop(0) + 4), URect(pixelOf(1.0), rowTop(0), pixelOf(2.0), rowTop(1)));
    UPoint point(pixelOf(13.0), rowTop(1) + 6);
    view->snapPoint(point, drag);
    EXPECT_EQ(point, UPoint(pixelOf(14.0), rowTop(1)));
    drag->release();
}

}} // namespace
} // namespace lumetra::testing
