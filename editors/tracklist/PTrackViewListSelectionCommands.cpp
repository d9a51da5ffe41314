// The track view list's selection commands ("Select All", "Select None", "Select All on
// Tracks", "Select in Loop") and the row by row hiding and showing of its object selection
// that brackets every change of it.

#include "editors/tracklist/PTrackViewList.h"

#include <algorithm>
#include <vector>

#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MModelServices.h"
#include "model/MTrackEvent.h"
#include "transport/TTime.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// 48 hours: the earliest start that Select All of a range begins from.
constexpr double kLatestStart = 172800.0;

// Walks the events a row's holder lists (in start order) with their context.
template <class Visit>
bool forEachListed(PTrackView* view, Visit&& visit)
{
    // A row without a context or an accessor gives false and the visitor never runs. The callers
    // here ignore that result, so such a row counts as one that lists nothing.
    MEditContext* context = view->currentContext();
    MAccessor* accessor = context ? view->newEventAccessor(MAccessor::kRead, context) : nullptr;
    if (!accessor)
        return false;
    while (MEvent* event = accessor->next())
        if (!visit(event, *context))
            break;
    // Reached when the list runs out and also when the visitor ends the walk early, so the
    // accessor is released either way.
    accessor->release();
    return true;
}

// A point event ends where it starts: one at 7 s gives 7, while an event from 7 to 9 s gives 9.
double globalEnd(MEvent* event, const MEditContext& context)
{
    return event->isPointEvent() ? context.eventStartToGlobal(event) : context.eventEndToGlobal(event);
}

// Keeps events that are still recording out of the object selections built below.
bool isSelectable(const MEvent* event) { return !event->isRecording(); }

// The first and last listed event's global start and end; false when the row lists none.
bool listedSpan(PTrackView* view, double& first, double& last)
{
    // The two results are written only once an event is met. On false they hold what the caller
    // put there, so the return value has to be tested first.
    bool any = false;
    forEachListed(view, [&](MEvent* event, const MEditContext& context) {
        if (!any)
            first = context.eventStartToGlobal(event);
        last = globalEnd(event, context);
        any = true;
        return true;
    });
    return any;
}

// Appends to the list without clearing it, so that the events of several rows can be gathered in
// one vector.
void collectSelectable(PTrackView* view, std::vector<MEvent*>& out)
{
    forEachListed(view, [&](MEvent* event, const MEditContext&) {
        if (isSelectable(event))
            out.push_back(event);
        return true;
    });
}

} // namespace

// --- Showing and hiding ---------------------------------------------------------------------

void PTrackViewList::hideSelection(GSelection* selection)
{
    navigationMode_ = 0;
    if (!selection)
        selection = getSelection();
    // The row by row path serves object selections only. A range selection, or none at all, goes
    // to the base view and no row is touched.
    if (!selection || rangeOf(selection)) {
        MTimeView::hideSelection(selection);
        return;
    }
    if (views_.empty())
        return;
    if (UWindow* window = getWindow())
        window->handleUpdateEvent();
    URect visible;
    getVisibleRect(visible);
    for (PTrackView* view : views_) {
        // Rows scrolled out of view have nothing on screen to take away, so only those that meet
        // the visible area are asked to hide.
        if (view->getFrame().overlaps(visible))
            view->hideSelection(selection);
        view->setViewerFlag(kSelectionShown, true);
    }
    setViewerFlag(kRefreshPending, true);
}

// Called once the selection has changed, with null standing for the list's current one. As in
// hideSelection, a range is left to the base view.
void PTrackViewList::showSelection(GSelection* selection)
{
    navigationMode_ = 0;
    if (!selection)
        selection = getSelection();
    if (!selection || rangeOf(selection)) {
        MTimeView::showSelection(selection);
        return;
    }
    if (views_.empty())
        return;
    // Depends on the notifying state at the time of the call, so a caller that silences the
    // selection has to restore it before showing.
    if (selection->isNotifying())
        setViewerFlag(kRefreshPending, true);
    if (UWindow* window = getWindow())
        window->handleUpdateEvent();
    URect visible;
    getVisibleRect(visible);
    for (PTrackView* view : views_) {
        if (view->getFrame().overlaps(visible))
            view->showSelection(selection);
        else
            view->setViewerFlag(kSelectionShown, true);
    }
}

// --- Selection commands ------------------------------------------------------------------------

TTime PTrackViewList::rangeTimeOf(PRangeSelection& range, double seconds)
{
    // The seconds are converted into the range's own domain first; for a relative range,
    // absoluteToRelative then adjusts that value with the absolute time at hand.
    const TTime global(gSecondsDomain, seconds);
    TTime time(range.getDomain(), global.convertInto(range.getDomain()));
    if (range.isRelative())
        absoluteToRelative(global, time);
    return time;
}

// With query set nothing changes: 1 means the command can run, -1 that it cannot. Select None is
// offered only for a filled selection, yet running it on an empty one still returns 1.
int32_t PTrackViewList::selectAllOrNone(bool all, bool query)
{
    GSelection* selection = getSelection();
    if (!selection)
        return -1;
    if (!all) {
        if (query)
            return selection->isEmpty() ? -1 : 1;
        hideSelection(selection);
        selection->removeAll();
        showSelection(selection);
        return 1;
    }
    if (views_.empty())
        return -1;
    PRangeSelection* range = rangeOf(selection);
    if (!range) {
        if (query) {
            for (PTrackView* view : views_) {
                bool listed = false;
                // The visitor sets the flag and returns false, which ends the walk at the row's
                // first event.
                forEachListed(view, [&](MEvent*, const MEditContext&) { return !(listed = true); });
                if (listed)
                    return 1;
            }
            return -1;
        }
        // One announcement for the whole set rather than one per event.
        const bool notifying = selection->isNotifying();
        selection->setNotifying(false);
        for (PTrackView* view : views_)
            forEachListed(view, [&](MEvent* event, const MEditContext&) {
                if (isSelectable(event))
                    selection->add(event);
                return true;
            });
        // Has to come before showSelection, which requests a refresh only from a notifying
        // selection. A selection that was silent on entry stays silent.
        selection->setNotifying(notifying);
        showSelection(selection);
        return 1;
    }
    if (query)
        return 1;
    hideSelection(selection);
    // Spans all rows first; the loop then takes out those that list no events. Of three rows with
    // an empty middle one, rows 0 and 2 remain.
    range->setTracks(0, int32_t(views_.size()) - 1);
    // The bounds start crossed so that the rows can pull them into place: rows covering 4 to 10 s
    // and 2 to 8 s give 2 to 10 s.
    double earliest = kLatestStart;
    double latest = 0.0;
    for (int32_t row = 0; row < int32_t(views_.size()); ++row) {
        double first = 0.0, last = 0.0;
        if (!listedSpan(views_[size_t(row)], first, last)) {
            range->removeTrack(row);
            continue;
        }
        range->addTrack(row);
        earliest = std::min(earliest, first);
        latest = std::max(latest, last);
    }
    // When all rows are empty, latest is still 0 and the range keeps its former times.
    if (latest > 0.0)
        range->setRange(rangeTimeOf(*range, earliest), rangeTimeOf(*range, latest));
    showSelection(selection);
    return 1;
}

// Works on the row given by the TrackView attribute or, without one, on the rows whose tracks are
// selected. The second form needs an object selection and returns -1 for a range.
int32_t PTrackViewList::selectAllOnTracks(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    if (views_.empty() || !selection)
        return -1;
    PRangeSelection* range = rangeOf(selection);
    CmObject* named = action ? action->getAttribute("TrackView") : nullptr;
    const int32_t namedRow = named ? rowOf(dynamic_cast<PTrackView*>(named)) : -1;
    std::vector<MEvent*> collected;
    if (!named) {
        if (range)
            return -1;
        bool any = false;
        for (PTrackView* view : views_) {
            MTrackEvent* track = view->getTrackEvent();
            MDataNode* node = track ? track->getNode() : nullptr;
            if (!track || !track->isSelected() || !node || node->getEventCount() == 0)
                continue;
            if (query)
                return 1;
            any = true;
            collectSelectable(view, collected);
        }
        // Leaves before anything is cleared, so the old selection survives a call that finds no
        // selected track with events.
        if (!any)
            return -1;
    } else {
        if (query)
            return 1;
        if (range) {
            if (namedRow < 0)
                return 1;
            hideSelection(selection);
            double first = 0.0, last = 0.0;
            if (!listedSpan(views_[size_t(namedRow)], first, last))
                range->setPixelRange(0, 0);
            else
                range->setRange(rangeTimeOf(*range, first), rangeTimeOf(*range, last));
            range->setTracks(namedRow, namedRow);
            showSelection(selection);
            return 1;
        }
        if (namedRow >= 0)
            collectSelectable(views_[size_t(namedRow)], collected);
    }
    if (!selection->isEmpty()) {
        hideSelection(selection);
        selection->removeAll();
    }
    for (MEvent* event : collected)
        selection->add(event);
    showSelection(selection);
    return 1;
}

int32_t PTrackViewList::selectTimeSpan(const TTime& from, const TTime& to, bool query)
{
    GSelection* selection = getSelection();
    if (!selection)
        return -1;
    // Hiding comes first because the rows are handed the selection itself, and after removeAll it
    // would no longer name the objects to hide.
    if (!query && !selection->isEmpty()) {
        hideSelection(selection);
        selection->removeAll();
    }
    if (PRangeSelection* range = rangeOf(selection)) {
        if (query)
            return 1;
        range->setFlag(PRangeSelection::kAllTracks, true);
        range->setRange(from, to);
        if (!views_.empty())
            range->setTracks(0, int32_t(views_.size()) - 1);
    } else {
        const double lo = from.convertInto(gSecondsDomain);
        const double hi = to.convertInto(gSecondsDomain);
        bool any = false;
        for (PTrackView* view : views_) {
            forEachListed(view, [&](MEvent* event, const MEditContext& context) {
                // Overlapping the span is enough, touching it is not. For 4 to 8 s, an event from
                // 3 to 5 is taken, while events from 2 to 4 and from 8 to 9 are passed over.
                if (!isSelectable(event) || context.eventStartToGlobal(event) >= hi || globalEnd(event, context) <= lo)
                    return true;
                any = true;
                if (!query)
                    selection->add(event);
                // Selecting goes through the whole row; a query stops at its first hit.
                return !query;
            });
            if (any && query)
                return 1;
        }
        if (query)
            return -1;
    }
    showSelection(selection);
    return 1;
}

// Always ends with a range selection: a current one is reused, and any other kind is emptied and
// replaced by a new one. A span that is empty or reversed is refused before anything changes.
bool PTrackViewList::selectTimeRange(const TTime& from, const TTime& to, bool allTracks)
{
    if (views_.empty() || !(from.convertInto(gSecondsDomain) < to.convertInto(gSecondsDomain)))
        return false;
    GSelection* selection = getSelection();
    PRangeSelection* range = rangeOf(selection);
    if (selection)
        hideSelection(selection);
    if (!range) {
        if (selection)
            selection->removeAll();
        range = new PRangeSelection(this, getRowScale());
        range->setCollectObjects(true);
        setSelection(range);
    }
    const int32_t last = int32_t(views_.size()) - 1;
    // A range that already has tracks keeps them unless allTracks is set. A negative first track
    // means it has none, and it then gets every row.
    const bool everyRow = allTracks || range->firstTrack() < 0;
    range->setFlag(PRangeSelection::kAllTracks, everyRow);
    range->setRange(from, to);
    if (everyRow)
        range->setTracks(0, last);
    showSelection(range);
    return true;
}

int32_t PTrackViewList::selectInLoop(GAction*, bool query)
{
    MTransportDeviceHook* transport = MModelServices::instance().transportDevice;
    if (views_.empty() || !transport)
        return -1;
    const TTime left = transport->getLocator(MTransportDeviceHook::kLeftLocatorTag);
    const TTime right = transport->getLocator(MTransportDeviceHook::kRightLocatorTag);
    // Locators that coincide or are reversed enclose no time, so the command is unavailable; both
    // at 8 s gives -1.
    if (left.convertInto(gSecondsDomain) >= right.convertInto(gSecondsDomain))
        return -1;
    return selectTimeSpan(left, right, query);
}

} // namespace lumetra
