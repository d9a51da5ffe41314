#pragma once
// The choice of a slot's effect: 0 none, v the plug-in at index v - 1 of the plug-in list.

#include "ui/controls/UValue.h"

namespace lumetra {

class ZOVEffectTypeValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(ZOVEffectTypeValue, UIntValue)
public:
    // The slot kinds of the plug-in manager's slot tables.
    static constexpr int32_t kSendSlot = 0;
    static constexpr int32_t kMasterSlot = 1;
    static constexpr int32_t kInsertSlot = 2;
    static constexpr int32_t kInstrumentSlot = 4;

    ZOVEffectTypeValue() : UIntValue(0, 5) {}
    CmObject* clone() const override;

    void setSlotKind(int32_t kind) { slotKind_ = kind; }
    int32_t getSlotKind() const { return slotKind_; }
    // "No Effect" ("No ZOV Instrument" for instrument slots) for 0; else the plug-in's
    // name, the text left as it is when the list has no such plug-in.
    void getString(CmStr& text) const override;

private:
    int32_t slotKind_ = kSendSlot;
};

void registerEffectTypeValueClasses();

} // namespace lumetra
