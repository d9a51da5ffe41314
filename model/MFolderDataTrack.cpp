/*
 * Merges the parts of a folder's member tracks into the folder parts of one lane and keeps the two
 * in step. Change notices reach update(), which picks a full rebuild or a refresh of the mute
 * states. A full rebuild walks the members through nested edit contexts, gathers their parts in a
 * range set and turns each range into a folder part that takes over the range's pairs. A member
 * part still recording stops the walk and leaves the old parts in place until a posted message
 * ends the wait and rebuilds. The collect functions walk the same tree for the folder operations.
 */
#include "model/MFolderDataTrack.h"

#include "devices/core/PortReference.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MFolderDataOperations.h"
#include "model/MFolderTrack.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrack.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace lumetra {

namespace {

// The node's events, read through an accessor that is let go before any of them is looked
// at, so that the caller may open accessors of its own on the way.
std::vector<MEvent*> eventsOf(MDataNode* node)
{
    return MEventOperations::readEvents(node ? node->createAccessor(MAccessor::kRead) : nullptr);
}

// The caller holds the new context's first reference and must release it or hand it to a list's
// adopt().
MEditContext* memberContext(MEditContext* parent, MEvent* member) { return new MEditContext(parent, member); }

} // namespace

// The folder ranges of one rebuild in the order they were made, with an index by start so
// that a member part is compared only with the ranges that may reach it: every range
// starts within the longest range's length before the part's start.
class MFolderRangeSet {
public:
    MFolderRangeSet() = default;
    // Copying is barred: the set holds one reference on each range, and its slots hold iterators
    // into its own index.
    MFolderRangeSet(const MFolderRangeSet&) = delete;
    MFolderRangeSet& operator=(const MFolderRangeSet&) = delete;
    ~MFolderRangeSet()
    {
        // Only ranges never drained are left here, as when rebuild() gives up because of a
        // recording.
        for (auto& [order, slot] : slots_)
            slot.range->release();
    }

    // Takes over the caller's reference.
    void append(MFolderRange* range)
    {
        // Numbers are not reused, so walking slots_ by key gives the ranges in the order they were
        // made even after some were removed.
        const uint64_t order = next_++;
        // The iterator is kept so that exactly this entry can be erased later, even when several
        // ranges share a start.
        slots_.emplace(order, Slot{range, starts_.emplace(range->getStart(), order)});
        noteLength(*range);
    }
    MFolderRange* at(uint64_t order) const { return slots_.at(order).range; }
    void setSpan(uint64_t order, double start, double end)
    {
        Slot& slot = slots_.at(order);
        // A multimap key cannot change in place, so a new start means a new index entry. Moving a
        // range's start without coming through here would leave it filed under the old one.
        if (start != slot.range->getStart()) {
            starts_.erase(slot.byStart);
            slot.byStart = starts_.emplace(start, order);
            slot.range->setStart(start);
        }
        slot.range->setEnd(end);
        noteLength(*slot.range);
    }
    void remove(uint64_t order)
    {
        auto found = slots_.find(order);
        starts_.erase(found->second.byStart);
        found->second.range->release();
        slots_.erase(found);
    }
    // The ranges that may overlap [start, end], in the order they were made. The margin
    // only widens the search: every candidate is tested exactly by the caller.
    void candidates(double start, double end, std::vector<uint64_t>& out) const
    {
        out.clear();
        // No range is longer than longest_, so one starting earlier than this cannot reach the
        // part. With a longest range of 4 and a part from 10 to 12, the search runs from just
        // under 6 up to 12: a range starting at 5 ends at 9 at the latest.
        const double from = start - longest_ - 1e-9 * (1.0 + std::fabs(start) + longest_);
        for (auto it = starts_.lower_bound(from); it != starts_.end() && it->first <= end; ++it)
            out.push_back(it->second);
        // The index yields candidates by start; collectRanges() needs them by age, because the
        // oldest range a part joins is the one that survives.
        std::sort(out.begin(), out.end());
    }
    // Hands each range, in the order made, to `use`, which takes over its reference.
    template <typename Use>
    void drain(Use use)
    {
        for (auto& [order, slot] : slots_)
            use(slot.range);
        slots_.clear();
        starts_.clear();
    }

private:
    struct Slot {
        MFolderRange* range;
        std::multimap<double, uint64_t>::iterator byStart;
    };
    // The length only grows, even when the longest range is removed. A value that is too large
    // costs a few more candidates but misses none.
    void noteLength(const MFolderRange& range) { longest_ = std::max(longest_, range.getEnd() - range.getStart()); }

    std::map<uint64_t, Slot> slots_;
    std::multimap<double, uint64_t> starts_;
    double longest_ = 0.0;
    uint64_t next_ = 0;
};

// ---- Context list

void MFolderContextList::clear()
{
    for (MEditContext* context : items_)
        context->release();
    items_.clear();
}

// ---- Folder part

MFolderDataTrack* MFolderDataEvent::getLane() const
{
    return static_cast<MFolderDataTrack*>(getAttributes().getObject(kLaneId, "MFolderDataTrack"));
}

void MFolderDataEvent::setLane(MFolderDataTrack* lane) { getAttributes().setObject(kLaneId, lane, 0, true); }

MEditCandidateList* MFolderDataEvent::getSubList() const
{
    return static_cast<MEditCandidateList*>(getAttributes().getObject(kSubListId, "MEditCandidateList"));
}

void MFolderDataEvent::adoptSubList(MEditCandidateList* list)
{
    // If the attribute list does not take the object, the reference is dropped here, so the caller
    // has nothing to release in either case.
    if (!getAttributes().setObject(kSubListId, list, 1, true) && list)
        list->release();
}

int32_t MFolderDataEvent::muteBalance() const
{
    // The part counts as muted only when the balance is above zero: three muted and two sounding
    // members give +1, two of each give 0 and leave it sounding. No list also gives 0.
    const MEditCandidateList* list = getSubList();
    int32_t balance = 0;
    for (int32_t i = 0; list && i < list->getCount(); ++i)
        if (auto* part = dynamic_cast<MEvent*>(list->getObject(i)))
            balance += part->isMuted() ? 1 : -1;
    return balance;
}

bool MFolderDataEvent::isEditable() const
{
    MFolderDataTrack* lane = getLane();
    return !lane || !lane->isRecording();
}

const char* MFolderDataEvent::getName() const
{
    // Looked up on each call, so a renamed folder shows in its parts without a rebuild.
    MFolderDataTrack* lane = getLane();
    MTrackEvent* folder = lane ? lane->getFolderTrack() : nullptr;
    return folder ? folder->getName() : "Folder";
}

// ---- Folder range

MFolderRange::~MFolderRange()
{
    if (list_)
        list_->release();
}

MEditCandidateList* MFolderRange::takeList()
{
    // Clearing the pointer keeps the destructor from releasing a list that has moved on to a
    // folder part.
    MEditCandidateList* list = list_;
    list_ = nullptr;
    return list;
}

// ---- Lane

MFolderDataTrack::MFolderDataTrack(MEditContext* folderContext) : context_(folderContext)
{
    MEvent* folder = context_ ? context_->getEvent() : nullptr;
    auto* node = new MListNode(folder ? folder->getName() : nullptr);
    auto* track = new MTrack(context_ ? context_->getRoot() : nullptr, PortReference());
    setNode(node);
    setTrack(track);
    node->release();
    track->release();
    // Held for the lane's whole life, since the contexts of the direct members are made with it as
    // their parent.
    if (context_)
        context_->retain();
    if (folder) {
        folder->getAttributes().setObject(MFolderTrack::kLaneId, this, 0, true);
        setLength(folder->getLength());
        setStart(folder->getStart());
    }
    setRoot(context_ ? context_->getRoot() : nullptr);
    listenToTempo(true);
    // Node and context must be set by now, as rebuild() writes to the one and walks from the
    // other. Without a context it returns at once and the lane stays empty.
    rebuild(true);
    // The lane reports its folder's place in the track tree.
    if (folder)
        setParentNode(folder->getParentNode());
}

MFolderDataTrack::~MFolderDataTrack()
{
    // The listener goes before the posted messages are cancelled. The other way round, a punch-out
    // from the timer thread could post a new message to the dying lane in between.
    if (listening_.load(std::memory_order_acquire))
        gTransport().removePunchListener(this);
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    listenToTempo(false);
    if (MEvent* folder = context_ ? context_->getEvent() : nullptr) {
        FAttributeList& attributes = folder->getAttributes();
        // The folder may point to another lane by now, so the entry is removed only if it still
        // names this one.
        if (attributes.getObject(MFolderTrack::kLaneId) == this)
            attributes.remove(MFolderTrack::kLaneId);
    }
    // The parts go before the context they point into.
    if (MAccessor* accessor = getNode() ? getNode()->createAccessor(MDataNode::kUnlocked) : nullptr) {
        accessor->removeAll();
        accessor->release();
    }
    if (context_)
        context_->release();
}

MTrackEvent* MFolderDataTrack::getFolderTrack() const
{
    MEvent* event = context_ ? context_->getEvent() : nullptr;
    return event && event->isTrackEvent() ? static_cast<MTrackEvent*>(event) : nullptr;
}

MEventOperations* MFolderDataTrack::getOperations() const { return &MFolderDataOperations::instance(); }

void MFolderDataTrack::listenToTempo(bool on)
{
    if (on) {
        MRoot* root = context_ ? context_->getRoot() : nullptr;
        MTempoTrackEvent* tempo = root ? root->getTempoTrack() : nullptr;
        // The node is remembered, with a reference, so that switching off leaves the very node
        // that was joined, whatever the root's tempo track is by then. Switch on only when off, or
        // the earlier reference is lost.
        tempoNode_ = tempo ? tempo->getNode() : nullptr;
        if (tempoNode_) {
            tempoNode_->retain();
            tempoNode_->addDependent(this);
        }
        return;
    }
    if (tempoNode_) {
        tempoNode_->removeDependent(this);
        tempoNode_->release();
        tempoNode_ = nullptr;
    }
}

bool MFolderDataTrack::isTempoSender(CmObject* sender) const
{
    // Without this test a null sender would match a tempo track that has no node.
    if (!sender)
        return false;
    MRoot* root = context_ ? context_->getRoot() : nullptr;
    MTempoTrackEvent* tempo = root ? root->getTempoTrack() : nullptr;
    return tempo && (sender == static_cast<CmObject*>(static_cast<MEvent*>(tempo)) || sender == tempo->getNode());
}

// ---- Rebuilds

void MFolderDataTrack::update(CmObject* sender, int32_t)
{
    if (isTempoSender(sender)) {
        // rebuild() sets the flag when a direct member's time domain is musical. Without it a
        // tempo notice needs no work, and it never goes on to the member tests below.
        if (getTrackFlags() & kFollowsTempo)
            rebuild(true);
        return;
    }
    MTrackEvent* folder = getFolderTrack();
    MDataNode* members = folder ? folder->getNode() : nullptr;
    if (!sender || sender != members)
        return;
    MRoot* root = context_ ? context_->getRoot() : nullptr;
    if (root && !root->canResize())
        return;
    if (members->isModified() && members->getUserCount() > 0 &&
        (members->getChangeFlags() & MDataNode::kChangedTrackContent)) {
        MDataNode* own = getNode();
        // The mark must stand alone on the lane's own node: 0x20 refreshes the mutes, while 0x21
        // carries another change as well and rebuilds in full.
        const bool muteOnly = own && own->getChangeFlags() == kMuteOnlyChange;
        rebuild(!muteOnly);
        return;
    }
    // Folder parts take their name from the folder, so a rename needs only a notice over the
    // lane's whole length.
    if (members->getChangeFlags() & MDataNode::kChangedName)
        if (MDataNode* own = getNode()) {
            own->extendChangedRange(0.0, getLength(), false);
            own->changed(1);
        }
}

bool MFolderDataTrack::handleMessage(FMessage* message)
{
    if (message && message->is(kRebuildMessage)) {
        // The wait must end first, because a full rebuild returns at once while the lane counts as
        // recording.
        endRecordingWait();
        rebuild(true);
        return true;
    }
    return false;
}

// The flag stays set until endRecordingWait() clears it, so further punch-outs before the message
// is handled post nothing.
void MFolderDataTrack::punchOut(double)
{
    // The transport punches out from its timer thread as well: the lane only asks the
    // main thread, once, to end the wait there.
    if (listening_.load(std::memory_order_acquire) && !punchedOut_.exchange(true, std::memory_order_acq_rel))
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, new FMessage(kRebuildMessage));
}

void MFolderDataTrack::endRecordingWait()
{
    // A rebuild message without a punch-out behind it leaves the wait alone, and the rebuild that
    // follows then does nothing if the lane is still recording.
    if (!punchedOut_.exchange(false, std::memory_order_acq_rel))
        return;
    MTrackEvent::setRecording(false);
    gTransport().removePunchListener(this);
    listening_.store(false, std::memory_order_release);
}

void MFolderDataTrack::rebuild(bool full)
{
    if (!full) {
        refreshMutes();
        return;
    }
    if (isRecording() || !context_)
        return;
    MFolderRangeSet ranges;
    // Worked out afresh each time, so the lane stops following the tempo once no direct member is
    // musical.
    setTrackFlags(getTrackFlags() & ~kFollowsTempo);
    MTrackEvent* folder = getFolderTrack();
    for (MEvent* member : eventsOf(folder ? folder->getNode() : nullptr)) {
        MEditContext* context = memberContext(context_, member);
        if (context->getDomain().getId() == kDomainMusical)
            setTrackFlags(getTrackFlags() | kFollowsTempo);
        collectRanges(ranges, context, 1);
        context->release();
        if (isRecording())
            break;
    }
    // The ranges are incomplete here. They go with the set, the present parts stay, and the punch
    // listener is there to learn when the recording ends.
    if (isRecording()) {
        if (!listening_.load(std::memory_order_acquire))
            listening_.store(gTransport().addPunchListener(this), std::memory_order_release);
        return;
    }
    // Opened only after the walk has succeeded, so an abandoned walk touches none of the lane's
    // parts.
    MAccessor* accessor = getNode()->createAccessor(MAccessor::kWrite);
    accessor->removeAll();
    ranges.drain([&](MFolderRange* range) {
        auto* part = new MFolderDataEvent(range->getStart(), range->getEnd() - range->getStart());
        part->setLane(this);
        if (range->getList()) {
            // The list has to be on the part before the next line, since muteBalance() reads it
            // from there.
            part->adoptSubList(range->takeList());
            if (part->muteBalance() > 0)
                part->setMuted(true);
        }
        accessor->insert(part);
        // Settles the reference drain() handed over; a list moved to the part is no longer the
        // range's to release.
        range->release();
    });
    accessor->release();
}

void MFolderDataTrack::refreshMutes()
{
    MDataNode* own = getNode();
    MAccessor* accessor = own ? own->createAccessor(MAccessor::kWrite) : nullptr;
    if (!accessor)
        return;
    accessor->first();
    while (MEvent* event = accessor->next()) {
        auto* part = dynamic_cast<MFolderDataEvent*>(event);
        // A part without a list would have a balance of 0 and be unmuted, so it keeps its state.
        if (!part || !part->getSubList())
            continue;
        part->setMuted(part->muteBalance() > 0);
        own->eventChanged(part, false);
    }
    // Left standing, the mark would make update() take a later content change of the members for a
    // mute-only one.
    own->clearChangeFlags(kMuteOnlyChange);
    own->changed(1);
    accessor->release();
}

void MFolderDataTrack::collectRanges(MFolderRangeSet& ranges, MEditContext* context, int32_t depth)
{
    // Direct members count as depth 1. Parts nested deeper than the limit do not show in the lane,
    // and the other collect functions stop at the same depth.
    if (depth > kMaxNestingDepth)
        return;
    std::vector<uint64_t> near;
    for (MEvent* event : eventsOf(context->getNode())) {
        if (event->isTrackEvent()) {
            MEditContext* inner = memberContext(context, event);
            collectRanges(ranges, inner, depth + 1);
            inner->release();
            if (isRecording())
                return;
            continue;
        }
        if (event->isRecording()) {
            // The lane's own recording flag doubles as the stop signal: each level of the
            // recursion, and rebuild() itself, tests it after the call and leaves.
            MTrackEvent::setRecording(true);
            return;
        }
        if (event->isPointEvent())
            continue;
        // Members may keep time in different domains, so spans are compared in global seconds
        // only.
        const double s = context->eventStartToGlobal(event);
        const double e = context->eventEndToGlobal(event);
        // Each range is tested against the part as it stood before the part joined any:
        // only the first range it joins grows on the way, and that one is not tested again.
        ranges.candidates(s, e, near);
        MFolderRange* merged = nullptr;
        uint64_t mergedOrder = 0;
        for (uint64_t order : near) {
            MFolderRange* range = ranges.at(order);
            const double rs = range->getStart();
            const double re = range->getEnd();
            // For a part from 4 to 8, a range 2 to 6 gives 6 - 4 = 2 and a range 5 to 10 gives 8 -
            // 5 = 3. When one span encloses the other the figure can exceed the shared time, which
            // does no harm as enclosed spans join anyway.
            double overlap = -1.0;
            if (re >= s && rs <= e)
                overlap = rs < s ? re - s : e - rs;
            if (overlap <= 0.0)
                continue; // ranges that only touch stay apart
            // Otherwise the overlap must be longer than the gap between the starts or between the
            // ends. For a part 4 to 8, a range 2 to 6 overlaps by 2 with both gaps 2 and stays
            // apart; a range 2 to 7 overlaps by 3 and joins, growing to 2 to 8.
            const bool contained = (rs >= s && re <= e) || (s >= rs && e <= re);
            if (!contained && !(overlap > std::fabs(rs - s)) && !(overlap > std::fabs(re - e)))
                continue;
            if (!merged) {
                ranges.setSpan(order, std::min(s, rs), std::max(e, re));
                if (MEditCandidateList* list = range->getList())
                    list->add(event, context);
                merged = range;
                mergedOrder = order;
                continue;
            }
            // One part can bridge two ranges. With ranges 0 to 4 and 5 to 9, a part 1 to 8 first
            // stretches the older to 0 to 8; the younger then joins it, giving 0 to 9, and its
            // pairs move over before it is removed.
            ranges.setSpan(mergedOrder, std::min(rs, merged->getStart()), std::max(re, merged->getEnd()));
            if (range->getList() && merged->getList())
                merged->getList()->takeOver(*range->getList());
            ranges.remove(order);
        }
        if (!merged) {
            // Nothing is released here: the range takes over the list, and the set takes over the
            // range.
            auto* list = new MEditCandidateList(MEditCandidateList::kRetainContexts);
            list->add(event, context);
            ranges.append(new MFolderRange(s, e, list));
        }
    }
}

// ---- Sub-lists and members

MEditCandidateList* MFolderDataTrack::getSubList(const MContext& context, MEvent* event)
{
    MEvent* owner = context.getEvent();
    auto* part = dynamic_cast<MFolderDataEvent*>(event);
    // The owner's class is tested because it is cast to a lane below without a further check.
    if (!owner || !owner->isA("MFolderDataTrack") || !part)
        return nullptr;
    if (MEditCandidateList* list = part->getSubList())
        return list;
    auto* list = new MEditCandidateList(MEditCandidateList::kRetainContexts);
    static_cast<MFolderDataTrack*>(owner)->buildSubList(part, *list);
    part->adoptSubList(list);
    // Read back from the part, not returned directly, because adoptSubList() releases a list that
    // could not be stored.
    return part->getSubList();
}

void MFolderDataTrack::buildSubList(MEvent* part, MEditCandidateList& list)
{
    MTrackEvent* folder = getFolderTrack();
    if (!part || !folder)
        return;
    const double start = part->getStart();
    const double end = start + part->getLength();
    for (MEvent* member : eventsOf(folder->getNode())) {
        MEditContext* context = memberContext(context_, member);
        collectInto(list, context, start, end, 1);
        context->release();
    }
}

void MFolderDataTrack::collectInto(MEditCandidateList& list, MEditContext* context, double start, double end,
                                   int32_t depth)
{
    if (depth > kMaxNestingDepth)
        return;
    for (MEvent* event : eventsOf(context->getNode())) {
        if (event->isTrackEvent()) {
            MEditContext* inner = memberContext(context, event);
            collectInto(list, inner, start, end, depth + 1);
            inner->release();
            continue;
        }
        if (event->isPointEvent())
            continue;
        const double s = context->eventStartToGlobal(event);
        const double e = context->eventEndToGlobal(event);
        // Both ends must lie inside. For a folder part 2 to 8, a member part 2 to 8 is listed and
        // one from 7 to 9 is not.
        if (s >= start && s < end && e > start && e <= end)
            list.add(event, context);
    }
}

void MFolderDataTrack::collectContents(MEvent* part, MEditCandidateList& out)
{
    auto* folderPart = dynamic_cast<MFolderDataEvent*>(part);
    if (!folderPart)
        return;
    // Built from this lane when missing and stored on the part, so the next call finds it; the
    // pairs are then added to the caller's list and the part keeps its own.
    if (!folderPart->getSubList()) {
        auto* list = new MEditCandidateList(MEditCandidateList::kRetainContexts);
        buildSubList(folderPart, *list);
        folderPart->adoptSubList(list);
    }
    MEditCandidateList* contents = folderPart->getSubList();
    for (int32_t i = 0; contents && i < contents->getCount(); ++i)
        out.add(contents->getObject(i), contents->getContext(i));
}

void MFolderDataTrack::collectMemberTracks(std::vector<MTrackEvent*>& list) const
{
    MTrackEvent* folder = getFolderTrack();
    collectTracks(folder ? folder->getNode() : nullptr, list, 1);
}

void MFolderDataTrack::collectTracks(MDataNode* node, std::vector<MTrackEvent*>& list, int32_t depth) const
{
    if (depth > kMaxNestingDepth)
        return;
    for (MEvent* event : eventsOf(node)) {
        if (!event->isTrackEvent())
            continue;
        auto* track = static_cast<MTrackEvent*>(event);
        // Added before its members, which gives the pre-order. The pointers carry no reference of
        // their own.
        list.push_back(track);
        if (track->isFolderTrack())
            collectTracks(track->getNode(), list, depth + 1);
    }
}

void MFolderDataTrack::collectMemberContexts(MFolderContextList& list) const
{
    if (context_)
        collectContexts(context_, list, 1);
}

void MFolderDataTrack::collectContexts(MEditContext* parent, MFolderContextList& list, int32_t depth) const
{
    if (depth > kMaxNestingDepth)
        return;
    // The tests, the order and the depth limit match collectTracks(), so over unchanged members
    // index i means the same track in both lists. Change the two together.
    for (MEvent* event : eventsOf(parent->getNode())) {
        if (!event->isTrackEvent())
            continue;
        MEditContext* context = memberContext(parent, event);
        // The list now owns the reference, and the context stays usable as a parent below because
        // the list outlives the recursion.
        list.adopt(context);
        if (static_cast<MTrackEvent*>(event)->isFolderTrack())
            collectContexts(context, list, depth + 1);
    }
}

void registerFolderDataTrackClasses()
{
    // A lane made through the registry is default-constructed and has no folder context, so a full
    // rebuild of it returns without doing anything.
    registerClass<MFolderDataTrack>(MTrackEvent::classRecord(), &createDefaultInstance<MFolderDataTrack>, 0);
    registerClass<MFolderDataEvent>(MEvent::classRecord(), &createDefaultInstance<MFolderDataEvent>, 0);
}

} // namespace lumetra
