// Copied material between the project and transfer matrices: the capture of an object
// selection or a range as a matrix, and the one routine that puts a matrix back onto the
// rows (onto new tracks below the last where a row is missing or refuses it).

#include "editors/tracklist/PTrackViewList.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MFolderDataTrack.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

// Whether the track sits, at any depth, inside a folder whose node was taken already.
bool insideTakenFolder(MTrackEvent* track, const std::vector<MDataNode*>& taken)
{
    // Follows the chain of folders upwards from the track. Since a folder is entered in the list
    // when its own row is handled, its members are recognised only if they come after it in the
    // walk.
    if (taken.empty() || !track)
        return false;
    for (MTrackEvent* folder = track->getFolder(); folder; folder = folder->getFolder())
        if (std::find(taken.begin(), taken.end(), folder->getNode()) != taken.end())
            return true;
    return false;
}

// Copies not yet handed to a transfer track or a transaction go with this list.
struct OwnedCopies {
    // Filled by the copy operations, with one reference per copy that this object answers for
    // until take() hands it on.
    CmArray list{0, 16};
    // Runs parallel to the list. An index beyond its end counts as not handed over, so a list from
    // which nothing was taken is released whole.
    std::vector<bool> handed;
    OwnedCopies() = default;
    // A second instance with the same pointers would release the copies twice.
    OwnedCopies(const OwnedCopies&) = delete;
    OwnedCopies& operator=(const OwnedCopies&) = delete;
    ~OwnedCopies()
    {
        // This also covers early exits: a caller that gives up after the copying, or halfway
        // through the list, leaves no references behind.
        for (int32_t i = 0; i < list.getCount(); ++i)
            if (CmObject* copy = list.at(i); copy && !(size_t(i) < handed.size() && handed[size_t(i)]))
                copy->release();
        list.removeAll();
    }
    // The caller takes over the copy's reference.
    MEvent* take(int32_t i)
    {
        // Sized only now because the list is filled after construction; flags set by earlier calls
        // are kept. The index has to lie within the list, and from here on the caller must release
        // the copy or pass it on.
        handed.resize(size_t(list.getCount()), false);
        handed[size_t(i)] = true;
        return static_cast<MEvent*>(list.at(i));
    }
};

} // namespace

// --- Capture ---------------------------------------------------------------------------

MTransferMatrix* PTrackViewList::createObjectTransfer(GSelection* selection, bool shared)
{
    // Works in two passes: the first finds the global span of the selected events over the rows,
    // the second copies them track by track with starts relative to that span. The span has to be
    // known first because the tracks share one origin.
    if (views_.empty() || !selection)
        return nullptr;
    MRoot* root = currentRoot();

    // Starts at the largest double so that the first selected event replaces it.
    double earliest = DBL_MAX;
    double latest = 0.0;
    for (PTrackView* view : views_) {
        MEditContext* context = view->currentContext();
        MAccessor* accessor = context ? view->newEventAccessor(MAccessor::kRead) : nullptr;
        for (MEvent* event : MEventOperations::readEvents(accessor)) {
            if (!selection->contains(event))
                continue;
            const double start = context->eventStartToGlobal(event);
            earliest = std::min(earliest, start);
            // A point event has no length and counts with its start alone. An event from 2 s to 3
            // s and a point at 5 s give an origin of 2 and a length of 3.
            latest = std::max(latest, event->isPointEvent() ? start : context->eventEndToGlobal(event));
        }
    }

    auto* matrix = new MTransferMatrix();
    matrix->setOrigin(earliest);
    matrix->setLength(latest - earliest);
    std::vector<MDataNode*> taken;
    // Kept across the rows, so members of one group that lie on different tracks end up in the
    // same record of the matrix.
    std::vector<std::pair<MVirtualGroupEvent*, MVirtualGroupEvent*>> groups; // source, record

    int32_t row = 0;
    for (PTrackView* view : views_) {
        // Counted before anything is skipped, so an entry keeps the distance of its row to the
        // others when it is placed again.
        const int32_t index = row++;
        MTrackEvent* track = view->getTrackEvent();
        MEditContext* context = view->currentContext();
        // Rows inside a folder that was captured as a whole are left out; otherwise their events
        // would be in the matrix twice.
        if (!context || insideTakenFolder(track, taken))
            continue;
        // The common origin in this track's own domain. Copied starts are stored relative to it,
        // in local units.
        const double localStart = context->globalToLocal(earliest);
        CmArray chosen(0, 16);
        for (MEvent* event : MEventOperations::readEvents(view->newEventAccessor(MAccessor::kRead)))
            if (event->canCopy() && selection->contains(event))
                chosen.add(event);
        if (chosen.getCount() == 0)
            continue;
        if (track && track->isFolderTrack() && track->isA("MFolderDataTrack")) {
            auto* lane = static_cast<MFolderDataTrack*>(track);
            // Noted before the transfer is made, so the rows inside are skipped even if the folder
            // delivers no entry.
            taken.push_back(lane->getFolderNode());
            if (MTransferTrack* entry = lane->createTransfer(earliest, latest, *context, chosen)) {
                entry->setIndex(index);
                matrix->addTrack(entry);
            }
            chosen.removeAll();
            continue;
        }
        OwnedCopies copies;
        // The loop below pairs source and copy by index, so a failed operation or a differing
        // count drops this track; the guard then releases the copies that were made.
        if (!context->callEventOperation(chosen, copies.list, shared ? 2 : 0) ||
            copies.list.getCount() != chosen.getCount()) {
            chosen.removeAll();
            continue;
        }
        MEvent* owner = track ? static_cast<MEvent*>(track) : context->getEvent();
        auto* entry = new MTransferTrack(owner ? owner->getClassName() : "", context->getEvent(),
                                         context->getDomain(), 0);
        for (int32_t i = 0; i < chosen.getCount(); ++i) {
            auto* source = static_cast<MEvent*>(chosen.at(i));
            MEvent* copy = copies.take(i);
            if (!copy)
                continue;
            // The flag spares the search for events in no group. Without a root there is nothing
            // to search, and the copy travels ungrouped.
            if (source->hasFlag(MEvent::kGroupMember) && root)
                if (MVirtualGroupEvent* group = root->findVirtualGroup(source)) {
                    auto known = std::find_if(groups.begin(), groups.end(),
                                              [group](const auto& pair) { return pair.first == group; });
                    MVirtualGroupEvent* record = nullptr;
                    if (known != groups.end()) {
                        record = known->second;
                    } else {
                        auto* node = new MVirtualGroup(group->getName());
                        record = matrix->addVirtualGroup(node);
                        // Drops the reference from the creation; from here on the group is reached
                        // through the record the matrix returned.
                        node->release();
                        // Remembered even when the record is null, so the matrix is not asked
                        // again for the same group.
                        groups.emplace_back(group, record);
                    }
                    if (record && record->getNode())
                        record->getNode()->addEvent(copy);
                }
            // A source at local 1200 with the origin at local 960 is stored at 240. applyTransfer
            // adds the local start of the destination to it again.
            copy->setStart(source->getStart() - localStart);
            entry->addEvent(copy);
        }
        chosen.removeAll();
        entry->setIndex(index);
        matrix->addTrack(entry);
    }
    // The caller gets the reference from the creation. Unlike createRangeTransfer, this returns
    // the matrix even if no track was added.
    return matrix;
}

// Adds an entry for each included row that has a context and is not inside a captured folder, even
// when there is nothing to copy. Only the kind is tested, not the state, so the comparison of
// start and end is what turns a range without length away.
MTransferMatrix* PTrackViewList::createRangeTransfer(GSelection* selection, bool moving)
{
    auto* range = selection && selection->getKind() == PRangeSelection::kKind
                      ? static_cast<PRangeSelection*>(selection)
                      : nullptr;
    if (!range || views_.empty())
        return nullptr;
    const double start = range->getStart().convertInto(gSecondsDomain);
    const double end = range->getEnd().convertInto(gSecondsDomain);
    if (start == end)
        return nullptr;
    auto* matrix = new MTransferMatrix();
    matrix->setOrigin(start);
    matrix->setLength(end - start);
    const int32_t first = range->firstTrack();
    const int32_t last = range->lastTrack();
    std::vector<MDataNode*> taken;
    for (int32_t row = 0; row <= last && row < int32_t(views_.size()); ++row) {
        PTrackView* view = views_[size_t(row)];
        MTrackEvent* track = view->getTrackEvent();
        if (insideTakenFolder(track, taken) || row < first || !range->includesTrack(row))
            continue;
        MEditContext* context = view->currentContext();
        if (!context)
            continue;
        MEventOperations* operations = context->getEventOperations();
        MTransferTrack* entry = operations ? operations->copyRange(*context, start, end - start, row, moving) : nullptr;
        // An empty entry stands in for a row without material. When it is placed with kInsertRoom,
        // applyTransfer still opens time on that row, which keeps it in step with the others.
        if (!entry) {
            MEvent* owner = track ? static_cast<MEvent*>(track) : context->getEvent();
            entry = new MTransferTrack(owner ? owner->getClassName() : "", context->getEvent(), context->getDomain(),
                                       row);
        }
        entry->setIndex(row);
        matrix->addTrack(entry);
        // The folder is noted after its own entry is in, so that the rows inside it, which come
        // later, are not captured again.
        if (track && track->isFolderTrack() && track->isA("MFolderDataTrack"))
            taken.push_back(static_cast<MFolderDataTrack*>(track)->getFolderNode());
    }
    // With no row captured the matrix is given back here, so callers have just null to test for.
    if (matrix->countTracks() == 0) {
        matrix->release();
        return nullptr;
    }
    return matrix;
}

// --- Placement -------------------------------------------------------------------------

namespace {

// What one placement keeps while it runs; the new contexts go with it.
struct Placement {
    PTrackViewList& list;
    MEditTransaction& transaction;
    // These references keep the plain pointers in entryNew valid.
    std::vector<MEditContext*> contexts;     // one reference each, for the whole call
    std::vector<MEditContext*> entryNew;     // made for the current entry (not retained)
    // Maps a record of the matrix to the project group made for it, so copies from several entries
    // can join the same new group.
    std::vector<std::pair<MVirtualGroupEvent*, MVirtualGroupEvent*>> groups; // record, project group
    Placement(PTrackViewList& l, MEditTransaction& t) : list(l), transaction(t) {}
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;
    ~Placement()
    {
        // Runs on the early returns of applyTransfer too, so a placement that fails halfway still
        // gives its contexts back.
        for (MEditContext* context : contexts)
            context->release();
    }
    bool isNew(const MContext* context) const
    {
        // Compares pointers, so only the very context that newTrackFor returned counts as new.
        return std::find(entryNew.begin(), entryNew.end(), context) != entryNew.end();
    }
    // A new track for the object, inserted at the end of the track list; its context.
    MEditContext* newTrackFor(CmObject* object)
    {
        MTrackEvent* track = nullptr;
        MTrackEvent* inner = nullptr;
        // A null return means that no track can be made for this object; the callers decide
        // whether to look for another row or give up.
        if (!list.createTrackFor(object, track, inner) || !track)
            return nullptr;
        // The context is made while the track is still in hand, since the insertion below gives
        // the track away.
        MEditContext* context = list.makeTransferContext(track, inner);
        contexts.push_back(context);
        entryNew.push_back(context);
        transaction.insertTrack(track, -1, true); // takes over the track
        return context;
    }
    void removeOverlapsOf(MEditContext* context, MEvent* event, MRemoveOverlapsPostCommand*& command)
    {
        MEventOperations* operations = context->getEventOperations();
        // A track made for this entry holds no older material to clear, and some tracks let events
        // overlap.
        if (!operations || !operations->deletesOverlaps() || isNew(context))
            return;
        // The first event creates the command and the following ones join it. The command is bound
        // to one context, so the caller must start with a null pointer for each destination.
        if (command) {
            command->addEvent(event);
            return;
        }
        command = new MRemoveOverlapsPostCommand(context, event);
        transaction.addPendingCommand(command);
    }
    // Makes the project group when the first copy of a record needs it, so records whose members
    // are not placed leave no empty groups behind.
    MVirtualGroupEvent* groupFor(MVirtualGroupEvent* record, MRoot* root)
    {
        for (const auto& [known, made] : groups)
            if (known == record)
                return made;
        if (!root)
            return nullptr;
        // Registered as it is made.
        MVirtualGroupEvent* made = root->createVirtualGroup(record->getName());
        if (made)
            root->addVirtualGroup(made);
        // A failed creation is stored as null, so later members of the same record are not tried
        // again and are placed without a group.
        groups.emplace_back(record, made);
        return made;
    }
};

bool contextAccepts(MEditContext* context, CmObject* object)
{
    // A missing context or missing operations count as a refusal, which lets the caller treat an
    // absent row like an unsuitable one.
    MEventOperations* operations = context ? context->getEventOperations() : nullptr;
    return operations && operations->accepts(object);
}

} // namespace

// Places the loose objects first and the transfer tracks after them, writing the edits into the
// caller's macro. The result is false as soon as a target is locked or a step fails, possibly with
// part of the edits already in the macro, so the caller must perform it only after true.
bool PTrackViewList::applyTransfer(MTransferMatrix* matrix, double time, MMacroCommand* macro, int32_t trackOffset,
                                   int32_t flags, double* outStart)
{
    if (!matrix || !macro)
        return false;
    MRoot* root = currentRoot();
    MEditTransaction transaction(root, macro);
    Placement placement(*this, transaction);
    // A default that holds unless snapping moves the material below.
    if (outStart)
        *outStart = time;
    GSelection* selection = existingSelection();
    // Copies are marked as selected only while an object selection is active; with a range
    // selection they stay unmarked.
    const bool selectCopies = selection && selection->getKind() == GSelection::kKindList;
    const bool bringToFront = !(flags & kKeepPriorities);
    // The loop over the loose objects may change this, and the changed value then applies to the
    // transfer tracks as well.
    int32_t offset = trackOffset;

    // Loose objects.
    const auto& entries = matrix->getEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const MTransferMatrix::Entry& loose = entries[i];
        // With an offset of 2 the third object goes to row 4, or to row 2 if kOneTrack is set.
        const int32_t row = (flags & kOneTrack) ? offset : int32_t(i) + offset;
        PTrackView* view = getTrackView(row);
        MTrackEvent* track = view ? view->getTrackEvent() : nullptr;
        MEditContext* context = view ? view->currentContext() : nullptr;
        // A locked target refuses the whole placement, whereas the search for a substitute row
        // below merely passes locked rows over.
        if (track && track->isLocked())
            return false;
        if (!contextAccepts(context, loose.object)) {
            // The old row no longer applies; a null view tells the steps below that there are no
            // listed events to work on.
            view = nullptr;
            context = placement.newTrackFor(loose.object);
            if (context) {
                // Moves the following objects behind the existing rows. With 5 rows and an offset
                // of 0, the offset becomes 5 and the second object looks at row 6 instead of row
                // 1.
                if (offset == 0)
                    offset = getTrackList() ? countTrackViews() : 1;
            } else {
                // No track can be made for the object, so the first unlocked row that accepts it
                // is taken and becomes the new offset. The loop ends as soon as a context is
                // found.
                offset = 0;
                for (int32_t r = 0; r < countTrackViews() && !context; ++r) {
                    PTrackView* candidate = getTrackView(r);
                    MTrackEvent* candidateTrack = candidate->getTrackEvent();
                    if (candidateTrack && candidateTrack->isLocked())
                        continue;
                    if (contextAccepts(candidate->currentContext(), loose.object)) {
                        view = candidate;
                        context = candidate->currentContext();
                        offset = r;
                    }
                }
                // An object that no row accepts is left out without failing the placement.
                if (!context)
                    continue;
            }
        }
        MEventOperations* operations = context->getEventOperations();
        // An event from the matrix is placed as a copy: the matrix keeps its own.
        CmObject* source = loose.object;
        MEvent* own = nullptr;
        // A loose object need not be an event, hence the dynamic_cast; other objects go to
        // placeEvent as they are. The copy lets one matrix be placed several times, as
        // repeatTransfer does.
        if (auto* event = dynamic_cast<MEvent*>(loose.object)) {
            own = event->copy(0);
            if (!own)
                return false;
            source = own;
        }
        MEvent* event = operations->placeEvent(context, source, time + loose.offset);
        // The track may answer with an event other than the copy, or with null; either way the
        // copy is no longer needed. If it is the placed event itself, its reference must be kept.
        if (own && event != own)
            own->release();
        if (!event)
            return false;
        // Puts the snap point, not the start, on the requested time: with time 10 s, offset 0 and
        // a snap point 0.5 s into the event, it starts at 9.5 s.
        const double shift = (flags & kSnapPlacement) ? context->durationToGlobal(event, event->getSnapPoint()) : 0.0;
        const double at = time + loose.offset - shift;
        context->setEventStartFromGlobal(event, at);
        if (outStart)
            *outStart = at;
        // An object can turn out longer than the matrix says. The length grows to fit, and the
        // room opened next and the end of the transfer tracks below both use the new value.
        matrix->setLength(std::max(matrix->getLength(), context->eventLengthToGlobal(event)));
        // Time is opened before the event goes in, so that only the existing material moves and
        // not the event itself.
        if (flags & kInsertRoom)
            operations->insertTime(transaction, *context, time, matrix->getLength(), false, false,
                                   view ? view->newEventAccessor(MAccessor::kRead) : nullptr);
        transaction.insertEvent(event, *context, bringToFront);
        MRemoveOverlapsPostCommand* overlaps = nullptr;
        placement.removeOverlapsOf(context, event, overlaps);
        if (selectCopies)
            event->setSelected(true);
    }

    // Transfer tracks.
    const bool singleTrack = matrix->countTracks() == 1;
    for (CmILink* link = matrix->getTracks().getFirst(); link; link = link->getNext()) {
        auto* entry = static_cast<MTransferTrack*>(link);
        // Contexts of earlier entries stay retained in the other list but no longer count as new.
        placement.entryNew.clear();
        // An entry with index 3 and an offset of 2 goes to row 5. With kOneTrack the index is
        // ignored and the entries share the row of the offset.
        const int32_t row = ((flags & kOneTrack) ? 0 : entry->getIndex()) + offset;
        PTrackView* view = getTrackView(row);
        MTrackEvent* track = view ? view->getTrackEvent() : nullptr;
        MEditContext* context = view ? view->currentContext() : nullptr;
        if (track && track->isLocked())
            return false;
        auto* firstEvent = static_cast<MEvent*>(entry->getEvents().getFirst());
        // An entry without events still matters when room is inserted: its row has to move along
        // with the others. Folders may have no events of their own and are handled further down.
        if (!firstEvent && !entry->isFolder()) {
            if ((flags & kInsertRoom) && view && context)
                if (MEventOperations* operations = context->getEventOperations())
                    operations->insertTime(transaction, *context, time, matrix->getLength(), false, false,
                                           view->newEventAccessor(MAccessor::kRead));
            continue;
        }
        // The row must be of the class named in the entry; an entry without a name matches no row.
        const bool matches = track && !entry->getKindName().isEmpty() && track->isA(entry->getKindName().text());
        // The track is modelled on the first event of the entry. Unlike with a loose object, no
        // other row is searched: if no track can be made, the placement fails.
        if (!matches && firstEvent) {
            view = nullptr;
            context = placement.newTrackFor(firstEvent);
            if (!context)
                return false;
            track = static_cast<MTrackEvent*>(context->getTrackEvent() ? context->getTrackEvent()
                                                                        : context->getEvent());
        }
        if (!track || !context)
            continue;
        // The end in global time is needed for trimming events, its local form for comparing their
        // starts.
        const double end = time + matrix->getLength();
        // Not constant, because snapping may move it earlier; the local end stays where it is.
        double localStart = context->globalToLocal(time);
        const double localEnd = context->globalToLocal(end);
        MEventOperations* operations = context->isA("MEditContext") ? context->getEventOperations()
                                                                     : track->getOperations();
        if (!operations)
            return false;

        // A folder's entry is pasted as a whole by the lane, so the code for single events below
        // is not reached. A target that is not a folder track fails the placement.
        if (entry->isFolder()) {
            if (!track->isFolderTrack())
                return false;
            if (track->isA("MFolderDataTrack")) {
                auto* lane = static_cast<MFolderDataTrack*>(track);
                if (!lane->pasteTransfer(transaction, *context, *entry, time, end, (flags & kSharedCopies) != 0))
                    return false;
                if (flags & kInsertRoom) {
                    std::vector<MTrackEvent*> members;
                    lane->collectMemberTracks(members);
                    for (MTrackEvent* member : members)
                        if (MEventOperations* inner = member->getOperations()) {
                            // The context at hand belongs to the folder's row, so a short-lived
                            // one is built for the member's own node.
                            MContext memberContext(root, member->getNode());
                            inner->insertTime(transaction, memberContext, time, matrix->getLength(), false, false,
                                              nullptr);
                        }
                }
            }
            continue;
        }

        // The comparison holds only for the context of an existing row. A track just made has no
        // view and nothing to push back.
        if ((flags & kInsertRoom) && view && view->currentContext() == context)
            operations->insertTime(transaction, *context, time, matrix->getLength(), false, false,
                                   view->newEventAccessor(MAccessor::kRead));

        // One command per entry: it starts empty here and gathers the events placed on this track.
        MRemoveOverlapsPostCommand* overlaps = nullptr;
        // Tracks that take a whole entry as one event (a part).
        if (MEvent* whole = operations->placeEvent(context, entry, time)) {
            // The span is cleared before the insertion; the other way round the new event would be
            // removed too.
            if (track->getOptionWord() & MTrackEvent::kClearOnDrop)
                operations->deleteRange(transaction, *context, time, matrix->getLength(), false,
                                        view ? view->newEventAccessor(MAccessor::kRead) : nullptr, false);
            transaction.insertEvent(whole, *context, bringToFront);
            placement.removeOverlapsOf(context, whole, overlaps);
            if (selectCopies)
                whole->setSelected(true);
            // The entry is used up as one event, so its contents must not be placed singly as
            // well.
            continue;
        }

        // Done only for a matrix of one track, since moving one of several by its own snap point
        // would break their alignment. With time 10 s and a snap point at 0.25 s, the copies are
        // based on 9.75 s.
        if ((flags & kSnapPlacement) && singleTrack && firstEvent) {
            const double d = context->durationToGlobal(firstEvent, firstEvent->getSnapPoint());
            if (d > 0.0) {
                localStart = context->globalToLocal(time - d);
                if (outStart)
                    *outStart = time - d;
            }
        }

        // Events the track refuses are dropped before the copying, so that index i means the same
        // event in this list and in the copies.
        CmArray accepted(0, 16);
        for (CmIDLink* each = entry->getEvents().getFirst(); each; each = each->getNext())
            if (operations->accepts(each))
                accepted.add(each);
        // Releases what is not taken, including on the failure just below.
        OwnedCopies copies;
        const bool copied = operations->copyEvents(root, accepted, copies.list, (flags & kSharedCopies) ? 2 : 0);
        if (!copied) {
            accepted.removeAll();
            return false;
        }

        // Another time domain: the copies keep their global places.
        if (!context->getDomain().isSameDomain(entry->getDomain())) {
            // A second context on the same target that reads times in the entry's domain;
            // comparing the two converts the copies.
            MContext source(*context);
            TTimeDomain domain(entry->getDomain());
            // A musical domain travels without its maps: this project's are used.
            if (domain.isMusical() && root)
                domain.setMaps(root->getTempoMap(), root->getSignatureMap());
            source.setDomain(domain);
            // Starts are relative to the origin, but a tempo map can only convert absolute
            // positions. The origin is therefore added in the old domain and taken off again in
            // the new one. Counting in beats at a steady 120 per minute, an origin of beat 4 and a
            // relative start of 2 give beat 6, which is 3 s; less the 2 s of the origin, 1 s
            // remains.
            const double sourceOrigin = source.globalToLocal(matrix->getOrigin());
            const double destinationOrigin = context->globalToLocal(matrix->getOrigin());
            for (int32_t i = 0; i < copies.list.getCount(); ++i) {
                auto* copy = static_cast<MEvent*>(copies.list.at(i));
                copy->setStart(copy->getStart() + sourceOrigin);
                const double global = source.localToGlobal(copy->getStart());
                // Read before the start is rewritten, because under a changing tempo the duration
                // depends on where the event lies.
                const double globalLength = source.eventLengthToGlobal(copy);
                copy->setStart(context->globalToLocal(global));
                if (!copy->getNode() && globalLength != 0.0)
                    context->setEventLengthFromGlobal(copy, globalLength);
                // Relative again, so the code below can add the local start as it does for copies
                // that needed no conversion.
                copy->setStart(copy->getStart() - destinationOrigin);
            }
        }

        // Automation takes its points as one set replacing a stretch, so the copies are gathered
        // first instead of being inserted one by one.
        if (track->isAutomationTrack()) {
            CmArray kept(0, 16);
            for (int32_t i = 0; i < copies.list.getCount(); ++i) {
                MEvent* copy = copies.take(i);
                copy->setStart(copy->getStart() + localStart);
                // A point exactly on the end is kept; only later ones are dropped.
                if (copy->getStart() > localEnd)
                    copy->release();
                else
                    kept.add(copy);
            }
            operations->pasteRange(*context, kept, localStart, localEnd);
            // The references taken from the guard are ours to release once the paste is through.
            for (int32_t i = 0; i < kept.getCount(); ++i)
                kept.at(i)->release();
            kept.removeAll();
            accepted.removeAll();
            continue;
        }

        // Stops at the shorter list, so that a copy always has an original beside it.
        for (int32_t i = 0; i < copies.list.getCount() && i < accepted.getCount(); ++i) {
            auto* original = static_cast<MEvent*>(accepted.at(i));
            MEvent* copy = copies.take(i);
            copy->setStart(copy->getStart() + localStart);
            const bool point = copy->isPointEvent();
            // The end is exclusive for events with a length, while a point may lie exactly on it.
            // What starts later is released, as the guard no longer answers for it.
            if (!(copy->getStart() < localEnd || (point && copy->getStart() <= localEnd))) {
                copy->release();
                continue;
            }
            // An event reaching past the end is cut there: with time 10 s and a length of 4 s, a
            // copy from 12 s to 15 s ends at 14 s.
            if (!point && context->eventEndToGlobal(copy) > end)
                context->setEventEndFromGlobal(copy, end);
            // The group is looked up through the original, since the records of the matrix hold
            // that event and not the copy made here.
            MVirtualGroupEvent* group = nullptr;
            if (original->hasFlag(MEvent::kGroupMember))
                if (MVirtualGroupEvent* record = matrix->findVirtualGroup(original))
                    group = placement.groupFor(record, root);
            // The copy of a group member starts outside any group.
            copy->setFlag(MEvent::kGroupMember, false);
            transaction.insertEvent(copy, *context, bringToFront);
            placement.removeOverlapsOf(context, copy, overlaps);
            if (selectCopies)
                copy->setSelected(true);
            // Joins the group only after the copy is on its track, in the same transaction, so
            // undo takes back both.
            if (group && group->getNode())
                transaction.insertEventQuiet(copy, group->getNode());
        }
        accepted.removeAll();
    }
    // Also reached when single objects or entries were passed over, so true does not mean that
    // everything in the matrix was placed.
    return true;
}

// Places the matrix count times in a row, one length apart, and performs the result as a single
// action. Returns false when nothing was placed, which includes a count of zero.
bool PTrackViewList::repeatTransfer(MTransferMatrix* matrix, int32_t count, bool shared)
{
    if (!matrix)
        return false;
    auto* macro = new MMacroCommand();
    bool placed = true;
    // Counting from 1 leaves the original in its place: an origin of 2 s, a length of 3 s and a
    // count of 2 give copies at 5 s and 8 s. The first placement that fails ends the loop.
    for (int32_t k = 1; k <= count && placed; ++k)
        placed = applyTransfer(matrix, matrix->getOrigin() + k * matrix->getLength(), macro, 0,
                               (shared ? kSharedCopies : 0) | kKeepPriorities, nullptr);
    bool done = false;
    // The macro is performed only if the last placement succeeded too, so a locked track on the
    // way leaves no partial series.
    if (placed && !macro->isEmpty())
        done = macro->perform(tr("Repeat"), currentRoot());
    // Needed on both paths, whether or not the macro was performed.
    macro->release();
    return done;
}

} // namespace lumetra
