#include "score/model/DeferredEventRemoval.h"

#include "model/commands/MInsertCommand.h"
#include "score/model/ScoreSeams.h"

namespace lumetra {

DeferredEventRemoval::~DeferredEventRemoval()
{
    MDataNode* node = ref_.containerNode();
    if (!ref_.getEvent() || !node)
        return;
    auto* remove = new MRemoveCommand(ref_.getEvent(), node);
    remove->executeNow();
    remove->release();
}

void DeferredEventRemoval::removeLater(const ScEventRef& ref, ScoreFrameState& frame)
{
    if (ref.refersToEvent())
        frame.releaseLater(new DeferredEventRemoval(ref));
}

} // namespace lumetra
