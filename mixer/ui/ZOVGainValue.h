#pragma once
// An EQ band's gain: 0..32766 spans -24 dB to +24 dB, shown in tenths of a dB.

#include "ui/controls/UValue.h"

namespace lumetra {

class ZOVGainValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(ZOVGainValue, UIntValue)
public:
    static constexpr int32_t kStep = 68; // about 0.1 dB

    explicit ZOVGainValue(int32_t ownerNumber = 0) : UIntValue(0, 32766), ownerNumber_(ownerNumber) {}
    CmObject* clone() const override;

    int32_t getOwnerNumber() const { return ownerNumber_; }
    void decrement() override { changeValue(value_ - kStep); }
    void increment() override { changeValue(value_ + kStep); }
    // "-0.5", "0.0", "24.0".
    void getString(CmStr& text) const override;
    void setString(const char* text) override;

private:
    int32_t ownerNumber_;
};

void registerGainValueClasses();

} // namespace lumetra
