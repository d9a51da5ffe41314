/*
 * Swaps a single operator into and out of the root graph. insert() begins with remove(), and the
 * two share instance_ and insertsOff_, so what one switched the other can undo. Both hold
 * processing just around the change of the active flag.
 */
#include "zovhost/player/MasterPreviewSlot.h"

#include "devices/audio/AMasterInsertSwitch.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AudioGraph.h"

namespace lumetra {

AOperator* MasterPreviewSlot::insert(AOperator* op)
{
    remove();
    AOperatorContainer* root = rootContainer();
    AOperator* gain = root && op ? root->findOperator("Master Gain") : nullptr;
    if (!gain)
        return nullptr;
    // insertsOff_ is set only if something was on; otherwise remove() would turn on inserts that
    // were all off before.
    if (anyMasterInsertOn()) {
        enableMasterInserts(false);
        insertsOff_ = true;
    }
    instance_ = root->addOperator(op, gain);
    if (!instance_) {
        if (insertsOff_)
            enableMasterInserts(true);
        insertsOff_ = false;
        return nullptr;
    }
    // The smaller count decides: three outputs before a two-input gain wire 0 and 1, and output 2
    // stays unconnected.
    for (int32_t i = 0; i < instance_->getNumOutputs() && i < gain->getNumInputs(); ++i)
        instance_->connectNodes(instance_, i, gain, i);
    root->orderChain();
    {
        // The audio thread reads the active flag as it walks the chain.
        AProcessingHold hold;
        instance_->setActive(true);
    }
    return instance_;
}

void MasterPreviewSlot::remove()
{
    AOperatorContainer* root = rootContainer();
    if (instance_) {
        {
            AProcessingHold hold;
            instance_->setActive(false);
        }
        if (root)
            root->removeOperator(instance_);
    }
    if (insertsOff_)
        enableMasterInserts(true);
    if (instance_ && root)
        root->orderChain();
    instance_ = nullptr;
    insertsOff_ = false;
}

} // namespace lumetra
