/*
 * Edits, splits and copies the events of one node over a span of global time. The range edits
 * share one path: an accessor is drained into a vector, the events' global starts and ends are
 * compared with the range, and the changes go into the caller's MEditTransaction, with split
 * pieces taking the place of their original. With checkOnly set they add nothing to the
 * transaction and only answer whether the edit applies. An accessor passed in is released on every
 * path, so the caller must not use it afterwards. Several other functions do nothing here and
 * answer false, zero or null.
 */
#include "model/MEventOperations.h"

#include "editors/timeframework/MTransferTrack.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "model/commands/MVGroupCommand.h"

#include <memory>
#include <vector>

namespace lumetra {

namespace {

// Points at a flag kept elsewhere, which must outlive its use here. While it is null,
// deletesOverlaps answers false.
const bool* deleteOverlapsSource = nullptr;

} // namespace

// Takes a snapshot of the accessor's events, so the callers can split, move and remove without
// disturbing a walk in progress. The vector takes no references: the pointers hold only as long as
// something else keeps the events. The accessor is used up.
std::vector<MEvent*> MEventOperations::readEvents(MAccessor* accessor)
{
    std::vector<MEvent*> events;
    if (!accessor)
        return events;
    accessor->first();
    // next may answer null before the accessor is done; such a step is passed over rather than
    // taken for the end.
    while (!accessor->isDone())
        if (MEvent* event = accessor->next())
            events.push_back(event);
    accessor->release();
    return events;
}

std::vector<MEvent*> MEventOperations::collectEvents(const MContext& context, MAccessor* accessor)
{
    // Without an accessor the node makes one for reading; without a node too, the result is empty.
    if (!accessor) {
        MDataNode* node = context.getNode();
        accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    }
    return readEvents(accessor);
}

std::vector<MEvent*> MEventOperations::collectEvents(const MEditTransaction& transaction, const MContext& context,
                                                     MAccessor* accessor)
{
    std::vector<MEvent*> events = collectEvents(context, accessor);
    // An event already on its way out through this transaction must not be split, moved or removed
    // a second time by a later edit in it.
    std::erase_if(events, [&](const MEvent* event) { return transaction.isLeaving(event); });
    return events;
}

namespace {

// For the early returns that never reach collectEvents: they too must give up the accessor the
// caller handed over.
void releaseAccessor(MAccessor* accessor)
{
    if (accessor)
        accessor->release();
}

// The virtual group the event is a member of, if any.
MVirtualGroup* groupOf(const MContext& context, const MEvent* event)
{
    // The flag is tested first, so that events outside any group are spared the lookup through the
    // root.
    if (!event->hasFlag(MEvent::kGroupMember))
        return nullptr;
    MRoot* root = context.getRoot();
    MVirtualGroupEvent* group = root ? root->findVirtualGroup(event) : nullptr;
    return group ? dynamic_cast<MVirtualGroup*>(group->getNode()) : nullptr;
}

// Clears the caller's pointer as well, so a released piece cannot be passed on or released again
// by mistake.
void releasePiece(MEvent*& piece)
{
    if (piece)
        piece->release();
    piece = nullptr;
}

// One replace command on the node that exchanges the event for the pieces (either may be
// absent); the command takes over the pieces.
void replaceByPieces(MEditTransaction& transaction, const MContext& context, MEvent* event, MEvent* first,
                     MEvent* second)
{
    auto* command = new MReplaceCommand(context.getNode(), event, nullptr);
    std::vector<MEvent*> pieces;
    for (MEvent* piece : {first, second}) {
        if (!piece)
            continue;
        command->addNewEvent(piece);
        pieces.push_back(piece);
    }
    // The pieces of a group member take its place in the group too: the member itself
    // leaves it, or the group would keep an event that is in no node.
    if (MVirtualGroup* group = groupOf(context, event))
        transaction.addCommand(new MVGroupExchangeCommand(group, event, std::move(pieces)));
    transaction.addCommand(command);
}

// Both pieces of a split at the global position, or none (a failed split leaves nothing
// to release).
bool splitAt(const MContext& context, MEvent* event, double position, MEvent*& left, MEvent*& right)
{
    // Both are cleared first because the failure path releases whatever is set. One piece alone
    // counts as failure: the callers rely on having two. The event itself is not used up, and
    // deleteTime and deleteRange split the same one again at a second position.
    left = right = nullptr;
    if (event->split(context, position, left, right) && left && right)
        return true;
    releasePiece(left);
    releasePiece(right);
    return false;
}

} // namespace

MEventOperations::~MEventOperations() = default;

MEventOperations& MEventOperations::getDefault()
{
    // Made on first use and never destroyed, so it stays valid even while other static objects are
    // torn down at exit.
    static MEventOperations* operations = new MEventOperations;
    return *operations;
}

// Keeps the address and not the value, so a later change of the flag counts without another call.
// Null switches the option off.
void MEventOperations::setDeleteOverlapsSource(const bool* source) { deleteOverlapsSource = source; }

bool MEventOperations::accepts(CmObject*) { return false; }

// Answers the same object, not a copy, or null if it is no event. Without a context the event
// keeps the start it has.
MEvent* MEventOperations::placeEvent(const MContext* context, CmObject* object, double global)
{
    if (!object || !object->isA("MEvent"))
        return nullptr;
    auto* event = static_cast<MEvent*>(object);
    if (context)
        context->setEventStartFromGlobal(event, global);
    return event;
}

// All or nothing: a missing iterator, an element that is no event, a failed copy or a refused add
// makes the whole call fail. The target is then emptied of everything, including what it held
// before, and stays in owned mode, so it should come in empty.
bool MEventOperations::copyEvents(MRoot*, const CmContainer& source, CmContainer& target, int32_t mode)
{
    std::unique_ptr<CmIterator> it(source.newIterator());
    bool copied = it != nullptr;
    while (copied && !it->isDone()) {
        auto* event = dynamic_cast<MEvent*>(it->next());
        MEvent* copy = event ? event->copy(mode) : nullptr;
        if (!copy || !target.add(copy)) {
            if (copy)
                copy->release();
            copied = false;
            break;
        }
        // The target holds the copy's one reference, whatever its mode.
        if (target.getOwnershipMode() == CmContainer::kModeShared)
            copy->release();
    }
    if (!copied) {
        // Only an owning container releases what it removes; in another mode the copies made so
        // far could be left without an owner.
        target.setOwnershipMode(CmContainer::kModeOwned);
        target.removeAll();
    }
    return copied;
}

MEvent* MEventOperations::createEvent(const MContext&, int32_t) { return nullptr; }

int32_t MEventOperations::performAction(CmObject*, GAction*, CmObject*) { return 0; }

bool MEventOperations::removeEvent(MEditTransaction& transaction, const MContext& context, MEvent* event)
{
    return transaction.removeEvent(event, context, false);
}

bool MEventOperations::setMuted(const MContext& context, MEvent* event, bool mute)
{
    if (!event)
        return false;
    // The command runs at once and joins no transaction, so the reference it was created with has
    // to be given up here.
    auto* command = new MMuteCommand(event, context.getNode(), mute);
    command->executeNow();
    command->release();
    return true;
}

bool MEventOperations::dropOnEvent(const MContext&, MEvent*, CmObject*) { return false; }

bool MEventOperations::sizeStretched(MEvent*, const MContext&, MMacroCommand*, double, bool) { return false; }

// Opens a gap by moving later events and splitting those that span the start. With start 100 and
// length 50, an event at 120 goes to 170, one at exactly 100 goes to 150, and one from 80 to 130
// is cut at 100 with its second piece placed at 150. An event ending at 100 is not touched.
bool MEventOperations::insertTime(MEditTransaction& transaction, const MContext& context, double start,
                                  double length, bool checkOnly, bool shiftLocal, MAccessor* accessor)
{
    if (length <= 0.0) {
        releaseAccessor(accessor);
        return false;
    }
    // A locked event refuses the whole gap: the check says so, and a doing call collects
    // nothing rather than leaving half an edit in the transaction. The events that take
    // part are kept with their global start, so that a long track is read once.
    struct Affected {
        MEvent* event;
        double start;
        bool spans;
    };
    std::vector<Affected> affected;
    for (MEvent* event : collectEvents(transaction, context, accessor)) {
        const double s = context.eventStartToGlobal(event);
        if (s >= start) {
            if (event->hasFlag(MEvent::kPositionLocked))
                return false;
            affected.push_back({event, s, false});
        } else if (start < context.eventEndToGlobal(event)) {
            if (event->hasFlag(MEvent::kOtherLocked))
                return false;
            affected.push_back({event, s, true});
        }
    }
    if (checkOnly)
        return !affected.empty();
    MDataNode* node = context.getNode();
    // With shiftLocal every event moves by the same local distance, measured at the gap. Otherwise
    // each global start is shifted and converted on its own. The two differ where local and global
    // time are not proportional.
    const double localLength =
        shiftLocal ? context.globalToLocal(start + length) - context.globalToLocal(start) : 0.0;
    // The events after the gap move as one run, before the pieces of the split events
    // join them; the run keeps their order.
    auto* run = new MMoveRunCommand(node);
    for (const Affected& at : affected)
        if (!at.spans)
            run->addMove(at.event,
                         shiftLocal ? at.event->getStart() + localLength : context.globalToLocal(at.start + length));
    // An empty run is released here, since no transaction takes it over.
    if (run->isEmpty())
        run->release();
    else
        transaction.addCommand(run);
    for (const Affected& at : affected) {
        if (!at.spans)
            continue;
        MEvent *first, *second;
        if (!splitAt(context, at.event, start, first, second))
            continue;
        // The piece gets its new start before the replace command takes it, so it enters the node
        // in its final place.
        context.setEventStartFromGlobal(second, start + length);
        replaceByPieces(transaction, context, at.event, first, second);
    }
    return true;
}

// Cuts the span out and closes the gap. For 100 to 150, an event at 170 moves to 120; one from 80
// to 200 keeps 80 to 100 and its part from 150 on, now placed at 100; one from 110 to 140 is
// removed; one from 120 to 180 keeps its last 30, placed at 100. Events that cannot be removed are
// skipped and do not move either, where insertTime refuses the whole edit over a lock.
bool MEventOperations::deleteTime(MEditTransaction& transaction, const MContext& context, double start,
                                  double length, bool checkOnly, bool shiftLocal, MAccessor* accessor)
{
    if (length <= 0.0) {
        releaseAccessor(accessor);
        return false;
    }
    const double end = start + length;
    const double localLength = context.globalToLocal(end) - context.globalToLocal(start);
    MDataNode* node = context.getNode();
    // The events after the span move as one run once the span is cleared (its pieces all
    // lie before them), so that the run keeps its order.
    auto* run = checkOnly ? nullptr : new MMoveRunCommand(node);
    for (MEvent* event : collectEvents(transaction, context, accessor)) {
        if (!event->canRemove())
            continue;
        const double s = context.eventStartToGlobal(event);
        const double e = context.eventEndToGlobal(event);
        if (s >= end) {
            if (checkOnly)
                return true;
            run->addMove(event, shiftLocal ? event->getStart() - localLength : context.globalToLocal(s - length));
        } else if (s < start && e > start) {
            if (checkOnly)
                return true;
            // A failed cut leaves the event as it is: removing it whole would lose what lies
            // outside the span.
            MEvent *first, *rest;
            if (!splitAt(context, event, start, first, rest))
                continue;
            // The second cut is made on the whole event and not on this piece, so the part after
            // the first cut is of no use.
            releasePiece(rest);
            MEvent* last = nullptr;
            // An event ending inside the span, such as 80 to 120 for a span from 100 to 150, has
            // nothing left behind it: last stays null and only the first piece replaces it.
            if (e > end) {
                MEvent* middle;
                if (!splitAt(context, event, end, middle, last)) {
                    releasePiece(first);
                    continue;
                }
                releasePiece(middle);
                context.setEventStartFromGlobal(last, start);
            }
            replaceByPieces(transaction, context, event, first, last);
        } else if (s >= start && e <= end) {
            if (checkOnly)
                return true;
            transaction.removeEvent(event, context, false);
        } else if (s < end && e > end) {
            if (checkOnly)
                return true;
            MEvent *middle, *last;
            if (!splitAt(context, event, end, middle, last))
                continue;
            releasePiece(middle);
            // What lay behind the span now begins where the span began.
            context.setEventStartFromGlobal(last, start);
            replaceByPieces(transaction, context, event, nullptr, last);
        }
    }
    if (run && run->isEmpty())
        run->release();
    else if (run)
        transaction.addCommand(run);
    return !checkOnly;
}

// Clears the range but, unlike deleteTime, leaves the rest where it is unless the transaction
// shuffles. For 100 to 150, an event from 80 to 200 becomes 80 to 100 and 150 to 200. With force
// only a position lock protects an event; otherwise canRemove decides.
bool MEventOperations::deleteRange(MEditTransaction& transaction, const MContext& context, double start,
                                   double length, bool checkOnly, MAccessor* accessor, bool force)
{
    if (length <= 0.0) {
        releaseAccessor(accessor);
        return false;
    }
    const double end = start + length;
    const std::vector<MEvent*> events = collectEvents(transaction, context, accessor);
    const bool shuffle = transaction.isShuffle();
    // The shuffle closes the gap once, through its own command; the removals below must not
    // shuffle again.
    if (!checkOnly)
        transaction.setShuffle(false);
    bool changes = false;
    for (MEvent* event : events) {
        const bool eligible = force ? !event->hasFlag(MEvent::kPositionLocked) : event->canRemove();
        if (!eligible)
            continue;
        const double s = context.eventStartToGlobal(event);
        // A point event counts as having no length, so it is either inside the range or outside
        // and is never split, whatever end it would answer.
        const double e = event->isPointEvent() ? s : context.eventEndToGlobal(event);
        // Stopping here relies on the accessor giving events in ascending start order. An event
        // starting exactly at the end lies outside.
        if (s >= end)
            break;
        const bool spansStart = s < start && e > start;
        const bool inside = s >= start && e <= end;
        // At most one of the three cases holds. An event from 80 to 100 meets none of them for a
        // range from 100 to 150, since it only touches the start, and is left alone.
        const bool spansEnd = !spansStart && !inside && s < end && e > end;
        if (!spansStart && !inside && !spansEnd)
            continue;
        if (checkOnly) {
            changes = true;
            break;
        }
        if (spansStart) {
            MEvent *first, *rest;
            if (!splitAt(context, event, start, first, rest))
                continue;
            releasePiece(rest);
            MEvent* last = nullptr;
            if (e > end) {
                MEvent* middle;
                if (!splitAt(context, event, end, middle, last)) {
                    releasePiece(first);
                    continue;
                }
                releasePiece(middle);
            }
            replaceByPieces(transaction, context, event, first, last);
        } else if (inside) {
            transaction.removeEvent(event, context, force);
        } else {
            MEvent *middle, *last;
            if (!splitAt(context, event, end, middle, last))
                continue;
            releasePiece(middle);
            replaceByPieces(transaction, context, event, nullptr, last);
        }
    }
    if (checkOnly)
        return changes;
    // The distance is negative, which moves events back: with local time equal to global, 100 to
    // 150 gives -50.
    if (shuffle) {
        // It takes its events from the node as it is when it runs, so it comes after the
        // removals: run first, it would pull the events of the range back before they are
        // cut and leave the pieces behind the range where they were.
        const double localStart = context.globalToLocal(start);
        transaction.addCommand(
            new MShuffleMoveVCommand(context.getNode(), localStart, localStart - context.globalToLocal(end)));
    }
    // The caller's setting is put back for the edits that follow in the transaction. Any new
    // return between switching it off and this line must restore it too.
    transaction.setShuffle(shuffle);
    return true;
}

// Shortens events that reach over an edge of the range and removes none. For 100 to 150, an event
// from 80 to 200 is sized to 100 and then to 150, and one from 120 to 180 only at its end. Those
// wholly inside or outside stay as they are. The walk needs ascending starts, as it stops at the
// first event at or after the end.
bool MEventOperations::cropRange(MEditTransaction& transaction, const MContext& context, double start,
                                 double length, bool checkOnly, MAccessor* accessor)
{
    if (length <= 0.0) {
        releaseAccessor(accessor);
        return false;
    }
    const double end = start + length;
    const double localStart = context.globalToLocal(start);
    const double localEnd = context.globalToLocal(end);
    for (MEvent* event : collectEvents(transaction, context, accessor)) {
        const double s = context.eventStartToGlobal(event);
        const double e = context.eventEndToGlobal(event);
        if (s >= end)
            break;
        if (checkOnly) {
            if (e >= start && s <= end)
                return true;
            continue;
        }
        if (s < start && e > start) {
            transaction.sizeEventStart(event, context, localStart);
            if (e > end)
                transaction.sizeEventEnd(event, context, localEnd, &start);
        } else if (s < end && e > end) {
            transaction.sizeEventEnd(event, context, localEnd);
        }
    }
    return !checkOnly;
}

// Cuts events at both edges without removing anything. A length of zero is allowed and means one
// cut at start, which is why only negative lengths are refused. Events with kOtherLocked set are
// passed over.
bool MEventOperations::splitRange(MEditTransaction& transaction, const MContext& context, double start,
                                  double length, bool checkOnly, bool selectedOnly, MAccessor* accessor)
{
    if (length < 0.0) {
        releaseAccessor(accessor);
        return false;
    }
    const double end = start + length;
    for (MEvent* event : collectEvents(transaction, context, accessor)) {
        if (event->hasFlag(MEvent::kOtherLocked))
            continue;
        const double s = context.eventStartToGlobal(event);
        const double e = context.eventEndToGlobal(event);
        if (s >= end)
            break;
        if (checkOnly) {
            if (e >= start && s <= end)
                return true;
            continue;
        }
        if (selectedOnly && !event->isSelected())
            continue;
        if (s < start && e > start) {
            MSplitCommand* split = transaction.splitEvent(event, context, start);
            // The second cut joins the command of the first, so an event from 80 to 200 is cut at
            // 100 and 150 by one command. With zero length both edges are the same position and
            // one cut is enough.
            if (e > end && length > 0.0)
                transaction.addSplitTime(split, end);
        } else if (s < end && e > end) {
            transaction.splitEvent(event, context, end);
        }
    }
    return !checkOnly;
}

// Cuts the copy to the range and makes its start relative to the range's start. A copy from 80 to
// 200 with the range 100 to 150 loses 20 in front and 50 behind and ends up at 0; one starting at
// 120 ends up at 20.
void MEventOperations::trimToRange(const MContext& context, MEvent* copy, double start, double end)
{
    const double s = context.eventStartToGlobal(copy);
    // A start that differs from the range's by no more than rounding is not worth a trim.
    if (s < start && !isNearlyEqual(s, start, 0.0))
        copy->trimStart(context, start - s);
    // The end is read only now, after the start was trimmed, so the cut is measured on the copy as
    // it stands.
    const double e = context.eventEndToGlobal(copy);
    if (e > end)
        copy->trimEnd(context, e - end);
    context.setEventStartFromGlobal(copy, context.eventStartToGlobal(copy) - start);
}

// Copies what lies in the range into a new transfer track and leaves the originals alone. Null
// means that nothing qualified or that a copy failed; a partial track is never returned.
MTransferTrack* MEventOperations::copyRange(const MContext& context, double start, double length, int32_t owner,
                                            bool force)
{
    const double end = start + length;
    CmLinkedList taken;
    for (MEvent* event : collectEvents(context, nullptr)) {
        const double s = context.eventStartToGlobal(event);
        bool take;
        if (event->isPointEvent()) {
            // Point events count the range's end as inside, others do not: for 100 to 150, a point
            // event at 150 still qualifies, while another event starting there ends the walk.
            if (s > end)
                break;
            take = s >= start;
        } else {
            if (s >= end)
                break;
            take = s >= start || context.eventEndToGlobal(event) > start;
        }
        if (take && (force ? !event->hasFlag(MEvent::kPositionLocked) : event->canCopy()))
            taken.addLast(event);
    }
    if (taken.isEmpty())
        return nullptr;
    CmLinkedList copies;
    // In owned mode the list holds the single reference of each copy, so copyEvents has no extra
    // one to give up.
    copies.setOwnershipMode(CmContainer::kModeOwned);
    if (!copyEvents(context.getRoot(), taken, copies, 0))
        return nullptr;
    // The track event names the class if there is one, else the context's own event; with neither
    // the name is empty.
    MEvent* source = context.getTrackEvent() ? context.getTrackEvent() : context.getEvent();
    auto* track = new MTransferTrack(source ? source->getClassName() : "", context.getEvent(), context.getDomain(),
                                     owner);
    // The transfer track takes over the copies one by one.
    copies.setOwnershipMode(CmContainer::kModeNone);
    while (auto* copy = static_cast<MEvent*>(copies.removeFirst())) {
        // Trimmed before it is added, so the track receives the copy with its final start and
        // length.
        trimToRange(context, copy, start, end);
        // With force, position-locked events were already left out above, so only copies chosen by
        // canCopy can bring the lock along.
        if (!force)
            copy->setFlag(MEvent::kPositionLocked, false);
        track->addEvent(copy);
    }
    return track;
}

bool MEventOperations::pasteRange(const MContext&, CmContainer&, double, double) { return false; }

bool MEventOperations::canOpen(const MEvent* event)
{
    // An event outside any node, one still being recorded or one with kOtherLocked set cannot be
    // opened.
    return event && !event->isRecording() && event->getNode() && !event->hasFlag(MEvent::kOtherLocked);
}

// Reads the flag afresh on each call.
bool MEventOperations::deletesOverlaps() { return deleteOverlapsSource && *deleteOverlapsSource; }

bool MEventOperations::hasOperation(int32_t) const { return false; }

bool MEventOperations::moveEventTo(const MContext& context, MEvent* event, double global)
{
    if (!event)
        return false;
    // Sets the start directly: no command is made, so a caller that needs the move in a
    // transaction has to go another way.
    context.setEventStartFromGlobal(event, global);
    return true;
}

CmObject* MEventOperations::createManipulator(CmObject*, CmObject*) { return nullptr; }

} // namespace lumetra
