// The event viewer's selection operations, its narrowed accessors and its action dispatch.

#include "editors/eventframework/MEventViewer.h"

#include <cstring>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MEventSelection.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PColorController.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UColorSet.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

bool named(const GAction* action, const char* name) { return std::strcmp(action->getName().text(), name) == 0; }

PRangeSelection* asRange(GSelection* selection)
{
    // The kind alone decides the static cast, so any selection that reports PRangeSelection::kKind
    // has to be one. Null and other kinds give null.
    return selection && selection->getKind() == PRangeSelection::kKind ? static_cast<PRangeSelection*>(selection)
                                                                        : nullptr;
}

bool isEventSelection(GSelection* selection) { return selection && selection->getKind() == GSelection::kKindList; }

double seconds(const TTime& time) { return time.convertInto(gSecondsDomain); }

// Each accessor gets filters of its own: an accessor opened while another is walked (a
// snap inside a walk) must not narrow the first one's events.
class PartRangeFilter final : public MEventFilter {
public:
    PartRangeFilter(MEventFilter* inner, double start, double end) : inner_(inner), start_(start), end_(end) {}
    bool accept(MEvent* event) override
    {
        if (inner_ && !inner_->accept(event))
            return false;
        // Touching the part's start counts, touching its end does not: with a part from 4 to 8, an
        // event at 2 with length 2 is accepted and one at 8 is refused.
        return event->getStart() < end_ && event->getStart() + event->getLength() >= start_;
    }

private:
    MEventFilter* inner_;
    double start_, end_;
};

// Holds references to the view and the range, so an accessor carrying this filter has to be
// released before either goes away.
class LaneFilter final : public MEventFilter {
public:
    LaneFilter(MEventFilter* inner, const MEventViewer& view, const PRangeSelection& range)
        : inner_(inner), view_(view), range_(range)
    {
    }
    bool accept(MEvent* event) override
    {
        if (inner_ && !inner_->accept(event))
            return false;
        return range_.includesTrack(view_.laneOfKey(event->getVertical()));
    }

private:
    MEventFilter* inner_;
    const MEventViewer& view_;
    const PRangeSelection& range_;
};

// One accessor over every context in turn.
template <class F>
bool forEachContext(MEventViewer& view, int32_t mode, F&& f)
{
    // The answer tells whether the accessors could be opened, not whether f saw all contexts: f
    // returning false ends the walk and still gives true. Each accessor is released after its
    // call, so f must not keep it.
    for (int32_t i = 0; i < view.countContexts(); ++i) {
        MEditContext* context = view.contextAt(i);
        MAccessor* accessor = view.newEventAccessor(mode, context);
        if (!accessor)
            return false;
        const bool go = f(context, accessor);
        accessor->release();
        if (!go)
            break;
    }
    return true;
}

// Copies the members out, because adding to or removing from an event selection empties the list
// its iterator walks. Callers such as stepSelection can then change the selection and still use
// the vector. Objects that are not events are left out, and a null selection gives an empty
// vector.
std::vector<MEvent*> selectedEvents(GSelection* selection)
{
    std::vector<MEvent*> events;
    if (!selection)
        return events;
    CmIterator* it = selection->newIterator();
    if (!it)
        return events;
    while (CmObject* object = it->next())
        if (auto* event = dynamic_cast<MEvent*>(object))
            events.push_back(event);
    delete it;
    return events;
}

} // namespace

// --- Construction -------------------------------------------------------------------------

MEventViewer::MEventViewer() = default;

MEventViewer::MEventViewer(const URect& frame, MEditContext* context, CmObject* model)
    : MTimeView(frame, context, model)
{
    initViewer();
}

MEventViewer::MEventViewer(const URect& frame, const MEditContextHolder& holder) : MTimeView(frame, holder)
{
    initViewer();
}

MEventViewer::MEventViewer(const MEventViewer& other) : MTimeView(other), options_(other.options_) {}

// Run by the two constructors that take a frame, not by the default or the copy constructor.
void MEventViewer::initViewer()
{
    setViewerFlag(kSelectionShown, true);
    setViewerFlag(kTakesUnitTool, true);
    setWantsFocus(true);
}

void registerEventViewerClass()
{
    registerClass<MEventViewer>(MTimeView::classRecord(), &createDefaultInstance<MEventViewer>);
}

// --- The view -----------------------------------------------------------------------------

void MEventViewer::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == currentRoot()) {
        // A change of the root matters here only if a node of one of the contexts reports a
        // changed range that is not empty. Otherwise the update ends below without reaching the
        // base class.
        bool pending = false;
        for (int32_t i = 0; i < countContexts() && !pending; ++i) {
            MDataNode* node = contextAt(i)->getNode();
            double start = 0.0, end = 0.0;
            pending = node && node->getChangedRange(start, end) && end > start;
        }
        if (!pending)
            return;
        // Works once: the option is cleared by the first pending change it swallows, so the next
        // one is handled as usual. Changes that touch none of this view's nodes don't use it up.
        if (hasOption(kIgnoreNextChange)) {
            setOption(kIgnoreNextChange, false);
            return;
        }
        // Only an existing selection: a change creates none. An event selection's member
        // list is stale; a range's collected contents are.
        GSelection* selection = peekSelection();
        if (PRangeSelection* range = asRange(selection))
            range->invalidateObjects();
        else if (selection)
            selection->update(this, 1);
    } else if (sender && sender == currentContext()) {
        GSelection* selection = peekSelection();
        // Hint 1 from the owner makes MEventSelection drop its count and list. A range selection
        // is left alone when the context changes.
        if (isEventSelection(selection))
            selection->update(this, 1);
    }
    MTimeView::update(sender, hint);
}

void MEventViewer::onDetached(UView* parent)
{
    if (GSelection* selection = peekSelection()) {
        // Notifying goes off first, so that clearing the selection stays quiet while the view is
        // being removed. For an event selection this clears the flags on the events themselves, so
        // other views of the same events lose the selection as well.
        selection->setNotifying(false);
        selection->removeAll();
    }
    MTimeView::onDetached(parent);
}

GSelection* MEventViewer::createSelection()
{
    setViewerFlag(kSelectionShown, true);
    GTool* tool = getTool();
    // Selection kinds are bits, and a tool that supports ranges gets a range selection; any other
    // tool, or none, leads to an event selection. With kNoLanes the range has no row scale, and
    // anyEvent then skips its track check.
    if (tool && (tool->getSelectionKinds() & PRangeSelection::kKind)) {
        auto* range = new PRangeSelection(this, hasOption(kNoLanes) ? nullptr : getRowScale());
        range->setCollectObjects(true);
        return range;
    }
    return new MEventSelection(this, this);
}

void MEventViewer::setTool(GTool* tool)
{
    MTimeView::setTool(tool);
    // Range tools may drag their content only where range edits are not switched off.
    if (auto* range = dynamic_cast<PRangeSelectTool*>(tool); range && !hasOption(kNoRangeEdits))
        range->setToolFlag(PRangeSelectTool::kDragAndDrop, true);
}

CmObject* MEventViewer::createSelectionPackage(GSelection* selection)
{
    return selection ? copyToMatrix(*selection, false) : nullptr;
}

void MEventViewer::prepareAccessor(MAccessor* accessor, MEditContext* context)
{
    if (!accessor || !context)
        return;
    // The part's bounds are known in the parent's time and the events in this context's, so both
    // bounds are converted by way of global time. A context without a parent or a part event keeps
    // its accessor unfiltered.
    MEditContext* parent = context->getParent();
    MEvent* part = context->getEvent();
    if (!parent || !part)
        return;
    const double start = context->globalToLocal(parent->eventStartToGlobal(part));
    const double end = context->globalToLocal(parent->eventEndToGlobal(part));
    accessor->adoptFilter(std::make_shared<PartRangeFilter>(accessor->getFilter(), start, end));
}

void MEventViewer::restrictToRangeLanes(MAccessor* accessor)
{
    PRangeSelection* range = asRange(peekSelection());
    // Nothing is narrowed without a range selection, with kNoLanes, or when values don't grow down
    // and the largest key is negative. The new filter wraps the accessor's present one, so the
    // part bounds from prepareAccessor stay in force.
    if (!accessor || !range || hasOption(kNoLanes) || (!hasOption(kValuesGrowDown) && getMaxKey() < 0))
        return;
    accessor->adoptFilter(std::make_shared<LaneFilter>(accessor->getFilter(), *this, *range));
}

// --- Selection operations -----------------------------------------------------------------

void MEventViewer::selectEvent(MEvent* event, bool select)
{
    GSelection* selection = getSelection();
    if (!event || !selection)
        return;
    // A range can only grow here: deselecting an event, or naming one outside the view's contexts,
    // leaves it unchanged.
    if (PRangeSelection* range = asRange(selection)) {
        MEditContext* context = findContext(event);
        if (!select || !context)
            return;
        TTime start(range->getDomain(), 0.0), end(range->getDomain(), 0.0);
        start.setTime(TTime(gSecondsDomain, context->eventStartToGlobal(event)));
        end.setTime(TTime(gSecondsDomain, context->eventEndToGlobal(event)));
        range->extendTo(start, end);
        return;
    }
    if (select)
        selection->add(event);
    else
        selection->remove(event);
}

bool MEventViewer::anyEvent(bool selectedOnly, bool (MEvent::*predicate)() const)
{
    // With selectedOnly false the contexts are searched up to the first match, and a null
    // predicate accepts any event. With selectedOnly true the selection is only peeked at, so
    // asking creates none, and a null predicate asks whether something is selected.
    if (!selectedOnly) {
        bool found = false;
        forEachContext(*this, MAccessor::kRead, [&](MEditContext*, MAccessor* accessor) {
            accessor->first();
            while (MEvent* event = accessor->next())
                if (!predicate || (event->*predicate)()) {
                    found = true;
                    return false;
                }
            return true;
        });
        return found;
    }
    GSelection* selection = peekSelection();
    if (!selection || selection->isEmpty())
        return false;
    if (!predicate) {
        // A range with a row scale counts only if it covers at least one track or carries
        // kAllTracks; without a row scale, lanes play no part.
        if (PRangeSelection* range = asRange(selection))
            return !range->getRowScale() || range->countTracks() > 0 || range->hasFlag(PRangeSelection::kAllTracks);
        return true;
    }
    for (MEvent* event : selectedEvents(selection))
        if ((event->*predicate)())
            return true;
    return false;
}

double MEventViewer::snapGlobalTime(double global, int32_t y, CmObject* snapArgument)
{
    // Times at or before zero become 0, and a time that can't be snapped comes back unchanged.
    if (global <= 0.0)
        return 0.0;
    TTime time(gSecondsDomain, global);
    if (!snapTime(time, y, snapArgument, 0))
        return global;
    return seconds(time);
}

int32_t MEventViewer::selectAll(bool all)
{
    GSelection* selection = getSelection();
    if (!selection)
        return 0;
    // Notifications are off during the change, so a large selection is shown once at the end
    // instead of being announced event by event. Any path added below has to reach the call that
    // turns them on again. The answer is 0 when a context gave no accessor, otherwise 1.
    selection->setNotifying(false);
    if (!all)
        hideSelection(selection);
    int32_t answer = 1;
    if (PRangeSelection* range = asRange(selection)) {
        if (!all) {
            range->removeAll();
        } else {
            bool any = false;
            double first = 0.0, last = 0.0;
            // Takes the start of the first and the end of the last event in accessor order from
            // each context, and widens first and last to the outermost values. Contexts spanning 2
            // to 10 and 1 to 6 seconds give 1 to 10. Empty contexts add nothing.
            const bool opened = forEachContext(*this, MAccessor::kRead, [&](MEditContext* context, MAccessor* a) {
                a->first();
                MEvent* head = a->next();
                if (!head)
                    return true;
                a->last();
                MEvent* tail = a->current();
                if (!tail)
                    tail = head;
                const double s = context->eventStartToGlobal(head);
                const double e = tail->getLength() > 0.0 ? context->eventEndToGlobal(tail)
                                                         : context->eventStartToGlobal(tail);
                first = any ? std::min(first, s) : s;
                last = any ? std::max(last, e) : e;
                any = true;
                return true;
            });
            if (!opened) {
                answer = 0;
            } else if (any) {
                // Reached only if some context held an event; with none, the old range stays and
                // the answer is still 1.
                TTime a(range->getDomain(), 0.0), b(range->getDomain(), 0.0);
                toRange(*range, TTime(gSecondsDomain, first), a);
                toRange(*range, TTime(gSecondsDomain, last), b);
                range->setRange(a, b);
                // Rows are numbered from 0, so 12 rows are selected as 0 to 11. A scale without
                // rows leaves the tracks as they were.
                if (UScale* rows = range->getRowScale(); rows && rows->getCount() > 0)
                    range->setTracks(0, rows->getCount() - 1);
            }
        }
    } else if (!all) {
        selection->removeAll();
    } else {
        const bool opened = forEachContext(*this, MAccessor::kRead, [&](MEditContext*, MAccessor* a) {
            a->first();
            while (MEvent* event = a->next())
                selection->add(event);
            return true;
        });
        if (!opened)
            answer = 0;
    }
    selection->setNotifying(true);
    if (all && answer)
        showSelection(selection);
    return answer;
}

int32_t MEventViewer::selectInLoop(bool query)
{
    MTransportDeviceHook* transport = MModelServices::instance().transportDevice;
    if (!transport)
        return -1;
    double left = seconds(transport->getLocator(MTransportDeviceHook::kLeftLocatorTag));
    double right = seconds(transport->getLocator(MTransportDeviceHook::kRightLocatorTag));
    // The loop is narrowed to the data being edited: locators at 4 and 12 with data from 6 to 10
    // give 6 to 10. If the loop lies wholly outside the data, left is no longer below right and
    // the answer is -1, the same as without a transport.
    if (auto* unit = dynamic_cast<MEditUnitController*>(getController())) {
        TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        if (unit->getDataStart(start))
            left = std::max(left, seconds(start));
        if (unit->getDataEnd(end))
            right = std::min(right, seconds(end));
    }
    if (!(left < right))
        return -1;
    GSelection* selection = getSelection();
    if (!selection)
        return 0;
    if (!query && !selection->isEmpty()) {
        selection->setNotifying(false);
        hideSelection(selection);
        selection->removeAll();
    }
    if (PRangeSelection* range = asRange(selection)) {
        if (query)
            return 1;
        TTime a(range->getDomain(), 0.0), b(range->getDomain(), 0.0);
        toRange(*range, TTime(gSecondsDomain, left), a);
        toRange(*range, TTime(gSecondsDomain, right), b);
        range->setRange(a, b);
    } else {
        bool found = false;
        forEachContext(*this, MAccessor::kRead, [&](MEditContext* context, MAccessor* a) {
            a->first();
            while (MEvent* event = a->next()) {
                const double start = context->eventStartToGlobal(event);
                const double end = context->eventEndToGlobal(event);
                // Touching a locator is enough: with locators at 4 and 8, an event from 2 to 4 and
                // one starting at 8 are both taken.
                if (left <= end && start <= right) {
                    found = true;
                    if (query)
                        return false;
                    selection->add(event);
                }
                // Ends the walk of this context only, relying on the accessor to hand out events
                // in start order; the next context is still searched.
                if (start > right)
                    break;
            }
            return true;
        });
        if (query)
            return found ? 1 : 0;
    }
    selection->setNotifying(true);
    showSelection(selection);
    return 1;
}

PRangeSelection* MEventViewer::asRangeSelection(GSelection* selection) { return asRange(selection); }

void MEventViewer::toRange(const PRangeSelection& range, const TTime& time, TTime& out)
{
    // Counterpart of toAbsolute: selectAll and selectInLoop compute absolute seconds and pass them
    // through here before setRange, so that a relative range receives relative values.
    if (range.isRelative())
        absoluteToRelative(time, out);
    else
        out.setTime(time);
}

void MEventViewer::toAbsolute(const PRangeSelection& range, const TTime& value, TTime& out)
{
    if (range.isRelative())
        relativeToAbsolute(value, out);
    else
        out.setTime(value);
}

void MEventViewer::reveal(MEvent* event) { scrollToObject(event, true, true); }

void MEventViewer::stepSelection(bool forward, bool extend)
{
    GSelection* selection = peekSelection();
    if (hasOption(kNoHorizontalSteps) || !isEventSelection(selection))
        return;
    MAccessor* accessor = newEventAccessor(MAccessor::kRead, currentContext());
    if (!accessor)
        return;
    const std::vector<MEvent*> members = selectedEvents(selection);
    if (members.empty()) {
        accessor->first();
        if (MEvent* first = accessor->next()) {
            selection->add(first);
            reveal(first);
            onEventStepped(first);
            showSelection(selection);
        }
        accessor->release();
        return;
    }
    // The neighbour of an event in accessor order, optionally skipping selected ones.
    const auto neighbour = [&](MEvent* from, bool after, bool unselectedOnly) -> MEvent* {
        // An event this accessor can't be placed on has no neighbour. The next or previous call
        // that follows only moves off the event itself, so its result is dropped; the loop then
        // starts with the event beside it.
        accessor->setCurrent(from);
        if (accessor->current() != from)
            return nullptr;
        if (after) {
            accessor->next();
            while (MEvent* event = accessor->next())
                if (!unselectedOnly || !event->isSelected())
                    return event;
        } else {
            accessor->previous();
            while (MEvent* event = accessor->previous())
                if (!unselectedOnly || !event->isSelected())
                    return event;
        }
        return nullptr;
    };
    MEvent* first = members.front();
    MEvent* last = members.back();
    if (!extend) {
        if (MEvent* target = neighbour(forward ? last : first, forward, false)) {
            selection->setNotifying(false);
            hideSelection(selection);
            selection->removeAll();
            selection->add(target);
            reveal(target);
            onEventStepped(target);
            selection->setNotifying(true);
            showSelection(selection);
        }
        accessor->release();
        return;
    }
    // kExtendAtEnd tells which end moves. It is set anew when one event is selected or the
    // selection was not extended by keys; otherwise it is kept, so reversing the direction shrinks
    // the selection. From B, forward adds C and backward then drops C; from B, backward adds A and
    // forward then drops A.
    if (members.size() == 1 || !hasOption(kExtendedByKeys))
        setOption(kExtendAtEnd, forward);
    MEvent* added = nullptr;
    MEvent* dropped = nullptr;
    MEvent* edge = nullptr;
    if (forward) {
        if (hasOption(kExtendAtEnd)) {
            added = neighbour(last, true, true);
        } else {
            // Dropping happens only with kExtendedByKeys set and at least two members, because the
            // step above otherwise turns the move into an addition. A single selected event is
            // therefore not taken out. edge is the event left at the moving end.
            dropped = first;
            edge = members.size() > 1 ? members[1] : nullptr;
        }
    } else if (!hasOption(kExtendAtEnd)) {
        added = neighbour(first, false, true);
    } else {
        dropped = last;
        edge = members.size() > 1 ? members[members.size() - 2] : nullptr;
    }
    accessor->release();
    if (!added && !dropped)
        return;
    // Updates are held back while the selection, the scroll position and the views change
    // together. The matching call with false has to be reached on every path from here.
    UWindow* window = getWindow();
    if (window)
        window->setUpdateDeferred(true);
    if (dropped) {
        selection->remove(dropped);
        reveal(dropped);
    }
    if (added) {
        selection->add(added);
        reveal(added);
        onEventStepped(added);
    } else if (edge) {
        onEventStepped(edge);
    }
    if (GEditUnitController* unit = getController())
        unit->invalidateViews();
    showSelection(selection);
    update(selection, 1);
    if (window)
        window->setUpdateDeferred(false);
    setOption(kExtendedByKeys, true);
}

int32_t MEventViewer::deleteEvents(GAction* action, bool query)
{
    static const char* kDescription = "Delete";
    auto* controller = getTimeEditController();
    auto* snapper = controller ? dynamic_cast<PTimeSnapper*>(controller->getSnapper()) : nullptr;
    const bool shuffle = snapper && snapper->isShuffle();
    // An action that carries an object deletes just that event, whatever is selected, and a query
    // for it is answered with -1 without looking at the event.
    if (CmObject* object = action ? action->getAttribute("Object") : nullptr) {
        if (query)
            return -1;
        auto* event = dynamic_cast<MEvent*>(object);
        MEditContext* context = event ? findContext(event) : nullptr;
        if (!event || !context || !event->canRemove())
            return 0;
        MEditTransaction transaction(currentRoot(), nullptr, shuffle);
        if (!transaction.removeEvent(event, *context, false))
            return 0;
        transaction.attachToAction(action, kDescription);
        selectEvent(event, false);
        return 1;
    }
    if (query)
        return anyEvent(true, &MEvent::canRemove) ? 1 : 0;
    GSelection* selection = peekSelection();
    if (!isEventSelection(selection))
        return 0;
    MEditCandidateList candidates;
    // Candidates are gathered into a list of their own first, because the loop below deselects
    // events and so changes the selection it would otherwise be walking.
    if (!collectEditCandidates(candidates, *selection))
        return 0;
    MEditTransaction transaction(currentRoot(), nullptr, shuffle);
    bool removed = false;
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        MContext* context = candidates.getContext(i);
        if (!event || !context || !event->canRemove())
            continue;
        // Deselected before the removal, so flag and count are updated while the event still
        // belongs to its context.
        selection->remove(event);
        // The removal stands on the left of the ||: the other way round, the first success would
        // skip all later removals.
        removed = transaction.removeEvent(event, *context, false) || removed;
    }
    if (!removed)
        return 0;
    transaction.commitWithAction(action, kDescription);
    return 1;
}

bool MEventViewer::snapDragPoint(int32_t& y, CmObject* source)
{
    auto* drag = dynamic_cast<UDragPack*>(source);
    if (drag && drag->isSource(this) && !hasOption(kNoLanes)) {
        const URect& outline = drag->getDragRect();
        UPoint start = drag->getStartPoint();
        globalToLocal(start);
        // The move is counted in lanes from where the drag began: from the outline's top with
        // kPlacesVertically, else from the start point of the mouse. A drag flagged kHorizontal
        // uses the same position for both, which gives a delta of 0.
        const int32_t from = (getViewerFlags() & kPlacesVertically) ? outline.top : start.y;
        const int32_t current = (drag->getFlags() & UDragPack::kHorizontal) ? from : y;
        int32_t laneFrom = 0, laneNow = 0;
        if (!yToKey(from, laneFrom))
            return true;
        // No lane under the mouse: the outline stays on its rows.
        int32_t delta = yToKey(current, laneNow) ? laneNow - laneFrom : 0;
        // The lane under the outline's top stays at 0 or above, the one under its bottom
        // edge at most one past the largest key.
        int32_t top = 0, bottom = 0;
        // With the outline's top in lane 1, a move of -3 would give -2, so delta becomes -1. At
        // the other end, with a largest key of 10 and the bottom edge in lane 9, a move of 4 would
        // give 13, above the limit of 11, so delta becomes 2.
        if (yToKey(outline.top, top) && top + delta < 0)
            delta = -top;
        if (getMaxKey() >= 0 && yToKey(outline.bottom, bottom) && bottom + delta > getMaxKey() + 1)
            delta = getMaxKey() + 1 - bottom;
        keyToY(laneFrom + delta, y);
        return true;
    }
    // Drags from elsewhere, and views without lanes, are placed by y alone: it moves to the
    // position of its lane, or to 0 when it lies in none.
    int32_t lane = 0;
    if (yToKey(y, lane))
        keyToY(lane, y);
    else
        y = 0;
    return true;
}

int32_t MEventViewer::collectRangeEvents(CmContainer& list)
{
    PRangeSelection* range = asRange(peekSelection());
    if (!range)
        return 0;
    TTime a(gSecondsDomain, 0.0), b(gSecondsDomain, 0.0);
    toAbsolute(*range, range->getStart(), a);
    toAbsolute(*range, range->getEnd(), b);
    const double start = seconds(a), end = seconds(b);
    const bool stepMode = (getViewerFlags() & kStepMode) != 0;
    const bool opened = forEachContext(*this, MAccessor::kRead, [&](MEditContext* context, MAccessor* accessor) {
        restrictToRangeLanes(accessor);
        const double from = context->globalToLocal(start), to = context->globalToLocal(end);
        accessor->first();
        while (MEvent* event = accessor->next()) {
            if (event->isRecording())
                continue;
            const double s = event->getStart();
            // In step mode the start alone decides, with both ends included; otherwise the event
            // must overlap the range by more than an edge. For a range from 4 to 8, an event
            // starting at 8 is taken only in step mode, and one from 2 to 4 in neither.
            const bool inside = stepMode ? from <= s && s <= to : from < s + event->getLength() && s < to;
            if (inside)
                list.add(event);
            // Relies on start order: once an event starts behind the range, nothing later in this
            // context can match.
            if (s > to)
                break;
        }
        return true;
    });
    return opened ? 1 : 0;
}

// --- Actions ------------------------------------------------------------------------------

int32_t MEventViewer::selectionAnswer() const
{
    // Peeks, so that asking for a menu state creates no selection. The cast is needed because
    // peekSelection is not const.
    GSelection* selection = const_cast<MEventViewer*>(this)->peekSelection();
    return selection && !selection->isEmpty() ? 1 : 0;
}

bool MEventViewer::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("Redraw Events")) {
        redrawChangedRanges();
        setMessageAnswer(message, 1);
        return true;
    }
    if (!message->isID(kActionPerform) && !message->isID(kActionQuery)) {
        if (message->is("Move Events Prepare")) {
            setMessageAnswer(message, -1);
            return true;
        }
        return MTimeView::handleMessage(message);
    }
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action) {
        setMessageAnswer(message, -1);
        return true;
    }
    const int32_t answer = dispatchAction(action, message, message->isID(kActionQuery));
    // kPassOn hands the message to the base class without setting an answer here. Any other value
    // is stored as the answer, and only 0 makes this return false, so -1 also counts as handled.
    if (answer == kPassOn)
        return MTimeView::handleMessage(message);
    setMessageAnswer(message, answer);
    return answer != 0;
}

int32_t MEventViewer::dispatchAction(GAction* action, FMessage* message, bool query)
{
    // The event operations come first and can take over any action by answering nonzero; a 0 lets
    // the handling below go on.
    if (MEventOperations* operations = getEventOperations(nullptr))
        if (const int32_t handled = operations->performAction(this, action, message))
            return handled;
    const char* category = action->getCategory().text();
    if (std::strcmp(category, "Edit") == 0)
        return editCategory(action, query);
    if (std::strcmp(category, "Nudge") == 0) {
        if (!hasOption(kOffersNudge))
            return 0;
        GSelection* selection = getSelection();
        if (asRange(selection))
            return nudgeRangeSelection(action, query);
        return eventEditOperation(action, query, selection);
    }
    if (std::strcmp(category, "Color") == 0)
        return colorAction(action, message, query);
    if (std::strcmp(category, "Navigate") == 0)
        return navigate(action, query);
    return kPassOn;
}

int32_t MEventViewer::editCategory(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    if (named(action, "Select All")) {
        if (!query)
            selectAll(true);
        return 1;
    }
    if (named(action, "Select None")) {
        if (query)
            return selectionAnswer();
        selectAll(false);
        return 2;
    }
    if (named(action, "Select in Loop"))
        return selectInLoop(query);
    const bool loop = named(action, "Loop Selection");
    if (loop || named(action, "Locate Selection")) {
        if (query)
            return selectionAnswer();
        TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        if (selection && getObjectRange(selection, start, end))
            if (MTransportDeviceHook* transport = MModelServices::instance().transportDevice) {
                if (loop)
                    transport->setLocators(start, end, false);
                else
                    transport->locate(start);
            }
        return 1;
    }
    static constexpr struct {
        const char* name;
        int32_t mode;
    } kMutes[] = {{"Mute Objects", kMute}, {"Unmute Objects", kUnmute}, {"Mute/Unmute Objects", kToggleMute}};
    for (const auto& mute : kMutes)
        if (named(action, mute.name))
            return muteObjects(action, mute.mode, query);
    if (named(action, "Open"))
        return openObjects(action, query);
    if (named(action, "Lock") || named(action, "Unlock")) {
        if (!hasOption(kOffersLocks))
            return 0;
        return eventEditOperation(action, query, selection);
    }
    if (named(action, "Split At Cursor") || named(action, "Split Loop")) {
        if (getViewerFlags() & kStepMode)
            return 0;
        return eventEditOperation(action, query, selection);
    }
    // These names are matched before the test for a missing selection below, so they reach
    // eventEditOperation even when selection is null.
    static const char* const kLaterOperations[] = {"Paste", "Paste Time", "Size",   "Glue",
                                                   "Split", "Repeat",     "Duplicate"};
    for (const char* name : kLaterOperations)
        if (named(action, name))
            return eventEditOperation(action, query, selection);
    if (!selection)
        return 0;
    // With a range selected, kNoRangeEdits answers -1 for every action that gets this far, Copy
    // included. Without it, names that are not in the list are passed on to the base class.
    if (asRange(selection)) {
        if (hasOption(kNoRangeEdits))
            return -1;
        static const char* const kRangeEdits[] = {"Delete",   "Crop Range",  "InsertSilence", "Delete Time", "Cut Time",
                                                  "Split Range", "Cut", "Copy", "Move"};
        for (const char* name : kRangeEdits)
            if (named(action, name))
                return eventEditOperation(action, query, selection);
        return kPassOn;
    }
    if (named(action, "Delete"))
        return deleteEvents(action, query);
    static const char* const kEventEdits[] = {"Move", "Move to Cursor", "Cut", "Copy", "Move to Front", "Move to Back"};
    for (const char* name : kEventEdits)
        if (named(action, name))
            return eventEditOperation(action, query, selection);
    return kPassOn;
}

UColorSet* MEventViewer::eventColorSetOf(MEditContext* context)
{
    // The track event is preferred over the context's own event; with neither, null is passed on.
    MEvent* owner = context ? (context->getTrackEvent() ? context->getTrackEvent() : context->getEvent()) : nullptr;
    return PColorController::getEventColors(owner);
}

int32_t MEventViewer::colorAction(GAction* action, FMessage* message, bool query)
{
    if (named(action, "Apply")) {
        // Objects are recoloured only if the action names the very colour set this view uses,
        // compared by identity. The answer is 1 whether or not anything was done.
        CmObject* set = action->getAttribute("ColorSet");
        if (set && set == static_cast<CmObject*>(getEventColorSet()))
            colorizeObjects(action, query);
    } else if (named(action, "Setup Changed") && !query) {
        UWindow* window = getWindow();
        if (UWindow* host = window ? window->getParentWindow() : nullptr)
            host->handleMessage(message);
    }
    return 1;
}

int32_t MEventViewer::navigate(GAction* action, bool query)
{
    if (asRange(getSelection()))
        return kPassOn;
    uint8_t direction = 0;
    bool extend = false;
    if (!GEditUnitController::parseNavigation(action->getName().text(), direction, extend))
        return -1;
    // A query only answers: a menu update must not move the selection.
    if (direction == kLeft || direction == kRight) {
        if (hasOption(kNoHorizontalSteps))
            return -1;
        if (query)
            return 1;
        stepSelection(direction == kRight, extend);
        return 1;
    }
    if (hasOption(kNoLanes))
        return -1;
    if (query)
        return 1;
    // The step is in keys, so down is negative unless kValuesGrowDown turns the sign. With a big
    // step of 12, extending downwards gives -12, or +12 with kValuesGrowDown.
    int32_t step = extend ? getBigStep() : 1;
    if (hasOption(kValuesGrowDown))
        step = -step;
    if (direction == kDown)
        step = -step;
    moveVertical(step, nullptr);
    return 0;
}


} // namespace lumetra
