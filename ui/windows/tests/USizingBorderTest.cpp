// The sizing border: its 5-pixel zones and their cursors, and window resizes by dragging a
// corner or an edge within the window's size limits.
#include "ui/windows/USizingBorder.h"

#include <gtest/gtest.h>

#include "ui/windows/UCursor.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Tests call make() themselves: the zone test needs no window, and the cursor test has to fill the
// theme's cursors first.
class SizingBorders : public WindowTest {
protected:
    ~SizingBorders() override { UCursor::releaseAll(); }
    void make()
    {
        window = open<UDocWindow>(URect(200, 200, 400, 300), "sized");
        // Left and top hold the minimum width and height, 120 and 60; right and bottom hold the
        // maximum, 300 and 400.
        window->setSizeLimits(URect(120, 60, 300, 400));
        border = new USizingBorder(URect(0, 0, 200, 100), "edges");
        // With the full mask the border grows and shrinks with the window; otherwise its zones
        // would stay at the old edges for the next drag.
        border->setSizeMode(int16_t(UView::kSizeModeMask));
        window->addChild(border);
        run();
    }
    void drag(int32_t x, int32_t y, int32_t dx, int32_t dy)
    {
        // Converted once, before the press: a drag of the left or top edge moves the window's
        // origin, and the path must not move with it.
        const raster::Point from = at(window, x, y);
        host.hold(20).press(from).moveTo(raster::pt(from.h + dx / 2, from.v + dy / 2), 40);
        host.moveTo(raster::pt(from.h + dx, from.v + dy), 40).hold(40).release().hold(40);
        run();
    }
    UDocWindow* window = nullptr;
    USizingBorder* border = nullptr;
};

TEST_F(SizingBorders, ZonesAreFivePixelsWithStrictComparisonsAndLeftAndTopWin)
{
    USizingBorder view(URect(0, 0, 200, 100), "edges");
    using B = USizingBorder;
    // For a width of 200 the left zone is x < 5 and the right one x > 195, so 5 and 195 are both
    // outside. Cursor 5 serves the sides, 6 top and bottom, 7 and 8 the two diagonals, and -1
    // means none.
    const struct {
        int32_t x, y;
        uint32_t zones;
        int32_t cursor;
    } cases[] = {
        {4, 50, B::kLeft, 5},         {5, 50, 0, -1},   {195, 50, 0, -1},           {196, 50, B::kRight, 5},
        {50, 4, B::kTop, 6},          {50, 5, 0, -1},   {50, 95, 0, -1},            {50, 96, B::kBottom, 6},
        {0, 0, B::kLeft | B::kTop, 7}, {199, 99, B::kRight | B::kBottom, 7}, {199, 0, B::kRight | B::kTop, 8},
        {0, 99, B::kLeft | B::kBottom, 8}, {100, 50, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(view.zonesAt(UPoint(c.x, c.y)), c.zones);
        EXPECT_EQ(B::cursorFor(c.zones), c.cursor);
    }
    // In a view narrower than two zones a point lies in both side zones: left wins.
    USizingBorder narrow(URect(0, 0, 8, 8), "narrow");
    // With a size of 8, 4 is below 5 and also above 8 - 5 = 3, on both axes.
    EXPECT_EQ(narrow.zonesAt(UPoint(4, 4)), B::kLeft | B::kTop);
}

TEST_F(SizingBorders, TheCursorShowsOnlyInAZone)
{
    UCursor* cursors[4];
    for (int32_t i = 0; i < 4; ++i) {
        cursors[i] = UCursor::createStandard();
        // Slots 5 to 8 match the numbers from cursorFor(), hence the - 5 when a cursor is looked
        // up below.
        UCursor::setThemeCursor(5 + i, cursors[i]);
    }
    make();
    EXPECT_FALSE(border->onMouseEnter(UPoint(100, 50)));
    const struct {
        UPoint at;
        int32_t cursor;
    } cases[] = {{UPoint(198, 98), 7}, {UPoint(198, 1), 8}, {UPoint(1, 50), 5}, {UPoint(100, 97), 6}};
    for (const auto& c : cases) {
        EXPECT_TRUE(border->onMouseEnter(c.at));
        EXPECT_EQ(controller->getCursor(), cursors[c.cursor - 5]);
    }
    for (UCursor* cursor : cursors)
        cursor->release();
}

TEST_F(SizingBorders, DraggingTheBottomRightCornerGrowsTheWindowWithItsTopLeftFixed)
{
    make();
    drag(198, 98, 50, 30);
    EXPECT_EQ(window->getFrame(), URect(200, 200, 450, 330));
    // The border follows the window.
    EXPECT_EQ(border->getFrame().getWidth(), 250);
}

TEST_F(SizingBorders, TheLeftEdgeStopsAtTheMinimumWidthWithTheRightEdgeFixed)
{
    make();
    drag(2, 50, 150, 0);
    // Moving 150 would leave a width of 50, so the left edge stops at 400 - 120 = 280.
    EXPECT_EQ(window->getFrame(), URect(280, 200, 400, 300));
    // Past the maximum to the left: the left edge gives way again.
    drag(2, 50, -250, 0);
    // From 280 the edge would reach 30, a width of 370; the maximum of 300 puts it at 100.
    EXPECT_EQ(window->getFrame(), URect(100, 200, 400, 300));
    // The top edge by the minimum height.
    drag(100, 1, 0, 80);
    // The top would reach 280, leaving 20; the minimum of 60 stops it at 240.
    EXPECT_EQ(window->getFrame(), URect(100, 240, 400, 300));
}

TEST_F(SizingBorders, APressAwayFromTheEdgesOrOutsideAWindowDoesNothing)
{
    make();
    host.hold(20).press(at(window, 100, 50)).moveTo(at(window, 150, 80), 40).release();
    run();
    EXPECT_EQ(window->getFrame(), URect(200, 200, 400, 300));
    USizingBorder loose(URect(0, 0, 200, 100), "loose");
    // The point lies in the left and top zones, but without a window there is nothing to resize
    // and the press is refused.
    EXPECT_FALSE(loose.onMouseDown(UPoint(1, 1)));
}

}} // namespace
} // namespace lumetra::testing
