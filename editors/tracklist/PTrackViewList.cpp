/*
 * Shows one row view per track list entry and keeps rows, geometry and selection in step with the
 * model. Changes arrive through update, which picks the handler by sender: the track list adds,
 * removes and reorders rows, the row scale lays them out, and locators, selection, root, tempo and
 * time scale refresh what depends on them. Positions go through the row scale, so a point or
 * rectangle is first mapped to a row and then shifted into its coordinates. entries_ and views_
 * both hold references; after a reorder they follow the track list, with entries that have no view
 * at the end.
 */
#include "editors/tracklist/PTrackViewList.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/messaging/FMessenger.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TGTransport.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/windows/UWindow.h"
#include "foundation/object/FClass.h"

namespace lumetra {

// Remembers whether updates were already deferred, so that guards can nest: only the one that
// switched deferral on switches it off and has the window process the waiting updates.
PTrackViewList::Deferral::Deferral(UView* view) : window(view->getWindow())
{
    if (window) {
        wasDeferred = window->isUpdateDeferred();
        window->setUpdateDeferred(true);
    }
}

PTrackViewList::Deferral::~Deferral()
{
    if (!window)
        return;
    // Restored before the update is handled, because a row asked to draw while updates are
    // deferred only invalidates its area again.
    window->setUpdateDeferred(wasDeferred);
    if (!wasDeferred)
        window->handleUpdateEvent();
}

PTrackViewList::PTrackViewList(PTrackList* list, MEditContext* context)
    : MTimeView(URect(0, 0, 200, 0), context, nullptr)
{
    if (list)
        setModel(list);
    setResizeNotify(true);
    setViewerFlag(kResizeOption, true);
    setWantsFocus(true);
    setViewerFlag(kAutoSelect, true);
    takeLocators();
    // Zoom 1, limited to the range from 1 to 15. The list holds the reference and is also told of
    // changes as a dependent.
    verticalScale_ = new UScale(1.0, 1.0, 15.0);
    verticalScale_->addDependent(this);
    punchListening_ = TGTransport::instance().addPunchListener(this);
}

// Copies settings and the model but does not take over the rows. The vertical scale is a new one
// with the same zoom and limits, so that zooming one list leaves the other alone.
PTrackViewList::PTrackViewList(const PTrackViewList& other)
    : MTimeView(other), locatorLeftX_(other.locatorLeftX_), locatorRightX_(other.locatorRightX_),
      navigationMode_(other.navigationMode_), sizingMode_(other.sizingMode_)
{
    if (GModel* model = other.getModel())
        setModel(model);
    setResizeNotify(true);
    setWantsFocus(true);
    takeLocators();
    const UScale& scale = *other.verticalScale_;
    verticalScale_ = new UScale(scale.getZoom(), scale.getMinZoom(), scale.getMaxZoom());
    verticalScale_->addDependent(this);
    punchListening_ = TGTransport::instance().addPunchListener(this);
}

PTrackViewList::~PTrackViewList()
{
    // A punch-in's "Select None" may still wait for the idle pass.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // Locators, zoom and punch are disconnected first, so that they no longer call in while the
    // rows are taken down.
    dropLocators();
    verticalScale_->removeDependent(this);
    verticalScale_->release();
    verticalScale_ = nullptr;
    if (punchListening_)
        TGTransport::instance().removePunchListener(this);
    // Each view leaves its entry while entries_ still holds a reference, so the entry outlives the
    // calls made on it; the entries themselves are released last.
    for (PTrackView* view : views_) {
        if (PTrackListEntry* entry = view->getEntry())
            entry->removeView(view);
        view->setEntry(nullptr);
        removeChild(view);
        view->release();
    }
    views_.clear();
    for (PTrackListEntry* entry : entries_)
        entry->release();
    entries_.clear();
}

void PTrackViewList::takeLocators()
{
    // A second call must not register the list twice.
    if (locatorDevice_)
        return;
    locatorDevice_ = MModelServices::instance().transportDevice;
    if (locatorDevice_)
        locatorDevice_->addLocatorListener(this);
}

void PTrackViewList::dropLocators()
{
    if (locatorDevice_)
        locatorDevice_->removeLocatorListener(this);
    locatorDevice_ = nullptr;
}

PTrackList* PTrackViewList::getTrackList() const
{
    GModel* model = getModel();
    return model && model->isA("PTrackList") ? static_cast<PTrackList*>(model) : nullptr;
}

UScale* PTrackViewList::getRowScale() const
{
    CmObject* observed = getObserved();
    return observed && observed->isA("UScale") ? static_cast<UScale*>(observed) : nullptr;
}

PTrackView* PTrackViewList::getTrackView(int32_t row) const
{
    return row >= 0 && row < int32_t(views_.size()) ? views_[size_t(row)] : nullptr;
}

int32_t PTrackViewList::rowOf(const PTrackView* view) const
{
    auto at = std::find(views_.begin(), views_.end(), view);
    return at == views_.end() ? -1 : int32_t(at - views_.begin());
}

// Also gives the bottom of a row, as rowTop(row + 1) is where that row ends. Without a row scale
// the answer is 0.
int32_t PTrackViewList::rowTop(int32_t row) const
{
    int32_t y = 0;
    if (UScale* rows = getRowScale())
        rows->getPosition(row, y);
    return y;
}

int32_t PTrackViewList::rowIndexAt(int32_t y) const
{
    int32_t row = -1;
    if (UScale* rows = getRowScale())
        rows->getRowAt(y, row);
    return row;
}

void PTrackViewList::childrenInOrder(std::vector<UView*>& children) const { getChildren(children); }

bool PTrackViewList::addTrackView(PTrackListEntry* entry, int32_t index)
{
    if (!entry || !entry->getTrackEvent())
        return false;
    // Retained: the track list lets go of a dropped entry before it tells the rows.
    entry->retain();
    int32_t row = int32_t(entries_.size());
    if (index >= 0 && index < row) {
        entries_.insert(entries_.begin() + index, entry);
        row = index;
    } else {
        entries_.push_back(entry);
    }

    MTrackEvent* track = entry->getTrackEvent();
    MEditContext* current = currentContext();
    auto* context = current ? new MEditContext(current, track) : new MEditContext(track->getRoot());
    CmObject* made = FComponentManager::createView(track, context, "Track View", 0);
    context->release();
    auto* view = made && made->isA("PTrackView") ? static_cast<PTrackView*>(made) : nullptr;
    if (!view) {
        if (made)
            made->release();
        // The entry stays listed and retained although it has no row, so update does not try to
        // build a view for it on every change of the track list.
        return false;
    }
    view->setTimeScale(getTimeScale());
    view->setEntry(entry);
    entry->addView(view);

    const URect bounds = getBounds();
    view->setFrame(URect(bounds.left, rowTop(row), bounds.right, rowTop(row + 1)), true);

    // From here on painting waits until the row is in place and in order; the end of the guard has
    // the window handle it.
    Deferral deferral(this);
    addChild(view);
    // Children are kept in row order: the rows after this one follow it again.
    const int32_t at = std::min<int32_t>(row, int32_t(views_.size()));
    // There can be fewer views than entries, as an entry may have none: entry position 5 with
    // three views goes to the end, at 3.
    if (at < int32_t(views_.size())) {
        std::vector<PTrackView*> after(views_.begin() + at, views_.end());
        for (PTrackView* below : after) {
            removeChild(below);
            addChild(below);
        }
    }
    views_.insert(views_.begin() + at, view);
    if (GSelection* selection = existingSelection()) {
        if (selection->getKind() != PRangeSelection::kKind ||
            static_cast<PRangeSelection*>(selection)->hasFlag(PRangeSelection::kShown))
            showSelection(selection);
    }
    return true;
}

// Answers true for an entry that is not listed, since there is nothing left to remove. The
// reference taken in addTrackView is released last, because the entry is still used while its view
// is taken down.
bool PTrackViewList::removeTrackView(PTrackListEntry* entry)
{
    auto listed = std::find(entries_.begin(), entries_.end(), entry);
    if (listed == entries_.end())
        return true;
    entries_.erase(listed);
    for (auto at = views_.begin(); at != views_.end(); ++at) {
        PTrackView* view = *at;
        if (view->getEntry() != entry)
            continue;
        // The remembered row would otherwise outlive the view it points to.
        if (view == lastTrackView_)
            lastTrackView_ = nullptr;
        views_.erase(at);
        entry->removeView(view);
        view->setEntry(nullptr);
        removeChild(view);
        view->release();
        break;
    }
    entry->release();
    return true;
}

// The lowest row bottom plus one default row of spare room, at least the scroll view's height,
// with more rows added during a height drag. Rows ending at 75 with a default size of 25 give 100;
// a scroll view 300 high raises that to 300. Without rows there is no spare row.
int32_t PTrackViewList::getContentHeight() const
{
    int32_t height = 0;
    for (PTrackView* view : views_)
        height = std::max(height, view->getFrame().bottom);
    UScale* rows = getRowScale();
    if (height != 0 && rows)
        height += rows->getDefaultSize();
    if (UView* scroll = getScrollView())
        height = std::max(height, scroll->getHeight());
    PTrackList* list = getTrackList();
    if (list && list->isHeightDragging() && rows)
        height += PTrackList::kHeightDragRows * rows->getDefaultSize();
    return height;
}

// During a height drag, or without a parent, the frame is set directly; otherwise the parent sets
// it.
void PTrackViewList::setOwnFrame(const URect& frame)
{
    PTrackList* list = getTrackList();
    if (getParent() && !(list && list->isHeightDragging()))
        getParent()->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
}

void PTrackViewList::onResized(const URect& oldBounds)
{
    (void)oldBounds;
    const int32_t height = getContentHeight();
    if (height == getFrame().getHeight())
        return;
    URect frame = getFrame();
    frame.bottom = frame.top + height;
    // Setting the frame resizes the list again, so the notification is off meanwhile; otherwise
    // this method would be entered from within itself.
    setResizeNotify(false);
    setOwnFrame(frame);
    setResizeNotify(true);
}

// Tries the cheap ways first: the node of the row used last, that row's own events, then every
// row's node, and at last a search through the events of all rows. The row found is remembered, so
// a run of events from one track stops at the first test.
MEditContext* PTrackViewList::contextOf(MEvent* event)
{
    if (!event)
        return nullptr;
    MDataNode* parent = event->getParentNode();
    if (lastTrackView_ && parent) {
        MTrackEvent* track = lastTrackView_->getTrackEvent();
        if (track && track->getNode() == parent)
            return lastTrackView_->currentContext();
        // A row may show an event that does not lie directly in its track's node, so the row's
        // events are walked too.
        if (MAccessor* accessor = lastTrackView_->newEventAccessor(MAccessor::kRead)) {
            bool found = false;
            while (MEvent* e = accessor->next())
                if ((found = e == event))
                    break;
            accessor->release();
            if (found)
                return lastTrackView_->currentContext();
        }
    }
    if (parent) {
        for (PTrackView* view : views_) {
            MTrackEvent* track = view->getTrackEvent();
            if (track && track->getNode() == parent) {
                lastTrackView_ = view;
                return view->currentContext();
            }
        }
    }
    lastTrackView_ = trackViewOf(event);
    return lastTrackView_ ? lastTrackView_->currentContext() : nullptr;
}

MEditContext* PTrackViewList::findContext(const MEvent* event) const
{
    if (!event || views_.empty())
        return MTimeView::findContext(event);
    return const_cast<PTrackViewList*>(this)->contextOf(const_cast<MEvent*>(event));
}

bool PTrackViewList::forEachEvent(EventCallback callback, void* data)
{
    if (!callback)
        return false;
    std::vector<const MDataNode*> visited;
    for (PTrackView* view : std::vector<PTrackView*>(views_)) {
        MEditContext* context = view->currentContext();
        const MDataNode* node = context ? context->getNode() : nullptr;
        // Two rows over the same node would report its events twice, so each node is walked for
        // the first such row only.
        if (!node || std::find(visited.begin(), visited.end(), node) != visited.end())
            continue;
        visited.push_back(node);
        MAccessor* accessor = view->newEventAccessor(MAccessor::kRead, context);
        if (!accessor)
            continue;
        bool going = true;
        while (going)
            if (MEvent* event = accessor->next())
                going = callback(event, context, data);
            else
                break;
        accessor->release();
        if (!going)
            return false;
    }
    return true;
}

bool PTrackViewList::setTimeScale(PTimeScale* scale)
{
    PTimeView::setTimeScale(scale);
    for (PTrackView* view : views_)
        view->setTimeScale(scale);
    return true;
}

bool PTrackViewList::sizeToTimeRange()
{
    bool changed = PTimeView::sizeToTimeRange();
    // The call stands before the || so that every row is sized even after one has reported a
    // change.
    for (PTrackView* view : views_)
        changed = view->sizeToTimeRange() || changed;
    return changed;
}

bool PTrackViewList::onDisplayFormatChanged()
{
    PTimeView::onDisplayFormatChanged();
    for (PTrackView* view : views_)
        view->onDisplayFormatChanged();
    return true;
}

double PTrackViewList::getVerticalZoom() const { return verticalScale_->getZoom(); }

// Puts views_, entries_ and the children into track list order. With a track list of A, B, C,
// views for C and A and none for B, the slots become A, empty, C; views_ ends as A, C and entries_
// as A, C, B.
void PTrackViewList::reorder()
{
    PTrackList* list = getTrackList();
    if (!list || views_.empty())
        return;
    // One pass: each view goes to the slot of its entry's index in the track list.
    const int32_t count = list->getEntryCount();
    std::unordered_map<const PTrackListEntry*, int32_t> indexOf;
    indexOf.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        indexOf.emplace(list->getEntry(i), i);
    std::vector<PTrackView*> slots(size_t(count), nullptr);
    std::vector<PTrackView*> lost;
    std::unordered_set<const PTrackListEntry*> shown;
    for (PTrackView* view : views_) {
        shown.insert(view->getEntry());
        auto at = indexOf.find(view->getEntry());
        if (at != indexOf.end())
            slots[size_t(at->second)] = view;
        else
            lost.push_back(view);
    }
    for (PTrackView* view : views_)
        removeChild(view);
    views_.clear();
    // Entries without a view (no view class) stay listed, so that they are not tried
    // again; entries with one follow the track list's order.
    std::vector<PTrackListEntry*> viewless;
    for (PTrackListEntry* entry : entries_)
        if (!shown.count(entry))
            viewless.push_back(entry);
    entries_.clear();
    for (PTrackView* view : slots) {
        if (!view)
            continue;
        addChild(view);
        views_.push_back(view);
        entries_.push_back(view->getEntry());
    }
    // A view whose entry the list lost meanwhile is not shown any more.
    for (PTrackView* view : lost) {
        if (PTrackListEntry* entry = view->getEntry()) {
            // The entry was left out of the rebuilt entries_, so the reference held for that list
            // is released here; the view drops its own when it goes.
            entry->removeView(view);
            entry->release();
        }
        if (view == lastTrackView_)
            lastTrackView_ = nullptr;
        view->release();
    }
    entries_.insert(entries_.end(), viewless.begin(), viewless.end());
}

void PTrackViewList::layoutRows()
{
    if (views_.empty())
        return;
    // b is the top of the current row and r the number of the next one, whose top is the current
    // row's bottom. Tops of 25 and 65 for rows 1 and 2 give the frames 0..25 and 25..65.
    int32_t b = 0;
    int32_t r = 1;
    for (PTrackView* view : views_) {
        const int32_t bottom = rowTop(r++);
        const URect frame = view->getFrame();
        if (frame.top != b || frame.bottom != bottom) {
            view->setFrame(URect(frame.left, b, frame.right, bottom), true);
            view->invalidateAll();
        }
        b = bottom;
    }
    // Comes after the rows, since the content height is read from their frames.
    URect frame = getFrame();
    frame.bottom = frame.top + getContentHeight();
    setOwnFrame(frame);
}

void PTrackViewList::getLocatorRect(URect& rect) const
{
    rect = URect(0, 0, getWidth(), getHeight());
    PTimeScale* scale = getTimeScale();
    if (locatorDevice_ && scale) {
        int32_t left = 0, right = 0;
        scale->timeToPixel(locatorDevice_->getLocator(MTransportDeviceHook::kLeftLocatorTag), left);
        scale->timeToPixel(locatorDevice_->getLocator(MTransportDeviceHook::kRightLocatorTag), right);
        // The left locator may lie after the right one; the rectangle still runs from the smaller
        // x to the larger.
        if (left > right)
            std::swap(left, right);
        rect.left = left;
        rect.right = right;
    } else {
        rect.left = locatorLeftX_;
        rect.right = locatorRightX_;
    }
}

// Repaints one strip covering both the old and the new range, so that what was drawn at the old
// position is cleared. An old range of 100..200 and a new one of 150..300 give 100..300 before the
// margins. The old positions are read before they are overwritten.
void PTrackViewList::locatorsChanged()
{
    URect area(locatorLeftX_ - kOldLocatorMargin, 0, locatorRightX_ + kOldLocatorMargin, getHeight());
    URect now;
    getLocatorRect(now);
    if (now.left == locatorLeftX_ && now.right == locatorRightX_) {
        if (now.left < now.right)
            update(URect(0, 0, getWidth(), getHeight()));
        return;
    }
    locatorLeftX_ = now.left;
    locatorRightX_ = now.right;
    area.left = std::min(area.left, now.left - kNewLocatorMargin);
    area.right = std::max(area.right, now.right + kNewLocatorMargin);
    URect visible;
    if (!getVisibleRect(visible))
        return;
    area = URect(std::max(area.left, visible.left), std::max(area.top, visible.top),
                 std::min(area.right, visible.right), std::min(area.bottom, visible.bottom));
    if (area.left < area.right && area.top < area.bottom)
        update(area);
}

// Carries the range's rows over into the entries' selected state. The cast holds only because
// update calls this for a range selection alone. Entries already in the right state are not set
// again, and without a change the window is not asked to update.
void PTrackViewList::rangeChanged()
{
    auto* range = static_cast<PRangeSelection*>(getSelection());
    PTrackList* list = getTrackList();
    if (views_.empty())
        return;
    setViewerFlag(kSplitRange, !range->tracksContiguous());
    bool changed = false;
    for (int32_t i = 0; i < int32_t(views_.size()); ++i) {
        PTrackListEntry* entry = list ? list->getEntry(i) : nullptr;
        if (!entry)
            continue;
        const bool included = range->includesTrack(i);
        if (included != entry->isSelected()) {
            entry->setSelected(included);
            changed = true;
        }
    }
    if (changed)
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
}

void PTrackViewList::rootChanged(CmObject* root, int32_t hint)
{
    lastTrackView_ = nullptr;
    if (GSelection* selection = existingSelection()) {
        // A range has its objects invalidated; an event selection receives the root's message
        // itself and, for hint 1, drops its count and cache.
        if (selection->getKind() == PRangeSelection::kKind)
            static_cast<PRangeSelection*>(selection)->invalidateObjects();
        else
            selection->update(root, hint);
    }
    if (static_cast<MRoot*>(root)->canResize())
        setViewerFlag(kRefreshPending, true);
    if (views_.empty())
        return;
    Deferral deferral(this);
    for (PTrackView* view : std::vector<PTrackView*>(views_))
        view->update(root, hint);
}

void PTrackViewList::update(CmObject* sender, int32_t hint)
{
    PTrackList* list = getTrackList();
    if (sender && sender == list) {
        // Entries that are gone leave first. The set built next then holds what stays listed,
        // entries without a view included, so just the new ones are tried. Each goes in at its
        // track list index, and reorder settles the final order.
        for (PTrackListEntry* entry : std::vector<PTrackListEntry*>(entries_))
            if (!list->containsEntry(entry))
                removeTrackView(entry);
        std::unordered_set<const PTrackListEntry*> listed(entries_.begin(), entries_.end());
        for (int32_t i = 0; i < list->getEntryCount(); ++i) {
            PTrackListEntry* entry = list->getEntry(i);
            if (!listed.count(entry))
                addTrackView(entry, i);
        }
        reorder();
        // An event selection is handed the root rather than the track list, because the root is
        // the sender PTrackListSelection reacts to.
        if (GSelection* selection = existingSelection(); selection && selection->getKind() != PRangeSelection::kKind)
            selection->update(currentRoot(), hint);
        setViewerFlag(kRefreshPending, true);
        // Calls back into this method as the row scale would, which ends in layoutRows.
        if (UScale* rows = getRowScale())
            update(rows, 1);
        return;
    }
    if (sender && sender == getRowScale()) {
        layoutRows();
        return;
    }
    if (sender && locatorDevice_ && locatorDevice_->isLocatorValue(sender)) {
        locatorsChanged();
        return;
    }
    if (sender && sender == verticalScale_) {
        redraw();
        return;
    }
    GSelection* own = existingSelection();
    if (sender && own && sender == own) {
        if (own->getKind() == PRangeSelection::kKind)
            rangeChanged();
        MTimeView::update(sender, hint);
        return;
    }
    MRoot* root = currentRoot();
    if (sender && root && sender == root) {
        rootChanged(root, hint);
        return;
    }
    // Tempo changes reach dependents from the root's tempo track.
    if (sender && root && root->getTempoTrack() && sender == static_cast<CmObject*>(root->getTempoTrack())) {
        if (own && own->getKind() == PRangeSelection::kKind)
            setViewerFlag(kRefreshPending, true);
        // Events in musical time land elsewhere in seconds when the tempo changes; rows in other
        // domains are left alone.
        for (PTrackView* view : views_) {
            MEditContext* context = view->currentContext();
            if (context && context->getDomain().isMusical())
                view->invalidateAll();
        }
        return;
    }
    if (sender && sender == getTimeScale()) {
        // The rows hear of it first; the list then falls through to the time view's own handling
        // below.
        for (PTrackView* view : views_)
            view->update(sender, hint);
    }
    MTimeView::update(sender, hint);
}

// --- Rows and geometry -------------------------------------------------------------------

PTrackView* PTrackViewList::trackViewAt(const UPoint& where) const { return getTrackView(rowIndexAt(where.y)); }

MTrackEvent* PTrackViewList::trackEventAt(const UPoint& where) const
{
    PTrackView* view = trackViewAt(where);
    return view ? view->getTrackEvent() : nullptr;
}

// First compares nodes, which needs no walk, then searches each row's events one by one for an
// event that lies in no shown track's node. track and row are written only when the answer is
// true.
bool PTrackViewList::findTrackOf(CmObject* object, MTrackEvent*& track, int32_t& row) const
{
    if (!object || !object->isA("MEvent"))
        return false;
    auto* event = static_cast<MEvent*>(object);
    if (MDataNode* parent = event->getParentNode()) {
        for (int32_t i = 0; i < int32_t(views_.size()); ++i) {
            MTrackEvent* shown = views_[size_t(i)]->getTrackEvent();
            if (shown && shown->getNode() == parent) {
                track = shown;
                row = i;
                return true;
            }
        }
    }
    for (int32_t i = 0; i < int32_t(views_.size()); ++i) {
        MAccessor* accessor = views_[size_t(i)]->newEventAccessor(MAccessor::kRead);
        if (!accessor)
            continue;
        bool found = false;
        while (MEvent* e = accessor->next())
            if ((found = e == event))
                break;
        accessor->release();
        if (found) {
            track = views_[size_t(i)]->getTrackEvent();
            row = i;
            return true;
        }
    }
    return false;
}

PTrackView* PTrackViewList::trackViewOf(CmObject* object) const
{
    MTrackEvent* track = nullptr;
    int32_t row = -1;
    return findTrackOf(object, track, row) ? getTrackView(row) : nullptr;
}

bool PTrackViewList::getTrackRect(MTrackEvent* track, URect& rect) const
{
    if (views_.empty())
        return true;
    for (int32_t i = 0; i < int32_t(views_.size()); ++i)
        if (views_[size_t(i)]->getTrackEvent() == track) {
            rect = URect(0, rowTop(i), getWidth(), rowTop(i + 1));
            return true;
        }
    return false;
}

CmObject* PTrackViewList::getObjectAt(const UPoint& where)
{
    const int32_t row = rowIndexAt(where.y);
    PTrackView* view = getTrackView(row);
    if (!view)
        return nullptr;
    // The row expects its own coordinates: y 60 in a row starting at 50 becomes 10.
    return view->getObjectAt(UPoint(where.x, where.y - rowTop(row)));
}

// Each touched row gets its own slice. With rows at 0..25 and 25..65, a rectangle from 10 to 40
// becomes 10..25 for the first and 0..15 for the second.
bool PTrackViewList::collectObjectsInRect(const URect& rect, CmContainer& list)
{
    if (views_.empty())
        return false;
    const int32_t first = std::max(0, rowIndexAt(rect.top));
    int32_t last = rowIndexAt(rect.bottom);
    if (last < 0 || last >= int32_t(views_.size()))
        last = int32_t(views_.size()) - 1;
    bool found = false;
    for (int32_t row = first; row <= last; ++row) {
        PTrackView* view = getTrackView(row);
        if (!view)
            continue;
        const int32_t top = rowTop(row);
        URect local(rect.left, std::max(rect.top - top, 0), rect.right,
                    std::min(rect.bottom - top, view->getHeight()));
        if (local.top >= local.bottom)
            continue;
        // The call comes first so that later rows still add their objects once one was found.
        found = view->collectObjectsInRect(local, list) || found;
    }
    return found;
}

// A null context means that of the row showing the object. The row answers in its own coordinates,
// so its top is added: a box 2..23 in a row at 50 becomes 52..73.
bool PTrackViewList::getObjectRectInContext(CmObject* object, MEditContext* context, URect& rect)
{
    if (!object || !object->isA("MEvent"))
        return false;
    MTrackEvent* track = nullptr;
    int32_t row = -1;
    if (!findTrackOf(object, track, row))
        return false;
    PTrackView* view = getTrackView(row);
    if (!view->getEventRect(static_cast<MEvent*>(object), context ? context : view->currentContext(), rect))
        return false;
    const int32_t top = rowTop(row);
    rect.top += top;
    rect.bottom += top;
    return true;
}

bool PTrackViewList::getObjectRect(CmObject* object, URect& rect)
{
    return getObjectRectInContext(object, nullptr, rect);
}

bool PTrackViewList::collectInRangeSelection(CmContainer& list)
{
    GSelection* selection = existingSelection();
    if (!selection || selection->getKind() != PRangeSelection::kKind)
        return false;
    auto* range = static_cast<PRangeSelection*>(selection);
    if (range->isEmptyRange())
        return false;
    bool found = false;
    for (int32_t row = 0; row < int32_t(views_.size()); ++row)
        if (range->includesTrack(row))
            found = views_[size_t(row)]->collectInRangeSelection(list) || found;
    return found;
}

bool PTrackViewList::getSelectionRect(GSelection* selection, URect& rect)
{
    GSelection* chosen = selection ? selection : existingSelection();
    if (chosen && chosen->getKind() == PRangeSelection::kKind)
        return MTimeView::getSelectionRect(chosen, rect);
    if (views_.empty())
        return true;
    URect total(0, 0, 0, 0);
    bool any = false;
    for (int32_t row = 0; row < int32_t(views_.size()); ++row) {
        PTrackView* view = views_[size_t(row)];
        URect part;
        if (!view->getSelectionRect(chosen, part) || part.left >= part.right)
            continue;
        // Parts are widened to the full row. With rows 25 high, spans of 10..50 in row 0 and
        // 30..90 in row 2 give left 10, top 0, right 90 and bottom 74.
        part.top = rowTop(row);
        part.bottom = rowTop(row + 1) - 1;
        // The first part replaces the empty start value, since joining the two would pull left and
        // top to 0.
        if (!any)
            total = part;
        else
            total = URect(std::min(total.left, part.left), std::min(total.top, part.top),
                          std::max(total.right, part.right), std::max(total.bottom, part.bottom));
        any = true;
    }
    rect = total;
    // Also true when no row has a selected span, the rectangle then being empty, so callers have
    // to test its size.
    return true;
}

bool PTrackViewList::getSelectionStart(GSelection* selection, TTime& time)
{
    GSelection* chosen = selection ? selection : getSelection();
    if (chosen && chosen->getKind() == PRangeSelection::kKind) {
        time = static_cast<PRangeSelection*>(chosen)->getStart();
        return true;
    }
    if (views_.empty())
        return false;
    int32_t rows = 0;
    double earliest = std::numeric_limits<double>::max();
    double snap = earliest;
    for (PTrackView* view : views_) {
        MEditContext* context = view->currentContext();
        MAccessor* accessor = context ? view->newEventAccessor(MAccessor::kRead, context) : nullptr;
        if (!accessor)
            continue;
        while (MEvent* event = accessor->next()) {
            if (!event->isSelected())
                continue;
            // Counts rows rather than events, as only the first selected event of a row is looked
            // at.
            ++rows;
            earliest = std::min(earliest, context->eventStartToGlobal(event));
            snap = context->eventPositionToGlobal(event, event->getSnapPoint());
            break;
        }
        accessor->release();
    }
    // One row alone answers with the snap point of its event, several with the earliest start.
    // Starts of 4.0 and 3.0 in two rows give 3.0, while a single event at 4.0 with its snap point
    // at 4.5 gives 4.5.
    time = TTime(gSecondsDomain, rows == 1 ? snap : earliest);
    return true;
}

bool PTrackViewList::getSelectionTimeRange(GSelection* selection, TTime& start, TTime& end)
{
    GSelection* chosen = selection ? selection : getSelection();
    if (chosen && chosen->getKind() == PRangeSelection::kKind) {
        auto* range = static_cast<PRangeSelection*>(chosen);
        start = range->getStart();
        end = range->getEnd();
        return !range->isEmptyRange();
    }
    double first = std::numeric_limits<double>::max();
    double last = 0.0;
    for (PTrackView* view : views_) {
        MEditContext* context = view->currentContext();
        MAccessor* accessor = context ? view->newEventAccessor(MAccessor::kRead, context) : nullptr;
        if (!accessor)
            continue;
        while (MEvent* event = accessor->next())
            if (event->isSelected()) {
                first = std::min(first, context->eventStartToGlobal(event));
                last = std::max(last, context->eventEndToGlobal(event));
            }
        accessor->release();
    }
    // first still holds the largest double when no event was selected, so this test also catches
    // the empty case.
    if (last < first)
        return false;
    start = TTime(gSecondsDomain, first);
    end = TTime(gSecondsDomain, last);
    return true;
}

bool PTrackViewList::getContentRange(TTime& start, TTime& end)
{
    if (views_.empty()) {
        PTimeScale* scale = getTimeScale();
        if (scale) {
            scale->getStart(start);
            scale->getEnd(end);
        }
        return true;
    }
    double first = std::numeric_limits<double>::max();
    double last = 0.0;
    bool any = false;
    for (PTrackView* view : views_) {
        TTime a, b;
        if (!view->getContentRange(a, b))
            continue;
        any = true;
        // Rows may answer in different time domains, so both ends are brought to seconds before
        // they are compared.
        first = std::min(first, a.convertInto(gSecondsDomain));
        last = std::max(last, b.convertInto(gSecondsDomain));
    }
    if (!any)
        return false;
    start = TTime(gSecondsDomain, first);
    end = TTime(gSecondsDomain, last);
    return true;
}

void PTrackViewList::drawLocatorRange(UDrawDevice& port, const URect& area)
{
    URect rect;
    getLocatorRect(rect);
    // Remembered as the drawn position, so that locatorsChanged knows which strip to repaint once
    // the locators move.
    locatorLeftX_ = rect.left;
    locatorRightX_ = rect.right;
    const URect fill(std::max(rect.left, area.left), std::max(rect.top, area.top), std::min(rect.right, area.right),
                     std::min(rect.bottom, area.bottom));
    if (fill.left >= fill.right || fill.top >= fill.bottom)
        return;
    port.setBrushColor(kLocatorColour);
    port.fillRect(fill);
}

// The events belong to the row views, so the plain view drawing takes the place of the time view's
// event drawing.
void PTrackViewList::drawEvents(UDrawDevice&, const URect& area) { UView::draw(area); }

MTransferMatrix* PTrackViewList::createTransfer(GSelection* selection)
{
    if (selection && selection->getKind() == PRangeSelection::kKind)
        return createRangeTransfer(selection, false);
    return createObjectTransfer(selection, false);
}

// Hands the caller a reference to the new track. inner is the first event inside it when that is
// itself a track, else the same track; it carries no reference of its own, so it is only to be
// used while track is held. On failure neither output is written.
bool PTrackViewList::createTrackFor(CmObject* object, MTrackEvent*& track, MTrackEvent*& inner)
{
    MRoot* root = currentRoot();
    if (!root)
        return false;
    MContext context(root, root->getNode());
    MEvent* made = MTrackEvent::createTrackEvent(context, object);
    if (!made || !made->isTrackEvent()) {
        if (made)
            made->release();
        return false;
    }
    track = inner = static_cast<MTrackEvent*>(made);
    if (MDataNode* node = made->getNode())
        if (MAccessor* accessor = node->createAccessor(MAccessor::kRead)) {
            if (MEvent* first = accessor->next(); first && first->isTrackEvent())
                inner = static_cast<MTrackEvent*>(first);
            accessor->release();
        }
    return true;
}

// Finds out by really making the track and releasing it at once.
bool PTrackViewList::canCreateTrackFor(CmObject* object)
{
    MTrackEvent* track = nullptr;
    MTrackEvent* inner = nullptr;
    if (!createTrackFor(object, track, inner))
        return false;
    track->release();
    return true;
}

// The caller owns the result. For two different events the chain runs from the current context
// through event to second, and the innermost is returned; a second equal to the first adds no
// level.
MEditContext* PTrackViewList::makeTransferContext(MEvent* event, MEvent* second)
{
    MEditContext* current = currentContext();
    auto* context = current ? new MEditContext(current, event) : new MEditContext(event->getRoot());
    if (second && second != event) {
        auto* inner = new MEditContext(context, second);
        context->release();
        return inner;
    }
    return context;
}

void registerTrackViewListClasses()
{
    registerClass<PTrackViewList>(MTimeView::classRecord(), &createDefaultInstance<PTrackViewList>);
    registerClass<PTrackView>(MTimeView::classRecord(), &createDefaultInstance<PTrackView>);
    // The class and component names must match what addTrackView asks for, a "Track View" for a
    // track event, or the list gets no row views.
    FComponentManager::registerViewComponent("MTrackEvent", "Track View", "Track View", &PTrackView::create);
}

} // namespace lumetra
