/*
 * Ties the removal of an event to the destruction of a queued object: both removeLater() overloads
 * only create and hand over the object, and event and node are looked up at release.
 */
#include "score/model/DeferredEventRemoval.h"

#include "model/commands/MInsertCommand.h"
#include "score/model/ScoreSeams.h"

namespace lumetra {

DeferredEventRemoval::~DeferredEventRemoval()
{
    MDataNode* node = ref_.containerNode();
    // With no event or no holding node left at release, nothing is removed.
    if (!ref_.getEvent() || !node)
        return;
    auto* remove = new MRemoveCommand(ref_.getEvent(), node);
    remove->executeNow();
    remove->release();
}

namespace {
DeferredEventRemoval::IdleRelease gIdleRelease = nullptr;
}

void DeferredEventRemoval::setIdleRelease(IdleRelease release) { gIdleRelease = release; }
bool DeferredEventRemoval::hasIdleRelease() { return gIdleRelease != nullptr; }

bool DeferredEventRemoval::removeLater(const ScEventRef& ref)
{
    if (!gIdleRelease || !ref.refersToEvent())
        return false;
    gIdleRelease(new DeferredEventRemoval(ref));
    return true;
}

void DeferredEventRemoval::removeLater(const ScEventRef& ref, ScoreFrameState& frame)
{
    if (ref.refersToEvent())
        frame.releaseLater(new DeferredEventRemoval(ref));
}

} // namespace lumetra
