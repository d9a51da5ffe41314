/*
 * Builds two window scenes in a fixed state, so that a pixel test and its SDL2 twin draw the same
 * thing. Each constructor fills a tree, wraps it in an informer, puts a view over that informer
 * into a window, and then sets the selection and the drop target. The destructors clear the drop
 * target first and release the informer last, after the windows whose views draw from it.
 */
#include "framework/treeviewers/tests/TreeScene.h"

#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra::testing {

// The visible rows are Root 0, A 1, A1 2, A2 3, B 4 and C 5, and tests address them by these
// numbers. B1 gets no row because B stays collapsed, but it gives B its expand box.
TreeScene::TreeScene()
{
    auto* tree = new GTree("Root");
    informer_ = new GTreeInformer(tree);
    // This gives up only the constructor's own reference; the informer keeps the tree, so the tree
    // and its entries stay usable below.
    tree->release();
    GTreeEntry* root = tree->getRoot();
    GTreeEntry* a = tree->addEntry(root, "A");
    GTreeEntry* a1 = tree->addEntry(a, "A1");
    tree->addEntry(a, "A2");
    GTreeEntry* b = tree->addEntry(root, "B");
    tree->addEntry(b, "B1");
    tree->addEntry(root, "C");
    window_ = new lumetra::UDocWindow(kTreeWindowRect, UWindow::kStyleCloseBox, "tree");
    viewer_ = new GTreeViewer(URect(0, 0, kTreeWindowRect.getWidth(), kTreeWindowRect.getHeight()), informer_, 0);
    // A is expanded before A1 is selected, so that the selected entry has a row.
    tree->setExpanded(a, true);
    window_->addChild(viewer_);
    viewer_->selectEntry(a1, false, false);
    informer_->setDropTarget(b);
    window_->show();
    window_->invalidateAll();
}

TreeScene::~TreeScene()
{
    informer_->setDropTarget(nullptr);
    if (UController* controller = UController::getController())
        controller->removeWindow(window_);
    window_->release();
    informer_->release();
}

} // namespace lumetra::testing

#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GWindowsBrowser.h"
#include "ui/windows/UDesktop.h"

namespace lumetra::testing {

ExplorerScene::ExplorerScene()
{
    auto* tree = new GTree("Pool");
    informer_ = new GTreeInformer(tree);
    tree->release();
    GTreeEntry* audio = tree->addEntry(tree->getRoot(), "Audio");
    GTreeEntry* take = tree->addEntry(audio, "Take 1");
    tree->addEntry(audio, "Take 2");
    midi_ = tree->addEntry(tree->getRoot(), "MIDI");
    window_ = new lumetra::UDocWindow(kExplorerWindowRect, UWindow::kStyleCloseBox, "explorer");
    explorer_ = new GExplorerView(URect(0, 0, kExplorerWindowRect.getWidth(), kExplorerWindowRect.getHeight()), informer_,
                                  "Pool", true, 0, 16);
    window_->addChild(explorer_);
    window_->show();
    GTreeViewer* viewer = explorer_->getTreeView()->getViewer();
    // Selecting Audio makes the folder pane list its takes, so it has to come before Take 1 is
    // located there.
    viewer->selectEntry(audio, false, false);
    informer_->setDropTarget(midi_);
    GFolderViewer* folder = explorer_->getFolderView()->getViewer();
    RowPosition row;
    row.entry = take;
    URect rect;
    // Only the entry is filled in; locating completes the position, from which the rectangle for
    // the rename editor is taken. Take 1 is row 0 of the folder pane.
    folder->locateRow(row);
    folder->getRowRect(row, rect);
    folder->beginRename(take, rect);
    window_->invalidateAll();

    // These windows start at x 500, clear of the explorer and browser windows, which both end at
    // 440.
    const URect others[] = {URect(500, 60, 700, 200), URect(520, 220, 720, 360), URect(540, 380, 740, 480)};
    const char* names[] = {"Song", "Mixer", "Inspector"};
    for (int i = 0; i < 3; ++i) {
        others_[i] = new lumetra::UDocWindow(others[i], UWindow::kStyleCloseBox, names[i]);
        others_[i]->show();
    }
    UDesktop::getDesktop()->attachWindow(others_[0]);
    UDesktop::getDesktop()->attachWindow(others_[1]);
    others_[0]->attachWindow(others_[2]);
    browserWindow_ = new lumetra::UDocWindow(URect(40, 400, 440, 720), UWindow::kStyleCloseBox, "browser");
    browser_ = new GWindowsBrowserView(URect(0, 0, 400, 320));
    browserWindow_->addChild(browser_);
    browserWindow_->show();
    browserWindow_->invalidateAll();
}

ExplorerScene::~ExplorerScene()
{
    informer_->setDropTarget(nullptr);
    UController* controller = UController::getController();
    // Inspector (index 2) comes before Song (index 0), its parent, so a child is detached before
    // the window it hangs on.
    for (UWindow* window : {window_, browserWindow_, others_[2], others_[1], others_[0]}) {
        if (controller)
            controller->removeWindow(window);
        if (UWindow* parent = window->getParentWindow())
            parent->detachWindow(window);
    }
    // Releasing waits for a second pass, when no window is still attached to another or known to
    // the controller.
    for (UWindow* window : {window_, browserWindow_, others_[2], others_[1], others_[0]})
        window->release();
    informer_->release();
}

} // namespace lumetra::testing
