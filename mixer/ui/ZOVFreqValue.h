#pragma once
// An EQ band's frequency, 20 Hz to 20 kHz. The stored number is the frequency itself, or
// (with the cubic scale, which every mixer channel switches on) a position whose cube
// gives the frequency, so that a control spends its travel evenly over the octaves.

#include "ui/controls/UValue.h"

namespace lumetra {

class ZOVFreqValue : public UFloatValue {
    LUMETRA_DECLARE_CLASS(ZOVFreqValue, UFloatValue)
public:
    ZOVFreqValue() : UFloatValue(20.0f, 20000.0f) {}
    CmObject* clone() const override;

    // One byte for every frequency value: 1 the number is the frequency, 0 the cubic scale.
    static void setLinearScale(uint8_t linear);
    static uint8_t getLinearScale();

    // One hertz down or up; the owner hears of it.
    void decrement() override;
    void increment() override;
    // "%d Hz".
    void getString(CmStr& text) const override;
    // The number without its unit for a width of 0..8 characters.
    void getDisplayString(CmStr& text, int32_t width) const;
    using UFloatValue::getDisplayString;
    // A frequency, or (with a last character of + - * /) a change of the present one.
    void setString(const char* text) override;

    float getFrequency() const;
    void setFrequency(float frequency);
    void changeFrequency(float frequency);
    // The shaped position, 0..1.
    float getNormalizedFrequency() const;
    float frequencyToPosition(float frequency) const;
    static float shape(float x);
};

void registerFreqValueClasses();

} // namespace lumetra
