// The tree viewer as the headless window server shows it: the tree scene (a three-level
// tree with its root shown, one selected row and one drop target, in a document window). The pixels
// are checked against the drawing rules' geometry and the informer's colours: the
// connectors, the vertical lines, the expand boxes with their bars, the folder icons and
// the highlighted titles.
#include <gtest/gtest.h>

#include "framework/GModel.h"
#include "framework/GSelection.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/treeviewers/tests/TreeScene.h"
#include "framework/trees/GTree.h"
#include "platform/raster/Fonts.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace {

class TreeViewerSeen : public WindowTest {};

TEST_F(TreeViewerSeen, RowsBoxesLinesAndHighlightsSitWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    TreeScene scene;
    GTreeInformer* informer = scene.informer();
    run();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };
    auto colour = [&](int32_t item) { return informer->getColor(item).getRGB(); };
    const uint32_t black = UColor::getNamedRGB(0);
    const uint32_t back = informer->getBackgroundBrush().color.getRGB();
    auto top = [](int row) { return 16 * row + 6; };

    // Connectors: depth d from 25d - 9 to 25d + 5 at the row's top + 8.
    EXPECT_EQ(at(16 + 4, top(1) + 8), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(41 + 4, top(2) + 8), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(16, top(5) + 8), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(16 + 4, top(5) + 9), back) << "one pixel wide";
    // The root's vertical line at x 16 runs from below its row (22) over A, A1, A2 and B
    // (the last child row, C, left out) to (6 + 16 * 4 + 7) & ~1 = 76, under B's box.
    EXPECT_EQ(at(16, top(1)), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(16, top(1) - 1), back) << "not within the root's own row";
    EXPECT_EQ(at(16, top(4) - 1), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(16, top(4) + 13), back) << "past 76, below B's box";
    EXPECT_EQ(at(16, top(5) + 10), back);
    // A's line at x 41: one row (A1; A2 is the last).
    EXPECT_EQ(at(41, top(2) + 4), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(41, top(3) + 10), back);

    // Expand boxes: (25d - 13, top + 3) to (25d - 4, top + 12), framed in colour 5, filled
    // with colour 2, a black bar at top + 4, and a vertical bar when collapsed.
    for (int row : {1, 4}) {
        const URect box = GTreeViewer::expandBoxRect(1, top(row));
        EXPECT_EQ(at(box.left, box.top), colour(GTreeInformer::kColorLines)) << row;
        EXPECT_EQ(at(box.right - 1, box.bottom - 1), colour(GTreeInformer::kColorLines)) << row;
        EXPECT_EQ(at(box.left + 1, box.top + 1), colour(GTreeInformer::kColorExpander)) << row;
        EXPECT_EQ(at(box.left + 3, box.top + 4), black) << row;
        EXPECT_EQ(at(box.left + 4, box.top + 6), row == 4 ? black : colour(GTreeInformer::kColorExpander)) << row;
    }
    EXPECT_EQ(at(12, top(2) + 4), back) << "A1 has no children and so no box";

    // Folder icons from (left + 3, top + 2): filled with colour 4 inside the outline.
    for (int row : {0, 1, 2, 5}) {
        const int depth = row == 0 ? 0 : (row == 2 ? 2 : 1);
        const int x0 = 25 * depth + 6 + 3, y0 = top(row) + 2;
        EXPECT_EQ(at(x0 + 8, y0 + 7), colour(GTreeInformer::kColorFolderIcon)) << row;
        EXPECT_EQ(at(x0 + 14, y0 + 8), UColor::getNamedRGB(10)) << "outline, row " << row;
    }

    // Highlighted titles: the cell after the 20-pixel icon, colour 1 for the selected row,
    // colour 3 for the drop target; other titles stay on the background.
    EXPECT_EQ(at(56 + 20 + 1, top(2) + 1), colour(GTreeInformer::kColorSelection));
    EXPECT_EQ(at(31 + 20 + 1, top(4) + 1), colour(GTreeInformer::kColorDropTarget));
    EXPECT_EQ(at(31 + 20 + 1, top(5) + 1), back);
    EXPECT_EQ(at(56 + 20 - 1, top(2) + 1), back) << "the icon cell is not highlighted";
}

TEST_F(TreeViewerSeen, AClickDraggedOverRowsFollowsTheMouse)
{
    TreeScene scene;
    run();
    GTreeViewer* viewer = scene.viewer();
    auto row = [&](int index) { return at(scene.window(), 80, 16 * index + 6 + 8); };
    // Pressed on A (row 1), dragged down to A2 (row 3) and held there: single selection
    // follows the row under the mouse.
    host.press(row(1)).moveTo(row(3), 20).hold(200).release();
    run();
    ASSERT_NE(viewer->getCurrentEntry(), nullptr);
    CmStr name;
    viewer->getTree()->getEntryName(viewer->getCurrentEntry(), name);
    EXPECT_STREQ(name.text(), "A2");
    EXPECT_EQ(viewer->getSelection()->getCount(), 1);
    // Below the last row nothing stays selected.
    host.press(at(scene.window(), 80, 16 * 9 + 6 + 8)).release();
    run();
    EXPECT_EQ(viewer->getCurrentEntry(), nullptr);
    EXPECT_TRUE(viewer->getSelection()->isEmpty());
}

} // namespace
} // namespace lumetra::testing
