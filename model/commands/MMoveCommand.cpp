/*
 * Changes event times through a node's write accessor and makes each command its own inverse:
 * fields hold the wanted values before a run and the replaced ones after it. A start normally
 * changes while the event is out of the node, because the list is kept in start order; a run of
 * events can skip that when the order holds. A run that gets no accessor or finds no event to
 * change clears kChanged and keeps its stored values. The size family computes its values in the
 * constructors, and one shared execute writes just the flagged ones.
 */
#include "model/commands/MMoveCommand.h"

#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/commands/MCommandSupport.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

namespace {

// Takes a global time in seconds to the given domain. It is meant for positions: callers convert
// both ends and subtract afterwards.
double fromSeconds(const TTimeDomain& domain, double seconds) { return gSecondsDomain.convertValue(seconds, domain); }

} // namespace

// ---- MMoveInsideCommand

void MMoveInsideCommand::execute()
{
    if (!event_) {
        setFlag(kChanged, false);
        return;
    }
    const double start = event_->getStart();
    // Stays -1 when the command doesn't set a vertical, so the undo leaves it alone too.
    const int32_t vertical = vertical_ >= 0 ? event_->getVertical() : -1;
    const int32_t priority = event_->getPriority();
    MAccessor* accessor = commands::writeAccessor(node_);
    if (!accessor || !accessor->contains(event_)) {
        // Not in the node (any more): moving it would place a second copy.
        if (accessor)
            accessor->release();
        setFlag(kChanged, false);
        return;
    }
    const bool active = commands::isActiveNode(node_);
    // The active state is read once and the event is deactivated before it leaves the node, then
    // activated again only after it is back with its new values.
    if (active)
        event_->deactivate();
    node_->setChangeFlags(MDataNode::kChangedEvents);
    accessor->remove(event_);
    event_->setStart(position_);
    if (vertical_ >= 0)
        event_->setVertical(vertical_);
    event_->setPriority(priority_);
    accessor->insert(event_);
    accessor->release();
    if (active)
        event_->activate();
    // The swap that makes undo work: an event moved from 4 to 10 leaves 4 here, and the next run
    // sets 4 and leaves 10.
    position_ = start;
    priority_ = priority;
    vertical_ = vertical;
}

bool MMoveInsideCommand::unite(MCommand* next)
{
    auto* other = dynamic_cast<MMoveInsideCommand*>(next);
    return other && other->event_ == event_ && other->node_ == node_;
}

// ---- MMoveRunCommand

void MMoveRunCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    if (events)
        for (const Move& move : moves_)
            events->addLast(move.event);
}

// Checks only the two outer neighbours and the pairs within the run, which is enough because the
// events are known to be consecutive. The list of moves must not be empty. With a neighbour at 2
// before and one at 5 after, new starts 2, 3 pass, while 3, 5 fail on the last comparison.
template <class Start>
bool MMoveRunCommand::keepsOrder(Start startOf) const
{
    // Equal to a neighbour before the run is in order (a put-back event goes after equal
    // starts); equal to the one after it is not, since putting the last event back would
    // place it after that neighbour.
    const MEvent* before = moves_.front().event->previousEvent();
    // The negated comparison also turns down a NaN start, for which every ordering test is false.
    if (before && !(before->getStart() <= startOf(moves_.front())))
        return false;
    for (size_t i = 1; i < moves_.size(); ++i)
        if (!(startOf(moves_[i - 1]) <= startOf(moves_[i])))
            return false;
    const MEvent* after = moves_.back().event->nextEvent();
    return !after || startOf(moves_.back()) < after->getStart();
}

// Calling this twice puts the old starts back, since each call leaves in position what the event
// had before. Within the loop the list may be out of order for a while: going from 1, 2 to 5, 6
// passes through 5, 2. The order therefore has to be checked for the run as a whole, before and
// after.
void MMoveRunCommand::swapStarts(bool active)
{
    for (Move& move : moves_) {
        MEvent* event = move.event;
        if (active)
            event->deactivate();
        // The node is told on both sides of the change, once while the event has its old start and
        // once with the new one.
        node_->eventChanged(event, true);
        const double start = event->getStart();
        event->setStart(move.position);
        node_->eventChanged(event, true);
        if (active)
            event->activate();
        move.position = start;
    }
}

// The backward turn matters when one event was added twice. Moved from 1 to 5 and then to 8, the
// entries hold 1 and 5; going backwards sets 5 and then 1, while going forwards would end at 5.
void MMoveRunCommand::moveOneByOne(MAccessor* accessor, bool backwards, bool active)
{
    bool moved = false;
    for (size_t turn = 0; turn < moves_.size(); ++turn) {
        Move& move = moves_[backwards ? moves_.size() - 1 - turn : turn];
        // An event that has left the node is skipped and its entry keeps its value, so the others
        // can still move.
        if (!accessor->contains(move.event))
            continue;
        if (active)
            move.event->deactivate();
        accessor->remove(move.event);
        const double start = move.event->getStart();
        move.event->setStart(move.position);
        accessor->insert(move.event);
        if (active)
            move.event->activate();
        move.position = start;
        moved = true;
    }
    // One moved event is enough to count as a change.
    setFlag(kChanged, moved);
}

void MMoveRunCommand::apply(bool backwards)
{
    // Reset first, so that movedInPlace doesn't report an earlier run when this one stops early.
    inPlace_ = false;
    // An empty command takes no accessor and leaves below, which is what allows the later calls of
    // front() and back().
    MAccessor* accessor = moves_.empty() ? nullptr : commands::writeAccessor(node_);
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    const bool active = commands::isActiveNode(node_);
    node_->setChangeFlags(MDataNode::kChangedEvents);
    // One member of the node's list and each next event its successor: the whole run is
    // in the list, in order.
    bool run = node_->isA("MListNode") && accessor->contains(moves_.front().event);
    // The order of the entries counts as well: the same neighbours added in reverse fail here and
    // are moved one by one. For a single event the membership test alone decides.
    for (size_t i = 1; run && i < moves_.size(); ++i)
        run = moves_[i - 1].event->nextEvent() == moves_[i].event;
    if (run && keepsOrder([](const Move& move) { return move.position; })) {
        swapStarts(active);
        // A kind whose start refuses the value may still break the order: then the old
        // starts come back and the events go one by one.
        inPlace_ = keepsOrder([](const Move& move) { return move.event->getStart(); });
        // The second swap leaves in position the start that each event really took. If 5 was asked
        // and the event settled on 3, the event goes back to its old start and the one-by-one move
        // then asks for 3.
        if (!inPlace_)
            swapStarts(active);
    }
    if (inPlace_)
        setFlag(kChanged, true);
    else
        moveOneByOne(accessor, backwards, active);
    accessor->release();
}

// ---- MMoveCommand

void MMoveCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, destination_);
    if (source_ != destination_)
        commands::collect(nodes, source_);
    commands::collect(events, event_);
}

// Undo calls this with the nodes exchanged. After a move from 4 in one node to 10 in the other,
// position_ holds 4, so the way back restores 4 and leaves 10 for the redo.
void MMoveCommand::move(MDataNode* from, MDataNode* to)
{
    // The origin is asked for only once the target is there, and both are checked before anything
    // changes, so a failure can't leave the event in neither node.
    MAccessor* target = event_ ? commands::writeAccessor(to) : nullptr;
    MAccessor* origin = target ? commands::writeAccessor(from) : nullptr;
    if (!target || !origin || !origin->contains(event_)) {
        if (origin)
            origin->release();
        if (target)
            target->release();
        setFlag(kChanged, false);
        return;
    }
    // Taken out while it still has its old start, and inserted only when start and priority are
    // set, so that the target places it by the new values.
    origin->remove(event_);
    const double start = event_->getStart();
    const int32_t priority = event_->getPriority();
    event_->setStart(position_);
    event_->setPriority(priority_);
    target->insert(event_);
    position_ = start;
    priority_ = priority;
    origin->release();
    target->release();
}

// ---- MSimpleMoveCommand

void MSimpleMoveCommand::execute()
{
    MAccessor* accessor = event_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor || !accessor->contains(event_)) {
        if (accessor)
            accessor->release();
        setFlag(kChanged, false);
        return;
    }
    node_->setChangeFlags(MDataNode::kChangedEvents);
    const double start = event_->getStart();
    accessor->remove(event_);
    event_->setStart(position_);
    accessor->insert(event_);
    position_ = start;
    accessor->release();
}

// Nothing needs to be copied from the next command. Once run, this one holds the start from before
// the first move, so its undo spans both; that undo then picks up the latest start for the redo.
bool MSimpleMoveCommand::unite(MCommand* next)
{
    auto* other = dynamic_cast<MSimpleMoveCommand*>(next);
    return other && other->event_ == event_ && other->node_ == node_;
}

// ---- MSizeCommand

MSizeCommand::MSizeCommand(MEvent* event, MDataNode* node, int16_t applied) : MEventCommand(event, node)
{
    // The flags choose which values execute writes. All three fields still begin with the event's
    // own values, so a subclass only has to replace those it changes.
    flags_ = int16_t(kInitialFlags | applied);
    if (event) {
        start_ = event->getStart();
        length_ = event->getLength();
        offset_ = event->getOffset();
    }
}

void MSizeCommand::execute()
{
    MAccessor* accessor = event_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor || !accessor->contains(event_)) {
        if (accessor)
            accessor->release();
        setFlag(kChanged, false);
        return;
    }
    // Only a new start can alter the event's place in the list. Changes of length or offset leave
    // it in and tell the node instead.
    const bool moves = hasFlag(kApplyStart);
    if (moves)
        accessor->remove(event_);
    else
        node_->eventChanged(event_, true);
    // All three are read before any setter runs, including those that aren't applied, because
    // together they become the stored state for undo.
    const double start = event_->getStart();
    const double length = event_->getLength();
    const double offset = event_->getOffset();
    if (moves)
        event_->setStart(start_);
    if (hasFlag(kApplyLength))
        event_->setLength(length_);
    if (hasFlag(kApplyOffset))
        event_->setOffset(offset_);
    // An event that took none of the times it was asked to change (a kind that keeps none,
    // a bare event) changed nothing: the command keeps its own values instead of the zeros
    // the event answers, and records no step that would undo to them. Values equal to the
    // event's own are still recorded (a take remembers a size that way).
    bool kept = true, asked = false;
    // Feeds one applied value into the decision: kept stays true while events read back exactly as
    // before, and asked becomes true once a wanted value differs. An event answering 0 before and
    // after a request for 6 is a refusal; one at 4 asked for 6 that settles on 5 is a change.
    const auto check = [&](bool applied, double wanted, double before, double after) {
        if (!applied)
            return;
        kept = kept && after == before;
        asked = asked || wanted != before;
    };
    check(moves, start_, start, event_->getStart());
    check(hasFlag(kApplyLength), length_, length, event_->getLength());
    check(hasFlag(kApplyOffset), offset_, offset, event_->getOffset());
    if (kept && asked) {
        // The event was taken out above, so it must go back even though nothing changed.
        if (moves)
            accessor->insert(event_);
        accessor->release();
        setFlag(kChanged, false);
        return;
    }
    start_ = start;
    length_ = length;
    offset_ = offset;
    if (moves)
        accessor->insert(event_);
    else if (hasFlag(kApplyLength))
        node_->eventChanged(event_, true);
    accessor->release();
}

// The flags must match because undo writes only flagged values: a length command that absorbed an
// offset command could not bring the old offset back. The class itself may differ, so
// MLengthCommand and MSizeEndCommand, which both apply only the length, can unite.
bool MSizeCommand::unite(MCommand* next)
{
    auto* other = dynamic_cast<MSizeCommand*>(next);
    return other && other->event_ == event_ && other->node_ == node_ &&
           (other->flags_ & kApplyMask) == (flags_ & kApplyMask);
}

// Needs an event, which the constructors check. The new start is in the context's domain, while
// length and offset are in the event's own. In the shared domain, start 4, length 8 and offset 1
// moved to start 6 give offset 3 and length 6, so the end stays at 12.
void MSizeCommand::computeStart(const MContext& context, double start)
{
    MEvent* e = event_;
    start_ = start;
    const TTimeDomain& domain = context.eventDomain(e);
    if (domain.isSameDomain(context.getDomain())) {
        const double d = start - e->getStart();
        offset_ = e->getOffset() + d;
        length_ = e->getLength() - d;
        return;
    }
    const double a = context.eventStartToGlobal(e);
    const double b = context.localToGlobal(start);
    // Positions are converted before subtracting, since a span of seconds has no fixed musical
    // length when the tempo varies. With from 960, to 1440 and end 2880, the offset grows by 480
    // and the length becomes 1440.
    if (domain.isMusical()) {
        const double from = fromSeconds(domain, a);
        const double to = fromSeconds(domain, b);
        const double end = fromSeconds(domain, context.eventEndToGlobal(e));
        offset_ = e->getOffset() + (to - from);
        length_ = end - to;
        return;
    }
    // Global times are already seconds, so a domain of seconds needs no conversion; from 2 to 2.5
    // the length shrinks by 0.5.
    const double d = domain.getId() == kDomainSeconds ? b - a : fromSeconds(domain, b) - fromSeconds(domain, a);
    offset_ = e->getOffset() + d;
    length_ = e->getLength() - d;
}

// Only the length differs from the event's own values. With the start at 4, an end of 10 gives 6;
// a given global start of 5 in the same units would give 5.
void MSizeCommand::computeEnd(const MContext& context, double end, const double* globalStart)
{
    MEvent* e = event_;
    start_ = e->getStart();
    length_ = e->getLength();
    offset_ = e->getOffset();
    const TTimeDomain& domain = context.eventDomain(e);
    if (domain.isSameDomain(context.getDomain())) {
        const double s = globalStart ? context.globalToLocal(*globalStart) : e->getStart();
        length_ = end - s;
        return;
    }
    const double g = context.localToGlobal(end);
    const double s = globalStart ? *globalStart : context.eventStartToGlobal(e);
    // Both ends go through the event's domain separately, for the same reason as in computeStart.
    length_ = fromSeconds(domain, g) - fromSeconds(domain, s);
}

// ---- The size family

MSizeStartCommand::MSizeStartCommand(MEvent* event, const MContext& context, double start)
    : MSizeStartCommand(event, context, start, kApplyMask)
{
}

MSizeStartCommand::MSizeStartCommand(MEvent* event, const MContext& context, double start, int16_t applied)
    : MSizeCommand(event, context.getNode(), applied)
{
    if (event)
        computeStart(context, start);
}

MSizeEndCommand::MSizeEndCommand(MEvent* event, const MContext& context, double end, const double* globalStart)
    : MSizeCommand(event, context.getNode(), kApplyLength)
{
    if (event)
        computeEnd(context, end, globalStart);
}

// computeStart fills offset_ here too, but without kApplyOffset execute doesn't write it. The
// content therefore travels with the start: its offset stays while the length shrinks or grows.
MMoveStartCommand::MMoveStartCommand(MEvent* event, const MContext& context, double start)
    : MSizeStartCommand(event, context, start, kApplyStart | kApplyLength)
{
}

MMoveEndCommand::MMoveEndCommand(MEvent* event, const MContext& context, double end)
    : MSizeEndCommand(event, context, end)
{
    if (!event)
        return;
    // Added to the length flag from the base constructor, so that both values change in one run.
    setFlag(kApplyOffset, true);
    const TTimeDomain& domain = context.eventDomain(event);
    if (domain.isSameDomain(context.getDomain())) {
        // The offset takes up what the end gives away, so offset plus length stays the same. With
        // start 4, length 8 and offset 1, a new end of 10 gives length 6 and offset 3: 9 before
        // and after.
        offset_ = event->getOffset() + (event->getStart() + event->getLength() - end);
    } else {
        offset_ = event->getOffset() + (fromSeconds(domain, context.eventEndToGlobal(event)) -
                                        fromSeconds(domain, context.localToGlobal(end)));
    }
}

MOffsetCommand::MOffsetCommand(MEvent* event, MDataNode* node, double offset)
    : MSizeCommand(event, node, kApplyOffset)
{
    offset_ = offset;
}

MLengthCommand::MLengthCommand(MEvent* event, MDataNode* node, double length)
    : MSizeCommand(event, node, kApplyLength)
{
    length_ = length;
}

// The first argument is the parent's class record and follows the class declarations: commands
// built on MEventCommand still register under MCommand, while the size family nests under
// MSizeCommand.
void registerMoveCommandClasses()
{
    registerClass<MMoveInsideCommand>(MCommand::classRecord(), &createDefaultInstance<MMoveInsideCommand>);
    registerClass<MMoveCommand>(MCommand::classRecord(), &createDefaultInstance<MMoveCommand>);
    registerClass<MMoveRunCommand>(MCommand::classRecord(), &createDefaultInstance<MMoveRunCommand>);
    registerClass<MSimpleMoveCommand>(MCommand::classRecord(), &createDefaultInstance<MSimpleMoveCommand>);
    registerClass<MSizeCommand>(MCommand::classRecord(), &createDefaultInstance<MSizeCommand>);
    registerClass<MSizeStartCommand>(MSizeCommand::classRecord(), &createDefaultInstance<MSizeStartCommand>);
    registerClass<MSizeEndCommand>(MSizeCommand::classRecord(), &createDefaultInstance<MSizeEndCommand>);
    registerClass<MMoveStartCommand>(MSizeStartCommand::classRecord(), &createDefaultInstance<MMoveStartCommand>);
    registerClass<MMoveEndCommand>(MSizeEndCommand::classRecord(), &createDefaultInstance<MMoveEndCommand>);
    registerClass<MOffsetCommand>(MSizeCommand::classRecord(), &createDefaultInstance<MOffsetCommand>);
    registerClass<MLengthCommand>(MSizeCommand::classRecord(), &createDefaultInstance<MLengthCommand>);
}

} // namespace lumetra
