#pragma once
// Scroll views that put the tree viewers into windows: GTreeViewBase holds a viewer as its
// content and, when asked, a column header above it; GTreeView holds a GTreeViewer and
// GFolderView a GFolderViewer bound to a tree view's viewer.

#include <cstdint>

#include "ui/controls/UScrollView.h"

namespace lumetra {

class GFolderViewer;
class GTreeInformer;
class GTreeViewer;
class GTreeViewerBase;
class UColumnList;

class GTreeViewBase : public UScrollView {
    LUMETRA_DECLARE_CLASS(GTreeViewBase, UScrollView)
public:
    // The scroll flag every tree view adds.
    static constexpr int32_t kTreeScrollFlags = 64;

    GTreeViewBase() = default;
    GTreeViewBase(const URect& frame, int32_t scrollFlags, int32_t headerHeight);

    GTreeViewerBase* getTreeViewer() const;
    // A header of the viewer's columns (a list with flags 3 is made when it has none).
    bool showColumnHeader(bool show);
    // To the header, when there is one, and to the viewer.
    void setColumnList(UColumnList* columns);
    // The viewer re-sizes to cover at least the visible area.
    void onResized(const URect& oldBounds) override;
};

class GTreeView : public GTreeViewBase {
    LUMETRA_DECLARE_CLASS(GTreeView, GTreeViewBase)
public:
    // The viewer flag that asks for the column header.
    static constexpr int32_t kHeaderFlag = 4;

    GTreeView() = default;
    GTreeView(const URect& frame, GTreeInformer* informer, int32_t viewerFlags, int32_t scrollFlags,
              int32_t headerHeight);
    GTreeViewer* getViewer() const;
};

class GFolderView : public GTreeViewBase {
    LUMETRA_DECLARE_CLASS(GFolderView, GTreeViewBase)
public:
    GFolderView() = default;
    GFolderView(const URect& frame, GTreeView* treeView, int32_t scrollFlags, int32_t headerHeight);
    GFolderViewer* getViewer() const;
};

void registerTreeViewClasses();

} // namespace lumetra
