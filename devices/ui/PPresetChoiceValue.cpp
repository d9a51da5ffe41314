/*
 * Keeps a preset index in step with a bank that it watches as a dependent. User choices enter
 * through setValue, changes of the bank through update, and both announce the result. The bank is
 * not counted, so the link must be cut when either side goes away.
 */
#include "devices/ui/PPresetChoiceValue.h"

#include <cstdint>

#include "devices/core/PPresetBank.h"
#include "foundation/object/FClass.h"

namespace lumetra {

PPresetChoiceValue::PPresetChoiceValue() : UIntValue(0, 0)
{
    value_ = 0;
    setWheelSteps(true);
}

PPresetChoiceValue::PPresetChoiceValue(PDeviceNode* node, PPresetBank* bank, int32_t index)
    : UIntValue(0, 0), node_(node)
{
    // Set before setBank, which changes nothing when bank or node is missing. An index of -5
    // becomes -1.
    value_ = index < -1 ? -1 : index;
    setBank(bank, value_);
    setWheelSteps(true);
}

PPresetChoiceValue::~PPresetChoiceValue()
{
    if (bank_)
        bank_->removeDependent(this);
    bank_ = nullptr;
}

void PPresetChoiceValue::setValue(int32_t index)
{
    index = limit(index);
    if (index == value_)
        return;
    // Emptied before the announcement, so that listeners already read the new preset's name.
    text_ = "";
    value_ = index;
    changed(kHintChanged);
}

int32_t PPresetChoiceValue::getMax() const
{
    if (!node_ || !bank_)
        return 0;
    const int32_t count = bank_->countAll();
    return count > 0 ? count - 1 : 0;
}

void PPresetChoiceValue::getString(CmStr& text) const
{
    if (!text_.isEmpty()) {
        text = text_;
        return;
    }
    text = "";
    int32_t local = 0;
    PPresetBank* holder = bank_ && value_ >= 0 ? bank_->findBankForIndex(value_, local) : nullptr;
    if (!holder)
        return;
    if (const char* name = holder->getPresetName(local))
        text = name;
}

bool PPresetChoiceValue::setBank(PPresetBank* bank, int32_t index)
{
    if (!bank || !node_)
        return false;
    // Also keeps the dependency single when the same bank is set again.
    if (bank_)
        bank_->removeDependent(this);
    bank_ = bank;
    value_ = index;
    bank_->addDependent(this);
    changed(kHintChanged);
    return true;
}

void PPresetChoiceValue::update(CmObject* sender, int32_t hint)
{
    if (!bank_ || sender != static_cast<CmObject*>(bank_))
        return;
    if (hint == kHintDestroyed) {
        bank_->removeDependent(this);
        bank_ = nullptr;
        return;
    }
    int32_t first = 0;
    int32_t delta = 0;
    bank_->getLastChange(first, delta);
    if (delta == 0)
        return;
    // A negative delta is a removal. With first 4 and delta -3, presets 4 to 6 go: index 5 is
    // replaced by the node's current one, 8 becomes 5 and 2 stays.
    if (delta < 0 && first <= value_ && value_ < first - delta)
        value_ = node_ ? bank_->getCurrentIndex(node_) : 0;
    else if (first <= value_)
        value_ += delta;
    changed(kHintChanged);
}

void registerPresetChoiceClasses()
{
    registerClass<PPresetChoiceValue>(UIntValue::classRecord(), &createDefaultInstance<PPresetChoiceValue>);
}

} // namespace lumetra
