/*
 * Puts a tree or folder viewer into a scroll view as its content and, on request, a column header
 * above it. The constructors set the content view first, because showColumnHeader and
 * setColumnList reach the viewer through it. The header and the viewer share one UColumnList, and
 * a resize of the scroll view makes the viewer size itself again.
 */
#include "framework/treeviewers/GTreeView.h"

#include "foundation/object/FClass.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"

namespace lumetra {

GTreeViewBase::GTreeViewBase(const URect& frame, int32_t scrollFlags, int32_t headerHeight)
    : UScrollView(frame, scrollFlags + kTreeScrollFlags, nullptr, headerHeight)
{
}

GTreeViewerBase* GTreeViewBase::getTreeViewer() const
{
    // The class name is tested before the cast; null means no content view or one of another
    // class, and the callers here check for it.
    UView* content = getContentView();
    return content && content->isA("GTreeViewerBase") ? static_cast<GTreeViewerBase*>(content) : nullptr;
}

bool GTreeViewBase::showColumnHeader(bool show)
{
    updateBounds();
    if (!show)
        return false;
    GTreeViewerBase* viewer = getTreeViewer();
    if (!viewer)
        return false;
    // setColumnList retains the list, so releasing the new one here leaves the viewer holding it.
    // The header made below needs a list, hence this comes first.
    if (!viewer->getColumnList()) {
        auto* columns = new UColumnList;
        columns->setFlags(3);
        viewer->setColumnList(columns);
        columns->release();
    }
    style_ |= kHeaderFollows;
    auto* header = new UColumnView(URect(0, 0, getWidth(), headerHeight_), viewer->getColumnList(), viewer);
    // A header the scroll view refuses is still owned here and is released.
    if (!setHeaderView(header)) {
        header->release();
        return false;
    }
    return true;
}

void GTreeViewBase::setColumnList(UColumnList* columns)
{
    if (UView* header = getHeaderView(); header && header->isA("UColumnView"))
        static_cast<UColumnView*>(header)->setColumnList(columns);
    if (GTreeViewerBase* viewer = getTreeViewer())
        viewer->setColumnList(columns);
}

void GTreeViewBase::onResized(const URect& oldBounds)
{
    UScrollView::onResized(oldBounds);
    // Outside a window nothing is sized; the viewer does that itself in onAttached.
    if (GTreeViewerBase* viewer = getTreeViewer(); viewer && isInWindow())
        viewer->sizeToContent();
}

GTreeView::GTreeView(const URect& frame, GTreeInformer* informer, int32_t viewerFlags, int32_t scrollFlags,
                     int32_t headerHeight)
    : GTreeViewBase(frame, scrollFlags | ((viewerFlags & kHeaderFlag) ? kHeader : 0) |
                               ((viewerFlags & GTreeViewerBase::kTransparent) ? kInvalidateOnly : 0),
                    headerHeight)
{
    setContentView(new GTreeViewer(URect(0, 0, frame.getWidth(), frame.getHeight()), informer, viewerFlags));
    if (viewerFlags & kHeaderFlag)
        showColumnHeader(true);
}

GTreeViewer* GTreeView::getViewer() const
{
    UView* content = getContentView();
    return content && content->isA("GTreeViewer") ? static_cast<GTreeViewer*>(content) : nullptr;
}

GFolderView::GFolderView(const URect& frame, GTreeView* treeView, int32_t scrollFlags, int32_t headerHeight)
    : GTreeViewBase(frame, scrollFlags, headerHeight)
{
    // Without a tree view, or when its content is no GTreeViewer, the folder viewer is made with a
    // null tree viewer.
    setContentView(new GFolderViewer(URect(0, 0, frame.getWidth(), frame.getHeight()),
                                     treeView ? treeView->getViewer() : nullptr));
    if (scrollFlags & kHeader)
        showColumnHeader(true);
}

GFolderViewer* GFolderView::getViewer() const
{
    UView* content = getContentView();
    return content && content->isA("GFolderViewer") ? static_cast<GFolderViewer*>(content) : nullptr;
}

void registerTreeViewClasses()
{
    // The base goes first, since its record is the parent of the other two.
    const FClass& base = registerClass<GTreeViewBase>(UScrollView::classRecord(), &createDefaultInstance<GTreeViewBase>);
    registerClass<GTreeView>(&base, &createDefaultInstance<GTreeView>);
    registerClass<GFolderView>(&base, &createDefaultInstance<GFolderView>);
}

} // namespace lumetra
