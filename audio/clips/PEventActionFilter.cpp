#include "audio/clips/PEventActionFilter.h"

#include "foundation/containers/CmLinkedList.h"
#include "model/MEvent.h"
#include "model/commands/MCommand.h"

namespace lumetra {

bool PEventActionFilter::accept(GAction* action)
{
    if (!action || !event_)
        return false;
    CmLinkedList actions;
    actions.addLast(action);
    action->collectSubActions(actions);
    CmLinkedListIterator it(actions);
    while (!it.isDone()) {
        auto* step = static_cast<GAction*>(it.next());
        auto* command = dynamic_cast<MCommand*>(step->getAttribute("Command"));
        if (!command)
            continue;
        CmLinkedList events;
        command->collectObjects(nullptr, &events);
        if (events.containsIdentical(event_))
            return true;
    }
    return false;
}

} // namespace lumetra
