#pragma once
// Runs, in a send effect slot, a plug-in that the mixer already owns: the operator uses the
// other operator's processor, and the one send signal feeds both of the effect's inputs.

#include "devices/audio/AOperator.h"

namespace lumetra {

class ASharedProcessorOp : public AOperator {
public:
    explicit ASharedProcessorOp(AOperator* owner);
    ASharedProcessorOp(const ASharedProcessorOp& other) : AOperator(other) {}
    CmObject* clone() const override { return new ASharedProcessorOp(*this); }

    // Always the accumulating call.
    bool process(int32_t slice) override;
};

} // namespace lumetra
