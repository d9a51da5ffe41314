/*
 * Draws the events of one or more edit contexts along a time scale and finds them again by point,
 * rectangle or selection. Drawing and hit testing share a path: an accessor walks a context's
 * events, localWindow turns pixels into that context's local time to bound the walk, and
 * getEventRect, which a derived view has to supply, places the event. The view is also a dependent
 * of the transport and of its contexts' roots; update turns their notices into redraws, cursor
 * changes and locating. followRoots keeps the root links current, and the destructor undoes them
 * all.
 */
#include "editors/eventframework/MTimeView.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "editors/eventframework/MEventImage.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "transport/TGTransport.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// Releases an accessor when the walk over one context ends.
struct AccessorHold {
    explicit AccessorHold(MAccessor* a) : accessor(a) {}
    ~AccessorHold()
    {
        if (accessor)
            accessor->release();
    }
    // Not copyable, since two holds on one accessor would release it twice.
    AccessorHold(const AccessorHold&) = delete;
    AccessorHold& operator=(const AccessorHold&) = delete;
    MAccessor* accessor;
};

// Edges included, as a click on an event's outline hits it.
bool touches(const URect& r, const UPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The caller chooses the domain through out: the seconds are converted into the domain out already
// has, which stays as it was.
void setOut(TTime& out, double seconds) { out.setValue(TTime(gSecondsDomain, seconds).convertInto(out.getDomain())); }

MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }

} // namespace

MTimeView::MTimeView() { init(); }

MTimeView::MTimeView(const URect& frame, MEditContext* context, CmObject* model) : PTimeView(frame, nullptr)
{
    init();
    if (model)
        setObserved(model);
    if (context)
        addContext(context);
}

MTimeView::MTimeView(const URect& frame, const MEditContextHolder& holder)
    : PTimeView(frame, nullptr), MEditContextHolder(holder)
{
    init();
    // While the holder base is being copied, a virtual call cannot reach this class's
    // contextsChanged, so the roots are followed by hand once the view is constructed.
    followRoots();
}

// A copy shares the contexts, scale, flags and select tool option, but registers with the
// transport and the roots on its own account. The event image is not carried over; a copy that
// needs one has to be given it.
MTimeView::MTimeView(const MTimeView& other)
    : PTimeView(other.getFrame(), nullptr), MEditContextHolder(other), selectToolOption_(other.selectToolOption_)
{
    init();
    setViewerFlags(other.getViewerFlags());
    setTimeScale(other.getTimeScale());
    followRoots();
}

void MTimeView::init()
{
    // Paired with removeDependent in the destructor; each constructor runs init exactly once, so
    // one removal is enough.
    TGTransport::instance().addDependent(this);
    setManipulatorHook(&pressHook_);
}

MTimeView::~MTimeView()
{
    // The view must leave the transport and every followed root before it goes, or their next
    // notice would reach a destroyed object.
    TGTransport::instance().removeDependent(this);
    for (CmObject* root : roots_)
        root->removeDependent(this);
    roots_.clear();
    if (drawnRects_) {
        drawnRects_->removeAll();
        drawnRects_->release();
    }
    if (image_)
        image_->release();
}

// Creates the list of drawn rectangles on first call; later calls change nothing. Until it exists,
// noteDrawn and forgetDrawn do nothing, so a view that does not need the list pays nothing for it.
void MTimeView::ownedObjects()
{
    if (drawnRects_)
        return;
    drawnRects_ = new CmLinkedList();
    drawnRects_->setOwnershipMode(CmContainer::kModeOwned);
}

void MTimeView::contextsChanged() { followRoots(); }

// The view hears of every change of the roots of its contexts.
void MTimeView::followRoots()
{
    // Builds the new set first and then applies only the difference. With A and B followed and B
    // and C wanted, A is left, C is joined and B is not touched. Contexts that share a root enter
    // it once, so the view is registered once per root.
    std::vector<CmObject*> wanted;
    for (int32_t i = 0; i < countContexts(); ++i)
        if (MRoot* root = contextAt(i)->getRoot())
            if (std::find(wanted.begin(), wanted.end(), root) == wanted.end())
                wanted.push_back(root);
    for (CmObject* root : roots_)
        if (std::find(wanted.begin(), wanted.end(), root) == wanted.end())
            root->removeDependent(this);
    for (CmObject* root : wanted)
        if (std::find(roots_.begin(), roots_.end(), root) == roots_.end())
            root->addDependent(this);
    roots_ = std::move(wanted);
}

bool MTimeView::setCurrentContext(MEditContext* context)
{
    // The window title is refreshed only after the holder has accepted the change, and only if the
    // view has a unit controller with an editor behind it.
    if (!MEditContextHolder::setCurrentContext(context))
        return false;
    if (GEditUnitController* unit = getController())
        if (GEditController* editor = unit->getController())
            editor->updateWindowTitle();
    return true;
}

void MTimeView::setEventImage(MEventImage* image)
{
    // Setting the current image again must stop here: the release below could destroy the very
    // object about to be stored.
    if (image == image_)
        return;
    if (image_)
        image_->release();
    // Stored without a retain although the view releases it later, so the caller's reference
    // passes to the view.
    image_ = image;
}

const UColor& MTimeView::getSelectionColor() const
{
    // A function static, because the caller receives a reference that has to outlive the call.
    static const UColor colour(12);
    return colour;
}

const UColor& MTimeView::getAccentColor() const
{
    static const UColor colour(13);
    return colour;
}

// By default no event has a place, so this class by itself neither draws nor hits events. An
// override must answer false for an event it does not show and may rely on rect only being read
// after true.
bool MTimeView::getEventRect(MEvent*, MEditContext*, URect&, const MEventDisplay*) { return false; }

bool MTimeView::getDrawMargins(int32_t& left, int32_t& right) const
{
    left = kLeftMargin;
    right = kRightMargin;
    return true;
}

// Gives the local times, in seconds, that belong to two pixel columns of the view. The way leads
// from pixel to global time through the scale and from there through the context, so the same
// columns can give different values for different contexts. False without a scale, with local1 and
// local2 untouched.
bool MTimeView::localWindow(MEditContext* context, int32_t x1, int32_t x2, double& local1, double& local2) const
{
    PTimeScale* scale = getTimeScale();
    if (!scale)
        return false;
    TTime t1(gSecondsDomain, 0.0), t2(gSecondsDomain, 0.0);
    scale->pixelToTime(x1, t1);
    scale->pixelToTime(x2, t2);
    local1 = context->globalToLocal(t1.convertInto(gSecondsDomain));
    local2 = context->globalToLocal(t2.convertInto(gSecondsDomain));
    return true;
}

bool MTimeView::partStartLocal(MEditContext* context, double& start) const
{
    // Finds where the part begins, in the part's own local time. The part's position is known to
    // the parent context, so it is taken to global time there and brought back through this one.
    // False when a parent, part or track event is missing, or when the track does not carry the
    // kMuteBeforePartStart flag.
    MEditContext* parent = context->getParent();
    MEvent* track = context->getTrackEvent();
    MEvent* part = context->getEvent();
    if (!parent || !part || !track || !track->isA("MTrackEvent"))
        return false;
    if (!(static_cast<MTrackEvent*>(track)->getTrackFlags() & kMuteBeforePartStart))
        return false;
    start = context->globalToLocal(parent->eventStartToGlobal(part));
    return true;
}

void MTimeView::noteDrawn(const URect& rect)
{
    // The list owns its entries, hence a copy on the heap instead of the caller's rectangle.
    if (drawnRects_)
        drawnRects_->add(new URect(rect));
}

void MTimeView::forgetDrawn()
{
    if (drawnRects_)
        drawnRects_->removeAll();
}

// --- Drawing --------------------------------------------------------------------------------

void MTimeView::draw(const URect& area)
{
    URect rect = area;
    // An area without width would make every fill and overlap test come out empty; one extra
    // column keeps the redraw alive.
    if (rect.right == rect.left)
        rect.right += 1;
    UDrawPort port(this);
    drawBackdrop(port, rect);
    drawEvents(port, rect);
    drawOverlay(port, rect);
}

UBrush MTimeView::getBackdropBrush() const
{
    UScheme* scheme = getScheme();
    return scheme ? scheme->getBrush(SchemeElement::kWorkArea) : UBrush(UScheme::getDefaultColor(SchemeElement::kWorkArea));
}

// Paints from back to front: brush, hook, range selection, grid, content. The range selection
// therefore lies under the grid lines, and the events drawn later lie over all of it.
void MTimeView::drawBackdrop(UDrawDevice& port, const URect& area)
{
    port.setBrush(getBackdropBrush());
    port.fillRect(area);
    drawBackdropHook(port, area);
    GSelection* selection = getSelection();
    if (selection && selection->getKind() == PRangeSelection::kKind) {
        auto* range = static_cast<PRangeSelection*>(selection);
        URect rect;
        // The rectangle is remembered only when the range selection has one in this view;
        // otherwise the earlier value stays.
        if (range->getRect(this, rect)) {
            setRangeSelectionRect(rect);
            range->draw(port, area, getRangeSelectionBrush(), this);
        }
    }
    drawGrid(port, area);
    drawContent(port, area);
}

void MTimeView::drawOverlay(UDrawDevice&, const URect& area)
{
    drawMouseLine(area, getMouseLineX());
    drawCursor(area, getCursorX());
}

void MTimeView::drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                          const URect& drawRect, const URect& visibleRect, const MEventDisplay* display)
{
    if (image_)
        image_->drawEvent(event, context, port, eventRect, drawRect, visibleRect, display);
}

// The place for a derived view to supply a narrower or different walk for drawing. The area is not
// used here, and the caller releases what it gets.
MAccessor* MTimeView::newDrawAccessor(MEditContext* context, const URect&)
{
    return createEventIterator(MAccessor::kRead, context);
}

void MTimeView::drawEvents(UDrawDevice& port, const URect& area)
{
    URect visible;
    getVisibleRect(visible);
    URect drawRect = area;
    int32_t left = 0, right = 0;
    if (getDrawMargins(left, right)) {
        // Widens the area by the draw margins, so that an event whose image sticks out beyond its
        // time is still found when only that edge needs painting.
        drawRect.left -= left;
        drawRect.right += right;
    }
    const uint32_t flags = getViewerFlags();
    const bool step = flags & kStepMode;
    // Step mode takes precedence: with both flags set, the overlap flag has no effect.
    const bool overlap = !step && (flags & kOverlapMode);
    // Runs from the last context to the first, so context 0 is painted on top. findEventAt
    // searches from 0 upwards and so meets the topmost context first.
    for (int32_t index = countContexts() - 1; index >= 0; --index) {
        MEditContext* context = contextAt(index);
        AccessorHold hold(newDrawAccessor(context, drawRect));
        MAccessor* events = hold.accessor;
        if (!events)
            return;
        double local1 = 0.0, local2 = 0.0;
        if (!localWindow(context, drawRect.left, drawRect.right, local1, local2))
            return;
        URect rect;
        events->first();
        if (step) {
            while (MEvent* event = events->next()) {
                // next has moved the accessor on, so current is the event after this one. In step
                // mode an event reaches up to its successor: with starts at 1 and 5 and a window
                // from 3 to 4, the event at 1 is drawn because 5 lies beyond 3.
                MEvent* following = events->current();
                if ((!following || following->getStart() >= local1) && getEventRect(event, context, rect))
                    drawEvent(event, context, port, rect, drawRect, visible);
                // Tested after drawing, so the first event beyond the right edge still gets its
                // chance; its rectangle may reach back into the area.
                if (event->getStart() > local2)
                    break;
            }
        } else if (overlap) {
            std::vector<MEvent*> collected;
            collected.reserve(100);
            while (MEvent* event = events->next()) {
                if (event->getStart() >= local2)
                    break;
                // Events that end before the window are skipped without ending the walk, since a
                // later one may still reach into it.
                if (context->eventEndLocal(event) >= local1) {
                    if (collected.size() == collected.capacity())
                        collected.reserve(collected.size() + 100);
                    collected.push_back(event);
                }
            }
            // Layered: the higher priority is drawn later, on top; equals keep their order.
            std::stable_sort(collected.begin(), collected.end(),
                             [](const MEvent* x, const MEvent* y) { return x->getPriority() < y->getPriority(); });
            // Drawing waits until the whole window is collected, because the priority order can
            // differ from the order of the walk.
            for (MEvent* event : collected)
                if (getEventRect(event, context, rect) && rect.overlaps(drawRect)) {
                    drawEvent(event, context, port, rect, drawRect, visible);
                    noteDrawn(rect);
                }
        } else {
            double partStart = 0.0;
            // Determined once per context, as the part start is the same for all its events.
            const bool muteBefore = partStartLocal(context, partStart);
            while (MEvent* event = events->next()) {
                if (event->getStart() > local2)
                    break;
                if (context->eventEndLocal(event) < local1 || !getEventRect(event, context, rect) ||
                    !rect.overlaps(drawRect))
                    continue;
                // An event that begins before its part by more than the tolerance is shown as
                // muted although it is not muted itself. One that is already muted takes the
                // normal path and needs no display override.
                const bool early = muteBefore && event->getStart() < partStart &&
                                   partStart - event->getStart() > kPartStartTolerance && !event->isMuted();
                if (early) {
                    MEventDisplay display;
                    display.muted = true;
                    drawEvent(event, context, port, rect, drawRect, visible, &display);
                } else {
                    drawEvent(event, context, port, rect, drawRect, visible);
                }
                noteDrawn(rect);
            }
        }
        // The noted rectangles serve one context at a time; the next context starts with an empty
        // list.
        forgetDrawn();
    }
}

// Joins the changed ranges of all contexts into one band over the full height and updates it in a
// single call. Contexts whose node reports no change add nothing, and without a scale nothing
// happens.
void MTimeView::redrawChangedRanges()
{
    URect dirty;
    bool haveDirty = false, haveVisible = false;
    URect visible;
    int32_t left = 0, right = 0;
    getDrawMargins(left, right);
    PTimeScale* scale = getTimeScale();
    for (int32_t i = 0; i < countContexts() && scale; ++i) {
        MEditContext* context = contextAt(i);
        MDataNode* node = context->getNode();
        double start = 0.0, end = 0.0;
        if (!node || !node->getChangedRange(start, end))
            continue;
        int32_t x1 = 0, x2 = 0;
        scale->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start)), x1);
        scale->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(end)), x2);
        if (!haveVisible) {
            getVisibleRect(visible);
            haveVisible = true;
        }
        // The margins are added only to edges inside the visible part. With 0 to 800 visible,
        // margins of 10 and a change from 100 to 900, the band runs from 90 to 900 and is then cut
        // to 90 to 800.
        if (x1 > visible.left)
            x1 -= left;
        if (x2 < visible.right)
            x2 += right;
        URect band(x1, 0, x2, getHeight());
        if (!band.intersect(visible))
            continue;
        if (haveDirty)
            dirty.join(band);
        else
            dirty = band;
        haveDirty = true;
    }
    if (haveDirty && !dirty.isEmpty())
        update(dirty);
}

// --- Hit testing and geometry -----------------------------------------------------------------

bool MTimeView::findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context)
{
    // Cleared first, so both outputs are null whenever the answer is false.
    event = nullptr;
    context = nullptr;
    const bool overlap = !(getViewerFlags() & kStepMode) && (getViewerFlags() & kOverlapMode);
    for (int32_t index = 0; index < countContexts(); ++index) {
        MEditContext* candidateContext = contextAt(index);
        AccessorHold hold(createEventIterator(MAccessor::kRead, candidateContext));
        MAccessor* events = hold.accessor;
        double local1 = 0.0, local2 = 0.0;
        // One pixel to each side gives the point a width in time: a click at x = 50 looks at 49 to
        // 51.
        if (!events || !localWindow(candidateContext, point.x - 1, point.x + 1, local1, local2))
            continue;
        URect rect;
        events->first();
        if (overlap) {
            std::vector<MEvent*> collected;
            while (MEvent* e = events->next()) {
                // An event still being recorded cannot be hit.
                if (e->isRecording())
                    continue;
                if (candidateContext->eventEndLocal(e) >= local1 && e->getStart() <= local2)
                    collected.push_back(e);
                if (e->getStart() > local2)
                    break;
            }
            // Goes backwards, so of several events under the point the last one in the walk
            // answers.
            for (auto it = collected.rbegin(); it != collected.rend(); ++it)
                if (getEventRect(*it, candidateContext, rect) && touches(rect, point)) {
                    event = *it;
                    context = candidateContext;
                    break;
                }
        } else {
            while (MEvent* e = events->next()) {
                if (e->isRecording())
                    continue;
                bool candidate = candidateContext->eventEndLocal(e) >= local2;
                // A point event has no length that could carry it to the window, yet its image may
                // extend to the right. It stays a candidate until its successor starts before the
                // window's end.
                if (!candidate && e->isPointEvent()) {
                    MEvent* following = events->current();
                    candidate = !following || following->getStart() >= local2;
                }
                if (!candidate || !getEventRect(e, candidateContext, rect))
                    continue;
                // No break after a hit: a later event that also touches the point replaces the
                // earlier one. The walk ends when a rectangle begins to the right of the point.
                if (touches(rect, point)) {
                    event = e;
                    context = candidateContext;
                }
                if (rect.left > point.x)
                    break;
            }
        }
        if (event)
            return true;
    }
    return false;
}

CmObject* MTimeView::getObjectAt(const UPoint& where)
{
    MEvent* event = nullptr;
    MEditContext* context = nullptr;
    return findEventAt(where, event, context) ? event : nullptr;
}

bool MTimeView::collectObjectsInRect(const URect& area, CmContainer& list)
{
    bool added = false;
    for (int32_t index = 0; index < countContexts(); ++index) {
        MEditContext* context = contextAt(index);
        AccessorHold hold(createEventIterator(MAccessor::kRead, context));
        MAccessor* events = hold.accessor;
        double local1 = 0.0, local2 = 0.0;
        if (!events || !localWindow(context, area.left, area.right, local1, local2))
            return false;
        URect rect;
        events->first();
        while (MEvent* e = events->next()) {
            if (!e->isRecording()) {
                bool candidate = context->eventEndLocal(e) >= local1;
                if (!candidate && e->isPointEvent()) {
                    MEvent* following = events->current();
                    candidate = !following || following->getStart() >= local1;
                }
                // add stands first so that it runs for every event; with the operands swapped, the
                // first success would keep all further events out of the list.
                if (candidate && getEventRect(e, context, rect) && rect.overlaps(area))
                    added = list.add(e) || added;
            }
            // An event past the right edge is tested once before the walk ends, as its rectangle
            // may begin left of its time.
            if (e->getStart() > local2)
                break;
        }
    }
    return added;
}

bool MTimeView::getObjectRect(CmObject* object, URect& rect)
{
    if (!object || !object->isA("MEvent"))
        return false;
    auto* event = static_cast<MEvent*>(object);
    MEditContext* context = findContext(event);
    return context && getEventRect(event, context, rect);
}

bool MTimeView::getSelectionRect(GSelection* selection, URect& rect)
{
    // Kinds other than an object list, and a null selection, are left to the base class.
    if (!selection || selection->getKind() != GSelection::kKindList)
        return PTimeView::getSelectionRect(selection, rect);
    rect = URect();
    bool first = true;
    CmIterator* it = selection->newIterator();
    while (CmObject* object = it->next()) {
        URect one;
        if (getObjectRect(object, one)) {
            if (first)
                rect = one;
            else
                rect.join(one);
            first = false;
        }
    }
    delete it;
    // True even when no object had a rectangle; rect is then empty, so callers must check isEmpty,
    // as setSelectionDisplay does.
    return true;
}

// Answers the position that stands for an object, the current selection when object is null. A
// container is represented by the first element its iterator gives, which must be an event of one
// of this view's contexts.
bool MTimeView::getObjectStart(CmObject* object, TTime& time)
{
    if (!object)
        object = getSelection();
    if (!object)
        return false;
    if (object->isA("GSelection") && static_cast<GSelection*>(object)->getKind() == PRangeSelection::kKind) {
        TTime end(time.getDomain(), 0.0);
        rangeTimes(*static_cast<PRangeSelection*>(object), time, end);
        return true;
    }
    auto* container = dynamic_cast<CmContainer*>(object);
    if (!container)
        return false;
    CmIterator* it = container->newIterator();
    CmObject* first = it->next();
    // A second call to next tells whether the first object is alone. A single event answers its
    // snap point, several answer the start of the first.
    const bool only = first && !it->next();
    delete it;
    if (!first || !first->isA("MEvent"))
        return false;
    auto* event = static_cast<MEvent*>(first);
    MEditContext* context = findContext(event);
    if (!context || !hasContext(context))
        return false;
    setOut(time, only ? context->eventPositionToGlobal(event, event->getSnapPoint()) : context->eventStartToGlobal(event));
    return true;
}

bool MTimeView::getObjectRange(CmObject* object, TTime& start, TTime& end)
{
    if (!object)
        object = getSelection();
    auto* selection = dynamic_cast<GSelection*>(object);
    if (selection && selection->getKind() == PRangeSelection::kKind) {
        rangeTimes(*static_cast<PRangeSelection*>(selection), start, end);
        return true;
    }
    if (!selection || selection->getKind() != GSelection::kKindList)
        return false;
    // Starts at the largest double so that the first event always replaces it. Events at 2 to 4
    // and 3 to 7 give 2 to 7; elements that are no events or have no context here do not count.
    double first = std::numeric_limits<double>::max(), last = 0.0;
    bool counted = false;
    CmIterator* it = selection->newIterator();
    while (CmObject* element = it->next()) {
        if (!element->isA("MEvent"))
            continue;
        auto* event = static_cast<MEvent*>(element);
        MEditContext* context = findContext(event);
        if (!context)
            continue;
        first = std::min(first, context->eventStartToGlobal(event));
        last = std::max(last, context->eventEndToGlobal(event));
        counted = true;
    }
    delete it;
    if (!counted)
        return false;
    setOut(start, first);
    setOut(end, last);
    return true;
}

// Reads only the first and last event of each context instead of walking them all. False when no
// context has an event, with start and end untouched.
bool MTimeView::getContentRange(TTime& start, TTime& end)
{
    double first = std::numeric_limits<double>::max(), last = -std::numeric_limits<double>::max();
    bool counted = false;
    for (int32_t index = 0; index < countContexts(); ++index) {
        MEditContext* context = contextAt(index);
        AccessorHold hold(createEventIterator(MAccessor::kRead, context));
        MAccessor* events = hold.accessor;
        if (!events)
            continue;
        events->first();
        MEvent* head = events->current();
        if (!head)
            continue;
        events->last();
        MEvent* tail = events->current();
        first = std::min(first, context->eventStartToGlobal(head));
        // A point event at the end counts with its start, not with an end of its own.
        last = std::max(last, tail->isPointEvent() ? context->eventStartToGlobal(tail) : context->eventEndToGlobal(tail));
        counted = true;
    }
    if (!counted)
        return false;
    setOut(start, first);
    setOut(end, last);
    return true;
}

bool MTimeView::acceptsObject(CmObject* object) const
{
    MEditContext* context = currentContext();
    (void)object;
    // The object itself plays no part; what counts is whether the current context offers event
    // operations.
    return context && context->getEventOperations() != nullptr;
}

// --- Selection display ------------------------------------------------------------------------

void MTimeView::setSelectionDisplay(GSelection* selection, bool shown)
{
    setViewerFlag(kSelectionShown, shown);
    URect visible, rect;
    getVisibleRect(visible);
    if (getSelectionRect(selection, rect) && !rect.isEmpty()) {
        // One pixel is added on each side to include the outline. The checks keep the left edge
        // from going below 0 and the right edge from overflowing at the largest int32_t.
        if (rect.left > 0)
            rect.left -= 1;
        if (rect.right < std::numeric_limits<int32_t>::max())
            rect.right += 1;
        if (rect.intersect(visible))
            update(rect);
    }
}

void MTimeView::showSelection(GSelection* selection)
{
    if (!selection)
        selection = getSelection();
    if (!selection || selection->getKind() != GSelection::kKindList) {
        PTimeView::showSelection(selection);
        return;
    }
    setSelectionDisplay(selection, true);
}

void MTimeView::hideSelection(GSelection* selection)
{
    if (!selection)
        selection = getSelection();
    if (!selection || selection->getKind() != GSelection::kKindList) {
        PTimeView::hideSelection(selection);
        return;
    }
    setSelectionDisplay(selection, false);
    // The flag is down only while setSelectionDisplay runs; afterwards it is up again, ready for
    // the next selection.
    setViewerFlag(kSelectionShown, true);
}

// --- Mouse and notifications ------------------------------------------------------------------

bool MTimeView::onMouseDown(const UPoint& where)
{
    MEvent* event = nullptr;
    MEditContext* context = nullptr;
    // With several contexts, a press on an event of another context makes that context current
    // before the base handles the press, so the press already acts on the right one. A press on
    // empty space leaves the current context alone.
    if (countContexts() > 1 && findEventAt(where, event, context) && context != currentContext()) {
        UWindow* window = getWindow();
        const bool deferred = window && window->isUpdateDeferred();
        // Holds back painting so that the context change and the full invalidation appear as one
        // update.
        if (window)
            window->setUpdateDeferred(true);
        setCurrentContext(context);
        invalidateAll();
        if (window) {
            // Restores the earlier state. If updates were already deferred, whoever deferred them
            // is left to flush them; otherwise it is done here, before the press goes on.
            window->setUpdateDeferred(deferred);
            if (!deferred)
                window->handleUpdateEvent();
        }
    }
    return PTimeView::onMouseDown(where);
}

void MTimeView::locateToSelection()
{
    UWindow* window = getWindow();
    UController* application = UController::getController();
    if (!window || !application)
        return;
    UDesktop* desktop = application->getDesktop();
    // Several windows may show the same selection; only the active window or the front document
    // window may move the transport.
    if (application->getActiveWindow() != window && (!desktop || desktop->getFrontDocumentWindow() != window))
        return;
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    MTransportDeviceHook* device = transportDevice();
    if (device && getObjectRange(getSelection(), start, end))
        device->locate(start);
}

void MTimeView::update(CmObject* sender, int32_t hint)
{
    // A change of the current root needs only the changed ranges redrawn, so the base class does
    // not hear of it. Notices from other followed roots run through to the base at the end.
    if (sender && sender == currentRoot()) {
        redrawChangedRanges();
        return;
    }
    MTransportDeviceHook* device = transportDevice();
    GSelection* selection = getSelection();
    if (sender && sender == selection) {
        if (hint == 1 && selection->getKind() == GSelection::kKindList && device && device->isEditModeOn() &&
            device->isStopped())
            locateToSelection();
    } else if (sender == &TGTransport::instance()) {
        // Without a device the transport counts as stopped and not in edit mode, which leaves the
        // cursor shown.
        const bool editMode = device && device->isEditModeOn();
        const bool stopped = !device || device->isStopped();
        PTimeEditController* editor = getTimeEditController();
        // The cursor hides only when the transport is stopped in edit mode and the editor is not
        // previewing.
        const bool show = !stopped || !editMode || (editor && editor->isPreviewing());
        if (show != hasViewerFlag(kCursorVisible)) {
            URect visible;
            if (getVisibleRect(visible)) {
                // drawCursor runs with the flag up in both directions, when the cursor appears and
                // when it goes; the final state is set afterwards.
                setViewerFlag(kCursorVisible, true);
                drawCursor(visible, getCursorX());
            }
            setViewerFlag(kCursorVisible, show);
        }
        if (editMode) {
            // Remembers that the transport ran during edit mode, so the first notice after the
            // stop returns it to the selection once. Later notices while stopped find the flag
            // down and move nothing.
            if (!stopped) {
                setViewerFlag(kRanWhileEditing, true);
            } else if (hasViewerFlag(kRanWhileEditing)) {
                setViewerFlag(kRanWhileEditing, false);
                locateToSelection();
            }
        }
    }
    PTimeView::update(sender, hint);
}

void registerTimeViewEventClasses()
{
    registerClass<MTimeView>(PTimeView::classRecord(), &createDefaultInstance<MTimeView>);
}

} // namespace lumetra
