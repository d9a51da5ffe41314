// The tree viewer as the headless window server shows it: the tree scene (a three-level
// tree with its root shown, one selected row and one drop target, in a document window). The pixels
// are checked against the drawing rules' geometry and the informer's colours: the
// connectors, the vertical lines, the expand boxes with their bars, the folder icons and
// the highlighted titles.
#include <gtest/gtest.h>

#include "framework/GModel.h"
#include "framework/GSelection.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/treeviewers/tests/TreeScene.h"
#include "framework/trees/GTree.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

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
    // (the count, 4, leaves out the last child row, C) on to C's connector at 6 + 16 * 5 + 8.
    EXPECT_EQ(at(16, top(1)), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(16, top(1) - 1), back) << "not within the root's own row";
    EXPECT_EQ(at(16, top(4) - 1), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(16, top(5) + 7), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(16, top(5) + 9), back) << "it ends at the last child's connector";
    // A's line at x 41: on to A2's connector.
    EXPECT_EQ(at(41, top(2) + 4), colour(GTreeInformer::kColorLines));
    EXPECT_EQ(at(41, top(3) + 8), colour(GTreeInformer::kColorLines));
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

// A skin's folder pictures in place of the drawn folders: each centred in the row's 20 x 16
// icon cell, its white pixels (a copy without a key colour) left out.
TEST_F(TreeViewerSeen, FolderBitmapsSitCentredInTheIconCellAndLeaveTheirWhiteOut)
{
    ASSERT_TRUE(raster::testFontMode());
    TreeScene scene;
    GTreeInformer* informer = scene.informer();
    constexpr uint32_t kClosedRgb = 0xC03020, kOpenRgb = 0x2040C0;
    // 12 x 10 of one colour with a white column at x 5.
    auto picture = [](uint32_t rgb) {
        auto* bitmap = new UBitmap(UPoint(12, 10));
        auto* port = new UOffscreen(bitmap);
        port->focus();
        port->setBrush(UBrush(UColor(rgb)));
        port->fillRect(URect(0, 0, 12, 10));
        port->setBrush(UBrush(UColor(uint32_t(0xFFFFFF))));
        port->fillRect(URect(5, 0, 6, 10));
        port->release();
        return bitmap;
    };
    UBitmap* closed = picture(kClosedRgb);
    UBitmap* open = picture(kOpenRgb);
    informer->setFolderIcons(closed, open);
    run();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };
    const uint32_t back = informer->getBackgroundBrush().color.getRGB();
    auto top = [](int row) { return 16 * row + 6; };
    // Row 1 (A, expanded) shows the open picture and row 5 (C, closed) the closed one.
    for (const auto& [row, rgb] : std::vector<std::pair<int, uint32_t>>{{1, kOpenRgb}, {5, kClosedRgb}}) {
        const int left = 25 + 6 + 4, y = top(row) + 3;
        EXPECT_EQ(at(left, y), rgb) << row;
        EXPECT_EQ(at(left + 11, y + 9), rgb) << "its last pixel, row " << row;
        EXPECT_EQ(at(left - 1, y), back) << row;
        EXPECT_EQ(at(left + 12, y + 9), back) << row;
        EXPECT_EQ(at(left, y + 10), back) << row;
        EXPECT_EQ(at(left + 5, y + 4), back) << "white left out, row " << row;
    }
    informer->setFolderIcons(nullptr, nullptr);
    closed->release();
    open->release();
}

// Paints column 1's cells in one colour and notes the rows it was asked for.
class CellInformer : public GTreeInformer {
public:
    explicit CellInformer(GTree* tree) : GTreeInformer(tree) {}
    bool drawCell(GTreeEntry*, UDrawDevice* device, const URect& cell, int32_t column, int32_t row) override
    {
        device->setBrush(UBrush(UColor(kCellRgb)));
        device->fillRect(URect(cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2));
        asked.push_back(std::to_string(column) + ":" + std::to_string(row));
        return true;
    }
    static constexpr uint32_t kCellRgb = 0x336699;
    std::vector<std::string> asked;
};

TEST_F(TreeViewerSeen, AHiddenRootFoldersOnlyAndTwoColumns)
{
    // Root (hidden)
    //   A        row 0: folder, expanded
    //     a      data entry: no row in folders-only mode
    //     A1     row 1
    //   B        row 2
    auto* tree = new GTree("Root");
    auto* informer = new CellInformer(tree);
    tree->release();
    GTreeEntry* a = tree->addEntry(tree->getRoot(), "A");
    auto* model = new GModel("a");
    tree->insertEntry(a, model, "a")->clearFlags(GTreeEntry::kFolder);
    model->release();
    tree->addEntry(a, "A1");
    tree->addEntry(tree->getRoot(), "B");
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 340, 260), "columns");
    auto* viewer = new GTreeViewer(URect(0, 0, 300, 200), informer, 0x1 | 0x2 | 0x40);
    tree->setExpanded(a, true);
    auto* columns = new UColumnList();
    columns->addColumn(150, "Name", -1, 0);
    columns->addColumn(100, "Kind", -1, 0);
    viewer->setColumnList(columns);
    columns->release();
    window->addChild(viewer);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };
    const uint32_t back = informer->getBackgroundBrush().color.getRGB();
    const uint32_t lines = informer->getColor(GTreeInformer::kColorLines).getRGB();
    auto top = [](int row) { return 16 * row + 6; };

    EXPECT_EQ(viewer->getRowCount(), 3);
    // The first child sits at y 6: its connector at depth 1 runs at 14.
    EXPECT_EQ(at(20, top(0) + 8), lines);
    // A's line (x 41) reaches A1, its only row (the data entry a has none), and no further.
    EXPECT_EQ(at(41, top(1) + 2), lines);
    EXPECT_EQ(at(41 + 4, top(1) + 8), lines) << "A1's connector at depth 2";
    EXPECT_EQ(at(41, top(1) + 10), back);
    // The column separator at the right edge of column 0, in colour 7.
    EXPECT_EQ(at(150, top(1) + 8), informer->getColor(GTreeInformer::kColorColumnSeparator).getRGB());
    EXPECT_EQ(at(149, top(1) + 8), back);
    // Column 1's cells are the informer's, clipped to [150, 249].
    EXPECT_EQ(at(160, top(0) + 8), CellInformer::kCellRgb);
    EXPECT_EQ(at(246, top(2) + 8), CellInformer::kCellRgb);
    EXPECT_EQ(at(248, top(2) + 8), back) << "the cell drawn inside its 2-pixel inset";
    EXPECT_EQ(at(252, top(2) + 8), back) << "right of the last column";
    EXPECT_NE(std::find(informer->asked.begin(), informer->asked.end(), "1:2"), informer->asked.end());
    informer->release();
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
    // A row redrawn on its own (through the back buffer) shows what a full redraw shows.
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    const raster::PixelMap full = host.server().captureWindow(shown);
    RowPosition position;
    position.index = 3;
    ASSERT_TRUE(viewer->locateRow(position));
    {
        // Spoil the row first, so that the redraw has to paint it.
        UDrawPort port(viewer);
        port.setBrush(UBrush(UColor(0xFF0000u)));
        port.fillRect(URect(0, 16 * 3 + 6, 300, 16 * 4 + 6));
    }
    host.server().flush();
    EXPECT_GT(compareImages(host.server().captureWindow(shown), full, 0).count, 0);
    viewer->redrawRow(position, true, false);
    host.server().flush();
    const raster::PixelMap single = host.server().captureWindow(shown);
    EXPECT_EQ(compareImages(single, full, 0).count, 0);
    // Below the last row nothing stays selected.
    host.press(at(scene.window(), 80, 16 * 9 + 6 + 8)).release();
    run();
    EXPECT_EQ(viewer->getCurrentEntry(), nullptr);
    EXPECT_TRUE(viewer->getSelection()->isEmpty());
}

TEST_F(TreeViewerSeen, APressOnATitleThatLeavesTheClickSquareDragsTheRow)
{
    // Rows: 0 Root, 1 A, 2 A1 (selected), 3 A2, 4 B, 5 C. Titles start after the 20-pixel
    // icon at 25 * depth + 6.
    struct Case {
        const char* what;
        int pressRow, pressX;
        int moveRow, moveX; // -1: released where pressed
        const char* parentAfter;
        const char* selectedAfter;
    } cases[] = {
        {"A2's title dragged onto C moves it there", 3, 80, 5, 55, "C", "A2"},
        {"a press released inside the square only selects", 3, 80, -1, 0, "A", "A2"},
        {"a press right of the title tracks the selection instead", 3, 140, 5, 140, "A", "C"},
    };
    for (const Case& c : cases) {
        TreeScene scene;
        run();
        GTreeViewer* viewer = scene.viewer();
        GTree* tree = viewer->getTree();
        auto point = [&](int row, int x) { return at(scene.window(), x, 16 * row + 6 + 8); };
        RowPosition pressed;
        pressed.index = c.pressRow;
        ASSERT_TRUE(viewer->locateRow(pressed)) << c.what;
        GTreeEntry* entry = pressed.entry;
        host.press(point(c.pressRow, c.pressX));
        if (c.moveRow >= 0)
            host.moveTo(point(c.moveRow, c.moveX), 20).hold(200);
        host.release();
        run();
        CmStr name;
        tree->getEntryName(entry->getParent(), name);
        EXPECT_STREQ(name.text(), c.parentAfter) << c.what;
        ASSERT_EQ(viewer->getSelection()->getCount(), 1) << c.what;
        ASSERT_NE(viewer->getCurrentEntry(), nullptr) << c.what;
        tree->getEntryName(viewer->getCurrentEntry(), name);
        EXPECT_STREQ(name.text(), c.selectedAfter) << c.what;
    }
}

TEST_F(TreeViewerSeen, AFolderViewerRowRedrawnAloneShowsWhatAFullRedrawShows)
{
    ExplorerScene scene;
    run();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    const raster::PixelMap full = host.server().captureWindow(shown);
    GFolderViewer* folder = scene.explorer()->getFolderView()->getViewer();
    // Row 0 carries the open rename editor, row 1 is a plain row; drawn at once even when
    // the caller asks for no repaint of the window.
    for (const auto& [index, plain] : {std::pair{0, false}, std::pair{1, true}}) {
        RowPosition position;
        position.index = index;
        ASSERT_TRUE(folder->locateRow(position)) << index;
        {
            UDrawPort port(folder);
            port.setBrush(UBrush(UColor(0xFF0000u)));
            port.fillRect(URect(0, 16 * index, folder->getWidth(), 16 * index + 16));
        }
        host.server().flush();
        EXPECT_GT(compareImages(host.server().captureWindow(shown), full, 0).count, 0) << index;
        folder->redrawRow(position, true, plain);
        host.server().flush();
        EXPECT_EQ(compareImages(host.server().captureWindow(shown), full, 0).count, 0) << index;
    }
}

TEST_F(TreeViewerSeen, AFolderViewerPressDraggedOverRowsFollowsTheMouse)
{
    ExplorerScene scene;
    run();
    GFolderViewer* folder = scene.explorer()->getFolderView()->getViewer();
    auto row = [&](int index) {
        UPoint p(120, 16 * index + 8); // on the title, right of the icon
        folder->localToWindow(p);
        return at(scene.window(), p.x, p.y);
    };
    // Pressed on Take 1's title (row 0), dragged down to Take 2 (row 1) and held: with
    // multiple selection the rows passed over join the pressed one, which stays current.
    host.press(row(0)).moveTo(row(1), 20).hold(200).release();
    run();
    ASSERT_NE(folder->getCurrentEntry(), nullptr);
    CmStr name;
    folder->getTree()->getEntryName(folder->getCurrentEntry(), name);
    EXPECT_STREQ(name.text(), "Take 1");
    EXPECT_EQ(folder->getSelection()->getCount(), 2);
    EXPECT_EQ(folder->getEditControl(), nullptr) << "a press that moved opens no editor";
}

TEST_F(TreeViewerSeen, ARubberBandDragSelectsTheRangeAndLeavesNoTrace)
{
    auto* tree = new GTree("Root");
    auto* informer = new GTreeInformer(tree);
    tree->release();
    for (const char* name : {"A", "B", "C", "D"})
        tree->addEntry(tree->getRoot(), name);
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 340, 260), "band");
    auto* viewer = new GTreeViewer(URect(0, 0, 300, 200), informer, 0x2 | 0x10 | 0x80);
    window->addChild(viewer);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap before = host.server().captureWindow(shown);
    // From B's title (row 1) down to D (row 3), held, released: B, C and D.
    host.press(at(window, 120, 16 * 1 + 6 + 8)).moveTo(at(window, 150, 16 * 3 + 6 + 8), 20).hold(200).release();
    run();
    EXPECT_EQ(viewer->getSelection()->getCount(), 3);
    CmStr name;
    viewer->getTree()->getEntryName(viewer->getCurrentEntry(), name);
    EXPECT_STREQ(name.text(), "B") << "the first row clicked stays current";
    // Where the band's right edge ran, right of every title, nothing is left of it.
    host.server().flush();
    const raster::PixelMap after = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    for (int y = 16 + 6 + 8; y <= 16 * 3 + 6 + 8; y += 4)
        EXPECT_EQ(after.color(ox + 150, oy + y).packed(), before.color(ox + 150, oy + y).packed()) << y;
    informer->release();
}

}} // namespace
} // namespace lumetra::testing
