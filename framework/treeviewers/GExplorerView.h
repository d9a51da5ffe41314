#pragma once
// The explorer pane, a two-pane browser: the folder tree on the left, the contents of the
// open folder on the right under a title bar naming it, a draggable separator between.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class GFolderView;
class GFolderViewer;
class GTreeInformer;
class GTreeView;
class USeparatorView;

// The title bar of a folder viewer: "Viewing: " and the folder's path.
class GFolderTitleView : public UView {
    LUMETRA_DECLARE_CLASS(GFolderTitleView, UView)
public:
    static constexpr int32_t kTextInset = 5;

    GFolderTitleView() = default;
    // The folder viewer is retained; the view follows its changes.
    GFolderTitleView(const URect& frame, GFolderViewer* viewer);
    ~GFolderTitleView() override;

    // The path of the listed folder, with backslashes, becomes the name.
    virtual void refreshTitle();
    // "Viewing: " and the name.
    void getTitleText(CmStr& text) const;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool drawBackground(const URect& area) override;
    void draw(const URect& area) override;
    // 2 pixels in on the left, top and bottom, 1 on the right.
    void updateBounds() override;

private:
    GFolderViewer* viewer_ = nullptr;
};

class GExplorerView : public UView {
    LUMETRA_DECLARE_CLASS(GExplorerView, UView)
public:
    static constexpr int32_t kTitleBarHeight = 20;
    static constexpr int32_t kTitleColumnWidth = 50;

    GExplorerView() = default;
    // A split of 0 halves the width; a title names the tree's one column.
    GExplorerView(const URect& frame, GTreeInformer* informer, const char* title, bool withTitleBar, int32_t split,
                  int32_t headerHeight);

    GTreeView* getTreeView() const { return treeView_; }
    GFolderView* getFolderView() const { return folderView_; }
    GFolderTitleView* getTitleBar() const { return titleBar_; }
    USeparatorView* getSeparator() const { return separator_; }

private:
    // Children, owned as such.
    GTreeView* treeView_ = nullptr;
    GFolderView* folderView_ = nullptr;
    GFolderTitleView* titleBar_ = nullptr;
    USeparatorView* separator_ = nullptr;
};

void registerExplorerViewClasses();

} // namespace lumetra
