/*
 * Keeps the owning automation track event's initial value in step with the list's first point.
 */
#include "model/automation/MAutoListNode.h"

#include "foundation/object/FClass.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"

namespace lumetra {

void MAutoListNode::didChange()
{
    double start, end;
    auto* owner = dynamic_cast<MAutomationTrackEvent*>(getFirstUserEvent());
    // Only whether a changed range is pending matters; its bounds go unused.
    if (owner && getChangedRange(start, end)) {
        // The unchecked cast relies on admits() accepting nothing but MParamEvent.
        if (auto* first = static_cast<MParamEvent*>(getEventList().firstEvent()))
            owner->setInitialValue(first->getValue());
    }
    MListNode::didChange();
}

bool MAutoListNode::admits(const MEvent* event) const { return dynamic_cast<const MParamEvent*>(event) != nullptr; }

void registerAutoListNodeClasses()
{
    registerClass<MAutoListNode>(MListNode::classRecord(), &createDefaultInstance<MAutoListNode>);
}

} // namespace lumetra
