/*
 * Builds a miniature of the tracks in an offscreen bitmap and copies it when the view paints.
 * Rendering goes from the track list's entries to their PTrackView rows, then from each row's edit
 * context to the events of its node. Attaching the view subscribes it to the root and renders;
 * detaching ends the subscription and drops the bitmap. In between, update and onResized decide
 * when to render again, while painting just copies what is there.
 */
#include "editors/tracklist/rows/PArrangeOverview.h"

#include "model/MContext.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UWindow.h"

#include <vector>

namespace lumetra {

PArrangeOverview::PArrangeOverview(const URect& frame, PTrackList* list, MEditContext* context,
                                   PTimeEditController* controller)
    : PTimeOverview(frame, "PArrangeOverview", controller), list_(list), context_(context)
{
    if (context_)
        context_->retain();
    if (list_)
        setObserved(list_);
}

PArrangeOverview::~PArrangeOverview()
{
    // Destruction can come without a detach, so the subscription ends here too; otherwise the root
    // would keep a dependent that no longer exists.
    follow(false);
    if (picture_)
        picture_->release();
    if (context_)
        context_->release();
}

MRoot* PArrangeOverview::root() const { return list_ ? list_->getSource() : nullptr; }

void PArrangeOverview::follow(bool on)
{
    MRoot* target = on ? root() : nullptr;
    // Asking for the state already held changes nothing, so the view is not added twice to the
    // same root. On a change the old root is left before the new one is joined.
    if (target == followed_)
        return;
    if (followed_)
        followed_->removeDependent(this);
    followed_ = target;
    if (followed_)
        followed_->addDependent(this);
}

void PArrangeOverview::render()
{
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    if (picture_ && picture_->getWidth() != width) {
        picture_->release();
        picture_ = nullptr;
    }
    if (width <= 0 || height <= 0)
        return;
    if (!picture_)
        picture_ = new UBitmap(UPoint(width, height));
    auto* port = new UOffscreen(picture_);
    if (!port->focus()) {
        port->release();
        return;
    }
    const URect all(0, 0, width, height);
    port->setBrushColor(kBackground);
    port->fillRect(all);

    std::vector<PTrackView*> rows;
    for (int32_t i = 0; list_ && i < list_->getEntryCount(); ++i) {
        PTrackListEntry* entry = list_->getEntry(i);
        MTrackEvent* track = entry->getTrackEvent();
        // Entries without a track event and the master track get no band. Of the others only the
        // first PTrackView is taken, so a track shown by several views still fills one band.
        if (!track || (track->getTrackFlags() & MTrackEvent::kMasterTrack))
            continue;
        for (int32_t v = 0; v < entry->getViewCount(); ++v) {
            CmObject* view = entry->getView(v);
            if (view && view->isA("PTrackView")) {
                rows.push_back(static_cast<PTrackView*>(view));
                break;
            }
        }
    }
    PTimeScale* scale = getTimeScale();
    TTime startTime, endTime;
    if (scale) {
        scale->getStart(startTime);
        scale->getEnd(endTime);
    }
    // Without a scale both times keep their default value and the length is 0. The negated test
    // that follows also stops a NaN, which would fail any plain comparison.
    const double length = endTime.convertInto(gSecondsDomain) - startTime.convertInto(gSecondsDomain);
    // Without a length no event has a place: the strip stays white.
    if (rows.empty() || !(length > 0.0)) {
        port->release();
        return;
    }
    const double n = double(rows.size());
    port->setPenColor(kFrameColour);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Both edges are computed from the row index, so rounding does not add up and neighbours
        // share an edge: height 100 with 3 rows gives 0-33, 33-66 and 66-100.
        const int32_t top = int32_t(double(i) * height / n);
        int32_t bottom = int32_t(double(i + 1) * height / n);
        // Height 20 with 10 rows leaves 2 pixels each, so row 1 grows from 2-4 to 2-6; it then
        // overlaps row 2, whose boxes are drawn later and cover it.
        if (bottom - top < kMinBand)
            bottom = top + kMinBand;
        MEditContext* context = rows[i]->currentContext();
        MDataNode* node = context ? context->getNode() : nullptr;
        for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
            MEvent* event = node->getEvent(e);
            if (!event)
                continue;
            // Scales the time to the strip's width and truncates: with width 800 and length 200,
            // an event from 50 to 75 spans x 200 to 300.
            const int32_t x1 = int32_t(width * context->eventStartToGlobal(event) / length);
            const int32_t x2 = int32_t(width * context->eventEndToGlobal(event) / length);
            UColor colour;
            if (MEventImage::lookupEventColor(colour, event, context))
                port->setBrush(UBrush(colour));
            else
                port->setBrushColor(kEventFallback);
            const URect box(x1, top, x2, bottom);
            port->fillRect(box);
            port->frameRect(box);
        }
    }
    port->release();
}

void PArrangeOverview::redraw()
{
    render();
    invalidateAll();
    if (UWindow* window = getWindow())
        window->handleUpdateEvent();
}

void PArrangeOverview::update(CmObject* sender, int32_t hint)
{
    MRoot* project = root();
    if (sender && sender == project) {
        MDataNode* node = project->getNode();
        if (project->canResize() && node && (node->getChangeFlags() & kContentChanged))
            redraw();
        // Messages from the root end here even when nothing is redrawn; the base class does not
        // get them.
        return;
    }
    // The owner is known to be non-null at the comparison, so a sender that is no MRootOwner casts
    // to null and cannot match.
    if (project && sender && project->getOwner() && dynamic_cast<MRootOwner*>(sender) == project->getOwner()) {
        fitToWidth();
        redraw();
        return;
    }
    PTimeOverview::update(sender, hint);
}

void PArrangeOverview::onResized(const URect& oldBounds)
{
    PTimeOverview::onResized(oldBounds);
    if (getWidth() != oldBounds.getWidth())
        render();
}

void PArrangeOverview::onDetached(UView* parent)
{
    follow(false);
    // Clearing the pointer makes painting a no-op until onAttached renders a new picture.
    if (picture_) {
        picture_->release();
        picture_ = nullptr;
    }
    PTimeOverview::onDetached(parent);
}

void PArrangeOverview::onAttached(UView* parent)
{
    follow(true);
    PTimeOverview::onAttached(parent);
    render();
}

void PArrangeOverview::drawOverviewContent(UDrawDevice& port, const URect&)
{
    if (!picture_)
        return;
    URect local;
    getLocalRect(local);
    port.drawBitmap(picture_, local, local, 4);
}

void registerArrangeOverviewClasses()
{
    registerClass<PArrangeOverview>(PTimeOverview::classRecord(), &createDefaultInstance<PArrangeOverview>);
}

} // namespace lumetra
