// The tree views and the explorer pane: the split, the titled column, the header views, the
// title bar's path, and a tree view whose viewer follows its size.
#include "framework/treeviewers/GExplorerView.h"

#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/USeparatorView.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A small tree for every test here: Pool holds Audio and MIDI, and Audio holds Takes. The explorer
// or tree view a test makes is released by that test, before this goes out of scope.
struct ExplorerTree {
    ExplorerTree()
    {
        tree = new GTree("Pool");
        informer = new GTreeInformer(tree, 0);
        // The informer keeps the tree alive from here on, so the plain pointers below stay good
        // until the destructor lets the informer go.
        tree->release();
        audio = tree->addEntry(tree->getRoot(), "Audio");
        takes = tree->addEntry(audio, "Takes – März");
        tree->addEntry(tree->getRoot(), "MIDI");
    }
    ~ExplorerTree() { informer->release(); }
    GTree* tree;
    GTreeInformer* informer;
    GTreeEntry* audio;
    GTreeEntry* takes;
};

// A split of zero or less means the middle, 400 / 2 = 200; a positive one is taken as the edge
// itself, in pixels from the left.
TEST(GExplorerViewTest, TheSplitHalvesTheWidthOrTakesThePosition)
{
    ExplorerTree t;
    struct Case {
        int32_t split;
        int32_t edge;
    } cases[] = {{0, 200}, {-5, 200}, {150, 150}, {60, 60}, {340, 340}};
    for (const Case& c : cases) {
        auto* explorer = new GExplorerView(URect(0, 0, 400, 300), t.informer, nullptr, false, c.split, 16);
        // The separator opens its gap around the panes' common edge.
        const URect tree = explorer->getTreeView()->getFrame();
        const URect sep = explorer->getSeparator()->getFrame();
        // The folder view sits inside a holder, so the gap is measured on the holder's frame; the
        // folder view's own frame counts from the holder's top.
        const URect holder = explorer->getFolderView()->getParent()->getFrame();
        EXPECT_EQ(tree.left, 0) << c.split;
        EXPECT_EQ(tree.right, sep.left) << c.split;
        EXPECT_EQ(sep.right, holder.left) << c.split;
        // The separator's thickness cancels out: a gap from 150 - h to 150 + h has its middle at
        // 150 for any h.
        EXPECT_EQ((sep.left + sep.right) / 2, c.edge) << c.split;
        EXPECT_EQ(holder.right, 400) << c.split;
        EXPECT_EQ(explorer->getFolderView()->getFrame().top, 0);
        EXPECT_EQ(explorer->getTitleBar(), nullptr);
        EXPECT_NE(explorer->getSeparator(), nullptr);
        explorer->release();
    }
}

// The title adds 8 to the contents' flags and the bar adds 2, on a base of 17: 17 + 8 + 2 = 27
// with both, 17 with neither.
TEST(GExplorerViewTest, ATitleNamesTheTreesOneColumnAndTheScrollFlagsFollow)
{
    ExplorerTree t;
    struct Case {
        const char* title;
        bool bar;
        int32_t folderFlags;
    } cases[] = {{"Pool", true, 27}, {nullptr, true, 19}, {"Pool", false, 25}, {nullptr, false, 17}};
    for (const Case& c : cases) {
        auto* explorer = new GExplorerView(URect(0, 0, 400, 300), t.informer, c.title, c.bar, 0, 16);
        GTreeView* tree = explorer->getTreeView();
        // The style checked next is the sum of the parts: 27 + 64 + 32 = 123 with title and bar,
        // 17 + 64 = 81 without them.
        GFolderView* folder = explorer->getFolderView();
        // 64 from every tree view, 32 once the header is shown.
        EXPECT_EQ(folder->getStyle(), c.folderFlags + 64 + (c.title ? 32 : 0)) << c.folderFlags;
        EXPECT_EQ(folder->getSizeMode(), 0xF00u);
        EXPECT_EQ(folder->getFrame().top, c.bar ? 20 : 0);
        if (c.title) {
            EXPECT_EQ(tree->getStyle() & (8 | 64 | 19), 8 | 64 | 19);
            UColumnList* columns = tree->getViewer()->getColumnList();
            ASSERT_NE(columns, nullptr);
            ASSERT_EQ(columns->countColumns(), 1);
            EXPECT_STREQ(columns->getColumnAt(0)->getName().text(), "Pool");
            EXPECT_EQ(columns->getColumnAt(0)->getNumber(), 0);
            EXPECT_EQ(columns->getColumnAt(0)->getWidth(), 50);
            ASSERT_NE(tree->getHeaderView(), nullptr);
            EXPECT_TRUE(tree->getHeaderView()->isA("UColumnView"));
            EXPECT_NE(folder->getHeaderView(), nullptr) << "a header above the contents";
            // 0x3 ^ 0x1 is 2, so of the two lowest flags the first must be clear and the second
            // set.
            EXPECT_EQ(tree->getViewer()->getTreeFlags() & 0x3, 0x3 ^ 0x1) << "folders only";
        } else {
            EXPECT_EQ(tree->getHeaderView(), nullptr);
            EXPECT_EQ(folder->getHeaderView(), nullptr);
        }
        if (c.bar) {
            ASSERT_NE(explorer->getTitleBar(), nullptr);
            // Read from the holder, since its width depends on the separator's thickness and is a
            // little under half of 400.
            const int32_t holder = folder->getParent()->getFrame().getWidth();
            EXPECT_EQ(explorer->getTitleBar()->getFrame(), URect(0, 0, holder, 20)) << "follows the right edge";
            EXPECT_EQ(explorer->getTitleBar()->getSizeMode(), 0x700u);
            EXPECT_EQ(explorer->getTitleBar()->getBounds(), URect(2, 2, holder - 1, 18)) << "inset 2/2/1/2";
        }
        explorer->release();
    }
}

// The inset takes 2 on the left and 1 on the right, so the drawing width is the frame's less 3.
// Width 3 leaves exactly nothing and 4 leaves a single pixel; 500 is wider than the explorer
// itself.
TEST(GExplorerViewTest, TheTitleBarsBoundsStayInsetWhenItIsResized)
{
    ExplorerTree t;
    auto* explorer = new GExplorerView(URect(0, 0, 400, 300), t.informer, "Pool", true, 0, 16);
    GFolderTitleView* bar = explorer->getTitleBar();
    for (int32_t width : {3, 4, 198, 500}) {
        bar->setFrame(URect(0, 0, width, 20), false);
        EXPECT_EQ(bar->getBounds(), URect(2, 2, width - 1, 18)) << width;
        EXPECT_EQ(bar->getWidth(), width - 3) << width;
    }
    explorer->release();
}

TEST(GExplorerViewTest, TheTitleBarShowsThePathOfTheOpenedFolder)
{
    ExplorerTree t;
    auto* explorer = new GExplorerView(URect(0, 0, 400, 300), t.informer, "Pool", true, 0, 16);
    GTreeViewer* viewer = explorer->getTreeView()->getViewer();
    CmStr text;
    viewer->selectEntry(t.audio, false, false);
    explorer->getTitleBar()->getTitleText(text);
    EXPECT_STREQ(text.text(), "Viewing: Pool\\Audio");
    // Takes is no row of the tree while Audio is collapsed, so Audio is expanded before its child
    // is selected.
    t.tree->setExpanded(t.audio, true);
    viewer->selectEntry(t.takes, false, false);
    explorer->getTitleBar()->getTitleText(text);
    EXPECT_STREQ(text.text(), "Viewing: Pool\\Audio\\Takes – März");
    // The same selection drives both: the path in the bar and the folder listed below it.
    EXPECT_EQ(explorer->getFolderView()->getViewer()->getShownFolder(), t.takes);
    explorer->release();
}

// Every tree view gains 64 on top of the scroll flags given. A header adds 8 and 32, which makes 3
// + 8 + 32 + 64 = 107, and a transparent viewer adds 0x200 but no header.
TEST(GExplorerViewTest, TreeViewFlagsBecomeScrollFlags)
{
    ExplorerTree t;
    struct Case {
        int32_t viewerFlags;
        int32_t scroll;
        int32_t style;
        bool header;
    } cases[] = {
        {0, 3, 3 + 64, false},
        {GTreeView::kHeaderFlag, 3, 3 + 8 + 32 + 64, true},
        {GTreeViewerBase::kTransparent, 3, 3 + 64 + 0x200, false},
    };
    for (const Case& c : cases) {
        auto* view = new GTreeView(URect(0, 0, 200, 200), t.informer, c.viewerFlags, c.scroll, 16);
        EXPECT_EQ(view->getStyle(), c.style) << c.viewerFlags;
        EXPECT_EQ(view->getHeaderView() != nullptr, c.header) << c.viewerFlags;
        ASSERT_NE(view->getViewer(), nullptr);
        view->release();
    }
}

}} // namespace
} // namespace lumetra
