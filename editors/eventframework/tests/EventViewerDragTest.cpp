// The event viewer's drag entry and feedback: which feedback a drag gets, the live
// outline of dragged events at their new place (drawn without touching the events), the
// drop marker and the shuffle marker, and which dropped objects the viewer accepts.

#include <memory>
#include <string>
#include <vector>

#include "editors/eventframework/MEventDragFeedback.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/eventframework/tests/EventViewerFixture.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "ui/windows/UDragPack.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Drawn = KeyViewer::Drawn;

class EventViewerDragTest : public EventViewerTest {
protected:
    void SetUp() override
    {
        EventViewerTest::SetUp();
        editor->getSnapValue()->setValue(0);
    }
    void TearDown() override
    {
        if (drag) {
            drag->clearFeedback();
            drag->release();
        }
        EventViewerTest::TearDown();
    }
    UPoint global(int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return p;
    }
    // Starts an own drag at a view point and enters the view.
    bool enter(int32_t x, int32_t y, UView* source = nullptr)
    {
        drag = new UDragPack(nullptr, source ? source : view, 0);
        drag->setStartPoint(global(x, y));
        return view->onDragEnter(UPoint(x, y), drag);
    }
    // The feedback at a view point of the mouse, drawn alone.
    URect drawAt(int32_t x, int32_t y, bool draw = true)
    {
        auto* feedback = dynamic_cast<MEventDragFeedback*>(drag->getFeedback());
        EXPECT_NE(feedback, nullptr);
        URect rect;
        if (!feedback)
            return rect;
        UPoint position;
        feedback->computePosition(drag, global(x, y), position);
        feedback->move(drag, global(x, y));
        view->drawn.clear();
        view->flagsWhileDrawn.clear();
        feedback->drawOutline(drag, rect, draw);
        return rect;
    }
    std::vector<KeyEvent*> addRow(int32_t count, double start, int32_t key)
    {
        std::vector<KeyEvent*> events;
        for (int32_t i = 0; i < count; ++i)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            events.push_back(add(contextA, ("n" + std::to_string(i)).c_str(), start + 0.5 * i, 0.5, key));
#pragma GCC diagnostic pop
        return events;
    }

    UDragPack* drag = nullptr;
};

TEST_F(EventViewerDragTest, AnOutlineForAtMostTwentySelectedEvents)
{
    const std::vector<KeyEvent*> events = addRow(21, 1.0, 5);
    for (int32_t i = 0; i < 20; ++i)
        view->getSelection()->add(events[size_t(i)]);
    ASSERT_TRUE(enter(10, 45));
    EXPECT_NE(dynamic_cast<MEventOutlineFeedback*>(drag->getFeedback()), nullptr);
    EXPECT_TRUE(editor->hasSelectionSnapModifier());
    // 40 px right is 5 s later.
    drawAt(50, 45);
    ASSERT_EQ(view->drawn.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(view->drawn[i].start, 6.0 + 0.5 * double(i)) << i;
    drag->clearFeedback();
    drag->release();
    drag = nullptr;

    // The 21st: the viewer base's feedback, no outline.
    view->getSelection()->add(events[20]);
    ASSERT_TRUE(enter(10, 45));
    EXPECT_EQ(dynamic_cast<MEventDragFeedback*>(drag->getFeedback()), nullptr);
    EXPECT_NE(drag->getFeedback(), nullptr);
    drag->clearFeedback();
    drag->release();
    drag = nullptr;

    // Option 0x400, or a range selection: no outline either.
    view->getSelection()->remove(events[20]);
    view->setOption(MEventViewer::kNoDragOutline, true);
    ASSERT_TRUE(enter(10, 45));
    EXPECT_EQ(dynamic_cast<MEventDragFeedback*>(drag->getFeedback()), nullptr);
}

TEST_F(EventViewerDragTest, TheOutlineDrawsMovedCopiesAndLeavesTheEventsAlone)
{
    // Keys 5 and 6 in part A, key 5 in part B; grabbed on the first at key 5.
    KeyEvent* first = add(contextA, "first", 1.0, 1.0, 5);
    KeyEvent* high = add(contextA, "high", 1.0, 1.0, 6);
    KeyEvent* other = add(contextB, "other", 1.0, 1.0, 5);
    for (KeyEvent* event : {first, high, other})
        view->getSelection()->add(event);
    first->setMuted(true);
    const std::vector<uint16_t> flags{first->getFlags(), high->getFlags(), other->getFlags()};
    ASSERT_TRUE(enter(10, 45));

    // 16 px right (2 s), one lane up (key + 1).
    const URect rect = drawAt(26, 35);
    ASSERT_EQ(view->drawn.size(), 3u);
    // By key, then start: the two key-6 copies first, part A (local 3.0) and part B.
    EXPECT_EQ(view->drawn[0], (Drawn{"first", 3.0, 6}));
    EXPECT_EQ(view->drawn[1], (Drawn{"other", 3.0, 6}));
    EXPECT_EQ(view->drawn[2], (Drawn{"high", 3.0, 7}));
    for (uint32_t f : view->flagsWhileDrawn)
        EXPECT_EQ(f & (MEventViewer::kOutlineDrawing | MEventViewer::kOutlineKeyChange),
                  MEventViewer::kOutlineDrawing | MEventViewer::kOutlineKeyChange);
    EXPECT_EQ(view->getViewerFlags() & (MEventViewer::kOutlineDrawing | MEventViewer::kOutlineKeyChange), 0u);
    // The copies cover x 24 .. 32 (part A) and 264 .. 272 (part B), keys 6 and 7, plus 2.
    EXPECT_EQ(rect, URect(22, 18, 274, 42));
    // The rectangle alone draws nothing.
    auto* feedback = dynamic_cast<MEventDragFeedback*>(drag->getFeedback());
    URect measured;
    view->drawn.clear();
    feedback->drawOutline(drag, measured, false);
    EXPECT_EQ(measured, rect);
    EXPECT_TRUE(view->drawn.empty());

    // The events themselves never moved.
    EXPECT_EQ(first->getStart(), 1.0);
    EXPECT_EQ(high->getStart(), 1.0);
    EXPECT_EQ(other->getStart(), 1.0);
    EXPECT_EQ(first->getVertical(), 5);
    EXPECT_EQ(high->getVertical(), 6);
    EXPECT_EQ((std::vector<uint16_t>{first->getFlags(), high->getFlags(), other->getFlags()}), flags);
}

TEST_F(EventViewerDragTest, ALockedFirstEventKeepsTheTimeButFollowsTheLanes)
{
    KeyEvent* locked = add(contextA, "locked", 1.0, 1.0, 5);
    KeyEvent* free = add(contextA, "free", 3.0, 1.0, 5);
    locked->setFlag(MEvent::kPositionLocked, true);
    view->getSelection()->add(locked);
    view->getSelection()->add(free);
    ASSERT_TRUE(enter(10, 45));
    drawAt(50, 25);
    ASSERT_EQ(view->drawn.size(), 2u);
    EXPECT_EQ(view->drawn[0], (Drawn{"locked", 1.0, 7}));
    EXPECT_EQ(view->drawn[1], (Drawn{"free", 3.0, 7}));
    EXPECT_TRUE(locked->hasFlag(MEvent::kPositionLocked));
}

TEST_F(EventViewerDragTest, KeysBelowTheLowestLaneDrawAtZero)
{
    // Keys 2 and 1, grabbed on key 2 (y 70 .. 80): dragging to key 0 moves by -2, the
    // outline's top may reach 0, and the key-1 event is held at 0.
    KeyEvent* two = add(contextA, "two", 1.0, 1.0, 2);
    KeyEvent* one = add(contextA, "one", 1.0, 1.0, 1);
    view->getSelection()->add(two);
    view->getSelection()->add(one);
    ASSERT_TRUE(enter(10, 75));
    for (int32_t y : {95, 99}) {
        drawAt(10, y);
        ASSERT_EQ(view->drawn.size(), 2u);
        EXPECT_EQ(view->drawn[0].key, 0);
        EXPECT_EQ(view->drawn[1].key, 0);
    }
    EXPECT_EQ(two->getVertical(), 2);
    EXPECT_EQ(one->getVertical(), 1);
    // With a largest key the copies stop at it: keys 8 and 9 up by 3 are 9 and 9... by
    // the outline's top rule the drag may take its top lane to 9 only.
    view->maxKey = 3;
    drawAt(10, 5);
    for (const Drawn& drawn : view->drawn)
        EXPECT_LE(drawn.key, 3);
}

TEST_F(EventViewerDragTest, TheDropMarkerSpansTheLaneOrTheWholeHeight)
{
    auto* elsewhere = new UView(URect(0, 0, 10, 10), "elsewhere");
    ASSERT_TRUE(enter(10, 45, elsewhere));
    EXPECT_NE(dynamic_cast<MEventDropMarker*>(drag->getFeedback()), nullptr);
    // The lane of key 5 is y 40 .. 50; its neighbour below is key 4.
    EXPECT_EQ(drawAt(100, 47), URect(99, 40, 101, 50));
    // Keys growing downwards: key 4 at y 40, its neighbour key 5 at 50.
    view->setOptions(MEventViewer::kValuesGrowDown);
    EXPECT_EQ(drawAt(100, 41), URect(99, 40, 101, 50));
    // Without lanes the whole height.
    view->setOptions(MEventViewer::kNoLanes);
    EXPECT_EQ(drawAt(100, 47), URect(99, 0, 101, 100));
    drag->clearFeedback();
    drag->release();
    drag = nullptr;
    elsewhere->release();
}

TEST_F(EventViewerDragTest, TheShuffleMarkerStandsAtTheDropColumnOnTheFirstEventsRow)
{
    auto* snapper = new PSnapper(unit, false);
    editor->setSnapper(snapper);
    snapper->release();
    snapper->setMode(PSnapper::kShuffle);
    editor->getSnapValue()->setValue(1);
    KeyEvent* first = add(contextA, "first", 1.0, 1.0, 5);
    view->getSelection()->add(first);
    ASSERT_TRUE(enter(10, 45));
    EXPECT_NE(dynamic_cast<MEventShuffleMarker*>(drag->getFeedback()), nullptr);
    // A bar at the drop column (where shuffling puts it) on the first event's row, which
    // follows the lanes.
    auto* feedback = dynamic_cast<MEventDragFeedback*>(drag->getFeedback());
    for (const auto& [y, top] : {std::pair{35, 30}, std::pair{45, 40}, std::pair{5, 0}}) {
        const URect rect = drawAt(50, y);
        const int32_t x = feedback->getOutlineCorner(drag).x;
        EXPECT_EQ(rect, URect(x - 1, top, x + 1, top + 10)) << y;
    }
    // Down to key 0, the lowest row.
    EXPECT_EQ(drawAt(50, 99).top, 90);
    EXPECT_EQ(first->getVertical(), 5);

    // Keys growing downwards (key 5 at y 50): one lane down is key 6, the bar goes down too.
    drag->clearFeedback();
    drag->release();
    drag = nullptr;
    view->setOptions(MEventViewer::kValuesGrowDown);
    ASSERT_TRUE(enter(10, 55));
    EXPECT_EQ(drawAt(50, 65).top, 60);
    EXPECT_EQ(drawAt(50, 45).top, 40);
}

TEST_F(EventViewerDragTest, TransferMatricesAreAcceptedForTheParentsKindAndExactDomain)
{
    auto matrixWith = [&](const char* kind, const TTimeDomain& domain, CmIDLink* event) {
        auto* matrix = new MTransferMatrix();
        auto* transfer = new MTransferTrack(kind, nullptr, domain, 0);
        if (event)
            transfer->addEvent(event);
        matrix->addTrack(transfer);
        return matrix;
    };
    const char* kind = track->getClassName();
    TTimeDomain samples;
    samples.setType(kDomainSamples, 48000.0);
    const struct {
        const char* kind;
        bool sameDomain;
        bool withEvent;
        bool accepted;
    } cases[] = {
        {kind, true, true, true},
        {"OtherTrack", true, true, false},
        {kind, false, true, false},
        {kind, true, false, false},
    };
    for (const auto& test : cases) {
        MTransferMatrix* matrix =
            matrixWith(test.kind, test.sameDomain ? contextA->getDomain() : samples,
                       test.withEvent ? new KeyEvent(0.0, 1.0, 1) : nullptr);
        EXPECT_EQ(view->acceptsObject(nullptr, matrix), test.accepted) << test.kind << test.sameDomain;
        matrix->release();
    }
    auto* event = new KeyEvent(0.0, 1.0, 1);
    EXPECT_TRUE(view->acceptsObject(nullptr, event)) << "the part's operations take test events";
    event->release();
}

}} // namespace
} // namespace lumetra::testing
