#pragma once
// The value that selects one preset of a device node's preset bank: its integer is the
// preset's index in the bank's overall numbering, sub-banks included. The node owns it and
// is its owner with tag 0, so a user's choice reaches the node's update. It follows
// insertions and removals in its bank, and may show a text of its owner's instead of the
// preset's name until the index changes.

#include "foundation/text/CmStr.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class PDeviceNode;
class PPresetBank;

class PPresetChoiceValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PPresetChoiceValue, UIntValue)
public:
    PPresetChoiceValue();
    // The index is kept as given (-1: the node has no current preset).
    PPresetChoiceValue(PDeviceNode* node, PPresetBank* bank, int32_t index);
    PPresetChoiceValue(const PPresetChoiceValue&) = delete;
    PPresetChoiceValue& operator=(const PPresetChoiceValue&) = delete;
    ~PPresetChoiceValue() override;
    CmObject* clone() const override { return nullptr; }

    PDeviceNode* getNode() const { return node_; }
    PPresetBank* getBank() const { return bank_; }

    int32_t getValue() const override { return value_; }
    // Limited to the range; only a change empties the text and announces itself.
    void setValue(int32_t index) override;
    int32_t getMin() const override { return 0; }
    // The presets of the bank and its sub-banks minus one; 0 without node or bank.
    int32_t getMax() const override;
    // The text, else the preset's name; nothing when the index matches no preset.
    void getString(CmStr& text) const override;
    // A preset is not chosen by typing.
    void setString(const char*) override {}
    // False without bank or node.
    bool setBank(PPresetBank* bank, int32_t index);
    void setText(const char* text) { text_ = text ? text : ""; }
    const CmStr& getText() const { return text_; }

    void update(CmObject* sender, int32_t hint) override;

private:
    PDeviceNode* node_ = nullptr; // not counted: the node owns the value
    PPresetBank* bank_ = nullptr; // not counted; the value is its dependent
    CmStr text_;
};

void registerPresetChoiceClasses();

} // namespace lumetra
