#include "editors/tracklist/PTrackListDragFeedback.h"

#include "editors/tracklist/PTrackViewList.h"
#include "foundation/containers/CmContainer.h"
#include "framework/GSelection.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UDrawAttributes.h"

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

void PTrackListDragFeedback::drawOutline(UDragPack* drag, URect& rect, bool draw)
{
    URect whole;
    GDropFeedback::drawOutline(drag, whole, false);
    if (kind_ != Kind::Outline || outlines_.empty() || !drag) {
        GDropFeedback::drawOutline(drag, rect, draw);
        return;
    }
    // The whole outline's move, applied to each object's own.
    const URect& dragged = drag->getDragRect();
    const int32_t dx = whole.left - dragged.left;
    const int32_t dy = whole.top - dragged.top;
    rect = URect();
    std::vector<URect> moved;
    moved.reserve(outlines_.size());
    for (const URect& outline : outlines_) {
        const URect at(outline.left + dx, outline.top + dy, outline.right + dx, outline.bottom + dy);
        moved.push_back(at);
        if (rect.isEmpty())
            rect = at;
        else
            rect.join(at);
    }
    if (!draw || rect.isEmpty())
        return;
    UDrawPort port(getViewer());
    UPen pen(0);
    pen.width = 1;
    port.setPen(pen);
    for (const URect& at : moved) {
        port.moveTo(UPoint(at.left, at.top));
        port.lineTo(UPoint(at.right - 1, at.top));
        port.lineTo(UPoint(at.right - 1, at.bottom - 1));
        port.lineTo(UPoint(at.left, at.bottom - 1));
        port.lineTo(UPoint(at.left, at.top));
    }
}

} // namespace lumetra
