/*
 * Works out and draws what a drag over the track view list shows: a marker at the pointer, the
 * dragged events at their new places, or a bar for each row. Every drawOutline empties the
 * caller's rectangle, then sets it to the area covered; with draw false it only measures. The move
 * feedback and the row markers take their shift from columnOffset and rowOffset, and rowBounds
 * turns rows into rectangles. Times from different rows are compared and shifted in global
 * seconds, because each row has its own context and local units.
 */
#include "editors/tracklist/PTrackListDragFeedback.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "transport/TTime.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// Relaxed access is enough, as no other data depends on this value.
std::atomic<int32_t> gMarkerWidth{PTrackViewInsertMarker::kMinWidth};

// An empty side is skipped, so a union begun with URect() takes the first real rectangle as it is
// instead of stretching to the origin.
URect joined(const URect& a, const URect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    URect r = a;
    r.join(b);
    return r;
}

bool holds(GSelection* selection, MEvent* event)
{
    return selection && event && selection->contains(event);
}

// The selected events of a row's current context, in start order.
std::vector<MEvent*> selectedOf(PTrackView* row, GSelection* selection)
{
    std::vector<MEvent*> events;
    if (!row || !selection)
        return events;
    // The accessor belongs to this function and is released after the walk; a row that gives none
    // yields an empty list.
    if (MAccessor* accessor = row->newEventAccessor(MAccessor::kRead)) {
        while (MEvent* event = accessor->next())
            if (holds(selection, event))
                events.push_back(event);
        accessor->release();
    }
    return events;
}

// A row without a context matches nothing, and domains of the same id still differ when their
// periods do.
bool sameDomain(PTrackView* a, PTrackView* b)
{
    MEditContext* ca = a ? a->currentContext() : nullptr;
    MEditContext* cb = b ? b->currentContext() : nullptr;
    if (!ca || !cb)
        return false;
    const TTimeDomain& da = ca->getDomain();
    const TTimeDomain& db = cb->getDomain();
    return da.getId() == db.getId() && da.getPeriod() == db.getPeriod();
}

bool noModifierHeld()
{
    UController* application = UController::getController();
    return !application || application->getModifiers() == 0;
}

} // namespace

std::tuple<int32_t, int32_t, double> MDragRecordKey::key(const MDragRecord& record)
{
    MEvent* event = record.event;
    if (!event)
        return {0, 0, record.start};
    // Only MIDI events have a key; their vertical position is it.
    const int32_t key = event->isA("MMidiEvent") ? event->getVertical() : 0;
    // The start is the record's copy, not the event's present one, so the order does not follow a
    // later change of the event's start.
    return {key, event->getPriority(), record.start};
}

// --- Shared part ------------------------------------------------------------------------

PTrackListDragFeedback::PTrackListDragFeedback(PTrackViewList* list, UDragPack* drag)
    : GDropFeedback(list, drag), list_(list)
{
}

// The base class is asked to measure only. A drag rectangle starting at 120 with an outline at 150
// gives 30.
int32_t PTrackListDragFeedback::columnOffset(UDragPack* drag)
{
    if (!drag)
        return 0;
    URect outline;
    GDropFeedback::drawOutline(drag, outline, false);
    return outline.left - drag->getDragRect().left;
}

int32_t PTrackListDragFeedback::rowOffset(UDragPack* drag) const
{
    if (!drag || !list_)
        return 0;
    UPoint start = drag->getStartPoint();
    list_->globalToLocal(start);
    const int32_t from = list_->rowIndexAt(start.y);
    const int32_t to = list_->rowIndexAt(getPosition().y);
    if (from < 0 || to < 0)
        return 0;
    int32_t offset = to - from;
    const int32_t top = list_->rowIndexAt(drag->getDragRect().top);
    // The topmost dragged row may not pass row 0. Grabbed at row 3 with its top in row 1 and moved
    // to row 0, the drag asks for -3 but gets -1. There is no such bound at the bottom, so callers
    // can meet rows past the last.
    if (top >= 0 && top + offset < 0)
        offset = -top;
    return offset;
}

// A row ends where the next begins, so rowTop is also asked for the row after it. A negative row
// gives an empty rectangle, which callers skip.
URect PTrackListDragFeedback::rowBounds(int32_t row, int32_t left, int32_t right) const
{
    if (!list_ || row < 0)
        return URect();
    return URect(left, list_->rowTop(row), right, list_->rowTop(row + 1));
}

// --- Insert marker -----------------------------------------------------------------------

int32_t PTrackViewInsertMarker::getMarkerWidthSetting() { return gMarkerWidth.load(std::memory_order_relaxed); }

// Stored as given; the lower bound is applied when the marker is measured.
void PTrackViewInsertMarker::setMarkerWidthSetting(int32_t width)
{
    gMarkerWidth.store(width, std::memory_order_relaxed);
}

void PTrackViewInsertMarker::drawOutline(UDragPack* drag, URect& rect, bool draw)
{
    rect = URect();
    PTrackViewList* list = getList();
    if (!list || !drag)
        return;
    const UPoint& at = getPosition();
    const int32_t row = list->rowIndexAt(at.y);
    const int32_t width = std::max(getMarkerWidthSetting(), kMinWidth);
    // The halves round differently so that odd widths keep their size: 5 at column 100 gives 98 to
    // 103. A position in no row shows the marker in row 0.
    rect = rowBounds(row < 0 ? 0 : row, at.x - width / 2, at.x + (width + 1) / 2);
    if (!draw || rect.isEmpty())
        return;
    UDrawPort port(list);
    port.setBrush(UBrush(kColor));
    port.fillRect(rect);
}

// --- Move feedback -----------------------------------------------------------------------

void PTrackViewMoveFeedback::collect()
{
    // Set before the early return, so a drag without a selection is not searched again at each
    // outline.
    collected_ = true;
    PTrackViewList* list = getList();
    GSelection* selection = list ? list->getSelection() : nullptr;
    if (!selection)
        return;
    for (int32_t row = 0; row < list->countTrackViews(); ++row) {
        PTrackView* view = list->getTrackView(row);
        for (MEvent* event : selectedOf(view, selection))
            records_.add(MDragRecord{event, event->getStart(), view, row});
    }
}

void PTrackViewMoveFeedback::drawOutline(UDragPack* drag, URect& rect, bool draw)
{
    rect = URect();
    PTrackViewList* list = getList();
    if (!list || !drag)
        return;
    const int32_t dx = columnOffset(drag);
    const int32_t rows = rowOffset(drag);
    if (!collected_)
        collect();
    if (records_.isEmpty())
        return;

    // The earliest start moved by the outline's columns gives every event's move.
    double earliest = std::numeric_limits<double>::max();
    for (int32_t i = 0; i < records_.getCount(); ++i) {
        const MDragRecord& record = records_.at(i);
        if (MEditContext* context = record.view ? record.view->currentContext() : nullptr)
            earliest = std::min(earliest, context->localToGlobal(record.start));
    }
    double delta = 0.0;
    int32_t x = 0;
    TTime moved(gSecondsDomain, earliest);
    // Only the earliest event goes through pixels; the others share its delta and keep their
    // spacing. At 0.1 s a pixel, 2 s at pixel 20 with dx 30 lands on 5 s, so an event at 4 s shows
    // at 7 s. If a conversion fails, the delta stays 0 and only the rows change.
    if (earliest != std::numeric_limits<double>::max() && list->timeToPixel(TTime(gSecondsDomain, earliest), x) &&
        list->pixelToTime(x + dx, moved))
        delta = moved.convertInto(gSecondsDomain) - earliest;

    std::unique_ptr<UDrawPort> port(draw ? new UDrawPort(list) : nullptr);
    URect visible;
    list->getVisibleRect(visible);
    for (int32_t i = 0; i < records_.getCount(); ++i) {
        const MDragRecord& record = records_.at(i);
        PTrackView* view = record.view;
        MEditContext* context = view ? view->currentContext() : nullptr;
        if (!context || !record.event)
            continue;
        MEventDisplay display;
        // The delta is in seconds, so it is added between the two conversions, not to the local
        // start.
        display.start = context->globalToLocal(context->localToGlobal(record.start) + delta);
        URect eventRect;
        if (!view->getEventRect(record.event, context, eventRect, &display))
            continue;
        const URect& frame = view->getFrame();
        // The event's rectangle gives only the columns, counted from its row's frame; top and
        // bottom come from the target row.
        const URect target = rowBounds(record.row + rows, frame.left + eventRect.left, frame.left + eventRect.right);
        if (target.isEmpty())
            continue;
        rect = joined(rect, target);
        if (!port)
            continue;
        // The flags are up only around drawEvent and must be lowered again, or later drawing of
        // this view would still see them.
        view->setViewerFlag(kDrawingFlag, true);
        view->setViewerFlag(kRowChangeFlag, rows != 0);
        view->drawEvent(record.event, context, *port, target, visible, visible, &display);
        view->setViewerFlag(kDrawingFlag, false);
        view->setViewerFlag(kRowChangeFlag, false);
    }
    // An empty result has to stay empty; the margins below would make it report an area where
    // nothing was drawn.
    if (rect.isEmpty())
        return;
    rect.left -= 10;
    rect.right += 2;
    rect.bottom += 1;
}

// --- Row markers -------------------------------------------------------------------------

void PTrackViewRowMarkers::drawOutline(UDragPack* drag, URect& rect, bool draw)
{
    rect = URect();
    PTrackViewList* list = getList();
    if (!list || !drag)
        return;
    const int32_t dx = columnOffset(drag);
    const int32_t rows = rowOffset(drag);
    const URect& dragged = drag->getDragRect();
    const int32_t first = std::max(0, list->rowIndexAt(dragged.top));
    // The bottom edge is exclusive: with 20-pixel rows, a rectangle from 0 to 40 ends in row 1,
    // not row 2. The inner max keeps a rectangle of no height in its top row.
    const int32_t last = std::max(first, list->rowIndexAt(std::max(dragged.top, dragged.bottom - 1)));
    const int32_t x = dragged.left + dx;
    // Inverted, so that drawing a bar twice takes it away again.
    std::unique_ptr<UDrawPort> port(draw ? new UDrawPort(list) : nullptr);
    const auto mark = [&](const URect& bar) {
        if (bar.isEmpty())
            return;
        rect = joined(rect, bar);
        if (port)
            port->invertRect(bar);
    };
    // The first row's bar follows the outline directly, whether or not that row has selected
    // events; the rows below work out their own column.
    mark(rowBounds(first + rows, x - 1, x + 1));

    GSelection* selection = list->getSelection();
    const bool fit = noModifierHeld();
    for (int32_t row = first + 1; row <= last; ++row) {
        PTrackView* source = list->getTrackView(row);
        PTrackView* target = list->getTrackView(row + rows);
        const std::vector<MEvent*> events = selectedOf(source, selection);
        if (events.empty())
            continue;
        // Stays 0 when there is no target row, so that bar stands at column 0.
        int32_t at = 0;
        if (target) {
            if (!sameDomain(source, target))
                continue;
            MEditContext* from = source->currentContext();
            MEditContext* to = target->currentContext();
            double earliest = std::numeric_limits<double>::max();
            for (MEvent* event : events)
                earliest = std::min(earliest, from->localToGlobal(event->getStart()));
            int32_t column = 0;
            TTime time(gSecondsDomain, earliest);
            // The call overwrites time with the shifted time, which the placement below starts
            // from.
            if (!list->timeToPixel(time, column) || !list->pixelToTime(column + dx, time))
                continue;
            MEditTransaction placement(list->currentRoot());
            const double local = to->globalToLocal(time.convertInto(gSecondsDomain));
            // The position goes in and comes back in the target context's local units, hence the
            // conversion to global seconds before it becomes a column. Holding any modifier turns
            // the last argument off for all rows.
            const double placed = placement.shufflePosition(local, *to, events, true, fit);
            if (!list->timeToPixel(TTime(gSecondsDomain, to->localToGlobal(placed)), at))
                continue;
        }
        mark(rowBounds(row + rows, at - 1, at + 1));
    }
}

} // namespace lumetra
