// Where dragged objects land in the track view list: the snapper's grid, the shuffle mode
// against the destination row's objects, and the rows themselves.

#include "editors/tracklist/PTrackViewList.h"

#include "editors/timeview/PRangeSelection.h"
#include "framework/GSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

namespace {

// Marks that no start has been found yet; it lies far below any start expected on the time line.
constexpr double kNoStart = -100000.0;

PTimeSnapper* snapperOf(const PTrackViewList& list)
{
    CmObject* snapper = list.getSnapper();
    return snapper && snapper->isA("PTimeSnapper") ? static_cast<PTimeSnapper*>(snapper) : nullptr;
}

// Compares domain id and period, because a time value carries over from one row to another only if
// both agree.
bool sameDomain(const MContext* a, const MContext* b)
{
    return a->getDomain().getId() == b->getDomain().getId() &&
           a->getDomain().getPeriod() == b->getDomain().getPeriod();
}

} // namespace

// Finds the earliest selected event's start and the distance from there to its snap point, both in
// global seconds. False means a range selection, or that no selected object has a row with a
// context.
bool PTrackViewList::findSelectionStart(GSelection* selection, double& start, double& offset)
{
    if (!selection || selection->getKind() == PRangeSelection::kKind)
        return false;
    start = kNoStart;
    offset = 0.0;
    PTimeSnapper* snapper = snapperOf(*this);
    const bool shuffle = snapper && snapper->isShuffleMode();
    CmIterator* it = selection->newIterator();
    if (!it)
        return false;
    for (it->first(); !it->isDone(); it->next()) {
        CmObject* object = it->current();
        PTrackView* view = trackViewOf(object);
        MEditContext* context = view ? view->currentContext() : nullptr;
        if (!context)
            continue;
        auto* event = static_cast<MEvent*>(object);
        const double s = context->eventStartToGlobal(event);
        // The second test is needed for the first event, since no ordinary start is below the
        // marker. For events at 5 s and 3 s, start becomes 5 and then 3, and offset is taken anew
        // with it.
        if (s < start || start == kNoStart) {
            start = s;
            if (!shuffle) {
                offset = context->durationToGlobal(event, event->getSnapPoint());
                // A snap point outside the event is ignored, and the event then snaps by its
                // start.
                if (offset < 0.0 || offset > context->eventLengthToGlobal(event))
                    offset = 0.0;
            }
        }
    }
    delete it;
    return start > kNoStart;
}

// Gives the distance from the mouse to the place that has to snap, and leaves out alone when there
// is none. If start plus snap offset lies at pixel 350 and the mouse at 400, out.x becomes -50.
bool PTrackViewList::getDragOffset(const UPoint& mouse, UDragPack* pack, UPoint& out)
{
    GSelection* selection = getSelection();
    if (selection && selection->getKind() == PRangeSelection::kKind)
        return true;
    PTimeSnapper* snapper = snapperOf(*this);
    if (snapper && snapper->isShuffleMode()) {
        if (pack) {
            // The pack keeps its start in screen coordinates; the mouse is the list's.
            UPoint start = pack->getStartPoint();
            globalToLocal(start);
            out.x = start.x - mouse.x;
        }
        return true;
    }
    double start = 0.0, offset = 0.0;
    if (getTimeScale() && findSelectionStart(selection, start, offset)) {
        int32_t x = 0;
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, start + offset), x);
        out.x = x - mouse.x;
    }
    return true;
}

bool PTrackViewList::snapPoint(UPoint& point, CmObject* dragObject)
{
    PTimeSnapper* snapper = snapperOf(*this);
    PTimeScale* scale = getTimeScale();
    if (snapper && scale) {
        if (snapper->isShuffleMode()) {
            TTime t(gSecondsDomain, 0.0);
            scale->pixelToTime(point.x, t);
            // Uses the height as the mouse gave it, because the row is derived from it; point.y is
            // moved to the row's top only afterwards. If the time cannot be shuffled it comes back
            // unchanged.
            snapTime(t, point.y, dragObject, 0);
            scale->timeToPixel(t, point.x);
        } else {
            snapper->snapPoint(point.x, dragObject);
        }
    }
    if (getRowScale())
        point.y = rowTop(rowIndexAt(point.y));
    // A plain point over an event may move to the event's better split place (audio: a
    // zero crossing), on the time scale of the row it lies in.
    if (snapper && !dragObject && snapper->isZeroCrossingSnap()) {
        // Looked up with the already snapped point, so the event found is the one under the
        // landing place and not under the mouse.
        CmObject* object = getObjectAt(point);
        auto* event = dynamic_cast<MEvent*>(object);
        PTrackView* view = event ? trackViewOf(event) : nullptr;
        PTimeScale* rowScale = view ? view->getTimeScale() : nullptr;
        MEditContext* context = view ? view->currentContext() : nullptr;
        if (rowScale && context) {
            TTime t(gSecondsDomain, 0.0);
            rowScale->pixelToTime(point.x, t);
            double seconds = t.convertInto(gSecondsDomain);
            if (event->adjustSplitTime(*context, seconds))
                rowScale->timeToPixel(TTime(gSecondsDomain, seconds), point.x);
        }
    }
    return true;
}

// Shuffle mode works on a dragged pack and returns false when it finds no place for it. Otherwise
// the row at y does the snapping, or the list's own snapper if y is 0 or meets no row.
bool PTrackViewList::snapTime(TTime& time, int32_t y, CmObject* object, int32_t direction)
{
    PTimeSnapper* snapper = snapperOf(*this);
    if (snapper && snapper->isShuffleMode()) {
        GSelection* selection = getSelection();
        if (!object || !object->isA("UDragPack") || !selection || selection->getKind() != GSelection::kKindList)
            return false;
        auto* pack = static_cast<UDragPack*>(object);
        UPoint start = pack->getStartPoint();
        globalToLocal(start);
        int32_t delta = rowIndexAt(y) - rowIndexAt(start.y);
        // The pack moves by whole rows, counted from its top row. With the top at row 1 and the
        // mouse three rows up, delta is cut from -3 to -1 and the pack lands on row 0.
        const int32_t top = rowIndexAt(pack->getDragRect().top);
        if (top + delta < 0)
            delta = -top;
        PTrackView* source = getTrackView(top);
        if (!source)
            return false;
        PTrackView* destination = delta == 0 ? source : getTrackView(top + delta);
        if (destination && !sameDomain(destination->currentContext(), source->currentContext()))
            destination = nullptr;
        if (!destination)
            return false;
        // Only the source row's selected events decide the position, even when the selection
        // reaches over several rows.
        std::vector<MEvent*> moving;
        if (MAccessor* accessor = source->newEventAccessor(MAccessor::kRead)) {
            while (MEvent* event = accessor->next())
                if (selection->contains(event))
                    moving.push_back(event);
            accessor->release();
        }
        if (moving.empty())
            return false;
        MEditContext* context = destination->currentContext();
        TTime local;
        context->globalToLocalTime(time, local);
        // Serves only to compute the shuffle position in the destination's local time; nothing is
        // committed on it here.
        MEditTransaction transaction(currentRoot(), nullptr, true);
        local.setValue(transaction.shufflePosition(local.getValue(), *context, moving, true, true));
        context->localToGlobalTime(local, time);
        return true;
    }
    if (y != 0) {
        // The row expects a height relative to its own frame: 130 in the list becomes 30 for a row
        // whose top is at 100.
        if (PTrackView* view = trackViewAt(UPoint(0, y)))
            return view->snapTime(time, y - view->getFrame().top, object, direction);
    }
    if (snapper)
        snapper->snapTime(time, object, direction == 1 || direction == 2 ? direction : 0);
    // Snapping may reach back before the start of the time line, so negative results are raised to
    // 0.
    if (time.convertInto(gSecondsDomain) < 0.0)
        time = TTime(gSecondsDomain, 0.0);
    return true;
}

} // namespace lumetra
