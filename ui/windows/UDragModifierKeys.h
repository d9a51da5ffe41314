#pragma once
// Which held modifier keys make a drag copy and which constrain it to one direction, as
// words the caller configures: a copy state that the held keys must equal, and a mask
// whose every key must be held. Nothing set means never.

#include <cstdint>

#include "ui/windows/UDragPack.h"

namespace lumetra {

class UDragModifierKeys : public UDragPolicy {
public:
    UDragModifierKeys(uint32_t copyState = 0, uint32_t constrainMask = 0)
        : copyState_(copyState), constrainMask_(constrainMask)
    {
    }
    uint32_t getCopyState() const { return copyState_; }
    uint32_t getConstrainMask() const { return constrainMask_; }

    bool isCopy(uint32_t modifiers) override { return copyState_ != 0 && modifiers == copyState_; }
    bool isConstrained(uint32_t modifiers) const
    {
        return constrainMask_ != 0 && (modifiers & constrainMask_) == constrainMask_;
    }
    bool wantsConstraint(uint32_t modifiers) override { return isConstrained(modifiers); }

private:
    uint32_t copyState_;
    uint32_t constrainMask_;
};

} // namespace lumetra
