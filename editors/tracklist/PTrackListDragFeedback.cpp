#include "editors/tracklist/PTrackListDragFeedback.h"

#include "editors/tracklist/PTrackViewList.h"
#include "foundation/containers/CmContainer.h"
#include "framework/GSelection.h"

namespace lumetra {

PTrackListDragFeedback::PTrackListDragFeedback(PTrackViewList* list, UDragPack* drag, Kind kind)
    : GDropFeedback(list, drag), kind_(kind)
{
    if (!list)
        return;
    if (kind_ == Kind::Shuffle) {
        for (int32_t row = 0; row < list->countTrackViews(); ++row)
            rows_.push_back(list->getTrackView(row));
        return;
    }
    if (kind_ != Kind::Outline)
        return;
    outlines_.reserve(kOutlineRoom);
    GSelection* selection = list->getSelection();
    if (!selection)
        return;
    CmIterator* it = selection->newIterator();
    while (CmObject* object = it->next()) {
        URect rect;
        if (list->getObjectRect(object, rect))
            addOutline(rect);
    }
    delete it;
}

void PTrackListDragFeedback::addOutline(const URect& rect)
{
    if (outlines_.size() == outlines_.capacity())
        outlines_.reserve(outlines_.capacity() + kOutlineGrowth);
    outlines_.push_back(rect);
}

} // namespace lumetra
