// The explorer pane, an open rename editor, a lit drop target and the windows browser panel
// as the headless window server shows them: the pixels are checked at the places the
// layout rules and the informer's colours give.
#include <gtest/gtest.h>

#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/treeviewers/GWindowsBrowser.h"
#include "framework/treeviewers/tests/TreeScene.h"
#include "framework/trees/GTree.h"
#include "platform/raster/Fonts.h"
#include "ui/controls/UControl.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <functional>

namespace lumetra::testing {
namespace {

class ExplorerSeen : public WindowTest {};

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
    // The three attached windows are the rows under the desktop.
    GTreeViewer* viewer = panel->getTreeView()->getViewer();
    EXPECT_EQ(viewer->getRowCount(), 3);
    CmStr first;
    ASSERT_TRUE(viewer->getTitleAt(0, first));
    EXPECT_STREQ(first.text(), "Song");
}

} // namespace
} // namespace lumetra::testing
