// A time view's range selection: its times absolute or relative to the start of the edited
// data, the grid nudges, and the drop of a range dragged inside the view.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "editors/eventframework/tests/EditContextFixture.h"
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GAction.h"
#include "framework/editors/GTool.h"
#include "platform/ui/Drag.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// An edit unit whose data starts at 10 s, the origin of relative ranges.
class OriginUnit : public PEditUnitController {
public:
    void getStart(TTime& time) override { time = TTime(gSecondsDomain, 10.0); }
};

// A view whose viewer base performs the drop's "Edit" action with the answer the test
// gives, moving the range itself when asked to, as the range move command would.
class DropView : public LaneView {
public:
    using LaneView::LaneView;
    bool handleMessage(FMessage* message) override
    {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (message->isID(kActionPerform) && action && action->is("Edit", "Move")) {
            ++moves;
            if (moveItself)
                if (auto* range = dynamic_cast<PRangeSelection*>(getSelection()))
                    range->setRange(TTime(gSecondsDomain, 40.0), TTime(gSecondsDomain, 41.0));
            setMessageAnswer(message, answer);
            return answer != 0;
        }
        return LaneView::handleMessage(message);
    }
    int32_t answer = 1;
    bool moveItself = false;
    int32_t moves = 0;
};

class TimeViewRangeTest : public EditContextTest {
protected:
    TestRange* showRange(double a, double b, int32_t flags = 0)
    {
        auto* range = new TestRange(view);
        range->setRange(seconds(a), seconds(b));
        for (int32_t bit : {PRangeSelection::kRelative, PRangeSelection::kAllTracks})
            if (flags & bit)
                range->setFlag(bit, true);
        view->setSelection(range);
        selection = nullptr;
        return range;
    }
    int32_t nudge(const char* name, bool query = false)
    {
        auto* action = new GAction("Edit", name);
        const int32_t answer = view->nudgeRangeSelection(action, query);
        action->release();
        return answer;
    }
    double gridSeconds() const
    {
        TTime step(gSecondsDomain, 0.0);
        return view->getGridStep(step) ? step.getValue() : 0.0;
    }
    static std::pair<double, double> sides(const TestRange& range)
    {
        return {range.getStart().getValue(), range.getEnd().getValue()};
    }
};

TEST_F(TimeViewRangeTest, TheNudgesMoveTheSidesByOneGridStep)
{
    const double g = gridSeconds();
    ASSERT_GT(g, 0.0) << "the editor's scale draws a grid at this zoom";
    struct Case {
        const char* name;
        double start, end; // in grid steps from 4 .. 8
    };
    for (const Case& c : {Case{"Left", 3, 7}, Case{"Right", 5, 9}, Case{"Start Left", 3, 8}, Case{"Start Right", 5, 8},
                          Case{"End Left", 4, 7}, Case{"End Right", 4, 9}}) {
        SCOPED_TRACE(c.name);
        TestRange* range = showRange(4 * g, 8 * g);
        EXPECT_EQ(nudge(c.name, true), 1);
        EXPECT_EQ(sides(*range), std::make_pair(4 * g, 8 * g)) << "a query only answers";
        EXPECT_EQ(nudge(c.name), 1);
        EXPECT_NEAR(range->getStart().getValue(), c.start * g, 1e-9);
        EXPECT_NEAR(range->getEnd().getValue(), c.end * g, 1e-9);
    }
    TestRange* range = showRange(4 * g, 5 * g);
    EXPECT_EQ(nudge("Up"), -1);
    EXPECT_EQ(nudge("Start Right"), 1);
    EXPECT_EQ(nudge("Start Right"), 1);
    EXPECT_LE(range->getStart().getValue(), range->getEnd().getValue()) << "past the end the range keeps its order";

    // A plain selection is no range to nudge.
    view->setSelection(new GSelectionList(view));
    EXPECT_EQ(nudge("Left", true), -1);
    EXPECT_EQ(nudge("Left"), -1);
}

TEST_F(TimeViewRangeTest, WithoutAGridTheNudgesAreDisabled)
{
    TestRange* range = showRange(4.0, 8.0);
    editor->setVisibleRange(seconds(0.0), seconds(1e7), true, false); // too far out for any grid line
    run();
    if (gridSeconds() > 0.0) {
        // The scale keeps a grid at every zoom: a view without a scale has none.
        view->setTimeScale(nullptr);
    }
    EXPECT_EQ(nudge("Left", true), -1);
    EXPECT_EQ(nudge("Left"), -1);
    EXPECT_EQ(sides(*range), std::make_pair(4.0, 8.0));
    view->setTimeScale(scale);
}

TEST_F(TimeViewRangeTest, ARelativeRangeReadsAndNudgesThroughTheDataStart)
{
    auto* origin = new OriginUnit();
    editor->addUnit(origin);
    view->setController(origin);
    const double g = gridSeconds();
    ASSERT_GT(g, 0.0);
    TestRange* range = showRange(2 * g, 3 * g, PRangeSelection::kRelative);

    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    ASSERT_TRUE(view->getObjectRange(range, start, end));
    EXPECT_DOUBLE_EQ(start.getValue(), 10.0 + 2 * g);
    EXPECT_DOUBLE_EQ(end.getValue(), 10.0 + 3 * g);
    ASSERT_TRUE(view->getObjectStart(range, start));
    EXPECT_DOUBLE_EQ(start.getValue(), 10.0 + 2 * g);

    EXPECT_EQ(nudge("Right"), 1);
    EXPECT_NEAR(range->getStart().getValue(), 3 * g, 1e-9) << "only the offsets change";
    EXPECT_NEAR(range->getEnd().getValue(), 4 * g, 1e-9);

    TTime relative(gSecondsDomain, 0.0), back(gSecondsDomain, 0.0);
    view->absoluteToRelative(seconds(12.5), relative);
    EXPECT_DOUBLE_EQ(relative.getValue(), 2.5);
    view->relativeToAbsolute(relative, back);
    EXPECT_DOUBLE_EQ(back.getValue(), 12.5);

    // An absolute range reads as stored.
    range->setFlag(PRangeSelection::kRelative, false);
    ASSERT_TRUE(view->getObjectRange(range, start, end));
    EXPECT_NEAR(start.getValue(), 3 * g, 1e-9);

    view->setController(unit);
    editor->removeUnit(origin);
    origin->release();
}

class RangeDropTest : public TimeViewRangeTest {
protected:
    void SetUp() override
    {
        TimeViewRangeTest::SetUp();
        // Not in a window: its local points are the drag's global ones.
        dropView = new DropView(URect(0, 0, 400, 80), nullptr, nullptr);
        dropView->setTimeScale(scale);
        range = new TestRange(dropView);
        range->setRange(seconds(4.0), seconds(6.0));
        range->setTracks(1, 2);
        dropView->setSelection(range);
        transport.editMode = false;
    }
    void TearDown() override
    {
        dropView->setSelection(nullptr);
        dropView->release();
        TimeViewRangeTest::TearDown();
    }
    int32_t drop(UPoint from, UPoint to, UView* source = nullptr)
    {
        auto* drag = new UDragPack(nullptr, source ? source : dropView, 0);
        drag->setStartPoint(from);
        const int32_t answer = dropView->dropRangeSelection(to, drag);
        drag->release();
        return answer;
    }
    int32_t rowHeight() const { return range->rowTop(1) - range->rowTop(0); }

    DropView* dropView = nullptr;
    TestRange* range = nullptr;
};

TEST_F(RangeDropTest, ADroppedRangeMovesWithItsContentUnlessTheCommandMovedIt)
{
    ASSERT_GT(rowHeight(), 0);
    const int32_t h = rowHeight();
    // 8 px a second: 40 px right is 5 s later; one row down moves the tracks by one.
    EXPECT_EQ(drop(UPoint(50, h + 2), UPoint(90, 2 * h + 2)), 1);
    EXPECT_EQ(dropView->moves, 1);
    EXPECT_EQ(sides(*range), std::make_pair(9.0, 11.0));
    EXPECT_EQ(std::make_pair(range->firstTrack(), range->lastTrack()), std::make_pair(2, 3));

    // The command moved the range: it stays where the command put it.
    dropView->moveItself = true;
    EXPECT_EQ(drop(UPoint(50, 2), UPoint(90, 2)), 1);
    EXPECT_EQ(sides(*range), std::make_pair(40.0, 41.0));
    dropView->moveItself = false;

    // Nobody performed the move: the range stays.
    dropView->answer = 0;
    EXPECT_EQ(drop(UPoint(50, 2), UPoint(90, 2)), 0);
    EXPECT_EQ(sides(*range), std::make_pair(40.0, 41.0));
}

TEST_F(RangeDropTest, DropsThatAreNoRangeMoveOfThisViewChangeNothing)
{
    EXPECT_EQ(drop(UPoint(50, 2), UPoint(50, 2)), 0) << "dropped where the drag started";
    EXPECT_EQ(dropView->moves, 0);
    EXPECT_EQ(drop(UPoint(50, 2), UPoint(90, 2), view), -1) << "a drag from another view";
    dropView->setSelection(new GSelectionList(dropView));
    range = nullptr;
    EXPECT_EQ(drop(UPoint(50, 2), UPoint(90, 2)), -1) << "no range selection";
    EXPECT_EQ(dropView->moves, 0);
}

TEST_F(RangeDropTest, InEditModeWithTheTransportStoppedADropLocatesToo)
{
    transport.editMode = true;
    transport.running = false;
    drop(UPoint(50, 2), UPoint(90, 2));
    ASSERT_EQ(transport.locates.size(), 1u);
    EXPECT_DOUBLE_EQ(transport.locates[0], 11.25) << "column 90";
    transport.running = true;
    drop(UPoint(50, 2), UPoint(80, 2));
    EXPECT_EQ(transport.locates.size(), 1u) << "a running transport is not moved";
}

TEST_F(RangeDropTest, AConstrainedDropKeepsTheRangesTimeOrItsRows)
{
    // In the editor window, so that the drag's tracking decides the axis as for a user.
    view->addChild(dropView);
    const int32_t h = rowHeight();
    auto constrained = [&](UPoint from, UPoint to) {
        auto* drag = new UDragPack(nullptr, dropView, GSelectTool::kConstrainedDragFlags);
        UPoint start = from, at = to;
        dropView->localToGlobal(start);
        dropView->localToGlobal(at);
        drag->setStartPoint(start);
        auto* native = static_cast<ui::Window*>(window->getWindowRef());
        UDragPack::nativeTrackingHandler(ui::DragTrackingMessage::enterWindow, native, *drag->getDrag());
        EXPECT_TRUE(drag->findTarget(dropView, to));
        drag->trackOver(at);
        const uint32_t locks = drag->getFlags() & (UDragPack::kVertical | UDragPack::kHorizontal);
        const int32_t answer = dropView->dropRangeSelection(to, drag);
        UDragPack::nativeTrackingHandler(ui::DragTrackingMessage::leaveWindow, native, *drag->getDrag());
        drag->release();
        EXPECT_EQ(answer, 1);
        return locks;
    };
    // Farther down than across: the column stays, only the rows move.
    EXPECT_EQ(constrained(UPoint(50, h + 2), UPoint(58, 3 * h + 2)), UDragPack::kVertical);
    EXPECT_EQ(sides(*range), std::make_pair(4.0, 6.0));
    EXPECT_EQ(std::make_pair(range->firstTrack(), range->lastTrack()), std::make_pair(3, 4));
    // Farther across than down: the rows stay, only the time moves.
    // (Unconstrained, a row and a half down would move the rows by two.)
    EXPECT_EQ(constrained(UPoint(50, 5), UPoint(98, 5 + 3 * h / 2)), UDragPack::kHorizontal);
    EXPECT_EQ(sides(*range), std::make_pair(10.0, 12.0));
    EXPECT_EQ(std::make_pair(range->firstTrack(), range->lastTrack()), std::make_pair(3, 4));
    view->removeChild(dropView);
}

}} // namespace
} // namespace lumetra::testing
