/*
 * Picks out the undo actions that concern one event or one command. The event filter only looks,
 * but the command filter also alters a macro while testing it: the command is taken out during
 * accept. Its caller must therefore read keepAction after the search, as
 * PAudioClip::clearEditHistory does, before removing the action found.
 */
#include "audio/clips/PEventActionFilter.h"

#include "foundation/containers/CmLinkedList.h"
#include "model/MDataNode.h"
#include "model/MListNode.h"
#include "model/MEvent.h"
#include "model/commands/MCommand.h"

namespace lumetra {

bool PEventActionFilter::accept(GAction* action)
{
    if (!action || !event_)
        return false;
    return anyActionCommand(action, [this](MCommand* command) {
        CmLinkedList events;
        command->collectObjects(nullptr, &events);
        return events.containsIdentical(event_);
    });
}

} // namespace lumetra

namespace lumetra {

namespace {

// Events know their node only in some kinds; the others are looked for in the lists.
bool belongsTo(MEvent* event, const CmLinkedList& nodes)
{
    // A known parent settles the question alone; the lists are searched only for events without
    // one.
    if (MDataNode* parent = event->getParentNode())
        return nodes.containsIdentical(parent);
    CmLinkedListIterator it(nodes);
    while (!it.isDone()) {
        CmObject* node = it.next();
        if (!node->isA("MListNode"))
            continue;
        auto* accessor = new MListAccessor(static_cast<MListNode*>(node), MDataNode::kUnlocked);
        const bool found = accessor->contains(event);
        accessor->release();
        if (found)
            return true;
    }
    return false;
}

} // namespace

bool PCommandActionFilter::accept(GAction* action)
{
    if (!action || !command_)
        return false;
    CmObject* held = action->getAttribute("Command");
    if (held == command_)
        return true;
    if (!held || !held->isA("MMacroCommand"))
        return false;
    auto* macro = static_cast<MMacroCommand*>(held);
    // The macro keeps its own reference: the command lives on in the clip's history.
    command_->retain();
    // From here on the macro has changed, whatever happens to the action. If the command was not
    // in it, nothing changed and the search can go on.
    const bool removed = macro->removeCommand(command_);
    command_->release();
    if (!removed)
        return false;
    // Collected after the removal, so only the remaining commands count. A macro left with no
    // events keeps keep_ false, and its action may go.
    CmLinkedList nodes, events;
    macro->collectObjects(&nodes, &events);
    CmLinkedList ownNodes;
    command_->collectObjects(&ownNodes, nullptr);
    CmLinkedListIterator it(events);
    while (!it.isDone()) {
        CmObject* object = it.next();
        if (!object->isA("MEvent"))
            continue;
        auto* event = static_cast<MEvent*>(object);
        // One event outside the command's own nodes is enough. For an audio command those nodes
        // are just its clip. keep_ is not reset here, so each command needs a new filter.
        if (!belongsTo(event, ownNodes)) {
            keep_ = true;
            break;
        }
    }
    return true;
}

} // namespace lumetra
