/*
 * Fills undoable macros with trim, cut, remove and move commands worked out from where the events
 * stand at the first execution. Overlap removal turns the placed events into sorted global spans,
 * subtracts them from the other events in reach and expresses the stretches left over as commands;
 * the shuffle moves pick events by their start and shift them by a distance. Events are read under
 * a read accessor that is released before the base macro runs the members. The computing is tied
 * to the new state, so the members are worked out from one consistent reading and not while
 * earlier members are changing the node.
 */
#include "model/commands/MShuffleCommand.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/commands/MCommandSupport.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MReplaceCommand.h"

#include <algorithm>
#include <unordered_set>

namespace lumetra {

namespace {

using Span = MRemoveOverlapsPostCommand::Span;

// What is left of [s, e) once the spans (sorted by start) are taken out; touching spans
// take nothing.
std::vector<Span> remainder(double s, double e, const std::vector<Span>& spans)
{
    // `from` is the first point not yet decided. For [0, 10) and the spans (2, 4) and (3, 6), it
    // keeps (0, 2), moves on to 4 and then to 6, and ends with (6, 10). Unsorted spans would break
    // this, since `from` does not go back.
    std::vector<Span> left;
    double from = s;
    for (const Span& cut : spans) {
        if (cut.second <= from || cut.first >= e)
            continue;
        if (cut.first > from)
            left.emplace_back(from, cut.first);
        from = std::max(from, cut.second);
        if (from >= e)
            break;
    }
    if (from < e)
        left.emplace_back(from, e);
    return left;
}

// Strict at both ends, so a time on an edge is in no stretch. cutPieces therefore asks with the
// middle of a piece.
bool inside(const std::vector<Span>& spans, double t)
{
    for (const Span& span : spans)
        if (t > span.first && t < span.second)
            return true;
    return false;
}

// Gives up one reference per event and empties the list, so nothing released stays reachable
// through it.
void releaseAll(std::vector<MEvent*>& events)
{
    for (MEvent* event : events)
        event->release();
    events.clear();
}

// Cuts the event at every inner edge of the stretches and keeps the pieces that lie in
// them; none when a cut fails.
bool cutPieces(const MContext& context, MEvent* event, double s, double e, const std::vector<Span>& keep,
               std::vector<MEvent*>& pieces)
{
    // Edges at the event's own start or end need no cut. The stretches are in order, so comparing
    // with the last edge is enough to drop a time that ends one stretch and starts the next.
    std::vector<double> edges;
    for (const Span& span : keep)
        for (double t : {span.first, span.second})
            if (t > s && t < e && (edges.empty() || edges.back() != t))
                edges.push_back(t);
    // `rest` is borrowed while it is the caller's event and owned once it is the right half of a
    // cut. For [0, 10) with (0, 2) and (6, 10) kept, the cuts at 2 and 6 give pieces with the
    // middles 1, 4 and 8, and the one around 4 is released.
    MEvent* rest = event;
    double restStart = s;
    for (double t : edges) {
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        const bool cut = rest->split(context, t, left, right);
        // The halves replace `rest`, so its reference goes whether or not the cut worked; the
        // original event belongs to the caller and is left alone.
        if (rest != event)
            rest->release();
        // A failed cut may still have delivered one half. That half and the pieces gathered so far
        // are released, so the caller gets either all the pieces or an empty list.
        if (!cut || !left || !right) {
            if (left)
                left->release();
            if (right)
                right->release();
            releaseAll(pieces);
            return false;
        }
        if (inside(keep, (restStart + t) / 2))
            pieces.push_back(left);
        else
            left->release();
        rest = right;
        restStart = t;
    }
    // The right half of the last cut is still undecided here. Without any cut `rest` is the event
    // itself, which must not be handed out as a piece.
    if (rest != event) {
        if (inside(keep, (restStart + e) / 2))
            pieces.push_back(rest);
        else
            rest->release();
    }
    return true;
}

} // namespace

// ---- MRemoveOverlapsPostCommand

MRemoveOverlapsPostCommand::MRemoveOverlapsPostCommand(MContext* context, double start, double length)
    : context_(context), rangeStart_(start), rangeLength_(length)
{
    if (context_)
        context_->retain();
}

MRemoveOverlapsPostCommand::MRemoveOverlapsPostCommand(MContext* context, MEvent* placed) : context_(context)
{
    if (context_)
        context_->retain();
    addEvent(placed);
}

MRemoveOverlapsPostCommand::~MRemoveOverlapsPostCommand()
{
    if (context_)
        context_->release();
}

void MRemoveOverlapsPostCommand::addEvent(MEvent* event)
{
    // No reference is taken, so a placed event has to stay alive until the first execution, which
    // empties the list.
    if (event)
        placedEvents_.push_back(event);
}

void MRemoveOverlapsPostCommand::appendTrimCommands(MMacroCommand& macro, const MContext& context, MEvent* event,
                                                    const std::vector<Span>& spans, bool replace)
{
    MDataNode* node = context.getNode();
    const double s = context.eventStartToGlobal(event);
    const double e = context.eventEndToGlobal(event);
    const std::vector<Span> keep = remainder(s, e, spans);
    // Exact comparison of doubles works here because remainder hands s and e through unchanged
    // when no span reaches them.
    if (keep.size() == 1 && keep.front().first == s && keep.front().second == e)
        return;
    if (keep.empty()) {
        macro.addCommand(new MRemoveCommand(event, node));
        return;
    }
    if (keep.size() == 1) {
        // Both edges are measured against the values the event has once the start moved.
        const double newStart = keep.front().first;
        const double newEnd = keep.front().second;
        if (newStart != s)
            macro.addCommand(new MSizeStartCommand(event, context, context.globalToLocal(newStart)));
        if (newEnd != e)
            macro.addCommand(new MSizeEndCommand(event, context, context.globalToLocal(newEnd), &newStart));
        return;
    }
    std::vector<MEvent*> pieces;
    // When a cut fails nothing is appended, and the event stays whole.
    if (!cutPieces(context, event, s, e, keep, pieces))
        return;
    if (replace) {
        // Created without a new event, then given the pieces one by one; the command takes over
        // the reference to each.
        auto* command = new MReplaceCommand(node, event, nullptr);
        for (MEvent* piece : pieces)
            command->addNewEvent(piece);
        macro.addCommand(command);
        return;
    }
    for (MEvent* piece : pieces)
        macro.addCommand(new MInsertCommand(piece, node));
    macro.addCommand(new MRemoveCommand(event, node));
}

void MRemoveOverlapsPostCommand::execute()
{
    // A context is present only until the members are computed, so this block cannot run twice on
    // the same command.
    if (state_ == kNew && context_) {
        MDataNode* node = context_->getNode();
        if (!placedEvents_.empty()) {
            // lo and hi enclose all placed events together, while the spans keep the gaps between
            // them. Events placed at 2 to 4 and 8 to 9 give the range 2 to 9, yet an event at 5 to
            // 7 loses nothing.
            double lo = 432000.0;
            double hi = 0.0;
            std::vector<Span> spans;
            for (MEvent* placed : placedEvents_) {
                rangeStart_ = context_->eventStartToGlobal(placed);
                rangeLength_ = context_->eventLengthToGlobal(placed);
                lo = std::min(lo, rangeStart_);
                hi = std::max(hi, rangeStart_ + rangeLength_);
                spans.emplace_back(rangeStart_, rangeStart_ + rangeLength_);
            }
            // remainder relies on this order.
            std::stable_sort(spans.begin(), spans.end());
            // Without any length in the range no accessor is opened and no member is added.
            MAccessor* accessor = lo < hi ? commands::readAccessor(node) : nullptr;
            if (accessor) {
                auto* others = new CmLinkedList;
                for (MEvent* placed : placedEvents_)
                    others->addLast(placed);
                auto* message = new FMessage("Should Keep Overlaps");
                message->setObject("Others", others, 1);
                std::vector<MEvent*> candidates;
                const std::unordered_set<MEvent*> placed(placedEvents_.begin(), placedEvents_.end());
                accessor->first();
                while (MEvent* event = accessor->next()) {
                    if (placed.count(event))
                        continue;
                    // Each event is asked before it is trimmed and can read the placed events
                    // under "Others"; the answer 1 leaves its overlaps as they are.
                    if (offerMessage(event, message) == 1)
                        continue;
                    // Ending the loop here relies on the accessor delivering events by ascending
                    // start. Events that only touch lo or hi still pass, and remainder takes
                    // nothing from them.
                    if (context_->eventStartToGlobal(event) > hi)
                        break;
                    if (context_->eventEndToGlobal(event) < lo)
                        continue;
                    candidates.push_back(event);
                }
                // All members come from the values the events have before any of them runs.
                for (MEvent* event : candidates)
                    appendTrimCommands(*this, *context_, event, spans, false);
                message->release();
                accessor->release();
            }
        } else {
            MEditTransaction transaction(context_->getRoot(), this, false);
            if (MEvent* owner = context_->getEvent())
                owner->getOperations()->clearRange(transaction, *context_, rangeStart_, rangeLength_);
            // The operations' commands went into this macro; the transaction, never
            // committed, performs nothing when it goes.
        }
        // The members now carry the work. Clearing the pointer along with the release keeps the
        // destructor from releasing the context a second time.
        placedEvents_.clear();
        context_->release();
        context_ = nullptr;
    }
    MMacroCommand::execute();
}

// ---- MShuffleMoveVCommand

MShuffleMoveVCommand::MShuffleMoveVCommand(MDataNode* node, double threshold, double distance, MEvent* excluded)
    : node_(node), threshold_(threshold), distance_(distance)
{
    addExcludedEvent(excluded);
}

void MShuffleMoveVCommand::addExcludedEvent(MEvent* event)
{
    if (event)
        excludedEvents_.push_back(event);
}

namespace {

// Collected under the read accessor, executed afterwards with their own write accessors.
template <class Moves>
bool collectMoves(MMacroCommand& macro, MDataNode* node, double distance, Moves moves)
{
    // Each target is fixed here as the start read now plus the distance. With a distance of 2,
    // starts of 4 and 7 become 6 and 9, whatever the members do to the node once they run.
    MAccessor* accessor = commands::readAccessor(node);
    if (!accessor)
        return false;
    accessor->first();
    while (MEvent* event = accessor->next())
        if (moves(event))
            macro.addCommand(new MMoveInsideCommand(event, node, event->getStart() + distance, event->getPriority(), -1));
    accessor->release();
    return true;
}

} // namespace

void MShuffleMoveVCommand::execute()
{
    if (state_ == kNew) {
        // The threshold itself is included: with 4, an event starting at 4 moves and one at 3
        // stays. Exclusion goes by identity, so an equal event that is another object still moves.
        const bool read = collectMoves(*this, node_, distance_, [this](MEvent* event) {
            return event->getStart() >= threshold_ &&
                   std::find(excludedEvents_.begin(), excludedEvents_.end(), event) == excludedEvents_.end();
        });
        if (!read) {
            setFlag(kChanged, false);
            return;
        }
    }
    MMacroCommand::execute();
}

// ---- MShuffleMoveCommand

void MShuffleMoveCommand::execute()
{
    if (state_ == kNew) {
        // Without a reference event there is no start to measure from, so the command reports no
        // change and skips the base macro.
        if (!referenceEvent_) {
            setFlag(kChanged, false);
            return;
        }
        // Other events that share the reference event's start move even when the reference itself
        // is left out.
        const double from = referenceEvent_->getStart();
        const bool read = collectMoves(*this, node_, distance_, [this, from](MEvent* event) {
            return event->getStart() >= from && (includeReference_ || event != referenceEvent_);
        });
        if (!read) {
            setFlag(kChanged, false);
            return;
        }
    }
    MMacroCommand::execute();
}

void registerShuffleCommandClasses()
{
    registerClass<MRemoveOverlapsPostCommand>(MMacroCommand::classRecord(),
                                              &createDefaultInstance<MRemoveOverlapsPostCommand>);
    registerClass<MShuffleMoveVCommand>(MMacroCommand::classRecord(), &createDefaultInstance<MShuffleMoveVCommand>);
    registerClass<MShuffleMoveCommand>(MMacroCommand::classRecord(), &createDefaultInstance<MShuffleMoveCommand>);
}

} // namespace lumetra
