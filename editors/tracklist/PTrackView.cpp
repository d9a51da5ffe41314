/*
 * Draws one track's events as boxes along the timeline and answers geometry and selection
 * questions for that row. Selection, scale factor and tool option come from the parent time view,
 * so the rows act on one shared selection. Event times go from the edit context's local time to
 * project seconds and then through the time scale to pixels. update paints the parent's
 * background, the row and the parent's overlay in one step. An entry, once set, decides which
 * track event the row stands for; otherwise the context does.
 */
#include "editors/tracklist/PTrackView.h"

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"

#include <algorithm>
#include <limits>

namespace lumetra {

namespace {
constexpr int32_t kEventColour = 3;
constexpr int32_t kSelectedColour = 1;
bool gDrawRowLines = false;

int32_t pixelOf(PTimeScale* scale, double seconds)
{
    int32_t x = 0;
    scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
    return x;
}
} // namespace

PTrackView::PTrackView(MTrackEvent* track, MEditContext* context)
    : MTimeView(URect(0, 0, kDefaultWidth, kDefaultHeight), context, track ? track->getNode() : nullptr)
{
    setViewerFlag(kSelectionShown, true);
}

PTrackView::PTrackView(const PTrackView& other) : MTimeView(other), entry_(other.entry_)
{
    // The copied pointer needs a reference of its own, since the destructor releases one.
    if (entry_)
        entry_->retain();
    if (CmObject* observed = other.getObserved())
        setObserved(observed);
}

PTrackView::~PTrackView()
{
    if (entry_) {
        // The entry forgets this view first, while the reference held here still keeps the entry
        // alive.
        entry_->removeView(this);
        entry_->release();
        entry_ = nullptr;
    }
}

// Only the reference changes hands here. Adding the view to the entry's views or taking it out is
// the caller's step, as addTrackView and removeTrackView in the list do.
void PTrackView::setEntry(PTrackListEntry* entry)
{
    if (entry == entry_)
        return;
    if (entry)
        entry->retain();
    if (entry_)
        entry_->release();
    entry_ = entry;
}

MTrackEvent* PTrackView::getTrackEvent() const
{
    if (entry_)
        return entry_->getTrackEvent();
    MEditContext* context = currentContext();
    MEvent* event = context ? context->getEvent() : nullptr;
    return event && event->isTrackEvent() ? static_cast<MTrackEvent*>(event) : nullptr;
}

MTimeView* PTrackView::parentTimeView() const
{
    UView* parent = getParent();
    return parent && parent->isA("MTimeView") ? static_cast<MTimeView*>(parent) : nullptr;
}

MEditContext* PTrackView::getContextFor(MEvent* event)
{
    MEditContext* current = currentContext();
    // A null parent node is ruled out first, so an event in no node never matches a context that
    // has none.
    if (event && current && event->getParentNode() && event->getParentNode() == current->getNode())
        return current;
    if (MTimeView* parent = parentTimeView())
        return parent->findContext(event);
    return current;
}

void PTrackView::setDrawRowLines(bool on) { gDrawRowLines = on; }
bool PTrackView::isDrawRowLines() { return gDrawRowLines; }

void PTrackView::requestListRefresh()
{
    UView* parent = getParent();
    if (parent && parent->isA("PTrackViewList"))
        static_cast<PTrackViewList*>(parent)->setViewerFlag(kRefreshPending, true);
}

GSelection* PTrackView::getSelection()
{
    MTimeView* parent = parentTimeView();
    return parent ? parent->getSelection() : nullptr;
}

bool PTrackView::update(const URect& area)
{
    if (!isShown())
        return true;
    if (isUpdateDeferred()) {
        invalidate(area);
        return true;
    }
    URect visible;
    if (!getVisibleRect(visible))
        return true;
    URect clipped = area;
    clipped.intersect(visible);
    if (clipped.isEmpty())
        return true;
    MTimeView* parent = parentTimeView();
    if (!parent) {
        PTimeView::update(clipped);
        return true;
    }
    // The parent's area of this rectangle, so that its background, these events and its
    // cursor reach the screen together.
    URect outer = clipped;
    // A row framed at top 50 with its bounds at 0 turns its own 2..20 into the parent's 52..70.
    outer.offset(getFrame().left + getBounds().left, getFrame().top + getBounds().top);
    UDrawPort parentPort(parent, new UOffscreen(parent, outer), &outer, 0);
    parent->drawBackdrop(parentPort, outer);
    {
        // The inner block ends this row's port before the parent draws its overlay, so the overlay
        // lands on top of the events.
        UDrawPort port(this);
        drawBackdrop(port, clipped);
        drawEvents(port, clipped);
    }
    parent->drawOverlay(parentPort, outer);
    return true;
}

void PTrackView::drawBackdrop(UDrawDevice& port, const URect& area)
{
    if (!gDrawRowLines)
        return;
    // The last pixel line inside the view: 24 at the default height of 25.
    const int32_t bottom = getHeight() - 1;
    port.setPenColor(kTopLineColour);
    port.moveTo(UPoint(area.left, 0));
    port.lineTo(UPoint(area.right, 0));
    port.setPenColor(kBottomLineColour);
    port.moveTo(UPoint(area.left, bottom));
    port.lineTo(UPoint(area.right, bottom));
}

void PTrackView::drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                           const URect& drawRect, const URect& visibleRect, const MEventDisplay* display)
{
    if (getEventImage()) {
        MTimeView::drawEvent(event, context, port, eventRect, drawRect, visibleRect, display);
        return;
    }
    const bool highlighted = hasViewerFlag(kSelectionShown) && event->isSelected();
    port.setBrushColor(highlighted ? kSelectedColour : kEventColour);
    port.fillRect(eventRect);
}

bool PTrackView::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display)
{
    PTimeScale* scale = getTimeScale();
    if (!event || !event->isA("MEvent") || !context || !scale)
        return false;
    // A display's start, given in the context's local time, replaces the event's own without
    // touching the event; the length still comes from the event. At the default height the box
    // runs from 2 to 23.
    const double start = display && display->start ? context->localToGlobal(*display->start)
                                                   : context->eventStartToGlobal(event);
    const double end = start + context->eventLengthToGlobal(event);
    rect = URect(pixelOf(scale, start), kEventInset, pixelOf(scale, end), getHeight() - kEventInset);
    return true;
}

bool PTrackView::selectedSpan(GSelection* selection, double& start, double& end)
{
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    if (!selection || !node)
        return false;
    // Opposite extremes, so the first selected event sets both ends. When none is found they stay
    // in the outputs, which is why callers look at the answer before using them.
    start = std::numeric_limits<double>::max();
    end = std::numeric_limits<double>::lowest();
    bool any = false;
    MAccessor* events = createEventIterator(MAccessor::kRead, context);
    if (!events)
        return false;
    events->first();
    while (MEvent* event = events->next()) {
        if (!selection->contains(event))
            continue;
        any = true;
        start = std::min(start, context->eventStartToGlobal(event));
        end = std::max(end, context->eventEndToGlobal(event));
    }
    events->release();
    return any;
}

bool PTrackView::getSelectionRect(GSelection* selection, URect& rect)
{
    if (!selection)
        selection = getSelection();
    PTimeScale* scale = getTimeScale();
    double start = 0.0, end = 0.0;
    if (scale && selectedSpan(selection, start, end)) {
        const int32_t left = pixelOf(scale, start);
        const int32_t right = pixelOf(scale, end);
        // A span whose two ends fall on the same pixel counts as no rectangle: 100..100 answers
        // false.
        if (left < right) {
            rect = URect(left, 0, right, getHeight());
            return true;
        }
    }
    rect = URect();
    return false;
}

bool PTrackView::getSelectionTimeRange(GSelection* selection, TTime& start, TTime& end)
{
    if (!selection)
        selection = getSelection();
    if (!selection)
        return false;
    if (selection->getKind() == PRangeSelection::kKind)
        return getObjectRange(selection, start, end);
    double first = 0.0, last = 0.0;
    if (!selectedSpan(selection, first, last))
        return false;
    start = TTime(gSecondsDomain, first);
    end = TTime(gSecondsDomain, last);
    return first <= last;
}

bool PTrackView::getRangeSelectionRect(URect& rect)
{
    UView* parentView = getParent();
    if (!parentView || !parentView->isA("PTimeView"))
        return false;
    auto* parent = static_cast<PTimeView*>(parentView);
    GSelection* selection = parent->getSelection();
    if (!selection || selection->getKind() != PRangeSelection::kKind)
        return false;
    URect outer;
    if (!parent->getRangeSelectionRect(outer))
        return false;
    auto* range = static_cast<PRangeSelection*>(selection);
    if (UScale* rows = range->getRowScale()) {
        int32_t row = 0;
        // Looks up the row two pixels below the frame's top, inside the row rather than on the
        // edge it shares with the row above.
        if (!rows->getRowAt(getFrame().top + 2, row) || !range->includesTrack(row))
            return false;
    }
    // From the parent's coordinates to the row's: with the row's left at 10, 120..200 becomes
    // 110..190.
    rect = URect(outer.left - getFrame().left, 0, outer.right - getFrame().left, getHeight());
    return true;
}

double PTrackView::getScaleFactor() const
{
    MTimeView* parent = parentTimeView();
    return parent ? parent->getScaleFactor() : MTimeView::getScaleFactor();
}

int32_t PTrackView::getSelectToolOption() const
{
    MTimeView* parent = parentTimeView();
    return parent ? parent->getSelectToolOption() : MTimeView::getSelectToolOption();
}

// The position plays no part. Without a context or its event operations nothing is accepted, while
// a missing track event does not count as locked.
bool PTrackView::acceptObject(const UPoint&, CmObject* object)
{
    MTrackEvent* track = getTrackEvent();
    MEditContext* context = currentContext();
    MEventOperations* operations = context ? context->getEventOperations() : nullptr;
    return object && !(track && track->isLocked()) && operations && operations->accepts(object);
}

CmObject* PTrackView::create(CmObject* track, CmObject* context)
{
    // Both arguments arrive untyped from the component manager, so their classes are checked
    // before the casts. The caller owns the new view.
    if (!track || !track->isA("MTrackEvent") || !context || !context->isA("MEditContext"))
        return nullptr;
    return new PTrackView(static_cast<MTrackEvent*>(track), static_cast<MEditContext*>(context));
}

} // namespace lumetra
