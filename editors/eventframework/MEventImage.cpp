/*
 * Draws one event of a time view and resolves its colour. drawEvent runs a fixed sequence through
 * the shared MEventImageScheme: body, overlaps, range tint, clipped content, labels and last the
 * size handles, so later layers lie over earlier ones. The colour is looked up on the event and
 * then outward through the parent contexts. One view setting decides whether it fills the box or
 * goes to the content, not both. Of a display override only the muted state is read here.
 */
#include "editors/eventframework/MEventImage.h"

#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/MTimeView.h"
#include "foundation/object/FClass.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "ui/draw/UColorSet.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra {

namespace {

// An integer colour attribute of one attribute list.
bool colourOf(const FAttributeList& attributes, MEditContext* context, UColor& out)
{
    // A direct colour wins over an index. The mask drops the top byte, so 0xFF102030 is passed on
    // as 0x102030.
    int64_t value = 0;
    if (attributes.getInt64(MEventImage::kColorAttribute, value)) {
        out = UColor(uint32_t(value) & 0xFFFFFFu);
        return true;
    }
    if (!attributes.getInt64(MEventImage::kColorIndexAttribute, value))
        return false;
    // An index means nothing without the root's set; lacking either, the colour counts as not
    // found and the caller searches on outward.
    MRoot* root = context->getRoot();
    CmObject* set = root ? root->getAttributes().getObject(MEventImage::kEventColorsAttribute, "UColorSet") : nullptr;
    if (!set)
        return false;
    auto* colours = static_cast<UColorSet*>(set);
    // The low 32 bits are read as signed, so 0xFFFFFFFF becomes -1. An index outside the set gives
    // UColor(0) but still counts as found, which ends the search.
    const int64_t index = int64_t(int32_t(uint32_t(value)));
    out = index >= 0 && index < colours->getCount() ? colours->getColor(int32_t(index)) : UColor(0);
    return true;
}

} // namespace

bool MEventImage::lookupEventColor(UColor& out, MEvent* event, MEditContext* context)
{
    // The event itself is asked only in the first round; from then on each context's own event is
    // asked, going outward until no parent is left.
    while (context) {
        if (event && colourOf(event->getAttributes(), context, out))
            return true;
        if (MEvent* shown = context->getEvent(); shown && colourOf(shown->getAttributes(), context, out))
            return true;
        event = nullptr;
        context = context->getParent();
    }
    return false;
}

UColor MEventImage::getEventColor(MEvent* event, MEditContext* context) const
{
    UColor found;
    // Black counts as no colour here, so an event marked 0x000000 gets the default fill.
    if (PTimeView::colorizesEventBackground() && lookupEventColor(found, event, context) && found.getRGB() != 0)
        return found;
    UColor fallback(7);
    MEventImageScheme::getScheme().getDefaultColor(fallback);
    return fallback;
}

UColor MEventImage::getContentColor(MEvent* event, MEditContext* context) const
{
    UColor found;
    if (!PTimeView::colorizesEventBackground() && lookupEventColor(found, event, context))
        return found;
    return UColor(0);
}

bool MEventImage::isShownSelected(MEvent* event) const
{
    if (!viewer_ || !viewer_->hasViewerFlag(PTimeView::kSelectionShown) ||
        viewer_->hasViewerFlag(kNoSelectionDisplay))
        return false;
    GSelection* selection = viewer_->getSelection();
    return selection && selection->contains(event);
}

bool MEventImage::drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                            const URect& drawRect, const URect& visibleRect, const MEventDisplay* display)
{
    if (!viewer_ || !event)
        return false;
    MEventImageScheme& scheme = MEventImageScheme::getScheme();
    URect body = eventRect;
    // Only the body is widened to one pixel; the later steps get the rectangle as it came in.
    if (body.getWidth() < 1)
        body.right = body.left + 1;
    const bool selected = isShownSelected(event);
    const bool muted = display && display->muted ? *display->muted : event->isMuted();
    if (!scheme.drawBody(port, selected, muted, body, getEventColor(event, context)))
        return true;
    scheme.drawOverlaps(port, viewer_, eventRect);
    scheme.drawRangeSelection(port, viewer_, eventRect, drawRect, muted);
    URect content;
    if (scheme.getContentRect(eventRect, content)) {
        // Content is confined to its own box within the clip already set. The old clip must return
        // before the labels, which would otherwise be cut to the content box.
        URect saved;
        port.getClipRect(saved);
        URect clip = content;
        clip.intersect(saved);
        port.setClipRect(clip);
        drawContent(event, context, port, content, drawRect, visibleRect);
        port.setClipRect(saved);
    }
    scheme.drawLabels(port, viewer_, event, context, selected, eventRect, visibleRect);
    if (selected && !event->hasFlag(MEvent::kSizeLocked) && event->canResize()) {
        const int32_t sides = (hasSizeHandle(event, kStartSide) ? kStartSide : 0) |
                              (hasSizeHandle(event, kEndSide) ? kEndSide : 0);
        if (sides)
            drawHandles(port, eventRect, visibleRect, sides, muted);
    }
    return true;
}

void MEventImage::drawHandles(UDrawDevice& port, const URect& eventRect, const URect& visibleRect, int32_t sides,
                              bool muted)
{
    MEventImageScheme& scheme = MEventImageScheme::getScheme();
    for (const int32_t side : {kStartSide, kEndSide}) {
        URect handle;
        if ((sides & side) && scheme.getHandleRect(eventRect, side, handle) && handle.overlaps(visibleRect))
            scheme.drawHandle(port, handle, side, muted);
    }
}

void registerEventImageClasses()
{
    registerClass<MEventImage>(FShared::classRecord(), &createDefaultInstance<MEventImage>);
}

} // namespace lumetra
