#pragma once
// Values in dB: a float level with two decimals whose minimum shows as "-∞", and a 0..128
// gain step shown from a table of 129 texts.

#include "ui/controls/UValue.h"

namespace lumetra {

class PDbValue : public UFloatValue {
    LUMETRA_DECLARE_CLASS(PDbValue, UFloatValue)
public:
    PDbValue(float min = -96.0f, float max = 0.0f);
    CmObject* clone() const override;

    float getNormalized() const override;
    void setNormalized(float normalized) override;
    // "-∞" at the minimum, else two decimals.
    void getString(CmStr& text) const override;

    float getGain() const;
    void setGain(float gain);
    void changeGain(float gain);
};

class PDbDisplayValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PDbDisplayValue, UIntValue)
public:
    PDbDisplayValue() : UIntValue(0, 128) {}
    CmObject* clone() const override;
    void getString(CmStr& text) const override;

    // "-∞" at 0, "0" at 128, the dB of step / 128 between (whole numbers to -20, half dB
    // steps to -10, tenths above); "" outside.
    static const char* textAt(int32_t index);
};

// pow(10, dB / 20), and 20 log10(gain) with -1000 for no gain.
double dbToGain(double db);
double gainToDb(double gain);

void registerDbValueClasses();

} // namespace lumetra
