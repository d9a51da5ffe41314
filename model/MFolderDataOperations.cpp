/*
 * Carries edits made on a folder's lane to the tracks inside the folder. Range edits run a visitor
 * over the folder's node, while removing and muting go through the sub list of a folder part,
 * which pairs each member event with its own context. Transfers hold a child track for each group
 * of copied member events, and a paste finds the target by the child's index in the lane's member
 * order. That order must therefore be the same when copying and when pasting. Apart from muting
 * and selection, changes are collected in the caller's transaction.
 */
#include "model/MFolderDataOperations.h"

#include "editors/timeframework/MTransferFolder.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/commands/MShuffleCommand.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MFolderDataTrack.h"
#include "model/MFolderTrack.h"
#include "model/MRangeOperationVisitor.h"

#include <algorithm>
#include <memory>

namespace lumetra {

namespace {

bool isFolderPart(const MEvent* event) { return event && event->isA("MFolderDataEvent"); }

bool isFolderTrackEvent(const MEvent* event)
{
    return event && event->isTrackEvent() && static_cast<const MTrackEvent*>(event)->isFolderTrack();
}

// Gives none when the context's event is not the lane, and the range operations then answer false
// or no track.
MFolderDataTrack* laneOf(const MContext& context)
{
    MEvent* event = context.getEvent();
    return event && event->isA("MFolderDataTrack") ? static_cast<MFolderDataTrack*>(event) : nullptr;
}

// Track flag: a paste onto the track first clears the range it lands in.
constexpr uint32_t kClearsBeforePaste = 0x1;

void releaseAccessor(MAccessor* accessor)
{
    if (accessor)
        accessor->release();
}

// Insert time on an open folder is the member rows' own; so are the deleting ones,
// unless only checking or the edit covers the lane alone.
bool refusedWhileOpen(const MFolderDataTrack& lane, const MEditTransaction& transaction, bool insert, bool checkOnly)
{
    // A lane without a folder track counts as closed, so nothing is refused here.
    MTrackEvent* folder = lane.getFolderTrack();
    const bool open = folder && (folder->getTrackFlags() & MFolderTrack::kExpanded);
    if (!open)
        return false;
    if (insert)
        return true;
    // On an open folder a check passes this test, while a doing call passes only when the
    // transaction counts exactly one track context: 1 goes on, 3 is refused. Splitting comes
    // through here as well as deleting.
    return !checkOnly && transaction.countTrackContexts() != 1;
}

// The flag's meaning depends on the kind: shiftLocal for inserting and deleting time, force for
// deleting a range, selectedOnly for splitting.
bool carryToMembers(MRangeOperationVisitor::Kind kind, MEditTransaction& transaction, const MContext& context,
                    double start, double length, bool checkOnly, bool flag, MAccessor* accessor)
{
    // The lane's own events are not read here, so the accessor is let go at once. Doing it ahead
    // of the tests keeps the promise to release it on every early return, and it is not held while
    // the members are walked.
    releaseAccessor(accessor);
    MFolderDataTrack* lane = laneOf(context);
    MTrackEvent* folder = lane ? lane->getFolderTrack() : nullptr;
    MEditContext* folderContext = lane ? lane->getFolderContext() : nullptr;
    if (!folder || !folderContext)
        return false;
    if (refusedWhileOpen(*lane, transaction, kind == MRangeOperationVisitor::Kind::InsertTime, checkOnly))
        return false;
    std::unique_ptr<MRangeOperationVisitor> visitor(
        MRangeOperationVisitor::create(kind, transaction, start, length, checkOnly, flag));
    // The walk's own answer is not used, since a visitor may stop early for reasons of its own.
    // The outcome is what the visitor has gathered.
    visitNodeEvents(folder->getNode(), folderContext, *visitor);
    return visitor->getResult() == 1;
}

} // namespace

MFolderDataOperations& MFolderDataOperations::instance()
{
    // Made on the first call and never destroyed, so it stays usable while other static objects
    // are being torn down.
    static auto* operations = new MFolderDataOperations;
    return *operations;
}

// Folder parts are not copied one by one; their contents travel as transfer folders, built further
// down.
bool MFolderDataOperations::copyEvents(MRoot*, const CmContainer&, CmContainer&, int32_t) { return false; }

bool MFolderDataOperations::removeEvent(MEditTransaction& transaction, const MContext& context, MEvent* event)
{
    if (!isFolderPart(event))
        return false;
    // The removal is collected for the member events, not for the folder part itself. True means
    // that the event was a folder part, even if its list is missing or some members refused.
    MEditCandidateList* list = MFolderDataTrack::getSubList(context, event);
    for (int32_t i = 0; list && i < list->getCount(); ++i) {
        auto* part = dynamic_cast<MEvent*>(list->getObject(i));
        MContext* member = list->getContext(i);
        // A member that may not be removed keeps its selection.
        if (part && member && transaction.removeEvent(part, *member, false))
            part->setSelected(false);
    }
    return true;
}

bool MFolderDataOperations::setMuted(const MContext& context, MEvent* event, bool mute)
{
    if (!isFolderPart(event))
        return false;
    MEditCandidateList* list = MFolderDataTrack::getSubList(context, event);
    for (int32_t i = 0; list && i < list->getCount(); ++i) {
        auto* part = dynamic_cast<MEvent*>(list->getObject(i));
        MContext* member = list->getContext(i);
        if (!part || !member)
            continue;
        // Muting goes through the operations of the member's own context, so a member kind that
        // overrides setMuted is respected.
        if (MEventOperations* operations = member->getEventOperations())
            operations->setMuted(*member, part, mute);
        part->setSelected(false);
    }
    // Comes after the loop has deselected the members, which leaves the selection on the folder
    // part the user sees.
    event->setSelected(true);
    if (MDataNode* node = context.getNode())
        node->setChangeFlags(MFolderDataTrack::kMuteOnlyChange);
    return true;
}

bool MFolderDataOperations::insertTime(MEditTransaction& transaction, const MContext& context, double start,
                                       double length, bool checkOnly, bool shiftLocal, MAccessor* accessor)
{
    return carryToMembers(MRangeOperationVisitor::Kind::InsertTime, transaction, context, start, length, checkOnly,
                          shiftLocal, accessor);
}

bool MFolderDataOperations::deleteTime(MEditTransaction& transaction, const MContext& context, double start,
                                       double length, bool checkOnly, bool shiftLocal, MAccessor* accessor)
{
    return carryToMembers(MRangeOperationVisitor::Kind::DeleteTime, transaction, context, start, length, checkOnly,
                          shiftLocal, accessor);
}

bool MFolderDataOperations::deleteRange(MEditTransaction& transaction, const MContext& context, double start,
                                        double length, bool checkOnly, MAccessor* accessor, bool force)
{
    return carryToMembers(MRangeOperationVisitor::Kind::DeleteRange, transaction, context, start, length, checkOnly,
                          force, accessor);
}

bool MFolderDataOperations::splitRange(MEditTransaction& transaction, const MContext& context, double start,
                                       double length, bool checkOnly, bool selectedOnly, MAccessor* accessor)
{
    return carryToMembers(MRangeOperationVisitor::Kind::SplitRange, transaction, context, start, length, checkOnly,
                          selectedOnly, accessor);
}

bool MFolderDataOperations::cropRange(MEditTransaction&, const MContext&, double, double, bool, MAccessor* accessor)
{
    // Cropping is not carried to members, but the handed-in accessor must still be released.
    releaseAccessor(accessor);
    return false;
}

MTransferTrack* MFolderDataOperations::copyRange(const MContext& context, double start, double length, int32_t owner,
                                                 bool force)
{
    MFolderDataTrack* lane = laneOf(context);
    if (!lane)
        return nullptr;
    MFolderContextList members;
    lane->collectMemberContexts(members);
    MTransferFolder* result = nullptr;
    for (int32_t i = 0; i < members.getCount(); ++i) {
        MEditContext* member = members.at(i);
        // An inner folder's own content is its member tracks, which come at their own
        // positions: copying it would copy tracks.
        if (isFolderTrackEvent(member->getEvent()))
            continue;
        MEventOperations* operations = member->getEventOperations();
        // The member's position is passed as the owner value. Skipped members still use up their
        // number: if the second of three is an inner folder, the tracks come with 0 and 2.
        MTransferTrack* track = operations ? operations->copyRange(*member, start, length, i, force) : nullptr;
        if (!track)
            continue;
        // The folder is made only with the first track, so a range in which no member has anything
        // gives none rather than an empty folder.
        if (!result) {
            MEvent* source = context.getTrackEvent() ? context.getTrackEvent() : context.getEvent();
            result = new MTransferFolder(source ? source->getClassName() : "", context.getEvent(),
                                         context.getDomain(), owner);
        }
        result->addChild(track);
    }
    return result;
}

// Unlike the default, this looks at the kind of event alone, not at recording, node or lock.
bool MFolderDataOperations::canOpen(const MEvent* event) { return isFolderPart(event); }

// ---- Transfers through folder parts

MTransferTrack* MFolderDataTrack::makeTransferTrack(const CmContainer& events, const MContext& context, double start,
                                                    double end)
{
    CmLinkedList copies;
    // The list owns the copies while they are being made, so an early return releases them. It
    // gives up ownership before they are taken out, because from then on the track holds them.
    copies.setOwnershipMode(CmContainer::kModeOwned);
    if (!context.callEventOperation(events, copies, 0))
        return nullptr;
    MTransferTrack* track = nullptr;
    copies.setOwnershipMode(CmContainer::kModeNone);
    while (auto* copy = static_cast<MEvent*>(copies.removeFirst())) {
        if (!track) {
            MEvent* source = context.getTrackEvent() ? context.getTrackEvent() : context.getEvent();
            track = new MTransferTrack(source ? source->getClassName() : "", context.getEvent(), context.getDomain(),
                                       0);
        }
        // With local time equal to global, a copy from 8 to 14 taken for the range 10 to 20 is
        // trimmed to 10 to 14 and then starts at 0.
        MEventOperations::trimToRange(context, copy, start, end);
        track->addEvent(copy);
    }
    return track;
}

MTransferFolder* MFolderDataTrack::makeTransferFolder(MFolderDataTrack* lane, const MContext& context,
                                                      const CmContainer& objects, double start, double end)
{
    if (!lane)
        return nullptr;
    std::vector<MTrackEvent*> members;
    lane->collectMemberTracks(members);
    MTransferFolder* result = nullptr;
    std::unique_ptr<CmIterator> it(objects.newIterator());
    while (it && !it->isDone()) {
        auto* part = dynamic_cast<MFolderDataEvent*>(it->next());
        if (!part)
            continue;
        // The sub list is built on first need and stays with the part, so a later call finds it
        // ready.
        if (!part->getSubList()) {
            auto* built = new MEditCandidateList(MEditCandidateList::kRetainContexts);
            lane->buildSubList(part, *built);
            part->adoptSubList(built);
        }
        MEditCandidateList* list = part->getSubList();
        CmLinkedList group;
        MContext* groupContext = nullptr;
        // Turns the gathered run of events into one child track. A run ends whenever the member
        // context changes, so list entries with contexts A, A, B, A give three tracks, two of them
        // for A.
        auto flush = [&]() {
            if (group.isEmpty() || !groupContext)
                return;
            if (MTransferTrack* track = makeTransferTrack(group, *groupContext, start, end)) {
                auto at = std::find(members.begin(), members.end(), groupContext->getEvent());
                // The index is what a paste uses to find the member again; -1 marks a track that
                // is not among the lane's members.
                track->setIndex(at == members.end() ? -1 : int32_t(at - members.begin()));
                if (!result) {
                    MEvent* source = context.getTrackEvent() ? context.getTrackEvent() : context.getEvent();
                    result = new MTransferFolder(source ? source->getClassName() : "", context.getEvent(),
                                                 context.getDomain(), 0);
                }
                result->addChild(track);
            }
            group.removeAll();
        };
        for (int32_t i = 0; list && i < list->getCount(); ++i) {
            auto* event = dynamic_cast<MEvent*>(list->getObject(i));
            MContext* member = list->getContext(i);
            if (!event || !member)
                continue;
            if (member != groupContext) {
                // Must run before groupContext changes, since the gathered events have to be
                // copied in the context they belong to.
                flush();
                groupContext = member;
            }
            const double s = member->eventStartToGlobal(event);
            const double e = event->isPointEvent() ? s : member->eventEndToGlobal(event);
            // Events that merely touch the range stay out: for 10 to 20, an event from 5 to 10 or
            // from 20 to 25 is left, one from 9 to 11 is taken.
            if (s < end && e > start)
                group.addLast(event);
        }
        // The last run has no change of context after it to end it.
        flush();
    }
    return result;
}

// Commands are collected child by child, so a false answer may come after earlier children have
// already added theirs to the transaction.
bool MFolderDataTrack::pasteTransferFolder(MFolderDataTrack* lane, MEditTransaction& transaction,
                                           const MTransferTrack& folder, double start, double end, bool share)
{
    if (!lane || !folder.isFolder())
        return false;
    MFolderContextList members;
    lane->collectMemberContexts(members);
    const auto& children = static_cast<const MTransferFolder&>(folder).getChildren();
    for (CmILink* link = children.getFirst(); link; link = link->getNext()) {
        auto* track = static_cast<MTransferTrack*>(link);
        // Skipped before the target is looked up, so an empty child cannot make the paste fail.
        if (track->countEvents() == 0)
            continue;
        MEditContext* target = members.at(track->getIndex());
        if (!target)
            return false;
        MEvent* targetTrack = target->getEvent();
        const char* kind = track->getKindName().text();
        // The target track must be of the kind the child was copied from.
        if (!targetTrack || !targetTrack->isA(kind ? kind : ""))
            return false;
        MEventOperations* operations = target->getEventOperations();
        if (!operations)
            return false;
        CmLinkedList accepted;
        // Events the target does not accept are left out without failing the paste.
        for (CmIDLink* event = track->getEvents().getFirst(); event; event = event->getNext())
            if (operations->accepts(event))
                accepted.addLast(event);
        CmLinkedList copies;
        copies.setOwnershipMode(CmContainer::kModeOwned);
        // Copying comes before the range is cleared, so a failed copy adds no deletion for this
        // member. Sharing selects copy mode 2 instead of 0.
        if (!operations->copyEvents(target->getRoot(), accepted, copies, share ? 2 : 0))
            return false;
        const double localStart = target->globalToLocal(start);
        const double localEnd = target->globalToLocal(end);
        auto* owner = dynamic_cast<MTrackEvent*>(targetTrack);
        // Collected ahead of the insertions, so that the clearing is aimed at what the track held
        // before the paste.
        if (owner && (owner->getTrackFlags() & kClearsBeforePaste))
            operations->deleteRange(transaction, *target, start, end - start, false, nullptr, false);
        MRemoveOverlapsPostCommand* overlaps = nullptr;
        copies.setOwnershipMode(CmContainer::kModeNone);
        while (auto* copy = static_cast<MEvent*>(copies.removeFirst())) {
            // Transfer positions are relative to the range's start: with localStart 100, a copy at
            // 4 lands at 104.
            copy->setStart(localStart + copy->getStart());
            const bool point = copy->isPointEvent();
            // With localEnd 200, a copy starting at 200 is dropped unless it is a point event,
            // which may sit exactly on the end. The list no longer owns the copy, so a dropped one
            // is released here.
            if (!(copy->getStart() < localEnd || (point && copy->getStart() <= localEnd))) {
                copy->release();
                continue;
            }
            // The end is compared in global time, whereas the start was tested in the member's
            // local time.
            if (!point && target->eventEndToGlobal(copy) > end)
                target->setEventEndFromGlobal(copy, end);
            transaction.insertEvent(copy, *target, false);
            if (!operations->deletesOverlaps())
                continue;
            // One command serves all copies pasted from this child. It is handed to the
            // transaction with the first copy and still takes the later ones, so it has to stay
            // pending until the loop is done.
            if (!overlaps) {
                overlaps = new MRemoveOverlapsPostCommand(target, copy);
                transaction.addPendingCommand(overlaps);
            } else {
                overlaps->addEvent(copy);
            }
        }
    }
    return true;
}

MTransferTrack* MFolderDataTrack::createTransfer(double start, double end, const MContext& context,
                                                 const CmContainer& objects)
{
    return makeTransferFolder(this, context, objects, start, end);
}

// The context is not used, because the targets come from this lane's own members.
bool MFolderDataTrack::pasteTransfer(MEditTransaction& transaction, const MContext&, const MTransferTrack& entry,
                                     double start, double end, bool share)
{
    return pasteTransferFolder(this, transaction, entry, start, end, share);
}

} // namespace lumetra
