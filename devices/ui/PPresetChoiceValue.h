#pragma once
// The value that selects one preset of a device node's preset bank: its integer is the
// preset's index in the bank's overall numbering (-1 for none). The node owns it and is
// its owner with tag 0, so a user's choice reaches the node's update.

#include "ui/controls/UValue.h"

namespace lumetra {

class PDeviceNode;
class PPresetBank;

class PPresetChoiceValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PPresetChoiceValue, UIntValue)
public:
    PPresetChoiceValue(PDeviceNode* node, PPresetBank* bank, int32_t index);
    PPresetChoiceValue(const PPresetChoiceValue&) = delete;
    PPresetChoiceValue& operator=(const PPresetChoiceValue&) = delete;

    PDeviceNode* getNode() const { return node_; }
    PPresetBank* getBank() const { return bank_; }

private:
    PDeviceNode* node_; // not counted: the node owns the value
    PPresetBank* bank_; // not counted
};

void registerPresetChoiceClasses();

} // namespace lumetra
