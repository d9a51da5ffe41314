// The track view list's object selection across its rows: "Select Objects", the arrow-key
// navigation (moving or extending the selection, or the track selection), the selection
// following the position cursor, the punch-in that drops it, and what the project
// window's commands collect of it.

#include "editors/tracklist/PTrackViewList.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// These must match the codes that parseNavigation writes for the four directions.
constexpr uint8_t kLeft = 11;
constexpr uint8_t kUp = 12;
constexpr uint8_t kRight = 13;
constexpr uint8_t kDown = 14;
// How far inside the view a selection scrolled into it lands.
constexpr int32_t kScrollInset = 20;

// An event still being recorded is not offered for selection.
bool isSelectable(const MEvent* event) { return !event->isRecording(); }

// The listed events of a row, in start order.
void listedEvents(PTrackView* view, std::vector<MEvent*>& out)
{
    // A row without a context or accessor adds nothing. Events are appended to out, which is not
    // cleared first, so callers pass an empty vector when they want one row only.
    MEditContext* context = view->currentContext();
    MAccessor* accessor = context ? view->newEventAccessor(MAccessor::kRead, context) : nullptr;
    if (!accessor)
        return;
    while (MEvent* event = accessor->next())
        out.push_back(event);
    accessor->release();
}

// Matches one object by address, so findEvent can tell whether that very object lies inside an
// event. The object is only pointed to and must outlive the filter.
class IdentityFilter : public MEventFilter {
public:
    explicit IdentityFilter(const CmObject* object) : object_(object) {}
    bool accept(MEvent* event) override { return event == object_; }

private:
    const CmObject* object_;
};

// Switches a selection's notifications off for a change and back on after it.
class Quiet {
public:
    // The destructor switches notifications on without regard to their earlier state. Nested use
    // on one selection would therefore end the silence with the inner object. The selection must
    // not be null.
    explicit Quiet(GSelection* selection) : selection_(selection) { selection_->setNotifying(false); }
    ~Quiet() { selection_->setNotifying(true); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    GSelection* selection_;
};

} // namespace

// --- Announcing ------------------------------------------------------------------------------

// The editor's info line shows what the list selected: its objects with the list as the
// holder of their contexts, a range with no offset, or nothing.
static void showInInfoLine(PTrackViewList& list, GSelection* selection, MRoot* root)
{
    PTimeEditController* controller = list.getTimeEditController();
    UView* view = controller ? controller->getInfoView() : nullptr;
    // The view has to sit in a window and be of the expected class before the cast; otherwise
    // nothing is shown.
    if (!view || !view->getWindow() || !view->isA("PSelectionInfoView"))
        return;
    auto* info = static_cast<PSelectionInfoView*>(view);
    if (selection && selection->getKind() == GSelection::kKindList) {
        info->setSelection(selection, &list);
    } else if (selection && selection->isTypeOf("PRangeSelection")) {
        // A range is shown with a zero offset in the project's tempo domain, which needs both the
        // tempo map and the signature map. Without either of them the zero is given in seconds.
        const TTime none = root && root->getTempoMap() && root->getSignatureMap()
                               ? TTime(TTimeDomain(root->getTempoMap(), root->getSignatureMap()), 0.0)
                               : TTime(gSecondsDomain, 0.0);
        info->setObject(selection, none, false);
    } else {
        info->setSelection(nullptr, nullptr);
    }
}

void PTrackViewList::onDeferredRefresh()
{
    GSelection* selection = existingSelection();
    MRoot* root = currentRoot();
    UWindow* window = getWindow();
    FMessenger* messenger = FMessenger::getMessenger();
    UDesktop* desktop = UDesktop::getDesktop();
    // Only the list in the active window announces its selection to the desktop. The info line
    // below is refreshed in any case, and is cleared when there is no selection.
    if (selection && root && window && window->isActive() && messenger && desktop) {
        auto* message = new FMessage("Selection Changed");
        message->setObject("Model", root, 2);
        message->setObject("Selection", selection, 2);
        message->setObject("Initiator", this, 0);
        // The edit unit is this list's holder part; an address does not fit a 32-bit integer.
        message->setObject("EditUnit", this, 0);
        messenger->post(desktop, message);
    }
    showInInfoLine(*this, selection, root);
}

// --- Select Objects --------------------------------------------------------------------------

int32_t PTrackViewList::selectObjects(CmObject* objects)
{
    // Returns -1 when the request does not apply: the selection is not an object list, there are
    // no rows, or the argument is not a container. An empty container is a valid request and
    // clears the selection.
    GSelection* selection = getSelection();
    if (!selection || selection->getKind() != GSelection::kKindList || views_.empty() || !objects ||
        !objects->isA("CmContainer"))
        return -1;
    auto* given = static_cast<CmContainer*>(objects);
    if (given->isEmpty()) {
        hideSelection(selection);
        selection->removeAll();
        showSelection(selection);
        return 1;
    }
    // Copied into a vector so that objects can be struck off as they are found, without changing
    // the caller's container. The search stops early once nothing is pending.
    std::vector<CmObject*> pending;
    {
        CmIterator* it = given->newIterator();
        while (CmObject* object = it->next())
            pending.push_back(object);
        delete it;
    }
    // The first row whose track, or whose track's folder, is in the list; -1 while none is. Later
    // named tracks do not replace it.
    int32_t namedRow = -1;
    std::vector<MEvent*> found;
    for (int32_t row = 0; row < int32_t(views_.size()) && !pending.empty(); ++row) {
        PTrackView* view = views_[size_t(row)];
        if (namedRow < 0) {
            MTrackEvent* track = view->getTrackEvent();
            MTrackEvent* folder = track ? track->getFolder() : nullptr;
            auto listed = [&](const CmObject* o) { return std::find(pending.begin(), pending.end(), o) != pending.end(); };
            if (track && (listed(track) || (folder && listed(folder)))) {
                // Only the track is struck off. A folder stays pending, so the search for events
                // goes on through the remaining rows. If a track was the only thing left, the loop
                // ends without reading the row's events.
                std::erase(pending, static_cast<CmObject*>(track));
                namedRow = row;
                if (pending.empty())
                    break;
            }
        }
        std::vector<MEvent*> events;
        listedEvents(view, events);
        for (MEvent* event : events) {
            if (pending.empty())
                break;
            if (!isSelectable(event))
                continue;
            for (CmObject* object : pending) {
                IdentityFilter same(object);
                // An object inside a larger event selects the listed event that holds it, because
                // the rows' selection works on listed events.
                if (event != object && !event->findEvent(same, true))
                    continue;
                found.push_back(event);
                // The erase invalidates the loop over pending, so the break after it is required.
                // It also keeps an event from being added twice.
                if (object->isA("MEvent"))
                    std::erase(pending, object);
                break;
            }
        }
    }
    // Events win over a named track. This branch also runs when nothing at all was recognised, and
    // then empties the selection.
    if (namedRow < 0 || !found.empty()) {
        // Equal counts with every found event already selected mean both sets are the same, so
        // nothing is redrawn or announced. With 3 found and 3 selected, one unselected event among
        // the found is enough to go on.
        const bool same = int32_t(found.size()) == selection->getCount() &&
                          std::all_of(found.begin(), found.end(), [](MEvent* e) { return e->isSelected(); });
        if (same)
            return 1;
        {
            // The notifications stay off until this block ends, so showSelection below runs with
            // them on and the selection already complete.
            Quiet quiet(selection);
            hideSelection(selection);
            selection->removeAll();
            for (MEvent* event : found)
                selection->add(event);
            URect rect, visible;
            UView* scroll = getScrollView();
            // Scrolls only if the top-left or bottom-right corner of the selection is out of view.
            // The right and bottom edges are taken one pixel in: a rectangle from 100 to 200 is
            // tested at 199.
            if (getSelectionRect(selection, rect) && getVisibleRect(visible) && scroll && scroll->isA("UScrollView") &&
                !(visible.pointInside(UPoint(rect.left, rect.top)) &&
                  visible.pointInside(UPoint(rect.right - 1, rect.bottom - 1)))) {
                auto* view = static_cast<UScrollView*>(scroll);
                if (UValue* h = view->getHScrollValue())
                    h->setValue(rect.left - kScrollInset);
                if (UValue* v = view->getVScrollValue())
                    v->setValue(rect.top - kScrollInset);
            }
        }
        showSelection(selection);
        return 1;
    }
    // Only a track was named: the object selection is emptied and that row becomes the only
    // selected track.
    hideSelection(selection);
    selection->removeAll();
    showSelection(selection);
    if (PTrackList* list = getTrackList())
        list->deselectAll();
    if (PTrackListEntry* entry = views_[size_t(namedRow)]->getEntry())
        entry->setSelected(true);
    return 1;
}

// --- Navigation ------------------------------------------------------------------------------

MEvent* PTrackViewList::findNeighbour(CmObject* object, int32_t code)
{
    // A null object, or one that belongs to no row, has no neighbour. navigate relies on this and
    // passes null when nothing is selected.
    MTrackEvent* track = nullptr;
    int32_t row = -1;
    if (!object || !findTrackOf(object, track, row))
        return nullptr;
    if (code == kLeft || code == kRight) {
        std::vector<MEvent*> events;
        listedEvents(views_[size_t(row)], events);
        auto at = std::find(events.begin(), events.end(), object);
        if (at == events.end())
            return nullptr;
        // Walks back from the object and passes over events being recorded, unless they are
        // already selected. Reaching the row's start gives null, with no step into another row.
        if (code == kLeft) {
            while (at != events.begin()) {
                MEvent* event = *--at;
                if (isSelectable(event) || event->isSelected())
                    return event;
            }
            return nullptr;
        }
        while (++at != events.end())
            if (isSelectable(*at) || (*at)->isSelected())
                return *at;
        return nullptr;
    }
    if (code != kUp && code != kDown)
        return nullptr;
    // Up and down look only at the directly adjacent row. If it holds no suitable event the result
    // is null, and rows further on are not tried.
    const int32_t target = code == kUp ? row - 1 : row + 1;
    if (target < 0 || target >= int32_t(views_.size()))
        return nullptr;
    MEditContext* from = views_[size_t(row)]->currentContext();
    MEditContext* into = views_[size_t(target)]->currentContext();
    if (!from || !into)
        return nullptr;
    // The vertical search needs the object's start, so the caller must pass an MEvent here; the
    // cast is not checked.
    auto* moved = static_cast<MEvent*>(object);
    // The start in the target row's domain (through project seconds).
    const double time = into->globalToLocal(from->eventStartToGlobal(moved));
    std::vector<MEvent*> events;
    listedEvents(views_[size_t(target)], events);
    MEvent* best = nullptr;
    double bestDistance = 0.0;
    for (MEvent* event : events) {
        if (!isSelectable(event) || event->isSelected())
            continue;
        const double distance = std::fabs(into->globalToLocal(into->eventStartToGlobal(event)) - time);
        // The events come in start order, so the distance shrinks and then grows, and the search
        // can stop at the first larger one. For time 10 and starts 4, 9, 12 and 20 the distances
        // are 6, 1 and 2, and the event at 9 is returned. On a tie, such as 8 and 12, the earlier
        // one is kept.
        if (best && distance > bestDistance)
            break;
        if (!best || distance < bestDistance) {
            best = event;
            bestDistance = distance;
        }
        if (distance == 0.0)
            break;
    }
    return best;
}

void PTrackViewList::moveTrackSelection(bool up, bool extend, int32_t firstSelected, int32_t lastSelected)
{
    // The step starts from the outer edge of the selected tracks: with rows 2 to 4 selected, up
    // goes to 1 and down to 5. With no track selected, which is passed as -1, row 0 is taken.
    const int32_t base = up ? firstSelected : lastSelected;
    const int32_t entries = int32_t(entries_.size());
    int32_t row = 0;
    if (base >= 0) {
        row = base;
        if (up && base > 0)
            row = base - 1;
        else if (!up && base < entries - 1)
            row = base + 1;
        // At the end of the list a single selected track stays as it is. If several are selected,
        // the method goes on with the edge row, so a plain key press reduces the selection to that
        // one.
        if (row == base && firstSelected == lastSelected)
            return;
    }
    if (row >= entries)
        return;
    UWindow* window = getWindow();
    // The window's update is held back so that deselecting, selecting and scrolling appear as one
    // change. The former state is restored at the end, and the update is run here only if the
    // caller was not already deferring it.
    const bool deferred = window && window->isUpdateDeferred();
    if (window)
        window->setUpdateDeferred(true);
    if (!extend)
        if (PTrackList* list = getTrackList())
            list->deselectAll();
    entries_[size_t(row)]->setSelected(true);
    URect visible;
    if (getVisibleRect(visible)) {
        visible.inset(2, 2);
        const int32_t top = rowTop(row);
        const int32_t bottom = rowTop(row + 1);
        UView* scroll = getScrollView();
        // Scrolls just far enough to show the row with a 2 pixel margin. For a view from 100 to
        // 300 the inset leaves 102 to 298, 196 high. A row from 290 to 330 then gives 330 - 196 -
        // 2 = 132, which puts the view's lower edge at 332.
        if (scroll && scroll->isA("UScrollView") && (top < visible.top || bottom > visible.bottom))
            if (UValue* v = static_cast<UScrollView*>(scroll)->getVScrollValue())
                v->setValue(top < visible.top ? top - 2 : bottom - (visible.bottom - visible.top) - 2);
    }
    if (window) {
        window->setUpdateDeferred(deferred);
        if (!deferred)
            window->handleUpdateEvent();
    }
}

int32_t PTrackViewList::navigate(const CmStr& name)
{
    GSelection* selection = getSelection();
    // Returns 0 when the command is not handled here and 1 once it is, even if the selection does
    // not change.
    if (!selection || !selection->isA("PTrackListSelection") || views_.empty())
        return 0;
    uint8_t code = 0;
    bool extend = false;
    if (!GEditUnitController::parseNavigation(name.text(), code, extend))
        return 0;
    // Collected row by row, and by start within each row. The front is therefore the first
    // selected event of the topmost row, not necessarily the earliest in time.
    std::vector<MEvent*> selected;
    int32_t firstRow = -1, lastRow = -1;
    for (int32_t row = 0; row < int32_t(views_.size()); ++row) {
        std::vector<MEvent*> events;
        listedEvents(views_[size_t(row)], events);
        for (MEvent* event : events)
            if (event->isSelected())
                selected.push_back(event);
        if (PTrackListEntry* entry = views_[size_t(row)]->getEntry(); entry && entry->isSelected()) {
            if (firstRow < 0)
                firstRow = row;
            lastRow = row;
        }
    }
    // The first extending step fixes the growing direction: 2 for left or up, 1 for right or down.
    // Later steps keep it, and this is how a step the other way is recognised as shrinking.
    if (extend && navigationMode_ == 0)
        navigationMode_ = code == kLeft || code == kUp ? 2 : 1;
    const bool backwards = code == kLeft || code == kUp;
    const bool horizontal = code == kLeft || code == kRight;
    MEvent* target = nullptr;
    MEvent* shrink = nullptr;
    bool moveTracks = false;
    bool empty = false;
    if (!extend || selected.empty()) {
        // A plain step leaves from the end of the selection that faces the key's direction. With
        // nothing selected, from is null and findNeighbour gives no target.
        MEvent* from = selected.empty() ? nullptr : (backwards ? selected.front() : selected.back());
        target = findNeighbour(from, code);
        if (!target && selected.size() >= 2 && horizontal)
            target = from; // collapses to that end
        if (!target) {
            if (backwards) {
                // No neighbour to the left empties the object selection, while up and down pass
                // the step on to the track selection. Right falls back to the first event of the
                // first selected track, and empties the selection if there is no such event.
                if (code == kLeft)
                    empty = !selected.empty();
                else
                    moveTracks = true;
            } else if (code == kDown) {
                moveTracks = true;
            } else if (firstRow >= 0) {
                std::vector<MEvent*> events;
                listedEvents(views_[size_t(firstRow)], events);
                if (!events.empty())
                    target = events.front();
                else
                    empty = !selected.empty();
            } else {
                empty = !selected.empty();
            }
        }
    } else if (backwards) {
        // Moving in the growing direction adds a neighbour; moving against it drops the event at
        // the far end. With B selected among A, B, C and D, extending right adds C in mode 1.
        // Extending left then takes selected.back(), which is C, and leaves B.
        if (navigationMode_ == 2)
            target = findNeighbour(selected.front(), code);
        else
            shrink = selected.back();
    } else {
        if (navigationMode_ == 1)
            target = findNeighbour(selected.back(), code);
        else
            shrink = selected.front();
    }

    if (!extend || (!target && !shrink)) {
        if (!target) {
            // An extending step that finds nothing to add leaves the object selection alone. A
            // plain one clears it, also when the step goes on to the tracks.
            if (empty || (!extend && !selected.empty())) {
                {
                    Quiet quiet(selection);
                    hideSelection(selection);
                    selection->removeAll();
                }
                showSelection(selection);
            }
            if (moveTracks)
                moveTrackSelection(code == kUp, extend, firstRow, lastRow);
            return 1;
        }
        {
            Quiet quiet(selection);
            // After a vertical step the track selection follows the target, so its row becomes the
            // only selected track.
            if (!horizontal) {
                MTrackEvent* track = nullptr;
                int32_t row = -1;
                if (findTrackOf(target, track, row)) {
                    if (PTrackList* list = getTrackList())
                        list->deselectAll();
                    if (PTrackListEntry* entry = views_[size_t(row)]->getEntry())
                        entry->setSelected(true);
                }
            }
            hideSelection(selection);
            selection->removeAll();
            selection->add(target);
            scrollToObject(target, true, true);
        }
        showSelection(selection);
        return 1;
    }
    // The direction is saved before the selection is changed and written back at the end, so it
    // holds through whatever the calls in between do to it.
    const int32_t mode = navigationMode_;
    // Holds just the one event that changes, so it can be hidden or shown without the rest of the
    // selection. A dropped event has to be hidden before it leaves the selection.
    GSelectionList one;
    if (shrink) {
        {
            Quiet quiet(selection);
            scrollToObject(shrink, true, true);
            one.add(shrink);
            hideSelection(&one);
            selection->remove(shrink);
        }
        showSelection(selection);
    } else {
        {
            Quiet quiet(selection);
            scrollToObject(target, true, true);
            selection->add(target);
        }
        one.add(target);
        showSelection(&one);
    }
    navigationMode_ = mode;
    return 1;
}

// --- Following the cursor --------------------------------------------------------------------

void PTrackViewList::autoSelectAt(int32_t x, bool force)
{
    if (views_.empty())
        return;
    GSelection* selection = getSelection();
    // Without force, both the viewer flag and the auto-select setting must be on, and the
    // selection must be an object list. A held mouse button also blocks it when there is a
    // controller that is not in its opening state.
    if (!force) {
        if (!hasViewerFlag(kAutoSelect) || !isAutoSelectOn() || !selection ||
            selection->getKind() != GSelection::kKindList)
            return;
        PTimeEditController* controller = getTimeEditController();
        if (getMouseButtons() != 0 && controller && !(controller->getState() & PTimeEditController::kOpening))
            return;
    }
    if (!selection)
        return;
    for (PTrackView* view : views_) {
        MTrackEvent* track = view->getTrackEvent();
        if (!track || !track->isSelected())
            continue;
        CmLinkedList found;
        // Tests a strip one pixel wide over the full height of the row. Only selected tracks are
        // looked at, and those with nothing at this position are passed over.
        view->collectObjectsInRect(URect(x, 0, x + 1, view->getHeight()), found);
        CmObject* first = found.getCount() > 0 ? found.at(0) : nullptr;
        if (!first)
            continue;
        // If the object under the cursor is already selected, the selection is left as it is,
        // other objects included. This avoids a change on every cursor step across the same event.
        if (!selection->contains(first)) {
            // While updates are deferred, nothing is hidden or shown, and only the selection's
            // content changes. The refresh flag is set in both cases, because the change itself
            // was made with notifications off.
            const bool deferred = isUpdateDeferred();
            {
                Quiet quiet(selection);
                if (!deferred)
                    hideSelection(selection);
                selection->removeAll();
                selection->add(first);
                if (!deferred)
                    showSelection(selection);
            }
            setViewerFlag(kRefreshPending, true);
        }
        // The first selected track with an object at the position decides; later tracks are not
        // looked at.
        return;
    }
}

// --- Punch, marking, collecting --------------------------------------------------------------

void PTrackViewList::punchIn(double)
{
    // Called by the transport's thread: the main thread empties the selection at its next
    // idle pass; the destructor cancels what is still waiting.
    FMessenger* messenger = FMessenger::getMessenger();
    if (!messenger)
        return;
    // Only posts a message and does not touch the selection, because this runs outside the main
    // thread.
    auto* message = new FMessage(kPerform);
    message->setObject("Action", new GAction("Edit", "Select None"), 1);
    messenger->post(this, message);
}

// Leaving the punch range does not change the selection.
void PTrackViewList::punchOut(double) {}

// Records that the selection counts as shown, without drawing it, and turns its notifications on.
// A range carries this flag itself; for an object selection it is set on every row.
void PTrackViewList::markSelectionShown()
{
    GSelection* selection = getSelection();
    if (!selection)
        return;
    selection->setNotifying(true);
    if (selection->getKind() == PRangeSelection::kKind) {
        static_cast<PRangeSelection*>(selection)->setFlag(PRangeSelection::kShown, true);
        return;
    }
    for (PTrackView* view : views_)
        view->setViewerFlag(kSelectionShown, true);
}

// With test set, the result tells whether a matching node is selected, and the list is left
// untouched. Otherwise the nodes are added and the result is true even if none matched; it is
// false only without a selection or rows.
bool PTrackViewList::collectSelectedNodes(const char* className, CmContainer& list, bool test)
{
    GSelection* selection = existingSelection();
    if (!selection || views_.empty())
        return false;
    CmIterator* it = selection->newIterator();
    while (CmObject* object = it->next()) {
        MDataNode* node = object->isA("MEvent") ? static_cast<MEvent*>(object)->getNode() : nullptr;
        // A null className accepts any node. Selected objects that are not events, or events
        // without a node, are skipped.
        if (!node || (className && !node->isA(className)))
            continue;
        if (test) {
            // The iterator belongs to this method and has to be deleted on this early exit as well
            // as after the loop.
            delete it;
            return true;
        }
        // Several selected events may share one node, which is then listed once. Nodes the caller
        // had already put in the list are not repeated either.
        if (!list.contains(node))
            list.add(node);
    }
    delete it;
    return !test;
}

} // namespace lumetra
