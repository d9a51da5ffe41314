#include "model/MEventOperations.h"

#include "foundation/containers/CmContainer.h"
#include "model/MContext.h"
#include "model/MEvent.h"

#include <memory>

namespace lumetra {

MEventOperations::~MEventOperations() = default;

MEventOperations& MEventOperations::getDefault()
{
    static MEventOperations* operations = new MEventOperations;
    return *operations;
}

bool MEventOperations::hasOperation(int32_t) const { return false; }

bool MEventOperations::moveEventTo(const MContext& context, MEvent* event, double global)
{
    if (!event)
        return false;
    context.setEventStartFromGlobal(event, global);
    return true;
}

bool MEventOperations::copyEvents(MRoot*, const CmContainer& source, CmContainer& result, int32_t mode)
{
    std::unique_ptr<CmIterator> it(source.newIterator());
    bool copied = it != nullptr;
    while (copied && !it->isDone()) {
        auto* event = dynamic_cast<MEvent*>(it->next());
        MEvent* copy = event ? event->copy(mode) : nullptr;
        if (!copy || !result.add(copy)) {
            if (copy)
                copy->release();
            copied = false;
            break;
        }
        // The result holds the copy's one reference, whatever its mode.
        if (result.getOwnershipMode() == CmContainer::kModeShared)
            copy->release();
    }
    if (!copied) {
        const CmContainer::Mode mode = result.getOwnershipMode();
        result.setOwnershipMode(CmContainer::kModeOwned);
        result.removeAll();
        result.setOwnershipMode(mode);
    }
    return copied;
}

CmObject* MEventOperations::createManipulator(CmObject*, CmObject*) { return nullptr; }

} // namespace lumetra
