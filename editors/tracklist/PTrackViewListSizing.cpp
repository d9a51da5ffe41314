// The end of an edge drag on the project window's objects: the start or end edges of the
// dragged object (and of the selection) move by one time offset, as one undoable edit.

#include "editors/tracklist/PTrackViewList.h"

#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MTrackEvent.h"
#include "model/commands/MShuffleCommand.h"
#include "transport/TTime.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

const URect* rectOf(GAction* action, const char* name)
{
    // A missing attribute and one of another type both give null, so the caller can refuse either
    // with one test.
    CmObject* object = action->getAttribute(name);
    return object && object->isA("URect") ? static_cast<URect*>(object) : nullptr;
}

PTimeSnapper* timeSnapperOf(const PTrackViewList& list)
{
    CmObject* snapper = list.getSnapper();
    return snapper && snapper->isA("PTimeSnapper") ? static_cast<PTimeSnapper*>(snapper) : nullptr;
}

// Decides which events take part in the drag. The pointers are only borrowed, and the sources may
// overlap: an event found in several of them is still one member.
struct Members {
    GSelection* selection = nullptr;
    bool sizeSelection = false;
    CmContainer* additional = nullptr;
    MEvent* object = nullptr;

    bool contains(MEvent* e) const
    {
        // Point events are left out even when selected or dragged themselves, since they have no
        // separate end to move.
        if (e->isPointEvent())
            return false;
        return e == object || (sizeSelection && selection && selection->contains(e)) ||
               (additional && additional->contains(e));
    }
};

// The events are copied out and the accessor released before the caller edits them, so no edit
// happens in the middle of a walk. A row without an accessor gives an empty list.
std::vector<MEvent*> membersOf(PTrackView* view, const Members& members)
{
    std::vector<MEvent*> out;
    if (MAccessor* accessor = view->newEventAccessor(MAccessor::kRead)) {
        while (MEvent* e = accessor->next())
            if (members.contains(e))
                out.push_back(e);
        accessor->release();
    }
    return out;
}

} // namespace

// Works in two stages: an offset for each edge is derived from the dragged object and narrowed by
// the members' limits, then both offsets are applied to the members of each row within one
// transaction. A query gets -1.
int32_t PTrackViewList::sizeObjects(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    if (query || !action || !selection || views_.empty())
        return -1;
    CmObject* named = action->getAttribute("Object");
    const URect* oldSize = rectOf(action, "OldSize");
    const URect* newSize = rectOf(action, "NewSize");
    PTimeScale* scale = getTimeScale();
    if (!named || !named->isA("MEvent") || !oldSize || !newSize || !scale)
        return -1;
    auto* object = static_cast<MEvent*>(named);
    // Mode 0 sizes the edges, mode 2 stretches through the row's operations, and any other value
    // moves the edges with moveEventStart and moveEventEnd.
    const int32_t mode = sizingMode_;
    const bool normal = mode == 0;
    const bool noSnapping = action->getIntAttribute("No Snapping") != 0;
    PTimeSnapper* snapper = timeSnapperOf(*this);
    bool zeroCrossing = !noSnapping && snapper && snapper->isZeroCrossingSnap();
    UController* controller = UController::getController();
    const bool shift = controller && (controller->getModifiers() & UKeyCode::kShift);

    PTrackView* objectView = trackViewOf(object);
    MEditContext* objectContext = objectView ? objectView->currentContext() : nullptr;
    if (!objectContext)
        return -1;
    MTrackEvent* objectTrack = objectView->getTrackEvent();
    // A locked track refuses the whole drag, a position-locked one only outside mode 0. This looks
    // at the dragged object's own row; the other rows are judged one by one further down.
    if (objectTrack && (objectTrack->isLocked() || (!normal && objectTrack->hasFlag(MEvent::kPositionLocked))))
        return -1;

    Members members;
    members.selection = selection;
    members.sizeSelection = action->getIntAttribute("SizeSelection") != 0;
    CmObject* extra = action->getAttribute("Additional Objects");
    members.additional = extra && extra->isA("CmContainer") ? static_cast<CmContainer*>(extra) : nullptr;
    members.object = object;

    // The edge time under the moved pixel edge, snapped unless told not to.
    auto edgeDelta = [&](double edge, int32_t pixels) {
        // Goes from time to pixel and back so that the offset follows the drawn scale. At 100
        // pixels per second, an edge at 10 s moved by 53 pixels lands on 10.53 s; if that snaps to
        // 10.5, the offset is 0.5.
        int32_t x = 0;
        scale->timeToPixel(TTime(gSecondsDomain, edge), x);
        TTime t(gSecondsDomain, 0.0);
        scale->pixelToTime(x + pixels, t);
        TTime snapped(gSecondsDomain, t.convertInto(gSecondsDomain));
        // A height of 0 keeps snapTime from handing the time to a row. In shuffle mode it returns
        // without changing the time, because no drag pack is given, and the edge follows the mouse
        // freely.
        if (!noSnapping)
            snapTime(snapped, 0, nullptr, 0);
        return snapped.convertInto(gSecondsDomain) - edge;
    };
    // Every member on a limiting row narrows the offset to what it allows.
    auto limit = [&](double& delta, bool start) {
        // All members share the offset, so the tightest one decides. With end edges at 4 and 10 s
        // and latest ends of 6 and 11, an offset of 3 shrinks to 2 and then to 1, and both move by
        // 1.
        for (PTrackView* view : views_) {
            MTrackEvent* track = view->getTrackEvent();
            MEditContext* context = view->currentContext();
            if (!context)
                continue;
            if (track) {
                if (start && track->isLocked())
                    continue;
                if (normal && track->hasFlag(MEvent::kSizeLocked))
                    continue;
                if (!start && mode == 1 && track->hasFlag(MEvent::kPositionLocked))
                    continue;
            }
            for (MEvent* e : membersOf(view, members)) {
                // A zero crossing is found for each event separately and could give members
                // different offsets, so it is used only while the dragged object is the sole
                // member met.
                if (e != object)
                    zeroCrossing = false;
                double earliestStart = 0.0, latestStart = 0.0, earliestEnd = 0.0, latestEnd = 0.0;
                if (!e->getSizeLimits(*context, normal ? 1 : 0, earliestStart, latestStart, earliestEnd, latestEnd))
                    continue;
                const double edge = start ? context->eventStartToGlobal(e) : context->eventEndToGlobal(e);
                const double latest = start ? latestStart : latestEnd;
                const double earliest = start ? earliestStart : earliestEnd;
                if (edge + delta > latest)
                    delta = latest - edge;
                // Tested after the latest bound, so the earliest bound wins if the two cannot both
                // be kept.
                if (edge + delta < earliest)
                    delta = earliest - edge;
            }
        }
    };

    double startDelta = 0.0;
    // An offset of exactly 0 tells the edit loop to leave this edge alone. Comparing pixels first
    // keeps snapping from shifting an edge that was not dragged.
    if (newSize->left != oldSize->left) {
        startDelta = edgeDelta(objectContext->eventStartToGlobal(object), newSize->left - oldSize->left);
        if (mode != 2)
            limit(startDelta, true);
    }
    double endDelta = 0.0;
    if (newSize->right != oldSize->right) {
        endDelta = edgeDelta(objectContext->eventEndToGlobal(object), newSize->right - oldSize->right);
        if (mode != 2)
            limit(endDelta, false);
    }

    MEditTransaction transaction(currentRoot(), nullptr, snapper && snapper->isShuffleMode());
    for (PTrackView* view : views_) {
        MTrackEvent* track = view->getTrackEvent();
        MEditContext* context = view->currentContext();
        if (!context || (track && track->isLocked()))
            continue;
        MEventOperations* operations = context->getEventOperations();
        // Created at most once per row, by the first member that needs it; later members are added
        // to the same command.
        MRemoveOverlapsPostCommand* overlaps = nullptr;
        for (MEvent* e : membersOf(view, members)) {
            if (e->hasFlag(MEvent::kSizeLocked) || (mode == 1 && e->hasFlag(MEvent::kPositionLocked)))
                continue;
            // The end is measured from the new start when both edges move.
            double newStart = context->eventStartToGlobal(e);
            // Stays null unless the start really moves. For an event from 2 to 6 s with offsets of
            // 1 and 2, it points to 3 when the end is sized to 8.
            const double* endFrom = nullptr;
            if (startDelta != 0.0) {
                double t = context->eventStartToGlobal(e) + startDelta;
                if (mode == 2) {
                    // The row's operations do the stretching and get the transaction's macro for
                    // it. The last argument is false for the start edge and true for the end edge.
                    if (operations)
                        operations->sizeStretched(e, *context, transaction.getMacro(), t, false);
                } else {
                    if (normal && zeroCrossing)
                        e->adjustSplitTime(*context, t);
                    const double local = context->globalToLocal(t);
                    // Compared in local time, so a start that comes out where it was adds no
                    // command.
                    if (local != e->getStart()) {
                        newStart = t;
                        endFrom = &newStart;
                        if (normal)
                            transaction.sizeEventStart(e, *context, local);
                        else
                            transaction.moveEventStart(e, *context, local);
                    }
                }
            }
            if (endDelta != 0.0) {
                double t = context->eventEndToGlobal(e) + endDelta;
                if (mode == 2) {
                    if (operations)
                        operations->sizeStretched(e, *context, transaction.getMacro(), t, true);
                } else {
                    if (normal && zeroCrossing)
                        e->adjustSplitTime(*context, t);
                    const double local = context->globalToLocal(t);
                    if (local != context->eventEndLocal(e)) {
                        if (normal)
                            transaction.sizeEventEnd(e, *context, local, endFrom);
                        else
                            transaction.moveEventEnd(e, *context, local);
                    }
                }
            }
            // Holding Shift keeps overlapped events, even on rows whose operations would delete
            // them.
            if (!shift && operations && operations->deletesOverlaps()) {
                if (!overlaps) {
                    overlaps = new MRemoveOverlapsPostCommand(context, e);
                    transaction.addPendingCommand(overlaps);
                } else {
                    overlaps->addEvent(e);
                }
            }
        }
    }

    // The action is committed without these attributes, so running the same action through here
    // again would stop at the checks at the top and return -1.
    for (const char* name : {"Object", "DeltaStart", "DeltaEnd", "NewSize", "OldSize"})
        action->removeAttribute(name);
    if (mode == 2)
        action->addIntAttribute("Time Stretched", 1);
    transaction.commitWithAction(action, tr("Size Events"));
    return 1;
}

} // namespace lumetra
