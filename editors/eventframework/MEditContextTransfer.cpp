// Copy and paste of events between edit contexts through transfer matrices: the part of
// MEditContextHolder that fills matrices from objects or ranges and places them again.

#include <algorithm>
#include <cfloat>
#include <memory>
#include <utility>
#include <vector>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

namespace {

// A list that owns copies until they are handed on one by one.
struct Copies {
    CmLinkedList list;
    // Copies still in the list when a paste or copy gives up early go away with it, so the early
    // returns need no clean-up of their own.
    Copies() { list.setOwnershipMode(CmContainer::kModeOwned); }
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;
    // The caller takes over the copy's reference.
    MEvent* take()
    {
        // Ownership is switched off around the removal so that the list does not drop the
        // reference being handed over. The loops that call this end on the null from an empty
        // list.
        list.setOwnershipMode(CmContainer::kModeNone);
        auto* copy = static_cast<MEvent*>(list.removeFirst());
        list.setOwnershipMode(CmContainer::kModeOwned);
        return copy;
    }
};

// Cuts a copy down to [lo, hi] (global seconds); none when nothing of it lies there. Takes
// over the copy's reference and gives one back for the answer.
MEvent* trimToRange(MEvent* copy, const MContext& context, double lo, double hi)
{
    const double start = context.eventStartToGlobal(copy);
    const double end = context.eventEndToGlobal(copy);
    // An event without length counts as a point and may lie on either edge of the range; one with
    // length must reach inside. For the range 2 to 4, a point at 2 stays, but an event from 1 to 2
    // falls out.
    const bool point = copy->isPointEvent() || end <= start;
    if (point ? (start < lo || start > hi) : (end <= lo || start >= hi)) {
        copy->release();
        return nullptr;
    }
    // Splits the copy at the time and keeps one side; false when it cannot be split.
    auto keepSide = [&](double at, bool right) {
        MEvent *left = nullptr, *rest = nullptr;
        // A failed split leaves the copy as it was, and the caller then moves its edge instead.
        // After a successful one the unwanted side and the unsplit copy are both released, and
        // `copy` stands for the side that was kept.
        if (!copy->split(context, at, left, rest))
            return false;
        (right ? left : rest)->release();
        copy->release();
        copy = right ? rest : left;
        return true;
    };
    if (!point && start < lo && !keepSide(lo, true))
        context.moveEventStartKeepEnd(copy, lo);
    // The end is read again because the first cut may have replaced the copy. An event from 1 to 6
    // in the range 2 to 4 first becomes 2 to 6, then 2 to 4.
    if (!point && context.eventEndToGlobal(copy) > hi && !keepSide(hi, false))
        context.setEventEndFromGlobal(copy, hi);
    return copy;
}

// The first context whose operations accept the object.
MEditContext* acceptingContext(const MEditContextHolder& holder, CmObject* object)
{
    // The current context is at index 0, so it wins whenever it accepts the object.
    for (int32_t i = 0; i < holder.countContexts(); ++i) {
        MEditContext* context = holder.contextAt(i);
        MEventOperations* operations = context->getEventOperations();
        if (operations && operations->accepts(object))
            return context;
    }
    return nullptr;
}

// The destination span is cleared through the context's own accessor.
void clearSpan(MEditContextHolder& holder, MEditTransaction& transaction, MEditContext* context, double start,
               double length)
{
    // The holder's own accessor is used so that an editor which narrows its accessors also narrows
    // what is cleared.
    if (MEventOperations* operations = context->getEventOperations())
        operations->deleteRange(transaction, *context, start, length, false,
                                holder.newEventAccessor(MAccessor::kRead, context), false);
}

void shiftRows(std::vector<MEvent*>& copies, int32_t row, bool keepRows)
{
    // A negative row means that the copies keep the rows they came with.
    if (row < 0 || copies.empty())
        return;
    int32_t lowest = copies.front()->getVertical(), highest = lowest;
    for (MEvent* copy : copies) {
        lowest = std::min(lowest, copy->getVertical());
        highest = std::max(highest, copy->getVertical());
    }
    // The highest row lands on the given one, but nothing goes below row 0.
    if (!keepRows)
        row = std::max(0, row - (highest - lowest));
    // The distances between rows stay the same. Rows 3 and 5 sent to row 10 become 8 and 10, or 10
    // and 12 with keepRows. Sent to row 1 they become 0 and 2, since the lowest stops at 0.
    for (MEvent* copy : copies)
        copy->setVertical(copy->getVertical() + row - lowest);
}

} // namespace

// --- Copy ----------------------------------------------------------------------------------

MTransferMatrix* MEditContextHolder::copyToMatrix(const CmContainer& objects, bool lockRule)
{
    // Room for every object at once: growing by small steps would copy the pairs over and over.
    MEditCandidateList candidates(0, objects.getCount());
    if (!collectEditCandidates(candidates, objects))
        return nullptr;
    const auto* range = dynamic_cast<const PRangeSelection*>(&objects);
    // Starting values that the first event's times replace. With a range they are overwritten at
    // once and stay fixed from then on.
    double lo = DBL_MAX, hi = -DBL_MAX;
    if (range) {
        lo = range->getStart().convertInto(gSecondsDomain);
        hi = range->getEnd().convertInto(gSecondsDomain);
    }
    // One list per context, in the order the contexts were first met.
    std::vector<std::pair<MEditContext*, std::unique_ptr<CmLinkedList>>> groups;
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        // The holder lists edit contexts only.
        auto* context = static_cast<MEditContext*>(candidates.getContext(i));
        if (!event || !context)
            continue;
        if (lockRule ? event->hasFlag(MEvent::kPositionLocked) : !event->canCopy())
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == context; });
        if (group == groups.end()) {
            groups.emplace_back(context, std::make_unique<CmLinkedList>());
            group = groups.end() - 1;
        }
        group->second->add(event);
        // A range keeps its own bounds, so silence at its edges is copied too. One event from 12
        // to 14 gives origin 12 and length 2, but within a range from 10 to 20 it gives origin 10
        // and length 10.
        if (!range) {
            lo = std::min(lo, context->eventStartToGlobal(event));
            hi = std::max(hi, context->eventEndToGlobal(event));
        }
    }
    if (groups.empty())
        return nullptr;

    auto* matrix = new MTransferMatrix();
    matrix->setOrigin(lo);
    matrix->setLength(hi - lo);
    for (auto& [context, events] : groups) {
        Copies copies;
        // A context whose copy operation fails is left out; the other groups still go into the
        // matrix.
        if (!context->callEventOperation(*events, copies.list, 0))
            continue;
        MEvent* owner = context->getTrackEvent() ? context->getTrackEvent() : context->getEvent();
        auto* track =
            new MTransferTrack(owner ? owner->getClassName() : "", context->getEvent(), context->getDomain(), 0);
        // Starts are stored relative to the origin in the context's own domain. With the origin at
        // local 8, an event at 11 is stored as 3, and pasting at local 20 puts it at 23.
        const double loLocal = context->globalToLocal(lo);
        while (MEvent* copy = copies.take()) {
            // On null trimToRange has already released the copy, so there is nothing left to free
            // here.
            if (range && !(copy = trimToRange(copy, *context, lo, hi)))
                continue;
            copy->setStart(copy->getStart() - loLocal);
            track->addEvent(copy);
        }
        // Happens when trimming removed each copy. The track has not joined the matrix yet, so it
        // is deleted directly.
        if (track->countEvents() == 0) {
            delete track;
            continue;
        }
        matrix->addTrack(track);
    }
    if (matrix->countTracks() == 0) {
        matrix->release();
        return nullptr;
    }
    return matrix;
}

// --- Paste ---------------------------------------------------------------------------------

namespace {

// Paste Time's gap before the pasted material lands; false only when a locked event
// refuses it (nothing to paste over opens no gap and is no refusal).
bool openGap(MEditTransaction& transaction, MEditContext* context, MEventOperations* operations, double at,
             double length)
{
    if (length <= 0.0)
        return true;
    return operations->insertTime(transaction, *context, at, length, false, false, nullptr);
}

} // namespace

// Works in two passes, first the loose entries and then the tracks, and collects commands without
// performing them. A false answer can leave part of the commands in the macro, so the caller has
// to throw that macro away.
bool MEditContextHolder::pasteMatrix(double time, MTransferMatrix* matrix, MMacroCommand* macro, int32_t row,
                                     uint32_t flags, double* start, MEditContext* target)
{
    if (!matrix)
        return false;
    MEditTransaction transaction(currentRoot(), macro);
    if (start)
        *start = time;
    const bool newPriority = !(flags & kPasteNoFrontOrder);

    for (const MTransferMatrix::Entry& entry : matrix->getEntries()) {
        MEditContext* context = acceptingContext(*this, entry.object);
        // A loose entry that no context accepts fails the whole call, whereas a track without a
        // destination is skipped further down.
        if (!context)
            return false;
        MEventOperations* operations = context->getEventOperations();
        // An event is placed as a copy: the clipboard keeps its own for the next paste.
        CmObject* source = entry.object;
        MEvent* own = nullptr;
        if (auto* event = dynamic_cast<MEvent*>(entry.object)) {
            own = event->copy(0);
            if (!own)
                return false;
            source = own;
        }
        MEvent* event = operations->placeEvent(context, source, time + entry.offset);
        // placeEvent may answer with the copy itself, with another event or with none. In the last
        // two cases the copy is no longer needed and its reference is given back.
        if (own && event != own)
            own->release();
        if (!event)
            return false;
        const double snap = (flags & kPasteAlignSnap) ? context->durationToGlobal(event, event->getSnapPoint()) : 0.0;
        // The snap point, not the start, lands on the wanted time: for time 10, offset 2 and a
        // snap distance of 0.5 the event starts at 11.5.
        const double at = time + entry.offset - snap;
        context->setEventStartFromGlobal(event, at);
        if (start)
            *start = at;
        const double length = context->eventLengthToGlobal(event);
        // An entry may be longer than the matrix says, as when a single object was wrapped for
        // pasting. The raised length is used for clearing below and is read by pasteFromClipboard
        // afterwards.
        matrix->setLength(std::max(matrix->getLength(), length));
        // The gap is queued before the insert, or the new event would be pushed back together with
        // the material it should precede. A refusal still has to release the event, which the
        // transaction has not received yet.
        if ((flags & kPasteInsertTime) && !openGap(transaction, context, operations, at, length)) {
            event->release();
            return false;
        }
        if (row >= 0)
            event->setVertical(row);
        if (flags & kPasteClearSpan)
            clearSpan(*this, transaction, context, time, matrix->getLength());
        if (flags & kPasteSelect)
            event->setSelected(true);
        transaction.insertEvent(event, *context, newPriority);
    }

    // The target counts for a matrix of at most one track. Several tracks would otherwise all pile
    // up in one context.
    MEditContext* only = matrix->countTracks() > 1 ? nullptr : target;
    for (CmILink* link = matrix->getTracks().getFirst(); link; link = link->getNext()) {
        auto* track = static_cast<MTransferTrack*>(link);
        auto* first = static_cast<MEvent*>(track->getEvents().getFirst());
        if (!first)
            continue;
        MEditContext* destination = only;
        // A track goes back to the context that shows its source event, which keeps material from
        // several contexts apart. Failing that, the first context that accepts the track's first
        // event takes it.
        for (int32_t i = 0; !destination && i < countContexts(); ++i)
            if (contextAt(i)->getEvent() == track->getSource())
                destination = contextAt(i);
        if (!destination)
            destination = acceptingContext(*this, first);
        MEventOperations* operations = destination ? destination->getEventOperations() : nullptr;
        if (!operations)
            continue;
        double local = destination->globalToLocal(time);
        if (flags & kPasteClearSpan)
            clearSpan(*this, transaction, destination, time, matrix->getLength());
        // Limited to a single track, because moving each track by its own snap point would shift
        // them against each other. With local 100 and a snap point of 4 the track is laid from 96,
        // and that start is reported in global time.
        if ((flags & kPasteAlignSnap) && matrix->countTracks() == 1 && first->getSnapPoint() > 0.0) {
            local -= first->getSnapPoint();
            if (start)
                *start = destination->localToGlobal(local);
        }
        if ((flags & kPasteInsertTime) &&
            !openGap(transaction, destination, operations, destination->localToGlobal(local), matrix->getLength()))
            return false;
        CmLinkedList accepted;
        // Events the destination does not accept are left out while the rest of the track is still
        // pasted.
        for (CmIDLink* each = track->getEvents().getFirst(); each; each = each->getNext())
            if (operations->accepts(each))
                accepted.add(each);
        if (accepted.isEmpty())
            continue;
        Copies copies;
        // The matrix keeps its own events and hands out copies, so the same clipboard content can
        // be pasted again.
        if (!copyEvents(operations, accepted, copies.list, (flags & kPasteSharedCopies) ? 2 : 0))
            return false;
        // Gathered first because shiftRows needs the lowest and highest row of the whole track
        // before it can move any copy.
        std::vector<MEvent*> placed;
        while (MEvent* copy = copies.take())
            placed.push_back(copy);
        shiftRows(placed, row, flags & kPasteKeepRows);
        for (MEvent* copy : placed) {
            // The stored start is an offset from the matrix origin, so adding the local paste time
            // gives the final place.
            copy->setStart(local + copy->getStart());
            if (flags & kPasteSelect)
                copy->setSelected(true);
            transaction.insertEvent(copy, *destination, newPriority);
        }
    }
    return true;
}

int32_t MEditContextHolder::pasteFromClipboard(PRangeSelection* range, double time, GAction* action, int32_t row,
                                               bool checkOnly, bool atOrigin, MEditContext* target,
                                               bool insertTime)
{
    UClipboard& clipboard = UClipboard::getClipboard();
    const int32_t count = clipboard.getItemCount();
    // The query changes nothing and stops at the first item that decides. A matrix counts as
    // pastable without a look at its tracks; a loose object needs an accepting context and does
    // not count when pasting at the origin.
    if (checkOnly) {
        for (int32_t i = 0; i < count; ++i) {
            CmObject* object = clipboard.getItemAs(i, "CmObject");
            if (!object)
                return -1;
            if (object->isA("MTransferMatrix"))
                return 1;
            if (!atOrigin && acceptingContext(*this, object))
                return 1;
        }
        return -1;
    }

    int32_t result = 1;
    double longest = -1.0;
    double position = time;
    // Loose objects carry no origin and go to 0 here, while each matrix uses its own below. A
    // range supplies both time and row; without one, -1 leaves the copied rows alone.
    if (atOrigin) {
        position = 0.0;
    } else if (range) {
        position = range->getStart().convertInto(gSecondsDomain);
        row = range->firstTrack();
    } else {
        row = -1;
    }
    double reported = position;
    const uint32_t flags = insertTime ? uint32_t(kPasteInsertTime) : 0u;
    auto* macro = new MMacroCommand();
    for (int32_t i = 0; i < count; ++i) {
        if (auto* matrix = dynamic_cast<MTransferMatrix*>(clipboard.getItemAs(i, "MTransferMatrix"))) {
            // Each item collects into a macro of its own, so the commands of a failed paste can be
            // dropped together.
            auto* sub = new MMacroCommand();
            const double at = atOrigin ? matrix->getOrigin() : position;
            if (!pasteMatrix(at, matrix, sub, row, flags, &reported, target)) {
                sub->release();
                // One failing matrix cancels the whole paste: with a result of -1 the outer macro
                // is not performed, whatever earlier items put into it.
                result = -1;
                break;
            }
            longest = std::max(longest, matrix->getLength());
            // Empty macros are kept out so that the outer one is empty exactly when there is
            // nothing to perform.
            if (sub->isEmpty())
                sub->release();
            else
                macro->addCommand(sub);
        } else if (CmObject* object = clipboard.getItemAs(i, "CmObject")) {
            // Any counted object: events keep a count of their own without being FShared.
            auto* loose = new MTransferMatrix();
            // Wrapping the object as a single entry at offset 0 lets it take the same path as a
            // copied matrix.
            loose->addEntry(0.0, object);
            auto* sub = new MMacroCommand();
            const bool pasted = pasteMatrix(position, loose, sub, row, flags, &reported, target);
            if (pasted && !sub->isEmpty()) {
                macro->addCommand(sub);
                longest = std::max(longest, loose->getLength());
            } else {
                sub->release();
            }
            loose->release();
            // A refused gap fails the paste; an object no context takes is only skipped.
            if (!pasted && insertTime && acceptingContext(*this, object)) {
                result = -1;
                break;
            }
        }
    }
    // Until here nothing has been performed, so giving up costs no undo step.
    if (!macro->isEmpty() && result == 1) {
        if (range && longest > 0.0) {
            auto* before = dynamic_cast<PRangeSelection*>(range->clone());
            auto* after = dynamic_cast<PRangeSelection*>(range->clone());
            if (before && after) {
                // The range moves onto the pasted material: a start of 10 with a longest length of
                // 4 selects 10 to 14. The start is the one reported by the last paste that set it.
                after->setRange(TTime(gSecondsDomain, reported), TTime(gSecondsDomain, reported + longest));
                MEditContext* current = currentContext();
                MEvent* shown = current ? current->getEvent() : static_cast<MEvent*>(currentRoot());
                // Being part of the same macro, the move of the range is undone together with the
                // paste.
                macro->addCommand(new PRangeSelectionMoveCommand(shown, before, after));
            } else {
                // Only one of the clones may exist here, and without both there is no command to
                // take it over.
                if (before)
                    before->release();
                if (after)
                    after->release();
            }
        }
        static UTranslatedString description{"Paste"};
        if (action)
            macro->performWithAction(action, description.getText(), currentRoot());
        else
            macro->perform(description.getText(), currentRoot());
    }
    // Gives back the reference from creation, whether or not the macro was performed.
    macro->release();
    return result;
}

} // namespace lumetra
