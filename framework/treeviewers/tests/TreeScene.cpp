#include "framework/treeviewers/tests/TreeScene.h"

#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra::testing {

TreeScene::TreeScene()
{
    auto* tree = new GTree("Root");
    informer_ = new GTreeInformer(tree);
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
