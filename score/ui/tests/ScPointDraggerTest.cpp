// Dragging one point of a symbol: the point follows the mouse in its staff's units from the
// click, a place the symbol refuses leaves it where it was while the feedback is drawn anew,
// and a press, moves and a release on the host run the whole drag.
#include "score/model/Voice.h"
#include "score/ui/ScPointDragger.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UView.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Refuses every x past 250; remembers the dragged point of each feedback.
class RecordingDragger : public ScPointDragger {
public:
    using ScPointDragger::ScPointDragger;
    static constexpr int32_t kRightmost = 250;
    bool rejectPoint(const UPoint& point) override { return point.x > kRightmost; }
    void drawFeedback(const UPoint* points, int32_t count, UDrawPort& port) override
    {
        EXPECT_EQ(count, 2);
        EXPECT_NE(port.getView(), nullptr);
        drawn.push_back(points[1]);
        others.push_back(points[0]);
    }
    std::vector<UPoint> drawn;
    std::vector<UPoint> others;
};

// A view whose press drags the second of two points; its staff sits at (20, 10) of it.
class DragView : public UView {
public:
    explicit DragView(const URect& frame) : UView(frame, nullptr)
    {
        staff.x = 20;
        staff.y = 10;
    }
    CmObject* clone() const override { return nullptr; }
    bool onMouseDown(const UPoint& where) override
    {
        points[0] = UPoint(40, 30);
        points[1] = UPoint(180, 50);
        dragger = std::make_unique<RecordingDragger>(points, 2, 1, ScSymbolContext{nullptr, &staff, where});
        moved = dragger->track(*this);
        return true;
    }
    Voice staff;
    UPoint points[2];
    std::unique_ptr<RecordingDragger> dragger;
    bool moved = false;
};

using ScPointDraggerTest = WindowTest;

TEST_F(ScPointDraggerTest, APointFollowsTheMouseUnlessTheSymbolRefusesThePlace)
{
    auto* window = open<UDocWindow>(URect(40, 40, 440, 340), "Drag");
    auto* view = new DragView(URect(0, 0, 400, 300));
    window->addChild(view);
    run();
    UPoint points[2] = {UPoint(40, 30), UPoint(180, 50)};
    const UPoint click(200, 60);
    RecordingDragger dragger(points, 2, 1, ScSymbolContext{nullptr, &view->staff, click});
    // The mouse's way from the click; x 180 + 70 = 250 is the last place taken.
    struct Step {
        int32_t dx, dy;
        int32_t x, y; // the dragged point after it
    } steps[] = {
        {0, 0, 180, 50}, {69, 5, 249, 55}, {70, -3, 250, 47}, {71, 8, 250, 47}, {200, 0, 250, 47}, {-30, 4, 150, 54},
    };
    size_t feedbacks = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dx);
        dragger.redraw(*view, UPoint(click.x + s.dx, click.y + s.dy));
        EXPECT_EQ(dragger.draggedPoint().x, s.x);
        EXPECT_EQ(dragger.draggedPoint().y, s.y);
        EXPECT_EQ(points[1].x, s.x);
        EXPECT_EQ(points[1].y, s.y);
        // Refused or not, the feedback is drawn again, from the points as they stand.
        ASSERT_EQ(dragger.drawn.size(), ++feedbacks);
        EXPECT_EQ(dragger.drawn.back().x, s.x);
        EXPECT_EQ(dragger.others.back().x, 40);
        EXPECT_EQ(dragger.others.back().y, 30);
    }
}

TEST_F(ScPointDraggerTest, APressMovesAndAReleaseDragThePoint)
{
    auto* window = open<UDocWindow>(URect(40, 40, 440, 340), "Drag");
    auto* view = new DragView(URect(0, 0, 400, 300));
    window->addChild(view);
    run();
    // Pressed at (200, 60) of the view, over to 240, then past the last place taken and let
    // go there: the point stays where 240 took it.
    host.press(at(window, 200, 60)).moveTo(at(window, 240, 64), 50).hold(30).moveTo(at(window, 300, 70), 50).hold(30).release();
    run();
    ASSERT_NE(view->dragger, nullptr);
    EXPECT_TRUE(view->moved);
    EXPECT_EQ(view->points[1].x, 220);
    EXPECT_EQ(view->points[1].y, 54);
    EXPECT_EQ(view->points[0].x, 40);
    ASSERT_GE(view->dragger->drawn.size(), 3u) << "a redraw for each move and one after the release";
    bool sawTheMiddle = false;
    for (const UPoint& p : view->dragger->drawn)
        sawTheMiddle = sawTheMiddle || (p.x == 220 && p.y == 54);
    EXPECT_TRUE(sawTheMiddle);

    // A press let go where it was moves nothing.
    host.press(at(window, 100, 100)).hold(50).release();
    run();
    EXPECT_FALSE(view->moved);
    EXPECT_EQ(view->points[1].x, 180);
    EXPECT_GE(view->dragger->drawn.size(), 1u) << "the release redraws";
}

}} // namespace
} // namespace lumetra::testing
