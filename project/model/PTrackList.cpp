/*
 * Keeps the flat list of track rows that mirrors the source's track tree, with the height and
 * selection of each row. The source's change notice reaches update(), which rebuilds the rows in
 * tree order and reuses the entry of a track already listed. Heights meet in relayout(), which
 * copies them into the scale and writes their average back to the common height value; a change of
 * that value runs the other way and shifts the rows. Selection changes only set a pending flag and
 * post one message, and handlePass() later syncs with the mixer, announces the selection and
 * adjusts solo. While the scale's notifying is off, relayout() does nothing, so batches switch it
 * off and lay out once at the end.
 */
#include "project/model/PTrackList.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MStoredBounds.h"
#include "model/MTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/commands/MAttributeCommand.h"
#include "ui/draw/UColor.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace lumetra {

namespace {

constexpr const char* kSettingsSection = "Tracklist";
constexpr const char* kSnappedKey = "Snapped";
constexpr int32_t kPerform = 2000;
constexpr int32_t kAvailable = 2001;
// colorTrack() gets its step as the message id minus kExecute: 2002 gives 0 for a first run, 2003
// gives 1 for undo, 2004 gives 2 for redo. The three ids have to stay consecutive.
constexpr int32_t kExecute = 2002;
constexpr int32_t kUndo = 2003;
constexpr int32_t kRedo = 2004;

// A reference to the one static pointer, so setHooks() assigns through it and hooks() reads it.
// The hooks object is borrowed and has to outlive its installation.
PTrackListHooks*& installedHooks()
{
    static PTrackListHooks* hooks = nullptr;
    return hooks;
}

// Reads a row limit stored on the track and gives it in pixels. The caller has to look at present,
// because an absent limit also returns kMinPixels.
int32_t limitOfRows(const MTrackEvent* track, uint32_t key, bool& present)
{
    int64_t rows = 0;
    present = track->getAttributes().getInt64(key, rows);
    // The cap of 1 << 20 (1048576) rows is applied while the number still has 64 bits, so a huge
    // stored value cannot wrap when narrowed to int32_t. Zero and negative counts become
    // kMinPixels.
    return rows > 0 ? PTrackList::pixelsOfRows(int32_t(std::min<int64_t>(rows, 1 << 20))) : PTrackList::kMinPixels;
}

// Listed lanes: shown and not hidden.
bool isListedLane(const MTrackEvent* track)
{
    const uint32_t flags = track->getTrackFlags();
    return (flags & PTrackList::kTrackOpen) && !(flags & PTrackList::kTrackHidden);
}

// Null for an event that is not a track as well as for a missing one, so callers need a single
// check.
MTrackEvent* trackAt(const MDataNode* node, int32_t index)
{
    MEvent* event = node->getEvent(index);
    return event && event->isTrackEvent() ? static_cast<MTrackEvent*>(event) : nullptr;
}

} // namespace

void PTrackList::setHooks(PTrackListHooks* hooks) { installedHooks() = hooks; }

// Never null: without installed hooks a static default object answers, which is why callers use
// the result unchecked.
PTrackListHooks& PTrackList::hooks()
{
    static PTrackListHooks none;
    PTrackListHooks* hooks = installedHooks();
    return hooks ? *hooks : none;
}

// --- Entries -------------------------------------------------------------------------------

PTrackListEntry::PTrackListEntry(MTrackEvent* track, PTrackList* list)
    : minHeight_(PTrackList::kMinPixels), maxHeight_(PTrackList::kMaxPixels), list_(list), track_(nullptr),
      height_(PTrackList::kDefaultPixels)
{
    // An entry without a track stays valid: the methods that use track_ check it first, and such
    // an entry never counts as selected.
    if (!track)
        return;
    track_ = track;
    track_->retain();
    // A track height of 0 means that none was stored, so the entry takes the list's common height.
    // A stored height goes through setHeight() and is clamped and snapped like a user's change.
    if (track->getHeight() != 0) {
        setHeight(track->getHeight());
    } else if (list) {
        // The common height, taken as it is: not clamped and not stored in the track.
        const int32_t value = list->getHeightValue()->getValue();
        // The common value counts rows when the list is snapped and pixels when it is not, so only
        // the snapped case needs converting.
        if (list->isSnapped())
            height_ = value < 1 ? PTrackList::kMinPixels : PTrackList::pixelsOfRows(value);
        else
            height_ = value;
    }
    bool present;
    const int32_t minimum = limitOfRows(track, PTrackList::kMinRowsKey, present);
    if (present)
        minHeight_ = minimum;
    const int32_t maximum = limitOfRows(track, PTrackList::kMaxRowsKey, present);
    if (present)
        maxHeight_ = maximum;
    // A track that arrives already selected changes the list's selection without passing through
    // setSelected(), so the pass is requested here.
    if (track->isSelected() && list)
        list->selectionChanged();
}

PTrackListEntry::~PTrackListEntry()
{
    // The views are plain borrowed pointers and are dropped without a release; only the track was
    // retained.
    views_.clear();
    if (track_)
        track_->release();
}

bool PTrackListEntry::isSelected() const { return track_ && track_->isSelected(); }

// The selection lives in the track, not in the entry. Returning early when nothing changes keeps a
// repeated call from redrawing controls and requesting another pass.
void PTrackListEntry::setSelected(bool on)
{
    if (!track_ || isSelected() == on)
        return;
    track_->setSelected(on);
    PTrackListHooks& hooks = PTrackList::hooks();
    for (CmObject* view : views_)
        if (hooks.isTrackControls(view))
            hooks.invalidate(view);
    if (list_)
        list_->selectionChanged();
}

void PTrackListEntry::addView(CmObject* view)
{
    if (view)
        views_.push_back(view);
}

void PTrackListEntry::removeView(CmObject* view)
{
    // Takes out one occurrence only, so a view added twice has to be removed twice.
    auto at = std::find(views_.begin(), views_.end(), view);
    if (at != views_.end())
        views_.erase(at);
}

CmObject* PTrackListEntry::getView(int32_t index) const
{
    return index >= 0 && index < getViewCount() ? views_[size_t(index)] : nullptr;
}

int32_t PTrackListEntry::getRows() const { return PTrackList::rowsOfPixels(height_); }

// A height at or below the minimum becomes exactly the minimum, without snapping; anything above
// it is snapped if the list is. The maximum is applied later, in applyHeight(). Returns whether
// the height changed.
bool PTrackListEntry::setHeight(int32_t pixels)
{
    if (pixels <= minHeight_)
        pixels = minHeight_;
    else if (list_ && list_->isSnapped())
        pixels = PTrackList::snapped(pixels);
    return applyHeight(pixels);
}

// Zero rows asks for the smallest height rather than a height of nothing. Other counts are
// converted to pixels and then follow the same rules as setHeight().
bool PTrackListEntry::setRows(int32_t rows)
{
    const bool snapped = list_ && list_->isSnapped();
    int32_t pixels;
    if (rows != 0) {
        pixels = PTrackList::pixelsOfRows(rows);
        if (pixels <= minHeight_)
            pixels = minHeight_;
        else if (snapped)
            pixels = PTrackList::snapped(pixels);
    } else if (minHeight_ >= PTrackList::kMinPixels) {
        pixels = minHeight_;
    } else {
        pixels = snapped ? 19 : PTrackList::kMinPixels;
    }
    return applyHeight(pixels);
}

bool PTrackListEntry::applyHeight(int32_t pixels)
{
    // The maximum is applied last, so it wins over the minimum and over snapping. With a maximum
    // of 100, a request for 130 gives 100, and a second one returns false because nothing changes.
    pixels = std::min(pixels, maxHeight_);
    if (pixels == height_)
        return false;
    height_ = pixels;
    // The height is written through to the track, where the constructor of a later entry for the
    // same track finds it again.
    if (track_)
        track_->setHeight(pixels);
    // During a batch this returns at once, so many entries can change height at the cost of one
    // layout.
    if (list_)
        list_->relayout(false);
    return true;
}

// --- The list ------------------------------------------------------------------------------

PTrackList::PTrackList(MRoot* source)
{
    scale_ = new UScale(1.0, 0.0, 1.0);
    scale_->setDefaultSize(kUnitSize);
    // The snapped setting has to be known before the height value is made, since it decides
    // whether that value's range and default are in rows or in pixels.
    int32_t snapped = 0;
    if (FDefaultPool::lookupInt(kSettingsSection, kSnappedKey, snapped) && snapped != 0)
        flags_ |= kSnapped;
    heightValue_ = new UIntValue(isSnapped() ? 0 : kMinPixels, isSnapped() ? kMaxRows : kMaxPixels);
    heightValue_->setOwner(this, 0);
    heightValue_->setType(UValue::kTypeReversedNumber);
    heightValue_->setValue(isSnapped() ? kDefaultRows : kDefaultPixels);
    cachedHeight_ = heightValue_->getValue();
    scrollValue_ = new UScrollValue;
    setSource(source);
}

PTrackList::~PTrackList()
{
    // Leaves the source's dependents first, so no change notice reaches a list that is being taken
    // down.
    setSource(nullptr);
    scale_->release();
    // A pass may still be waiting in the messenger; cancelling it keeps the message from being
    // delivered to a deleted list.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    scrollValue_->release();
    // The owner is cleared before the release because someone else may still hold the value, which
    // would otherwise point back to a deleted list.
    heightValue_->setOwner(nullptr, 0);
    heightValue_->release();
    for (PTrackListEntry* entry : entries_)
        entry->release();
}

// The source is not retained here; the list only registers as its dependent. Null detaches the
// list.
void PTrackList::setSource(MRoot* root)
{
    if (root == source_)
        return;
    if (source_)
        source_->removeDependent(this);
    source_ = root;
    if (source_)
        source_->addDependent(this);
}

PTrackListEntry* PTrackList::getEntry(int32_t index) const
{
    return index >= 0 && index < getEntryCount() ? entries_[size_t(index)] : nullptr;
}

// A linear search. A null track finds nothing, even if an entry without a track is in the list.
PTrackListEntry* PTrackList::findEntry(const MEvent* track) const
{
    for (PTrackListEntry* entry : entries_)
        if (track && entry->getTrackEvent() == track)
            return entry;
    return nullptr;
}

int32_t PTrackList::indexOfEntry(const PTrackListEntry* entry) const
{
    auto at = std::find(entries_.begin(), entries_.end(), entry);
    return at == entries_.end() ? -1 : int32_t(at - entries_.begin());
}

void PTrackList::setTrackSelected(MTrackEvent* track, bool on)
{
    if (PTrackListEntry* entry = findEntry(track))
        entry->setSelected(on);
}

void PTrackList::refreshControls(MEvent* track)
{
    PTrackListEntry* entry = findEntry(track);
    if (!entry)
        return;
    PTrackListHooks& hooks = PTrackList::hooks();
    for (int32_t i = 0; i < entry->getViewCount(); ++i)
        if (hooks.isTrackControls(entry->getView(i)))
            hooks.invalidate(entry->getView(i));
}

int32_t PTrackList::removeTrack(MEvent* track)
{
    // Runs backwards so that erasing an entry does not shift the ones still to be looked at.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i]->getTrackEvent() == track) {
            entries_[i]->release();
            entries_.erase(entries_.begin() + long(i));
        }
    }
    // Layout, notice and selection pass follow even when no entry matched, and the answer is 1
    // either way.
    relayout(false);
    deferChanged(1);
    selectionChanged();
    return 1;
}

void PTrackList::relayout(bool notify)
{
    // A batch is in progress: its end relays out.
    if (!scale_->isNotifying())
        return;
    // Notifying is off while the rows are refilled, so dependents never see a half-filled scale.
    // It also makes a nested relayout() return at once.
    scale_->setNotifying(false);
    scale_->clearSizes();
    int64_t total = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // The scale numbers its rows from 1, so entry 0 sets the size of row 1.
        scale_->setRowSize(int32_t(i + 1), entries_[i]->getHeight());
        total += isSnapped() ? entries_[i]->getRows() : entries_[i]->getHeight();
    }
    if (!entries_.empty()) {
        // The common height is the whole-number average, in rows when snapped: heights of 40, 50
        // and 61 pixels add up to 151 and give 50. An empty list keeps its last value, which also
        // avoids a division by zero.
        const int32_t common = int32_t(total / int64_t(entries_.size()));
        heightValue_->setValue(common);
        // Remembered as the base for the next change; heightValueChanged() measures its delta from
        // here.
        cachedHeight_ = common;
    }
    scale_->setNotifying(true);
    if (notify)
        scale_->changed(1);
    else
        scale_->deferChanged(1);
}

void PTrackList::deselectAll()
{
    // Walks a copy, so the loop's iterators stay valid if deselecting an entry leads to a change
    // of entries_.
    for (PTrackListEntry* entry : std::vector<PTrackListEntry*>(entries_))
        if (entry->isSelected())
            entry->setSelected(false);
}

PTrackListEntry* PTrackList::getFirstSelected() const
{
    for (PTrackListEntry* entry : entries_)
        if (entry->isSelected())
            return entry;
    return nullptr;
}

void PTrackList::post()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, new FMessage(uint32_t(kPassMessage)));
}

void PTrackList::markPending(uint16_t flag)
{
    if (flags_ & flag)
        return;
    // One message 1000 serves every change until it is handled.
    const bool posted = flags_ & (kSelectionPending | kMixerPending);
    // The flag is set before posting. With both flags clear, the first change posts a message; a
    // second change of either kind only adds its flag and is served by the same pass.
    flags_ |= flag;
    if (!posted)
        post();
}

void PTrackList::selectionChanged() { markPending(kSelectionPending); }

void PTrackList::mixerSelectionChanged() { markPending(kMixerPending); }

void PTrackList::setSnapped(bool on)
{
    if (on == isSnapped())
        return;
    flags_ = on ? (flags_ | kSnapped) : (flags_ & ~kSnapped);
    FDefaultPool::setInt(kSettingsSection, kSnappedKey, on ? 1 : 0);
    if (on) {
        heightValue_->setMin(0);
        heightValue_->setMax(kMaxRows);
    } else {
        heightValue_->setMax(kMaxPixels);
        heightValue_->setMin(kMinPixels);
    }
    // Switching does not touch the heights of the entries. The layout works out the common value
    // again in the new unit, along with cachedHeight_.
    relayout(false);
}

// --- Rebuilding ----------------------------------------------------------------------------

PTrackListEntry* PTrackList::collect(MDataNode* node, std::vector<PTrackListEntry*>& rows, PTrackListEntry* anchor)
{
    if (!node)
        return anchor;
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        MTrackEvent* track = trackAt(node, i);
        if (!track)
            continue;
        // A lane that is not listed is skipped together with whatever lies beneath it.
        if (track->isAutomationTrack() && !isListedLane(track))
            continue;
        PTrackListEntry* entry = nullptr;
        // During a rebuild the map answers; without one the entries are searched.
        if (lookup_) {
            auto at = lookup_->find(track);
            entry = at == lookup_->end() ? nullptr : at->second;
        } else {
            entry = findEntry(track);
        }
        if (!entry) {
            // The new entry's first reference belongs to entries_, which releases it when the row
            // goes. It is also put into the lookup, so the same track met again gets the same
            // entry.
            entry = new PTrackListEntry(track, this);
            if (lookup_)
                lookup_->emplace(track, entry);
            // The order is fixed when the rebuild ends.
            if (entries_.empty())
                entries_.push_back(entry);
            else
                entries_.insert(entries_.begin(), entry);
            relayout(false);
            deferChanged(1);
        }
        // The anchor is mostly the last row placed: no search for it then.
        if (anchor && anchor != rows.back()) {
            auto at = std::find(rows.begin(), rows.end(), anchor);
            rows.insert(at == rows.end() ? rows.end() : at + 1, entry);
        } else {
            rows.push_back(entry);
        }
        // Each row becomes the anchor of the next, and the recursion hands back the last row it
        // placed. An open folder F with child A and an expanded lane L gives F, A, L.
        anchor = entry;
        if (track->isFolder() && (track->getTrackFlags() & kTrackOpen))
            anchor = collect(track->getNode(), rows, anchor);
        // A folder's lanes follow its child rows.
        if (MAutomationNode* automation = track->getAutomation(); automation && automation->isExpanded())
            anchor = collect(automation, rows, anchor);
    }
    return anchor;
}

void PTrackList::rebuild()
{
    std::vector<PTrackListEntry*> rows;
    rows.reserve(entries_.size());
    // Each track's entry found at once rather than by a walk of the entries.
    std::unordered_map<const MEvent*, PTrackListEntry*> lookup;
    lookup.reserve(entries_.size());
    for (PTrackListEntry* entry : entries_)
        lookup.emplace(entry->getTrackEvent(), entry);
    // The map is local to this call, so the member has to be cleared again once the tree has been
    // walked.
    lookup_ = &lookup;
    collect(source_->getNode(), rows, nullptr);
    lookup_ = nullptr;
    // Entries that the walk did not reach belong to tracks that are gone, closed away or hidden;
    // they lose the list's reference here.
    const std::unordered_set<PTrackListEntry*> kept(rows.begin(), rows.end());
    bool removed = false;
    for (size_t i = entries_.size(); i-- > 0;) {
        if (!kept.count(entries_[i])) {
            entries_[i]->release();
            entries_.erase(entries_.begin() + long(i));
            removed = true;
        }
    }
    // Ownership does not change: rows holds the same pointers that are left in entries_, now in
    // tree order, so nothing is retained or released.
    entries_ = rows;
    relayout(false);
    deferChanged(1);
    // Only a removal can take a selected row away here; a new entry reports its own selection in
    // its constructor.
    if (removed)
        selectionChanged();
}

void PTrackList::heightValueChanged()
{
    PTrackListHooks& hooks = PTrackList::hooks();
    PTrackListEntry* first = entries_.empty() ? nullptr : entries_.front();
    CmObject* window = first && first->getViewCount() > 0 ? hooks.getWindow(first->getView(0)) : nullptr;
    const bool wasDeferred = window && hooks.deferUpdates(window);
    // The scroll position is kept as a fraction and put back after the layout, since the total
    // height changes with the rows.
    const float position = scrollValue_->getNormalized();
    const int32_t value = heightValue_->getValue();
    // The rows move by the difference and keep their own proportions to each other: going from 50
    // to 60 turns rows of 40 and 80 pixels into 50 and 90, as far as their limits allow.
    const int32_t delta = value - cachedHeight_;
    cachedHeight_ = value;
    // Each entry asks for a layout when its height changes. With notifying off those calls do
    // nothing, and the single relayout(true) below does the work.
    scale_->setNotifying(false);
    for (PTrackListEntry* entry : entries_) {
        if (isSnapped())
            entry->setRows(entry->getRows() + delta);
        else
            entry->setHeight(entry->getHeight() + delta);
    }
    scale_->setNotifying(true);
    relayout(true);
    scrollValue_->setNormalized(position);
    FDependencies::getTable().flushDeferred(nullptr);
    if (window)
        hooks.restoreUpdates(window, wasDeferred, !wasDeferred);
}

void PTrackList::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (sender && sender == heightValue_) {
        heightValueChanged();
        return;
    }
    if (sender && sender == source_) {
        // The source can report other changes too; the rows are rebuilt only when its node's
        // events have changed.
        MDataNode* node = source_->getNode();
        if (node && (node->getChangeFlags() & MDataNode::kChangedEvents))
            rebuild();
    }
}

// --- The pass: mixer selection, announcement, solo -----------------------------------------

void PTrackList::resyncFromMixer()
{
    // The differences are collected before anything is applied, so each track is compared with the
    // mixer as it stood at the start of the pass.
    std::vector<PTrackListEntry*> deselect, select;
    for (PTrackListEntry* entry : entries_) {
        MTrackEvent* track = entry->getTrackEvent();
        UValue* value = track ? track->getSelectionValue() : nullptr;
        if (!value)
            continue;
        const bool wanted = value->getValue() > 0;
        if (wanted != entry->isSelected())
            (wanted ? select : deselect).push_back(entry);
    }
    // The mixer deselecting a channel on its own does not deselect the track.
    if (deselect.empty() || !select.empty()) {
        // Example: if the mixer moves its selection from A to B, A is deselected and B selected.
        // If it only drops A, select is empty and A stays selected.
        for (PTrackListEntry* entry : deselect)
            entry->setSelected(false);
        for (PTrackListEntry* entry : select)
            entry->setSelected(true);
    }
}

void PTrackList::soloFollowsSelection()
{
    PTrackListHooks& hooks = PTrackList::hooks();
    if (!hooks.isSoloActive() || !MTrackEvent::isRecordOnSelectEnabled())
        return;
    // Three groups: solos to switch on, solos to switch off, and tracks that count as selected
    // only through one of their listed lanes.
    std::vector<UValue*> solo, unsolo, viaLanes;
    bool ownSelection = false;
    for (PTrackListEntry* entry : entries_) {
        MTrackEvent* track = entry->getTrackEvent();
        if (!track || track->isAutomationTrack())
            continue;
        UValue* value = hooks.getSoloValue(track);
        if (!value)
            continue;
        bool selected = track->isSelected();
        ownSelection = ownSelection || selected;
        bool throughLane = false;
        if (MAutomationNode* automation = track->getAutomation(); !selected && automation && automation->isExpanded()) {
            for (int32_t i = 0; i < automation->getEventCount() && !selected; ++i) {
                MTrackEvent* lane = trackAt(automation, i);
                if (lane && isListedLane(lane) && lane->isSelected())
                    selected = throughLane = true;
            }
        }
        if (!selected) {
            bool folderSelected = false;
            // A track inside a selected folder, at any depth, keeps its solo although it is not
            // selected itself.
            for (MTrackEvent* folder = track->getFolder(); folder && !folderSelected; folder = folder->getFolder())
                folderSelected = folder->isSelected();
            if (!folderSelected && value->getValue() > value->getMin())
                unsolo.push_back(value);
        } else if (value->getValue() == value->getMin()) {
            (throughLane ? viaLanes : solo).push_back(value);
        }
    }
    // Tracks reached only through a lane are soloed too, unless a track is selected itself while
    // the mixer follows the selection and Shift is up.
    if (!(ownSelection && MTrackEvent::isMixerSelectionFollowing() && !hooks.isShiftDown()))
        solo.insert(solo.end(), viaLanes.begin(), viaLanes.end());
    // With nothing to switch on, nothing is switched off either, so clearing the selection leaves
    // the current solos as they are.
    if (solo.empty())
        return;
    // New solos go on before old ones go off, so a moment without any solo is avoided while the
    // selection moves.
    for (UValue* value : solo)
        value->changeValue(1);
    for (UValue* value : unsolo)
        value->changeValue(0);
    // Deferred notices run first, because they may set values back; a chosen solo found at its
    // minimum afterwards is switched on again.
    FDependencies::getTable().flushDeferred(nullptr);
    for (UValue* value : solo)
        if (value->getValue() <= value->getMin())
            value->changeValue(1);
}

void PTrackList::handlePass()
{
    if (flags_ & kMixerPending) {
        resyncFromMixer();
        // Cleared only after the sync. Selection changes made by the sync find this flag still set
        // and post no second message; the code below announces them in the same pass.
        flags_ &= ~kMixerPending;
    }
    if (!(flags_ & kSelectionPending))
        return;
    FMessage message("Selection Changed");
    message.setObject("Model", source_, 0);
    message.setObject("Initiator", this, 0);
    hooks().announceSelection(&message);
    // Cleared after the announcement, so changes made by its listeners do not post another pass. A
    // selection change during the solo step, which comes later, does.
    flags_ &= ~kSelectionPending;
    soloFollowsSelection();
}

bool PTrackList::forwardAction(FMessage* message)
{
    // Only Solo, Mute and Record Enable are passed on to the selected tracks; for any other action
    // the answer is false.
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action || std::strcmp(action->getCategory().text() ? action->getCategory().text() : "", "Zoom") == 0)
        return false;
    const char* name = action->getName().text() ? action->getName().text() : "";
    if (std::strcmp(name, "Solo") != 0 && std::strcmp(name, "Mute") != 0 && std::strcmp(name, "Record Enable") != 0)
        return false;
    PTrackListHooks& hooks = PTrackList::hooks();
    for (PTrackListEntry* entry : std::vector<PTrackListEntry*>(entries_)) {
        if (!entry->isSelected())
            continue;
        CmObject* controller = entry->getTrackEvent()->getController();
        // A controller that takes the message ends the whole walk, and later selected entries are
        // not asked. Otherwise the entry's views are offered it until one accepts, and the walk
        // goes on.
        if (controller && hooks.offer(controller, message))
            return true;
        for (int32_t i = 0; i < entry->getViewCount(); ++i)
            if (hooks.offer(entry->getView(i), message))
                break;
    }
    // True even if nobody accepted: the three actions count as handled by the list.
    return true;
}

bool PTrackList::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(uint32_t(kPassMessage))) {
        handlePass();
        return true;
    }
    if (message->is("Zoom Vertical")) {
        const int32_t answer = zoomVertical(message);
        setMessageAnswer(message, answer);
        return answer != 0;
    }
    if (message->isID(uint32_t(kExecute)) || message->isID(uint32_t(kUndo)) || message->isID(uint32_t(kRedo))) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        const char* category = action ? action->getCategory().text() : nullptr;
        const char* name = action ? action->getName().text() : nullptr;
        if (!category || !name || std::strcmp(category, "Project") != 0 || std::strcmp(name, "TrackColor") != 0)
            return false;
        const int32_t answer = colorTrack(action, int32_t(message->getID()) - kExecute);
        setMessageAnswer(message, answer);
        return true;
    }
    if (message->isID(uint32_t(kPerform)) || message->isID(uint32_t(kAvailable))) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (action && std::strcmp(action->getCategory().text() ? action->getCategory().text() : "", "Zoom") == 0) {
            const int32_t answer = zoomAction(message, action, message->isID(uint32_t(kPerform)));
            setMessageAnswer(message, answer);
            return answer != 0;
        }
        return forwardAction(message);
    }
    return false;
}

// --- Track colours ------------------------------------------------------------------------

int32_t PTrackList::colorTrack(GAction* action, int32_t step)
{
    // The track is fixed when the colour is first applied: the entry's index means nothing
    // once the rows are rebuilt, so undo and redo go through the kept command.
    if (step != 0) {
        // Undo and redo need the command stored by the first run; without it the answer is -1 and
        // nothing changes.
        auto* command = dynamic_cast<MColorCommand*>(action->getAttribute("Command"));
        if (!command)
            return -1;
        if (step == 1)
            command->undo();
        else
            command->execute();
        return 1;
    }
    PTrackListEntry* entry = getEntry(action->getIntAttribute("Index"));
    MTrackEvent* track = entry ? entry->getTrackEvent() : nullptr;
    if (!track)
        return -1;
    // No colour given takes the track's colour away.
    auto* color = dynamic_cast<UColor*>(action->getAttribute("Color"));
    MColorCommand* command = color ? MColorCommand::makeDirect(track, color->getRGB(), track->getParentNode())
                                   : new MColorCommand(track, -1, track->getParentNode());
    command->execute();
    // The command is stored in the action before the local reference is released, since undo and
    // redo fetch it from there.
    action->addAttribute("Command", command, true);
    command->release();
    action->setReversible(true);
    return 1;
}

// --- Older files ---------------------------------------------------------------------------

bool PTrackList::read(FArchive& archive)
{
    // Reads past the stored rows without using their numbers; the tracks they name are handed to
    // the archive to hold. The entries of this list are not touched.
    FByteStream* stream = archive.getStream();
    int32_t count;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    // Each stored row holds at least its five numbers.
    constexpr int64_t kRowBytes = 20;
    // A damaged count is refused before the loop: with 50 bytes left, 50 / 20 allows at most 2
    // rows. A negative answer from remainingBytes() skips this check, and the reads themselves
    // still report a short stream.
    const int64_t left = remainingBytes(stream);
    if (left >= 0 && int64_t(count) > left / kRowBytes)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (CmObject* track = archive.readObject("MTrackEvent", true))
            archive.holdObject(track);
        int32_t a, c, d, e;
        uint32_t b;
        if (!stream->readInt32(a) || !stream->readUInt32(b) || !stream->readInt32(c) || !stream->readInt32(d) ||
            !stream->readInt32(e))
            return false;
    }
    return true;
}

// Stores nothing and reports success; the heights are kept in the tracks.
bool PTrackList::write(FArchive& archive)
{
    (void)archive;
    return true;
}

namespace {
MTrackListModel* makeTrackList(MRoot* root) { return new PTrackList(root); }
} // namespace

void registerTrackListViewModelClasses()
{
    registerClass<PTrackList>(GModel::classRecord(), &createDefaultInstance<PTrackList>);
    registerClass<PTrackListEntry>(FShared::classRecord(), &createDefaultInstance<PTrackListEntry>);
    // Lets code that knows only MTrackListModel create this list through the factory.
    MTrackListModel::setFactory(&makeTrackList);
}

} // namespace lumetra
