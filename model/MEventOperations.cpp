#include "model/MEventOperations.h"

#include "foundation/containers/CmContainer.h"
#include "model/MContext.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/commands/MShuffleCommand.h"

#include <memory>
#include <vector>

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

bool MEventOperations::clearRange(MEditTransaction& transaction, const MContext& context, double start,
                                  double length, bool moveLater, bool deep)
{
    // Pushing later events and clearing nested content belong to the kinds that offer them.
    if (moveLater || deep)
        return false;
    if (length <= 0.0)
        return true;
    MDataNode* node = context.getNode();
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return false;
    const double end = start + length;
    std::vector<MEvent*> crossing;
    accessor->first();
    while (MEvent* event = accessor->next()) {
        if (context.eventStartToGlobal(event) >= end)
            break;
        if (context.eventEndToGlobal(event) > start)
            crossing.push_back(event);
    }
    accessor->release();
    const std::vector<MRemoveOverlapsPostCommand::Span> spans{{start, end}};
    for (MEvent* event : crossing)
        MRemoveOverlapsPostCommand::appendTrimCommands(*transaction.getMacro(), context, event, spans, true);
    return true;
}

} // namespace lumetra
