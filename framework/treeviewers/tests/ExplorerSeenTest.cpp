// The explorer pane, an open rename editor, a lit drop target and the windows browser panel
// as the headless window server shows them, each compared with a map the test makes: every
// part drawn alone (in a scratch window) at the rect the layout rules give. The places the
// rules and the informer's colours fix are checked pixel by pixel too.
#include <gtest/gtest.h>

#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/treeviewers/GWindowsBrowser.h"
#include "framework/treeviewers/tests/TreeScene.h"
#include "framework/trees/GTree.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <functional>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ExplorerSeen : public WindowTest {
protected:
    // The map: each piece drawn alone in a scratch window of the given frame, at its rect.
    raster::PixelMap drawnAlone(const URect& frame, const std::vector<Piece>& pieces)
    {
        for (const Piece& piece : pieces)
            EXPECT_NE(piece.view, nullptr);
        UDocWindow* scratch = open<UDocWindow>(frame, "alone");
        return paintPiecesAlone(host, scratch, [this] { run(); }, pieces);
    }
};

// The captured content of a window, read by window-local points.
std::function<uint32_t(int, int)> reader(ui::UiTestHost& host, UWindow* window, raster::PixelMap& keep)
{
    auto* shown = static_cast<ui::Window*>(window->getWindowRef());
    keep = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    return [&keep, ox, oy](int x, int y) { return keep.color(ox + x, oy + y).packed(); };
}

UPoint inWindow(const UView* view, int32_t x, int32_t y)
{
    UPoint p(x, y);
    view->localToWindow(p);
    return p;
}

// Whether any pixel of the window-local rect differs from the colour.
bool marked(const std::function<uint32_t(int, int)>& at, const URect& r, uint32_t colour)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (at(x, y) != colour)
                return true;
    return false;
}

TEST_F(ExplorerSeen, TitleBarColumnsRenameEditorAndDropTargetSitWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    ExplorerScene scene;
    run();
    host.server().flush();
    raster::PixelMap capture(1, 1, 32);
    const auto at = reader(host, scene.window(), capture);
    GExplorerView* explorer = scene.explorer();
    GTreeInformer* informer = scene.informer();
    const uint32_t back = informer->getBackgroundBrush().color.getRGB();

    // The title bar over the contents: brush 13 behind "Viewing: " and the folder's path.
    GFolderTitleView* bar = explorer->getTitleBar();
    CmStr title;
    bar->getTitleText(title);
    EXPECT_STREQ(title.text(), "Viewing: Pool\\Audio");
    const uint32_t barBrush = controlScheme(*bar).getBrush(13).color.getRGB();
    const UPoint barEnd = inWindow(bar, bar->getWidth() - 3, 10);
    EXPECT_EQ(at(barEnd.x, barEnd.y), barBrush) << "past the text";
    const UPoint textStart = inWindow(bar, GFolderTitleView::kTextInset, 2);
    EXPECT_TRUE(marked(at, URect(textStart.x, textStart.y, textStart.x + 60, textStart.y + 14), barBrush))
        << "the text is drawn from 5 px in";
    const UPoint beforeText = inWindow(bar, 2, 10);
    EXPECT_EQ(at(beforeText.x, beforeText.y), barBrush) << "nothing left of the text inset";

    // The tree's column header: a column view above the viewer, one header high.
    UView* header = explorer->getTreeView()->getHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getWindow(), scene.window());
    EXPECT_EQ(header->getFrame().getHeight(), 16);
    EXPECT_EQ(static_cast<UColumnView*>(header)->getColumnList(), explorer->getTreeView()->getViewer()->getColumnList());

    // The drop target's title in colour 3, after its 20-px icon.
    GTreeViewer* viewer = explorer->getTreeView()->getViewer();
    RowPosition target;
    target.entry = scene.dropTarget();
    ASSERT_TRUE(viewer->locateRow(target));
    URect row;
    viewer->getRowRect(target, row);
    const UPoint lit = inWindow(viewer, row.left + 20 + 1, row.top + 1);
    EXPECT_EQ(at(lit.x, lit.y), informer->getColor(GTreeInformer::kColorDropTarget).getRGB());
    const UPoint icon = inWindow(viewer, row.left + 20 - 1, row.top + 1);
    EXPECT_NE(at(icon.x, icon.y), informer->getColor(GTreeInformer::kColorDropTarget).getRGB()) << "not the icon cell";

    // The rename editor at the rename rect of the folder viewer's first row.
    GFolderViewer* folder = explorer->getFolderView()->getViewer();
    UControl* edit = folder->getEditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getFrame(), folder->getEditRect());
    EXPECT_EQ(edit->getFrame().left, 6 + 20 + 3) << "the title cell at 6, past the icon and 3 px";
    RowPosition first;
    first.index = 0;
    ASSERT_TRUE(folder->locateRow(first));
    URect firstRow;
    folder->getRowRect(first, firstRow);
    EXPECT_EQ(edit->getFrame().right, firstRow.right) << "a folder viewer keeps the row's right edge";
    const UPoint editAt = inWindow(edit, 0, 0);
    EXPECT_TRUE(marked(at, URect(editAt.x, editAt.y, editAt.x + edit->getWidth(), editAt.y + edit->getHeight()), back))
        << "the editor shows the title";
}

TEST_F(ExplorerSeen, ThePaneEqualsItsPartsDrawnAloneWhereTheLayoutPutsThem)
{
    ASSERT_TRUE(raster::testFontMode());
    ExplorerScene scene;
    run();
    const raster::PixelMap shown = windowContentOf(host, scene.window());
    GExplorerView* explorer = scene.explorer();

    // The layout: the tree on the left half, the title bar over the contents on the right,
    // the contents below it, the separator between the halves.
    const int32_t W = kExplorerWindowRect.getWidth(), H = kExplorerWindowRect.getHeight();
    UView* separator = nullptr;
    {
        std::vector<UView*> children;
        explorer->getChildren(children);
        ASSERT_FALSE(children.empty());
        separator = children.back(); // added last
    }
    // The separator opens a gap of its thickness around the middle.
    const int32_t half = USeparatorView::getThickness() / 2;
    const int32_t left = W / 2 - half, right = W / 2 + half;
    const std::vector<Piece> pieces = {
        {explorer->getTreeView(), URect(0, 0, left, H)},
        {explorer->getTitleBar(), URect(right, 0, W, GExplorerView::kTitleBarHeight)},
        {explorer->getFolderView(), URect(right, GExplorerView::kTitleBarHeight, W, H)},
        {separator, URect(left, 0, right, H)},
    };

    const raster::PixelMap expected = drawnAlone(kExplorerWindowRect, pieces);
    expectGolden(shown, expected, "explorer-seen", 0);
    EXPECT_NE(explorer->getFolderView()->getViewer()->getEditControl(), nullptr) << "the rename editor is in the map";
    const uint32_t blank = expected.color(W - 2, H - 2).packed();
    int64_t marks = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            marks += expected.color(x, y).packed() != blank;
    EXPECT_GT(marks, 500) << "the map is not blank";
}

TEST_F(ExplorerSeen, TheWindowsBrowserPanelListsTheWindowsBesideItsButtons)
{
    ASSERT_TRUE(raster::testFontMode());
    ExplorerScene scene;
    run();
    host.server().flush();
    raster::PixelMap capture(1, 1, 32);
    const auto at = reader(host, scene.browserWindow(), capture);
    GWindowsBrowserView* panel = scene.browser();
    int32_t m = 0, bh = 0, bw = 0;
    GWindowsBrowserView::measures(panel, m, bh, bw);
    EXPECT_EQ(bw, 120);
    // The tree fills the panel inset by m, leaving the button column.
    const URect tree = panel->getTreeView()->getFrame();
    EXPECT_EQ(tree, URect(m, m, 400 - m - (m + bw), 320 - m));
    // OK at the top of the column, then the mode control 2m below, then the commands.
    UView* ok = panel->findButton(GWindowsBrowserView::kOkTag);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getFrame(), URect(400 - m - bw, m, 400 - m, m + bh));
    UView* minimize = panel->findButton(GWindowsBrowserView::kMinimizeTag);
    ASSERT_NE(minimize, nullptr);
    const int32_t modeBottom = m + bh + 2 * m + bh - m / 2;
    const bool activate = panel->findButton(GWindowsBrowserView::kActivateTag) != nullptr;
    EXPECT_EQ(minimize->getFrame().top, modeBottom + m + (activate ? bh + m : 0));
    const UPoint okAt = inWindow(ok, 0, 0);
    const uint32_t panelBack = at(okAt.x - 2, okAt.y + bh / 2);
    EXPECT_TRUE(marked(at, URect(okAt.x, okAt.y, okAt.x + bw, okAt.y + bh), panelBack)) << "the button is drawn";
    // The panel equals its tree and controls drawn alone at the rects the rules give: the
    // button column, OK, the mode control 2m below, then the commands m apart.
    {
        std::vector<UView*> children;
        panel->getChildren(children);
        ASSERT_GE(children.size(), 3u);
        const int32_t x = 400 - m - bw;
        std::vector<Piece> pieces = {{panel->getTreeView(), tree},
                                     {ok, URect(x, m, x + bw, m + bh)},
                                     {children[2], URect(x, m + bh + 2 * m, x + bw, modeBottom)}};
        int32_t y = modeBottom + m;
        for (int32_t tag : {int32_t(GWindowsBrowserView::kActivateTag), int32_t(GWindowsBrowserView::kMinimizeTag),
                            int32_t(GWindowsBrowserView::kRestoreTag), int32_t(GWindowsBrowserView::kCloseTag)}) {
            UView* button = panel->findButton(tag);
            if (!button)
                continue; // Activate only at run mode 0
            pieces.push_back({button, URect(x, y, x + bw, y + bh)});
            y += bh + m;
        }
        EXPECT_EQ(children.size(), pieces.size()) << "no other child";
        const raster::PixelMap shown = windowContentOf(host, scene.browserWindow());
        expectGolden(shown, drawnAlone(URect(40, 400, 440, 720), pieces), "windows-browser-seen", 0);
    }
    // The three attached windows are the rows under the desktop.
    GTreeViewer* viewer = panel->getTreeView()->getViewer();
    EXPECT_EQ(viewer->getRowCount(), 3);
    CmStr first;
    ASSERT_TRUE(viewer->getTitleAt(0, first));
    EXPECT_STREQ(first.text(), "Song");
}

}} // namespace
} // namespace lumetra::testing
