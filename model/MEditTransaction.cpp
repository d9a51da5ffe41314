/*
 * Turns edits into commands and gathers them in one macro, which takes effect when commit() or
 * commitWithAction() performs it, or is handed to an action by attachToAction() or addToAction().
 * The edit methods mainly record, though insertEvent() sets the event's start and priority at
 * once. With shuffle on, inserting, removing, moving and sizing also add commands that shift the
 * neighbours: a negative distance closes space, a positive one opens it. The shifts for changed
 * starts and ends wait in a second group, which flushPending() appends behind the other commands.
 */
#include "model/MEditTransaction.h"

#include "foundation/containers/CmLinkedList.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "model/commands/MVGroupCommand.h"

#include <algorithm>

namespace lumetra {

namespace {

// Passes every event but those of a list.
class ExcludeFilter : public MEventFilter {
public:
    explicit ExcludeFilter(const std::vector<MEvent*>& events) : events_(events) {}
    bool accept(MEvent* event) override { return std::find(events_.begin(), events_.end(), event) == events_.end(); }

private:
    // Only a reference, so the vector must outlive the filter; shufflePosition() uses it within
    // one call.
    const std::vector<MEvent*>& events_;
};

} // namespace

// A macro passed in is shared with the caller and retained; with null, getMacro() creates one when
// the first command arrives.
MEditTransaction::MEditTransaction(MRoot* root, MMacroCommand* macro, bool shuffle)
    : root_(root), macro_(macro), shuffle_(shuffle)
{
    if (macro_)
        macro_->retain();
}

// Nothing is performed here. Pending commands still go into an open macro, because a caller who
// shares that macro may go on using it; without a macro they are dropped.
MEditTransaction::~MEditTransaction()
{
    if (macro_) {
        flushPending();
        macro_->release();
    }
    if (pending_)
        pending_->release();
    for (CmObject* object : kept_)
        object->release();
    for (MContext* context : trackContexts_)
        context->release();
}

// The context is retained until the transaction is destroyed; null is ignored and takes up no
// index.
void MEditTransaction::addTrackContext(MContext* context)
{
    if (!context)
        return;
    context->retain();
    trackContexts_.push_back(context);
}

MContext* MEditTransaction::getTrackContext(int32_t index) const
{
    return index >= 0 && index < countTrackContexts() ? trackContexts_[size_t(index)] : nullptr;
}

// ---- Completion

void MEditTransaction::flushPending()
{
    if (!pending_)
        return;
    // The macro takes over the reference of a group that has commands. An empty group is released
    // instead, so it neither creates a macro nor makes an empty one look filled.
    if (pending_->isEmpty())
        pending_->release();
    else
        getMacro()->addCommand(pending_);
    pending_ = nullptr;
}

bool MEditTransaction::commit(const char* description) { return commitWithAction(nullptr, description); }

bool MEditTransaction::commitWithAction(GAction* action, const char* description)
{
    flushPending();
    if (!macro_)
        return false;
    // The member is cleared before the commands run, so the transaction is already empty by then
    // and a later command opens a new macro.
    MMacroCommand* macro = macro_;
    macro_ = nullptr;
    const bool any = !macro->isEmpty();
    if (any) {
        if (action)
            macro->performWithAction(action, description, root_);
        else
            macro->perform(description, root_);
    }
    macro->release();
    return any;
}

bool MEditTransaction::attachToAction(GAction* action, const char* description)
{
    flushPending();
    if (!macro_)
        return false;
    MMacroCommand* macro = macro_;
    macro_ = nullptr;
    const bool any = !macro->isEmpty();
    // The commands are attached, not performed. The macro is given up in either case: without an
    // action its commands are dropped and the result is false.
    if (any && action)
        macro->attachToAction(action, description, root_);
    macro->release();
    return any && action;
}

bool MEditTransaction::addToAction(GAction* parent, const char* description)
{
    if (!parent || isEmpty())
        return false;
    parent->setDescription(description ? description : "");
    auto* sub = new GAction("Edit", "Command");
    parent->addSubAction(sub);
    flushPending();
    // isEmpty() was false, so macro_ is set and can be used directly; flushPending() has added to
    // that same macro.
    macro_->attachToAction(sub, description, root_);
    macro_->release();
    macro_ = nullptr;
    return true;
}

MMacroCommand* MEditTransaction::getMacro()
{
    if (!macro_)
        macro_ = new MMacroCommand;
    return macro_;
}

MMacroCommand* MEditTransaction::getPendingGroup()
{
    if (!pending_)
        pending_ = new MMacroCommand;
    return pending_;
}

void MEditTransaction::addCommand(MCommand* command)
{
    if (!command)
        return;
    // Events that a command removes or replaces are noted in leaving_ as soon as the command is
    // recorded, before it runs.
    if (auto* remove = dynamic_cast<MRemoveCommand*>(command))
        leaving_.insert(remove->getEvent());
    else if (auto* replace = dynamic_cast<MReplaceCommand*>(command))
        leaving_.insert(replace->getOldEvents().begin(), replace->getOldEvents().end());
    getMacro()->addCommand(command);
}

// Commands added here run after all directly added ones. Sizing A and then B with shuffle on gives
// size A, size B, shift A, shift B, so neither shift moves events before both sizes are done.
void MEditTransaction::addPendingCommand(MCommand* command)
{
    if (command)
        getPendingGroup()->addCommand(command);
}

bool MEditTransaction::isEmpty() const { return !macro_ || macro_->isEmpty(); }

// Holds one reference per call until the transaction is destroyed, so an object kept twice is also
// released twice.
void MEditTransaction::keepObject(CmObject* object)
{
    if (!object)
        return;
    object->retain();
    kept_.push_back(object);
}

CmObject* MEditTransaction::getKeptObject(int32_t index) const
{
    return index >= 0 && index < int32_t(kept_.size()) ? kept_[size_t(index)] : nullptr;
}

void MEditTransaction::collectGroupMembers(MEvent* event, std::vector<MEvent*>& list)
{
    MVirtualGroupEvent* group = root_ ? root_->findVirtualGroup(event) : nullptr;
    MAccessor* accessor = group ? group->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return;
    // Members that the macro already handles are left out. With A, B and C in one group, all
    // removable, removing A records all three; removing B afterwards finds nothing new and records
    // no second removal.
    CmLinkedList touched;
    if (macro_)
        macro_->collectObjects(nullptr, &touched);
    accessor->first();
    while (MEvent* member = accessor->next())
        if (!touched.containsIdentical(member))
            list.push_back(member);
    accessor->release();
}

// ---- Edit operations

bool MEditTransaction::isExempt(const MEvent* event) { return event->hasFlag(MEvent::kNoShuffle); }

// Converts a global length to a local one at a given position, since the same duration can differ
// from place to place. Say a beat lasts 0.5 s before beat 8 and 1 s from there on: 2 s are 4 beats
// at start 0, but only 2 beats at start 8 (from 4 s to 6 s).
double MEditTransaction::lengthAt(const MContext& context, double start, double globalLength)
{
    const double g = context.localToGlobal(start);
    return context.globalToLocal(g + globalLength) - context.globalToLocal(g);
}

void MEditTransaction::insertTrack(MEvent* track, int32_t index, bool uniqueName)
{
    auto* command = new MInsertTrackCommand(track, root_ ? root_->getTrackList() : nullptr, index);
    if (uniqueName)
        command->setFlag(MInsertTrackCommand::kMakeUniqueName, true);
    addCommand(command);
}

void MEditTransaction::insertEvent(MEvent* event, const MContext& context, bool newPriority)
{
    if (!event)
        return;
    MDataNode* node = context.getNode();
    auto* insert = new MInsertCommand(event, node);
    if (newPriority && node)
        event->setPriority(node->nextPriority());
    // The event is left out of the search for its own position. The space is opened by a command
    // ahead of the insertion, and that command already relies on the start set here.
    if (shuffle_ && !isExempt(event)) {
        event->setStart(shufflePosition(event->getStart(), context, {event}, true, true));
        addCommand(new MShuffleMoveCommand(node, event, context.eventLengthLocal(event), false));
    }
    addCommand(insert);
}

bool MEditTransaction::removeEvent(MEvent* event, const MContext& context, bool force)
{
    if (!event)
        return false;
    // Force skips canRemove() but still respects a locked position.
    const bool allowed = force ? !event->hasFlag(MEvent::kPositionLocked) : event->canRemove();
    if (!allowed)
        return false;
    MDataNode* node = context.getNode();
    // Without force, a group member takes the other removable members of its group along; with
    // force, only the event itself goes.
    if (!event->hasFlag(MEvent::kGroupMember) || force) {
        addCommand(new MRemoveCommand(event, node));
    } else {
        std::vector<MEvent*> members;
        collectGroupMembers(event, members);
        if (!members.empty()) {
            for (MEvent* member : members)
                if (member->canRemove())
                    if (MDataNode* parent = member->getParentNode())
                        addCommand(new MRemoveCommand(member, parent));
            addCommand(new MVGroupRemoveCommand(root_, event));
        }
    }
    // The negative length closes the gap that the event leaves behind.
    if (shuffle_ && !isExempt(event))
        addCommand(new MShuffleMoveCommand(node, event, -context.eventLengthLocal(event), false));
    return true;
}

// Records the bare insertion: no shuffle, no new priority, and the command neither owns the event
// nor touches its activation. removeEventQuiet() is the counterpart and does not test for locks
// either.
void MEditTransaction::insertEventQuiet(MEvent* event, MDataNode* node)
{
    auto* command = new MInsertCommand(event, node);
    command->setFlag(MCommand::kOwns, false);
    command->setFlag(MInsertCommand::kLeaveActivation, true);
    addCommand(command);
}

void MEditTransaction::removeEventQuiet(MEvent* event, MDataNode* node)
{
    auto* command = new MRemoveCommand(event, node);
    command->setFlag(MCommand::kOwns, false);
    command->setFlag(MRemoveCommand::kLeaveActivation, true);
    addCommand(command);
}

void MEditTransaction::moveEventTo(MEvent* event, const MContext& source, const MContext& destination, double start,
                                   int32_t priorityDelta)
{
    if (!event || event->hasFlag(MEvent::kPositionLocked))
        return;
    const bool shuffles = shuffle_ && !isExempt(event);
    if (shuffles) {
        // The snapped start replaces the requested one before any command is built, because both
        // the move and the opening at the destination use it.
        start = shufflePosition(start, destination, {event}, true, true);
        addCommand(new MShuffleMoveCommand(source.getNode(), event, -source.eventLengthLocal(event), false));
    }
    // Converting a part's content to another domain waits for the events' own domain
    // change commands; the part moves with its content as it is.
    addCommand(new MMoveCommand(event, source.getNode(), destination.getNode(), start,
                                event->getPriority() + priorityDelta));
    if (shuffles)
        addCommand(new MShuffleMoveCommand(destination.getNode(), event,
                                           lengthAt(destination, start, source.eventLengthToGlobal(event)), false));
}

void MEditTransaction::moveEvent(MEvent* event, const MContext& context, double start, bool newPriority,
                                 int32_t vertical)
{
    if (!event || event->hasFlag(MEvent::kPositionLocked))
        return;
    MDataNode* node = context.getNode();
    const int32_t priority = newPriority && node ? node->nextPriority() : event->getPriority();
    // A move that keeps the start, such as a purely vertical one, has no space to close or open
    // and takes the plain path below.
    if (shuffle_ && !isExempt(event) && start != event->getStart()) {
        start = shufflePosition(start, context, {event}, false, true);
        if (start == event->getStart())
            return;
        // Measured while the event is still at its old place; the local length at the new start is
        // derived from it. The order is close, move, open.
        const double globalLength = context.eventLengthToGlobal(event);
        addCommand(new MShuffleMoveCommand(node, event, -context.eventLengthLocal(event), false));
        addCommand(new MMoveInsideCommand(event, node, start, priority, vertical));
        addCommand(new MShuffleMoveCommand(node, event, lengthAt(context, start, globalLength), false));
        return;
    }
    addCommand(new MMoveInsideCommand(event, node, start, priority, vertical));
}

void MEditTransaction::sizeEventStart(MEvent* event, const MContext& context, double start)
{
    if (!event)
        return;
    // Positive when the event grows: moving the start from 4 to 2 gives 2, and from 4 to 5 gives
    // -1. The difference is taken from the event's current start, which the command has not
    // changed yet.
    const double distance = event->getStart() - start;
    addCommand(new MSizeStartCommand(event, context, start));
    if (shuffle_ && !isExempt(event))
        addPendingCommand(new MShuffleMoveCommand(context.getNode(), event, distance, true));
}

void MEditTransaction::sizeEventEnd(MEvent* event, const MContext& context, double end, const double* globalStart)
{
    if (!event)
        return;
    // Here too growth is positive: an end moved from 8 to 10 gives 2. The last argument of the
    // shift is false for an end and true for a start.
    const double distance = end - context.eventEndLocal(event);
    addCommand(new MSizeEndCommand(event, context, end, globalStart));
    if (shuffle_ && !isExempt(event))
        addPendingCommand(new MShuffleMoveCommand(context.getNode(), event, distance, false));
}

// Same distance rule and same waiting group as sizeEventStart(); only the recorded command
// differs.
void MEditTransaction::moveEventStart(MEvent* event, const MContext& context, double start)
{
    if (!event)
        return;
    const double distance = event->getStart() - start;
    addCommand(new MMoveStartCommand(event, context, start));
    if (shuffle_ && !isExempt(event))
        addPendingCommand(new MShuffleMoveCommand(context.getNode(), event, distance, true));
}

// The counterpart of sizeEventEnd(), with the shift again held back until the direct commands are
// through.
void MEditTransaction::moveEventEnd(MEvent* event, const MContext& context, double end)
{
    if (!event)
        return;
    const double distance = end - context.eventEndLocal(event);
    addCommand(new MMoveEndCommand(event, context, end));
    if (shuffle_ && !isExempt(event))
        addPendingCommand(new MShuffleMoveCommand(context.getNode(), event, distance, false));
}

// The macro owns the returned command; the pointer serves to add further split times before the
// macro is completed. Null means there was no event or it is locked.
MSplitCommand* MEditTransaction::splitEvent(MEvent* event, const MContext& context, double time)
{
    if (!event || event->hasFlag(MEvent::kOtherLocked))
        return nullptr;
    auto* split = new MSplitCommand(event, context, time);
    addCommand(split);
    return split;
}

// Accepts the null that splitEvent() gives for a locked event, so callers need not tell the cases
// apart.
bool MEditTransaction::addSplitTime(MSplitCommand* split, double time)
{
    if (split)
        split->addSplitTime(time);
    return true;
}

// ---- Shuffle positions and block moves

double MEditTransaction::shufflePosition(double time, const MContext& context, const std::vector<MEvent*>& events,
                                         bool fromOutside, bool excludeEvents)
{
    if (events.empty())
        return time;
    double first = events.front()->getStart();
    double total = 0.0;
    for (MEvent* event : events) {
        // One exempt event is enough to leave the requested time unsnapped for the whole set.
        if (isExempt(event))
            return time;
        first = std::min(first, event->getStart());
        total += context.eventLengthLocal(event);
    }
    MDataNode* node = context.getNode();
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return 0.0;
    // The filter lives on the stack, so it is taken off the accessor before the accessor is
    // released.
    ExcludeFilter filter(events);
    if (excludeEvents)
        accessor->setFilter(&filter);
    MEvent* nearest = accessor->findNearest(time);
    double s = 0.0;
    double e = 0.0;
    if (nearest) {
        s = nearest->getStart();
        e = context.eventEndLocal(nearest);
    }
    accessor->setFilter(nullptr);
    accessor->release();
    // With no other event in the node there is no edge to snap to, and the block goes to 0.
    if (!nearest)
        return 0.0;
    // Picks an edge of the nearest event, or 0. For an event from 4 to 8: time 9 gives 8, 7 gives
    // 8, 6 gives 4 (a tie takes the start), 3 gives 4, and 1 gives 0, because 0 is closer than 4.
    double candidate;
    if (time > e)
        candidate = e;
    else if (time > s)
        candidate = time - s <= e - time ? s : e;
    else if (s - time <= time)
        candidate = s;
    else
        return 0.0;
    // Events moved to the right inside a node leave space that closes behind them, so the target
    // slides left by their total length. With A at 0 to 4 and B at 4 to 8, dragging A to 7 finds
    // edge 8 and gives 8 - 4 = 4, where B ends once it has moved to 0.
    if (!fromOutside && first < s)
        return std::max(candidate - total, 0.0);
    return candidate;
}

// All or nothing: a locked or exempt event refuses the whole block before any command is recorded.
bool MEditTransaction::moveEventsInside(const std::vector<MEvent*>& events, const MContext& context, double start,
                                        bool snap, int32_t verticalDelta)
{
    if (events.empty())
        return true;
    double first = events.front()->getStart();
    double total = 0.0;
    for (MEvent* event : events) {
        if (event->hasFlag(MEvent::kPositionLocked) || isExempt(event))
            return false;
        first = std::min(first, event->getStart());
        total += context.eventLengthLocal(event);
    }
    if (snap)
        start = shufflePosition(start, context, events, false, true);
    if (total <= 0.0 || (start == first && verticalDelta == 0))
        return true;
    MDataNode* node = context.getNode();
    // Only the vertical position changes here, so every event keeps its own start and no neighbour
    // moves.
    if (start == first) {
        for (MEvent* event : events)
            addCommand(new MMoveInsideCommand(event, node, event->getStart(), event->getPriority(),
                                              event->getVertical() + verticalDelta));
        return true;
    }
    for (MEvent* event : events)
        addCommand(new MShuffleMoveCommand(node, event, -context.eventLengthLocal(event), false));
    // One command opens space for the whole block. The moved events are excluded from it, since
    // they get their positions from the moves below.
    auto* open = new MShuffleMoveVCommand(node, start, total);
    for (MEvent* event : events)
        open->addExcludedEvent(event);
    addCommand(open);
    double p = start;
    for (MEvent* event : events) {
        const int32_t vertical = verticalDelta == 0 ? -1 : event->getVertical() + verticalDelta;
        addCommand(new MMoveInsideCommand(event, node, p, event->getPriority(), vertical));
        // The events are laid end to end in vector order, and gaps between them disappear. Lengths
        // 4 and 2 at start 10 give starts 10 and 14 in a space of 6.
        p += context.eventLengthLocal(event);
    }
    return true;
}

bool MEditTransaction::moveEventsTo(const std::vector<MEvent*>& events, const MContext& source,
                                    const MContext& destination, double start, bool snap)
{
    double total = 0.0;
    for (MEvent* event : events) {
        if (event->hasFlag(MEvent::kPositionLocked) || isExempt(event))
            return false;
        // Unlike in moveEventsInside(), the total is global time, because source and destination
        // need not share a local scale.
        total += source.eventLengthToGlobal(event);
    }
    if (snap)
        start = shufflePosition(start, destination, events, true, true);
    if (total <= 0.0)
        return true;
    for (MEvent* event : events)
        addCommand(new MShuffleMoveCommand(source.getNode(), event, -source.eventLengthLocal(event), false));
    // The running position is kept in global time and converted for each event. With beats of 0.5
    // s before beat 8 and 1 s after, two events of 2 s placed at beat 4 start at 4 and 8, and the
    // space opened is 6 beats.
    double g = destination.localToGlobal(start);
    auto* open = new MShuffleMoveVCommand(destination.getNode(), start, lengthAt(destination, start, total));
    addCommand(open);
    MDataNode* target = destination.getNode();
    for (MEvent* event : events) {
        // The command is already in the macro but has not run, so exclusions can still be added to
        // it.
        open->addExcludedEvent(event);
        addCommand(new MMoveCommand(event, source.getNode(), target, start, target ? target->nextPriority() : 0));
        g += source.eventLengthToGlobal(event);
        start = destination.globalToLocal(g);
    }
    return true;
}

} // namespace lumetra
