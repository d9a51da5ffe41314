#pragma once
// What the program's browser scenes share: the browser's edit unit, the tree entry of an
// event, and where the insert list's items lie once its menu is open.
#include "framework/editors/GEditController.h"
#include "framework/trees/GTree.h"
#include "model/MEvent.h"
#include "platform/raster/Geometry.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrExplorer.h"
#include "ui/windows/UView.h"

namespace lumetra::testing {

inline PArrExplorerController* browserUnitOf(PArrExplorer* browser)
{
    auto* edit = browser ? dynamic_cast<GEditController*>(browser->getOwner()) : nullptr;
    return edit ? dynamic_cast<PArrExplorerController*>(edit->getActiveUnit()) : nullptr;
}

// The tree's entry whose link shows the event, fetching children on the way; none.
inline GTreeEntry* entryOfEvent(GTree* tree, MEvent* event, GTreeEntry* from = nullptr, int depth = 0)
{
    GTreeEntry* start = from ? from : tree->getRoot();
    if (!start || depth > 6)
        return nullptr;
    tree->fetchChildren(start);
    for (GTreeEntry* child = start->getFirstChild(); child; child = child->getNextSibling()) {
        auto* link = dynamic_cast<PArrBrowseLink*>(child->getDataObject());
        if (link && link->getEvent() == event)
            return child;
        if (GTreeEntry* found = entryOfEvent(tree, event, child, depth + 1))
            return found;
    }
    return nullptr;
}

// The middle of item `index` (0 first) of a list control's menu, which opens below the
// control; the program draws its menu rows 16 high.
inline raster::Point listMenuItem(const UView& list, int32_t index)
{
    constexpr int32_t kMenuRow = 16;
    UPoint at(10, list.getHeight() + index * kMenuRow + kMenuRow / 2);
    list.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

inline raster::Point listPressPoint(const UView& list)
{
    UPoint at(2, 2);
    list.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

} // namespace lumetra::testing
