/*
 * Exchanges one set of events in a node for another, and back again on undo. MSplitCommand first
 * cuts an event into pieces and then hands them to the same exchange. A shared registry of
 * commands that have run lets findReplacements follow an event to what took its place. Whichever
 * set is outside the node belongs to the command while kOwns is set, so state and refusal decide
 * what the destructor releases.
 */
#include "model/commands/MReplaceCommand.h"

#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/commands/MCommandSupport.h"

#include <algorithm>

namespace lumetra {

namespace {

// Not retained: a command leaves the registry when it is destroyed.
std::vector<MReplaceCommand*>& registry()
{
    // Allocated once and not deleted, so that a command destroyed during program exit still finds
    // it.
    static auto* commands = new std::vector<MReplaceCommand*>;
    return *commands;
}

bool holdsEvent(const std::vector<MEvent*>& list, const MEvent* event)
{
    return std::find(list.begin(), list.end(), event) != list.end();
}

} // namespace

// ---- MReplaceCommand

MReplaceCommand::MReplaceCommand(MDataNode* node, MEvent* oldEvent, MEvent* newEvent) : node_(node)
{
    if (oldEvent)
        addOldEvent(oldEvent);
    if (newEvent)
        addNewEvent(newEvent);
}

MReplaceCommand::~MReplaceCommand()
{
    auto& commands = registry();
    // Each exchange adds an entry, so a command that was undone and redone is listed several
    // times; all of them have to go, or the registry would keep a dangling pointer.
    commands.erase(std::remove(commands.begin(), commands.end(), this), commands.end());
    if (!hasFlag(kOwns))
        return;
    // The events outside the project belong to the command.
    if (state_ == kDone && !refused_) {
        for (MEvent* event : oldEvents_)
            event->release();
    } else {
        releaseNewEvents();
    }
}

void MReplaceCommand::releaseNewEvents()
{
    for (MEvent* event : newEvents_)
        event->release();
    // Emptied as well, so that the destructor can't release the same pieces again.
    newEvents_.clear();
}

void MReplaceCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    for (MEvent* event : oldEvents_)
        commands::collect(events, event);
    for (MEvent* event : newEvents_)
        commands::collect(events, event);
}

void MReplaceCommand::addOldEvent(MEvent* event)
{
    if (event)
        oldEvents_.push_back(event);
}

void MReplaceCommand::addNewEvent(MEvent* event)
{
    if (!event)
        return;
    newEvents_.push_back(event);
    // New events take the root of the first old event, so old events have to be added first; the
    // constructor keeps that order.
    if (!oldEvents_.empty())
        if (MRoot* root = oldEvents_.front()->getRoot())
            event->setRoot(root);
}

void MReplaceCommand::exchange(const std::vector<MEvent*>& leaving, const std::vector<MEvent*>& entering,
                               bool reportFailure)
{
    registry().push_back(this);
    MAccessor* accessor = commands::writeAccessor(node_);
    if (!accessor) {
        if (reportFailure)
            setFlag(kChanged, false);
        return;
    }
    const bool active = commands::isActiveNode(node_);
    for (MEvent* event : leaving) {
        if (active)
            event->deactivate();
        event->removeNodeUser(node_);
    }
    // Remembered before the list changes, so that a range change already pending is kept and only
    // one raised by this exchange is cleared.
    const bool rangeWasSet = (node_->getChangeFlags() & MDataNode::kChangedRange) != 0;
    // An event that is not in the node (another command took it out) is not replaced:
    // inserting its pieces anyway would put it into the node twice on undo.
    size_t removed = 0;
    // Stops at the first event that can't be removed. If the second of three is missing, removed
    // is 1 and only the first is inserted again.
    while (removed < leaving.size() && accessor->remove(leaving[removed]))
        ++removed;
    if (removed < leaving.size()) {
        for (size_t i = 0; i < removed; ++i)
            accessor->insert(leaving[i]);
        accessor->release();
        for (MEvent* event : leaving) {
            event->addNodeUser(node_);
            if (active)
                event->activate();
        }
        if (reportFailure)
            refuse();
        return;
    }
    for (MEvent* event : entering)
        accessor->insert(event);
    accessor->release();
    if (!rangeWasSet && !reportRangeChange_)
        node_->clearChangeFlags(MDataNode::kChangedRange);
    for (MEvent* event : entering) {
        if (active)
            event->activate();
        event->addNodeUser(node_);
    }
}

void MReplaceCommand::execute()
{
    if (!refused_)
        exchange(oldEvents_, newEvents_, true);
}

void MReplaceCommand::undo()
{
    // A failed undo, unlike a failed execute, doesn't mark the command as refused, so it may be
    // tried again.
    if (!refused_)
        exchange(newEvents_, oldEvents_, false);
}

void MReplaceCommand::refuse()
{
    // From now on the command does nothing either way: the pieces never enter the
    // project, and the old events are not the command's.
    refused_ = true;
    setFlag(kChanged, false);
}

// Forgets the links only; the commands and their events are untouched, and a command is listed
// again at its next exchange.
void MReplaceCommand::clearReplaced() { registry().clear(); }

size_t MReplaceCommand::registeredCount() { return registry().size(); }

// The direction follows the state. After a split of A into L and R, asking for A appends L and R;
// after the undo, asking for L appends A. Earlier contents of output are kept.
bool MReplaceCommand::findReplacements(const MEvent* event, std::vector<MEvent*>& output)
{
    bool found = false;
    for (MReplaceCommand* command : registry()) {
        const bool done = command->getState() == kDone;
        const auto& from = done ? command->oldEvents_ : command->newEvents_;
        const auto& to = done ? command->newEvents_ : command->oldEvents_;
        if (!holdsEvent(from, event))
            continue;
        output.insert(output.end(), to.begin(), to.end());
        found = true;
    }
    return found;
}

// ---- MSplitCommand

MSplitCommand::MSplitCommand(MEvent* event, const MContext& context, double time)
    : MReplaceCommand(context.getNode(), event, nullptr), context_(new MContext(context))
{
    splitTimes_.insert(time);
}

// The pieces are ready made and there is no context, so execute goes straight to the exchange.
MSplitCommand::MSplitCommand(MDataNode* node, MEvent* oldEvent, MEvent* left, MEvent* right)
    : MReplaceCommand(node, oldEvent, nullptr)
{
    addNewEvent(left);
    addNewEvent(right);
}

MSplitCommand::~MSplitCommand()
{
    if (context_)
        context_->release();
}

void MSplitCommand::execute()
{
    // Cutting is done only in the new state; a redo brings back the same pieces.
    if (state_ == kNew && context_ && !oldEvents_.empty()) {
        MEvent* original = oldEvents_.front();
        const bool selected = original->isSelected();
        MEvent* piece = original;
        size_t done = 0;
        for (double time : splitTimes_) {
            MEvent* left = nullptr;
            MEvent* right = nullptr;
            // Each cut goes through what the previous one left on the right, so the times must
            // ascend. An event from 0 to 8 cut at 2 and 5 yields 0 to 2, then 2 to 5 and 5 to 8;
            // the piece from 2 to 8 is only intermediate.
            const bool split = piece->split(*context_, time, left, right);
            // An intermediate piece has now been cut further.
            if (piece != original)
                piece->release();
            piece = nullptr;
            if (!split) {
                // Nothing is replaced and nothing recorded.
                releaseNewEvents();
                // Without kOwns the destructor leaves the original alone, which is still in the
                // node.
                setFlag(kChanged | kOwns, false);
                return;
            }
            ++done;
            if (left) {
                addNewEvent(left);
                left->setSelected(selected);
            }
            if (done == splitTimes_.size()) {
                if (right) {
                    addNewEvent(right);
                    right->setSelected(selected);
                }
            } else {
                // Not added to the new events, so the next turn has to release it after cutting
                // it.
                piece = right;
                if (!piece) {
                    releaseNewEvents();
                    setFlag(kChanged | kOwns, false);
                    return;
                }
            }
        }
    }
    MReplaceCommand::execute();
}

void registerReplaceCommandClasses()
{
    registerClass<MReplaceCommand>(MCommand::classRecord(), &createDefaultInstance<MReplaceCommand>);
    registerClass<MSplitCommand>(MReplaceCommand::classRecord(), &createDefaultInstance<MSplitCommand>);
}

} // namespace lumetra
