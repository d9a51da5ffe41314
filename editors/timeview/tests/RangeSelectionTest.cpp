// The range selection in the editor window's time view (0.1 s a pixel): the state rule,
// tracks over a row scale of 20-pixel rows, pixel edges, the collected objects, who hears
// of a change, and the blocks it draws.

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/tests/TimeEditorFixture.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UColor.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class Counter : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        ++count;
        lastSender = sender;
        lastHint = hint;
    }
    int count = 0;
    CmObject* lastSender = nullptr;
    int32_t lastHint = 0;
};

class RangeSelectionTest : public TimeEditorTest {
protected:
    void SetUp() override
    {
        TimeEditorTest::SetUp();
        rows = new UScale(1.0, 0.5, 4.0);
        rows->setDefaultSize(20);
        rows->setCount(8);
        range = new PRangeSelection(unit->view, rows);
    }
    void TearDown() override
    {
        range->release();
        rows->release();
        PRangeSelection::resetColorsForTesting();
        TimeEditorTest::TearDown();
    }
    void tracks(std::initializer_list<int32_t> list)
    {
        range->setTracks(*list.begin(), *list.begin());
        for (int32_t t : list)
            range->addTrack(t);
    }

    UScale* rows = nullptr;
    PRangeSelection* range = nullptr;
};

TEST_F(RangeSelectionTest, TheStateFollowsTheTimesByOneRule)
{
    EXPECT_EQ(range->getState(), 0);
    EXPECT_EQ(range->getFlags(), PRangeSelection::kNotifyingFlag);
    EXPECT_EQ(range->getKind(), 2);
    EXPECT_STREQ(range->getClassName(), "PRangeSelection");
    const struct {
        double a, b, start, end;
        int32_t state;
    } cases[] = {
        {0, 0, 0, 0, 0},     {2, 2, 2, 2, 1}, {3, 1, 1, 3, 2}, {1, 3, 1, 3, 2},
        {-1, 0, -1, 0, 2},   {0, 0.0001, 0, 0.0001, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " " << c.b);
        range->setRange(seconds(c.a), seconds(c.b));
        EXPECT_EQ(range->getStart().getValue(), c.start);
        EXPECT_EQ(range->getEnd().getValue(), c.end);
        EXPECT_EQ(range->getState(), c.state);
        EXPECT_EQ(range->getSize(), c.state) << "the size is the state";
        EXPECT_EQ(range->isEmpty(), c.state == 0);
    }

    // A start after the end takes the end with it; an end before the start takes the start.
    range->setRange(seconds(1), seconds(3));
    range->setStart(seconds(5));
    EXPECT_EQ(range->getEnd().getValue(), 5.0);
    EXPECT_EQ(range->getState(), 1);
    range->setEnd(seconds(2));
    EXPECT_EQ(range->getStart().getValue(), 2.0);
    EXPECT_EQ(range->getState(), 1);
    // A start at 0 with the end at 0 is empty, not a position.
    range->setEnd(seconds(0));
    EXPECT_EQ(range->getState(), 0);

    // Extending: an empty range becomes the span, a range only grows.
    range->extendTo(seconds(4), seconds(6));
    EXPECT_EQ(range->getStart().getValue(), 4.0);
    range->extendTo(seconds(5), seconds(8));
    EXPECT_EQ(range->getStart().getValue(), 4.0);
    EXPECT_EQ(range->getEnd().getValue(), 8.0);
    range->extendTo(seconds(1), seconds(2));
    EXPECT_EQ(range->getStart().getValue(), 1.0);
    EXPECT_EQ(range->getEnd().getValue(), 8.0);

    // Times of another domain keep their instant.
    range->setStart(TTime(kDomainSamples, 44100.0, 44100.0));
    EXPECT_DOUBLE_EQ(range->getStart().getValue(), 1.0);
    range->setDomain(TTimeDomain(kDomainSamples, 44100.0));
    EXPECT_DOUBLE_EQ(range->getStart().getValue(), 44100.0);
    EXPECT_DOUBLE_EQ(range->getEnd().getValue(), 8 * 44100.0);
}

TEST_F(RangeSelectionTest, PixelEdgesGoThroughTheViewAndItsBounds)
{
    range->setPixelRange(250, 120);
    EXPECT_NEAR(range->getStart().getValue(), 12.0, 1e-6);
    EXPECT_NEAR(range->getEnd().getValue(), 25.0, 1e-6);
    int32_t x1 = 0, x2 = 0;
    ASSERT_TRUE(range->getPixelRange(x1, x2));
    EXPECT_EQ(x1, 120);
    EXPECT_EQ(x2, 250);
    // Limited to the view: 0 .. its width.
    range->setPixelRange(-30, unit->view->getWidth() + 1);
    EXPECT_EQ(range->getStartPixel(), 0);
    EXPECT_EQ(range->getEndPixel(), unit->view->getWidth());
    range->removeAll();
    EXPECT_FALSE(range->getPixelRange(x1, x2));
}

TEST_F(RangeSelectionTest, TracksOverTheRows)
{
    // setTracks orders and bounds its arguments.
    const struct {
        int32_t first, last, wantFirst, wantLast;
    } spans[] = {{2, 4, 2, 4}, {4, 2, 4, 4}, {-3, 1, 0, 1}, {-3, -5, 0, 0}, {7, 7, 7, 7}};
    for (const auto& s : spans) {
        SCOPED_TRACE(::testing::Message() << s.first << ".." << s.last);
        range->setTracks(s.first, s.last);
        EXPECT_EQ(range->firstTrack(), s.wantFirst);
        EXPECT_EQ(range->lastTrack(), s.wantLast);
        EXPECT_EQ(range->countTracks(), s.wantLast - s.wantFirst + 1);
        EXPECT_TRUE(range->tracksContiguous());
    }
    // addTrack is limited to the last row (7 of 8): one below, at and above the limit.
    range->setTracks(0, 0);
    for (int32_t t : {6, 7, 8})
        range->addTrack(t);
    EXPECT_EQ(range->lastTrack(), 7);
    EXPECT_EQ(range->countTracks(), 3);
    EXPECT_FALSE(range->tracksContiguous());
    range->removeTrack(7);
    EXPECT_EQ(range->lastTrack(), 6);

    tracks({1, 2, 5});
    EXPECT_FALSE(range->tracksContiguous());
    EXPECT_TRUE(range->includesTrack(5));
    EXPECT_FALSE(range->includesTrack(3));

    // All tracks: every index, 0 .. the last row, contiguous; the bits are kept beneath.
    range->setFlag(PRangeSelection::kAllTracks, true);
    EXPECT_TRUE(range->includesTrack(3));
    EXPECT_TRUE(range->includesTrack(1000));
    EXPECT_EQ(range->firstTrack(), 0);
    EXPECT_EQ(range->lastTrack(), 7);
    EXPECT_EQ(range->countTracks(), 8);
    EXPECT_TRUE(range->tracksContiguous());
    range->setRange(seconds(1), seconds(2));
    URect rect;
    ASSERT_TRUE(range->getRect(rect));
    EXPECT_EQ(rect, URect(10, 0, 20, unit->view->getHeight()));
    range->setFlag(PRangeSelection::kAllTracks, false);
    EXPECT_EQ(range->countTracks(), 3);

    // Without a row scale a range answers no rows and covers the view's height.
    PRangeSelection loose(unit->view, nullptr);
    loose.addTrack(2);
    EXPECT_EQ(loose.countTracks(), 0) << "no row scale, no tracks";
    loose.setRange(seconds(1), seconds(2));
    ASSERT_TRUE(loose.getRect(rect));
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.bottom, unit->view->getHeight());
    loose.setFlag(PRangeSelection::kAllTracks, true);
    EXPECT_EQ(loose.countTracks(), 0);
}

TEST_F(RangeSelectionTest, ShiftingTracksBoundedAndUnbounded)
{
    const struct {
        std::vector<int32_t> before;
        int32_t delta;
        bool bounded, answer;
        std::vector<int32_t> after;
    } cases[] = {
        {{0, 2}, -1, true, false, {0, 2}},   // track 0 cannot go up
        {{0, 2}, -1, false, true, {1}},      // unbounded, track 0 is dropped
        {{1, 2}, -1, true, true, {0, 1}},    // one below the edge moves
        {{6, 7}, 1, true, false, {6, 7}},    // the last row cannot go down
        {{5, 6}, 1, true, true, {6, 7}},
        {{6, 7}, 2, false, true, {8, 9}},    // unbounded, the set grows
        {{3}, 0, true, true, {3}},
        {{1, 4}, -3, false, true, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.delta << (c.bounded ? " bounded" : " unbounded"));
        range->setTracks(c.before.front(), c.before.front());
        for (int32_t t : c.before)
            range->addTrack(t);
        EXPECT_EQ(range->shiftTracks(c.delta, c.bounded), c.answer);
        std::vector<int32_t> seen;
        for (int32_t t = 0; t < range->getTracks().getSize(); ++t)
            if (range->getTracks().test(t))
                seen.push_back(t);
        EXPECT_EQ(seen, c.after);
    }
    // Fewer than two rows refuse a bounded shift.
    rows->setCount(1);
    range->setTracks(0, 0);
    EXPECT_FALSE(range->shiftTracks(1, true));
}

TEST_F(RangeSelectionTest, RowEdgesThroughTheZoomTruncated)
{
    rows->setDefaultSize(15);
    rows->setZoom(1.5);
    range->setRange(seconds(1), seconds(2));
    range->setTracks(1, 2);
    // Rows of 15 zoomed by 1.5: 22.5 and 67.5, truncated.
    EXPECT_EQ(range->getTopPixel(), 22);
    EXPECT_EQ(range->getBottomPixel(), 67);
    URect rect;
    ASSERT_TRUE(range->getRect(rect));
    EXPECT_EQ(rect, URect(10, 22, 20, 67));
    range->removeAll();
    EXPECT_FALSE(range->getRect(rect));
    EXPECT_EQ(rect, URect());
}

TEST_F(RangeSelectionTest, RemoveAllOnceAndWhoHearsOfAChange)
{
    Counter dependent, listener, other;
    range->addDependent(&dependent);
    PRangeSelection::link(range, &listener);
    PRangeSelection::link(range, &other);
    PRangeSelection::link(range, &other);
    range->setRange(seconds(3), seconds(4));
    EXPECT_EQ(dependent.count, 1);
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(listener.lastSender, range);
    EXPECT_EQ(listener.lastHint, 1);
    EXPECT_EQ(other.count, 2) << "each pair is told";

    range->removeAll();
    EXPECT_EQ(range->getState(), 0);
    EXPECT_EQ(range->getStart().getValue(), 3.0) << "the times stay";
    EXPECT_EQ(range->getEnd().getValue(), 4.0);
    EXPECT_EQ(dependent.count, 2);
    range->removeAll();
    EXPECT_EQ(dependent.count, 2) << "a second remove all does nothing";

    // Quiet: the dependents hear, the linked listeners do not.
    range->setFlag(PRangeSelection::kQuiet, true);
    range->setRange(seconds(1), seconds(2));
    EXPECT_EQ(dependent.count, 3);
    EXPECT_EQ(listener.count, 2);
    range->setFlag(PRangeSelection::kQuiet, false);

    // Not notifying: the listeners hear, the dependents not; switching on announces once.
    range->setNotifying(false);
    EXPECT_FALSE(range->hasFlag(PRangeSelection::kNotifyingFlag));
    range->setTracks(1, 1);
    EXPECT_EQ(dependent.count, 3);
    EXPECT_EQ(listener.count, 3);
    range->setNotifying(true);
    EXPECT_EQ(dependent.count, 4);

    // Unlinking removes one pair; destruction removes the rest.
    PRangeSelection::unlink(range, &other);
    EXPECT_EQ(PRangeSelection::countLinks(range), 2);
    range->setStart(seconds(1.5));
    EXPECT_EQ(other.count, 2 * 4 + 1) << "the announcement of notifying on reaches them too";
    range->removeDependent(&dependent);
    {
        auto* doomed = new PRangeSelection(unit->view, rows);
        PRangeSelection::link(doomed, &listener);
        PRangeSelection::link(doomed, &other);
        EXPECT_EQ(PRangeSelection::countLinks(doomed), 2);
        doomed->release();
        EXPECT_EQ(PRangeSelection::countLinks(doomed), 0);
    }
    PRangeSelection::unlink(range, &listener);
    PRangeSelection::unlink(range, &other);
    EXPECT_EQ(PRangeSelection::countLinks(range), 0);
}

// A time view whose objects are one per 10 pixels, counting its collections.
class GridObjectsView : public PTimeView {
public:
    GridObjectsView() : PTimeView(URect(0, 0, 400, 100), "grid")
    {
        for (auto& o : objects)
            o = new CmObject;
    }
    ~GridObjectsView() override
    {
        for (auto* o : objects)
            delete o;
    }
    bool collectObjectsInRect(const URect& rect, CmContainer& list) override
    {
        ++collections;
        lastRect = rect;
        for (int32_t i = 0; i < 40; ++i)
            if (i * 10 >= rect.left && i * 10 < rect.right)
                list.add(objects[i]);
        return true;
    }
    CmObject* objects[40];
    int collections = 0;
    URect lastRect;
};

TEST_F(RangeSelectionTest, CollectedObjectsAreACacheOfTheRange)
{
    GridObjectsView view;
    view.setTimeScale(scale);
    auto* made = new PRangeSelection(&view, rows);
    view.setSelection(made);
    PRangeSelection& own = *made;
    EXPECT_EQ(own.getObjects(), nullptr) << "not collecting";
    EXPECT_EQ(own.getCount(), 0);
    own.setCollectObjects(true);
    EXPECT_EQ(own.getCount(), 0);
    EXPECT_EQ(view.collections, 0) << "an empty range asks the view for nothing";

    own.setRange(seconds(2), seconds(5));
    own.setTracks(1, 2);
    EXPECT_EQ(own.getCount(), 3);
    EXPECT_EQ(view.lastRect, URect(20, 20, 50, 59)) << "the bottom less 1";
    EXPECT_EQ(own.getCount(), 3);
    EXPECT_EQ(view.collections, 1) << "kept until a change";
    CmIterator* it = own.newIterator();
    EXPECT_EQ(it->next(), view.objects[2]);
    delete it;
    own.setEnd(seconds(10));
    EXPECT_EQ(own.getCount(), 8);
    EXPECT_EQ(view.collections, 2);
    own.invalidateObjects();
    EXPECT_EQ(own.getCount(), 8);
    EXPECT_EQ(view.collections, 3);
    // The container refuses what an object selection takes.
    EXPECT_FALSE(own.add(view.objects[0]));
    EXPECT_FALSE(own.remove(view.objects[2]));
    EXPECT_FALSE(own.contains(view.objects[2]));
    EXPECT_FALSE(own.removeAt(0));
    view.setTimeScale(nullptr);
}

TEST_F(RangeSelectionTest, CopiesClonesAndSwaps)
{
    range->setRange(seconds(2), seconds(6));
    tracks({1, 3});
    range->setFlag(PRangeSelection::kShown, true);
    PRangeSelection other(unit->view, nullptr);
    other.copyFrom(*range);
    EXPECT_EQ(other.getState(), 2);
    EXPECT_EQ(other.getEnd().getValue(), 6.0);
    EXPECT_EQ(other.getTracks(), range->getTracks());
    EXPECT_FALSE(other.isShown()) << "copyFrom takes times and tracks only";

    auto* copy = static_cast<PRangeSelection*>(range->clone());
    EXPECT_EQ(copy->getState(), 2);
    EXPECT_EQ(copy->getRowScale(), rows);
    EXPECT_TRUE(copy->isShown());
    EXPECT_EQ(copy->getView(), unit->view);

    other.setRange(seconds(7), seconds(7));
    Counter listener;
    PRangeSelection::link(range, &listener);
    range->swapContents(other);
    EXPECT_EQ(range->getState(), 1);
    EXPECT_EQ(range->getRowScale(), nullptr);
    EXPECT_FALSE(range->isShown());
    EXPECT_EQ(other.getStart().getValue(), 2.0);
    EXPECT_EQ(other.getRowScale(), rows);
    EXPECT_TRUE(other.isShown());
    EXPECT_EQ(PRangeSelection::countLinks(range), 1) << "links stay with the identity";
    PRangeSelection::unlink(range, &listener);
    copy->release();
}

TEST_F(RangeSelectionTest, ColoursAndTheBlocksItDraws)
{
    EXPECT_EQ(PRangeSelection::getRangeObjectColor().getRGB(), 0x587D90u);
    EXPECT_EQ(PRangeSelection::getRangeBackColor().getRGB(), 0x9DB8D2u);
    EXPECT_EQ(PRangeSelection::getSampleRangeColor().getRGB(), 0x466472u);
    UColor red(uint32_t(0xFF0000));
    red.index = 5;
    PRangeSelection::setRangeBackColor(red);
    EXPECT_EQ(PRangeSelection::getRangeBackColor().getRGB(), 0xFF0000u);
    EXPECT_EQ(PRangeSelection::getRangeBackColor().index, 5);
    PRangeSelection::resetColorsForTesting();

    // A range over rows 1, 2 and 5 of 10-pixel rows: one block per row, clipped to the area.
    rows->setDefaultSize(10);
    range->setRange(seconds(5), seconds(10));
    range->setTracks(1, 2);
    range->addTrack(5);
    Canvas canvas(400, 100);
    const UBrush brush(PRangeSelection::getRangeBackColor());
    range->draw(*canvas.device, URect(0, 0, 400, 100), brush, nullptr);
    EXPECT_TRUE(canvas.inkBounds().isEmpty()) << "not shown, not drawn";
    range->setShown(true);
    range->draw(*canvas.device, URect(0, 0, 70, 100), brush, nullptr);
    EXPECT_EQ(canvas.setInRow(15), (std::vector<int>{50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69}));
    std::vector<int> column;
    for (int y = 10; y < 30; ++y)
        column.push_back(y);
    for (int y = 50; y < 60; ++y)
        column.push_back(y);
    EXPECT_EQ(canvas.setInColumn(55), column) << "rows 1, 2 and 5, not 1 to 5";
    EXPECT_EQ(canvas.at(55, 15), 0x9DB8D2u);
    // Contiguous rows draw one block; a position is at least one pixel wide.
    Canvas second(400, 100);
    range->setTracks(1, 2);
    range->setRange(seconds(5), seconds(5));
    range->draw(*second.device, URect(0, 0, 400, 100), brush, nullptr);
    EXPECT_EQ(second.inkBounds(), URect(50, 10, 51, 30));
}

}} // namespace
} // namespace lumetra::testing
