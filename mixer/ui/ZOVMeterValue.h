#pragma once
// Meter readings: a fader-scale level (0..32767, shown in 128 steps) and a linear peak.

#include "ui/controls/UValue.h"

namespace lumetra {

class ZOVMeterValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(ZOVMeterValue, UIntValue)
public:
    ZOVMeterValue() : UIntValue(0, 32767) {}
    CmObject* clone() const override;
    // The meter text of step value >> 8: 20 log10(step / 127) with two decimals, "-∞" for 0.
    void getString(CmStr& text) const override;
};

class ZOVMeterFloatValue : public UFloatValue {
    LUMETRA_DECLARE_CLASS(ZOVMeterFloatValue, UFloatValue)
public:
    ZOVMeterFloatValue() : UFloatValue(0.0f, 1000.0f) {}
    CmObject* clone() const override;
    // The level in dB with one decimal; "-∞" below 5e-05.
    void getString(CmStr& text) const override;
};

// 20 / ln 10 in single precision: dB = factor × ln(gain).
inline constexpr float kDecibelsPerNeper = 8.68588924407959f;

void registerMeterValueClasses();

} // namespace lumetra
