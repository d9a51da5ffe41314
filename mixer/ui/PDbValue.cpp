/*
 * Converts between decibels and linear gain and turns both kinds of level into text. The float
 * value stores dB and converts whenever a gain is read or set, while the stepped value only looks
 * up its text in a table that is built once and then shared.
 */
#include "mixer/ui/PDbValue.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/object/FClass.h"
#include "midi/numeric/NumericHelpers.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/ValueCopy.h"

namespace lumetra {

namespace {

using Texts = std::array<std::array<char, 8>, 129>;

// "-∞" at 0, "0" at 128, the dB of step / 128 between (whole numbers to -20, half dB steps to
// -10, tenths above); made at the first text asked for, which most commands never ask.
const Texts& texts()
{
    static const Texts made = [] {
        Texts t{};
        std::snprintf(t[0].data(), t[0].size(), "%s", kMinusInfinityText);
        std::snprintf(t[128].data(), t[128].size(), "0");
        for (int32_t i = 1; i <= 127; ++i) {
            // Step 64 is gain 0.5, -6.02 dB, and shows "-6.0". Step 32 is -12.04 dB; floor(-24.08)
            // / 2 gives "-12.5". Step 8 is -24.08 dB, and the cast cuts it to "-24". Texts this
            // short fit the eight characters with their terminator.
            const double d = gainToDb(i / 128.0);
            if (d <= -20.0)
                std::snprintf(t[i].data(), t[i].size(), "%d", int32_t(d));
            else if (d < -10.0)
                std::snprintf(t[i].data(), t[i].size(), "%.1f", std::floor(2.0 * d) / 2.0);
            else
                std::snprintf(t[i].data(), t[i].size(), "%.1f", d);
        }
        return t;
    }();
    return made;
}

} // namespace

double dbToGain(double db) { return decibelsToLinear(db); }
double gainToDb(double gain) { return linearToDecibels(gain); }

PDbValue::PDbValue(float min, float max) : UFloatValue(min, max) { setPrecision(2); }

CmObject* PDbValue::clone() const { return copyFloatValue(*this, new PDbValue(getFloatMin(), getFloatMax())); }

float PDbValue::getNormalized() const
{
    const float span = getFloatMax() - getFloatMin();
    // An empty range would divide by zero, so it reports 0.
    return span == 0.0f ? 0.0f : (getFloatValue() - getFloatMin()) / span;
}

void PDbValue::setNormalized(float normalized)
{
    // Linear in dB, not in gain: 0.5 in the default range of -96 to 0 gives -48 dB.
    setFloatValue(getFloatMin() + normalized * (getFloatMax() - getFloatMin()));
}

void PDbValue::getString(CmStr& text) const
{
    // The comparison is exact, so a level just above the minimum still shows as a number.
    if (getFloatValue() == getFloatMin())
        text = kMinusInfinityText;
    else
        UFloatValue::getString(text);
}

float PDbValue::getGain() const { return float(dbToGain(getFloatValue())); }
// A gain of 0 arrives at setFloatValue as -1000 dB.
void PDbValue::setGain(float gain) { setFloatValue(float(gainToDb(gain))); }
void PDbValue::changeGain(float gain) { changeFloatValue(float(gainToDb(gain))); }

const char* PDbDisplayValue::textAt(int32_t index)
{
    return index >= 0 && index <= 128 ? texts()[size_t(index)].data() : "";
}

CmObject* PDbDisplayValue::clone() const { return copyIntValue(*this, new PDbDisplayValue); }

void PDbDisplayValue::getString(CmStr& text) const { text = textAt(value_); }

void registerDbValueClasses()
{
    registerClass<PDbValue>(UFloatValue::classRecord(), &createDefaultInstance<PDbValue>);
    registerClass<PDbDisplayValue>(UIntValue::classRecord(), &createDefaultInstance<PDbDisplayValue>);
}

} // namespace lumetra
