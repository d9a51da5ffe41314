// Tables as a window shows them: a headless window server window in test-font mode,
// compared with a checked-in golden, with the geometry of the drawing rules read from the
// capture itself (the selected rows, the grid, the current cell's frame focused and
// unfocused, and the bars' thumbs), so that the golden cannot carry a wrong drawing.
#include <gtest/gtest.h>

#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/tests/TableScene.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint32_t kBlack = 0x000000, kTrack = 0xDDDDDD, kThumb = 0xBBBBBB;

class TablesSeen : public WindowTest {
protected:
    ~TablesSeen() override { UScheme::resetSchemes(); }
};

TEST_F(TablesSeen, GridsFramesAndThumbsSitWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kTableSceneWidth, 60 + kTableSceneHeight), "tables");
    const TableScene scene = buildTableScene(window);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };

    UScheme* scheme = UScheme::getCurrentScheme();
    const uint32_t selected = scheme->getColor(SchemeElement::kListSelect).getRGB();
    const uint32_t back = scheme->getColor(SchemeElement::kListBack).getRGB();
    const uint32_t focus = scheme->getColor(SchemeElement::kFocus).getRGB();
    const uint32_t focusedFrame = focus == selected ? UColor::getNamedRGB(UColor::kRed) : focus;
    const uint32_t unfocusedFrame = UColor::getNamedRGB(UColor::kGreen);
    const uint32_t grid = UColor::getNamedRGB(UColor::kGray70);
    ASSERT_TRUE(scene.focused->getMatrixClient()->isFocus());

    // Rows are 14 high from the client's top, less the scroll; with horizontal grid lines
    // a row's last pixel row is the line. The cell rect of (column 1, row 2) is 60 .. 179
    // (the column's last pixel left for the separator) by 28 .. 41; the frame is that
    // rect, not widened since the column is the list's last.
    for (int t = 0; t < 2; ++t) {
        const URect f = t == 0 ? kFocusedTableFrame : kUnfocusedTableFrame;
        const int scroll = t == 0 ? kSceneScroll : 0;
        const uint32_t frame = t == 0 ? focusedFrame : unfocusedFrame;
        auto row = [&](int r, int dy) { return f.top + r * 14 - scroll + dy; };
        EXPECT_EQ(at(f.left + 50, row(3, 5)), selected) << t;    // a selected row
        EXPECT_EQ(at(f.left + 50, row(5, 5)), back) << t;        // a row that is not
        EXPECT_EQ(at(f.left + 50, row(5, 13)), grid) << t;       // its last pixel row
        EXPECT_EQ(at(f.left + 59, row(5, 5)), grid) << t;        // the column separator
        EXPECT_EQ(at(f.left + 58, row(5, 5)), back) << t;
        EXPECT_EQ(at(f.left + 60, row(2, 0)), frame) << t;       // the frame's corner
        EXPECT_EQ(at(f.left + 100, row(2, 0)), frame) << t;      // its top edge
        EXPECT_EQ(at(f.left + 60, row(2, 12)), frame) << t;      // its bottom edge (41 - 1)
        EXPECT_EQ(at(f.left + 100, row(2, 12)), frame) << t;
        EXPECT_EQ(at(f.left + 61, row(2, 6)), selected) << t;    // inside it
        EXPECT_EQ(at(f.left + 59, row(2, 6)), grid) << t;        // the separator before it
        EXPECT_NE(at(f.left + 60, row(3, 0)), frame) << t;       // the row below has none
    }

    // Bars: M = 16; the vertical one at x 150 .. 166 over the client's 84 rows, its track
    // 16 .. 68 (52 pixels). The thumb is 52 * 84 / 280 = 15, raised to the bar's 16, and
    // travels the 36 free pixels over the range of 196: at 28 its top is 16 + 36 * 28 / 196.
    {
        const URect f = kFocusedTableFrame;
        const int x = f.left + 158;
        const int top = f.top + 16 + 36 * kSceneScroll / 196;
        auto* bar = static_cast<UScrollBar*>(scene.focused->getVScrollBar());
        EXPECT_EQ(bar->getFrame(), URect(150, 0, 166, 84));
        EXPECT_EQ(at(x, top - 1), kTrack);
        EXPECT_EQ(at(x, top), kBlack);
        EXPECT_EQ(at(x, top + 2), kThumb);
        EXPECT_EQ(at(x, top + 15), kBlack);
        EXPECT_EQ(at(x, top + 16), kTrack);
        // The horizontal bar: track 16 .. 134 (118 pixels), the thumb 118 * 150 / 180 = 98
        // long at the start.
        const int y = f.top + 84 + 8;
        EXPECT_EQ(scene.focused->getHScrollBar()->getFrame(), URect(0, 84, 150, 100));
        EXPECT_EQ(at(f.left + 16, y), kBlack);
        EXPECT_EQ(at(f.left + 18, y), kThumb);
        EXPECT_EQ(at(f.left + 16 + 97, y), kBlack);
        EXPECT_EQ(at(f.left + 16 + 98, y), kTrack);
    }
    expectGolden(capture, LUMETRA_CONTROLS_TEST_DATA, "tables-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
