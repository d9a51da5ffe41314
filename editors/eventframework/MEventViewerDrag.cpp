// The event viewer's drag entry, its acceptance of dropped objects and its three drag
// feedbacks.

#include <algorithm>
#include <cstring>
#include <vector>

#include "editors/eventframework/MEventDragFeedback.h"
#include "editors/eventframework/MEventViewer.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

namespace {

// A drag entering the viewer gets a feedback object chosen by its source: a drag begun here gets a
// shuffle marker or an outline and carries its edit candidates, while a foreign one gets a drop
// marker. Each feedback's drawOutline first works out a rectangle in view coordinates and paints
// only when asked, so the area can be measured without drawing. The base feedback supplies the
// shared geometry, namely the corner where the object would land and the number of lanes it has
// moved. Acceptance runs apart from this and asks the current context's event operations about the
// object.
bool isShuffleDrag(const MEventViewer& view)
{
    PTimeEditController* editor = view.getTimeEditController();
    auto* snapper = editor ? dynamic_cast<PTimeSnapper*>(editor->getSnapper()) : nullptr;
    return snapper && snapper->isShuffle();
}

// An empty first rectangle gives back the second unchanged, so a union can start from an empty
// URect and take exactly the first area added.
URect joined(const URect& a, const URect& b)
{
    if (a.isEmpty())
        return b;
    URect r = a;
    r.join(b);
    return r;
}

} // namespace

// --- The viewer's side --------------------------------------------------------------------

bool MEventViewer::onDragEnter(const UPoint& where, UDragPack* drag)
{
    if (!drag)
        return MTimeView::onDragEnter(where, drag);
    MEventDragFeedback* feedback = nullptr;
    if (drag->isSource(this)) {
        GSelection* selection = getSelection();
        if (selection && selection->getKind() == GSelection::kKindList) {
            if (isShuffleDrag(*this))
                feedback = new MEventShuffleMarker(this, drag);
            else if (selection->getSize() <= kMaxOutlineEvents && !hasOption(kNoDragOutline))
                feedback = new MEventOutlineFeedback(this, drag);
            // Candidates are gathered once, on entry. Both feedbacks for own drags read this list
            // later and draw nothing while it is empty.
            if (feedback)
                collectEditCandidates(feedback->getCandidates(), *selection);
        }
    } else {
        feedback = new MEventDropMarker(this, drag);
    }
    if (!feedback)
        return MTimeView::onDragEnter(where, drag);
    if (PTimeEditController* editor = getTimeEditController())
        editor->setSelectionSnapModifier(true);
    drag->setFeedback(feedback);
    return true;
}

bool MEventViewer::onDrop(const UPoint& where, UDragPack* drag) { return MTimeView::onDrop(where, drag); }

bool MEventViewer::acceptsObject(CmObject* drag, CmObject* object)
{
    MEditContext* context = currentContext();
    if (!object || !context)
        return false;
    // The class name check is what permits the static_cast further down. Other objects are judged
    // directly by the context's event operations.
    if (std::strcmp(object->getClassName(), "MTransferMatrix") != 0) {
        MEventOperations* operations = context->getEventOperations();
        return operations && operations->accepts(object);
    }
    // A matrix is matched against the event that owns the parent context: that event's class name
    // selects the track, so a context without such an owner refuses the matrix.
    MEditContext* parent = context->getParent();
    MEvent* owner = parent ? parent->getEvent() : nullptr;
    if (!owner)
        return false;
    auto* matrix = static_cast<MTransferMatrix*>(object);
    MTransferTrack* track = matrix->findTrack(owner->getClassName());
    // Only an entry of that very kind: a nameless one is no entry for it.
    if (!track || std::strcmp(track->getKindName().text(), owner->getClassName()) != 0)
        return false;
    if (!track->getDomain().isSameDomain(context->getDomain()))
        return false;
    // One acceptable event is enough for the whole matrix, and an empty track is refused. The
    // recursive call judges each event by the same rules as a single dropped object.
    for (CmIDLink* each = track->getEvents().getFirst(); each; each = each->getNext())
        if (acceptsObject(drag, each))
            return true;
    return false;
}

// --- The feedbacks ------------------------------------------------------------------------

MEventDragFeedback::MEventDragFeedback(MEventViewer* viewer, UDragPack* drag)
    : GDropFeedback(viewer, drag), viewer_(viewer)
{
}

// For an own drag the extent is taken off the position, and only y is held at 0 or above. Position
// (100, 5) with extent (30, 12) gives (70, 0). A foreign drag uses the position itself.
UPoint MEventDragFeedback::getOutlineCorner(UDragPack* drag) const
{
    const UPoint& position = getPosition();
    if (!drag || !drag->isSource(viewer_))
        return position;
    return UPoint(position.x - getExtent().x, std::max(0, position.y - getExtent().y));
}

// Subtracts the key under the drag's start from the key under its present row, so key 60 to key 63
// gives 3. A kHorizontal drag compares the reference row with itself and gives 0, as does a row
// that has no key.
int32_t MEventDragFeedback::laneDelta(UDragPack* drag) const
{
    if (!drag || viewer_->hasOption(MEventViewer::kNoLanes))
        return 0;
    UPoint start = drag->getStartPoint();
    viewer_->globalToLocal(start);
    int32_t reference = start.y;
    if (viewer_->getViewerFlags() & GView::kPlacesVertically)
        reference -= getGrabOffset().y;
    // The base keeps the snapped mouse row in the same frame as the reference.
    const int32_t current = (drag->getFlags() & UDragPack::kHorizontal) ? reference : getPosition().y;
    int32_t from = 0, to = 0;
    if (!viewer_->yToKey(reference, from) || !viewer_->yToKey(current, to))
        return 0;
    return to - from;
}

void MEventDropMarker::drawOutline(UDragPack* drag, URect& rect, bool draw)
{
    MEventViewer* view = getEventViewer();
    const UPoint corner = getOutlineCorner(drag);
    rect = URect(corner.x - 1, 0, corner.x + 1, view->getHeight());
    int32_t lane = 0, top = 0, bottom = 0;
    if (!view->hasOption(MEventViewer::kNoLanes) && view->yToKey(corner.y, lane)) {
        // The lane's other edge is the y of the next key, whose side depends on the direction
        // values grow. If either key has no y, the marker keeps the full view height.
        const int32_t neighbour = view->hasOption(MEventViewer::kValuesGrowDown) ? lane + 1 : lane - 1;
        if (view->keyToY(lane, top) && view->keyToY(neighbour, bottom)) {
            rect.top = std::min(top, bottom);
            rect.bottom = std::max(top, bottom);
        }
    }
    if (!draw)
        return;
    UDrawPort port(view);
    port.setBrush(UBrush(kDropMarkerColor));
    port.fillRect(rect);
}

void MEventOutlineFeedback::drawOutline(UDragPack* drag, URect& rect, bool draw)
{
    rect = URect();
    MEventViewer* view = getEventViewer();
    MEditCandidateList& candidates = getCandidates();
    if (!drag || candidates.isEmpty())
        return;
    // Horizontal shift in pixels between the dragged rectangle's original left edge and where it
    // would land now.
    const int32_t dx = getOutlineCorner(drag).x - drag->getDragRect().left;
    double dt = 0.0;
    auto* first = dynamic_cast<MEvent*>(candidates.getObject(0));
    MContext* firstContext = candidates.getContext(0);
    // The first candidate alone sets the time shift for all events. If it starts at 2.0 s on pixel
    // 200, dx is 50 and pixel 250 means 2.5 s, dt is 0.5. A locked first event or a failed
    // conversion leaves dt at 0.
    if (first && firstContext && !first->hasFlag(MEvent::kPositionLocked) && dx != 0) {
        const double t0 = firstContext->localToGlobal(first->getStart());
        int32_t x = 0;
        TTime t1(gSecondsDomain, t0);
        if (view->timeToPixel(TTime(gSecondsDomain, t0), x) && view->pixelToTime(x + dx, t1))
            dt = t1.convertInto(gSecondsDomain) - t0;
    }
    const bool lanes = !view->hasOption(MEventViewer::kNoLanes);
    const int32_t dl = lanes ? laneDelta(drag) : 0;
    const int32_t maxKey = view->getMaxKey();

    // Where each event would land, ordered by key, priority and start as they are drawn.
    struct Record {
        MEvent* event;
        MEditContext* context;
        MEventDisplay display;
    };
    std::vector<Record> records;
    records.reserve(10);
    // A display value that is not set falls back to the event's own, so shifted and unshifted
    // records compare on equal terms.
    const auto before = [](const Record& a, const Record& b) {
        const int32_t ka = a.display.key.value_or(a.event->getVertical());
        const int32_t kb = b.display.key.value_or(b.event->getVertical());
        if (ka != kb)
            return ka < kb;
        if (a.event->getPriority() != b.event->getPriority())
            return a.event->getPriority() < b.event->getPriority();
        return a.display.start.value_or(a.event->getStart()) < b.display.start.value_or(b.event->getStart());
    };
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        auto* context = dynamic_cast<MEditContext*>(candidates.getContext(i));
        if (!event || !context)
            continue;
        Record record{event, context, {}};
        if (dt != 0.0)
            record.display.start = context->globalToLocal(context->eventStartToGlobal(event) + dt);
        if (lanes) {
            // Each event is clamped separately, so distances between keys can shrink at the
            // borders: with dl -5, keys 2 and 4 both land on 0. A negative maxKey means no upper
            // limit.
            int32_t key = std::max(0, event->getVertical() + dl);
            if (maxKey >= 0)
                key = std::min(key, maxKey);
            record.display.key = key;
        }
        // upper_bound inserts behind equal records, so ties keep the candidate order.
        records.insert(std::upper_bound(records.begin(), records.end(), record, before), record);
    }
    if (records.empty())
        return;
    URect visible;
    view->getVisibleRect(visible);
    // Both flags must be cleared again below, so nothing may return between here and there.
    view->setViewerFlag(MEventViewer::kOutlineDrawing, true);
    view->setViewerFlag(MEventViewer::kOutlineKeyChange, dl != 0);
    {
        // The scope ends the port before the flags are reset. Without draw no port exists and the
        // loop only collects the rectangles.
        std::unique_ptr<UDrawPort> port(draw ? new UDrawPort(view) : nullptr);
        for (const Record& record : records) {
            URect eventRect;
            if (!view->getEventRect(record.event, record.context, eventRect, &record.display))
                continue;
            rect = joined(rect, eventRect);
            if (port)
                view->drawEvent(record.event, record.context, *port, eventRect, visible, visible, &record.display);
        }
    }
    view->setViewerFlag(MEventViewer::kOutlineDrawing, false);
    view->setViewerFlag(MEventViewer::kOutlineKeyChange, false);
    if (!rect.isEmpty())
        rect.inset(-2);
}

void MEventShuffleMarker::drawOutline(UDragPack* drag, URect& rect, bool draw)
{
    rect = URect();
    MEventViewer* view = getEventViewer();
    MEditCandidateList& candidates = getCandidates();
    if (!drag || candidates.isEmpty())
        return;
    auto* first = dynamic_cast<MEvent*>(candidates.getObject(0));
    auto* context = dynamic_cast<MEditContext*>(candidates.getContext(0));
    if (!first || !context || !view->getEventRect(first, context, rect))
        return;
    // The first event's rectangle supplies only the vertical extent; its sides are replaced by a
    // line two pixels wide.
    const int32_t x = getOutlineCorner(drag).x;
    rect.left = x - 1;
    rect.right = x + 1;
    if (!view->hasOption(MEventViewer::kNoLanes)) {
        int32_t dl = laneDelta(drag);
        int32_t topLane = 0;
        // Limits an upward or downward shift so that the top lane does not fall below key 0: top
        // lane 2 with dl -5 becomes -2.
        if (view->yToKey(drag->getDragRect().top, topLane) && topLane + dl < 0)
            dl = -topLane;
        int32_t ya = 0, yb = 0;
        if (dl != 0 && view->keyToY(first->getVertical(), ya) && view->keyToY(first->getVertical() + dl, yb))
            rect.offset(0, yb - ya);
    }
    if (!draw)
        return;
    UDrawPort port(view);
    port.setBrush(UBrush(kShuffleMarkerColor));
    port.fillRect(rect);
}

} // namespace lumetra
