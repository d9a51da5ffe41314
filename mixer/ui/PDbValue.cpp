#include "mixer/ui/PDbValue.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "midi/numeric/NumericHelpers.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/ValueCopy.h"

namespace lumetra {

namespace {

char gTexts[129][8];
bool gTextsBuilt = false;

} // namespace

double dbToGain(double db) { return decibelsToLinear(db); }
double gainToDb(double gain) { return linearToDecibels(gain); }

PDbValue::PDbValue(float min, float max) : UFloatValue(min, max) { setPrecision(2); }

CmObject* PDbValue::clone() const { return copyFloatValue(*this, new PDbValue(getFloatMin(), getFloatMax())); }

float PDbValue::getNormalized() const
{
    const float span = getFloatMax() - getFloatMin();
    return span == 0.0f ? 0.0f : (getFloatValue() - getFloatMin()) / span;
}

void PDbValue::setNormalized(float normalized)
{
    setFloatValue(getFloatMin() + normalized * (getFloatMax() - getFloatMin()));
}

void PDbValue::getString(CmStr& text) const
{
    if (getFloatValue() == getFloatMin())
        text = kMinusInfinityText;
    else
        UFloatValue::getString(text);
}

float PDbValue::getGain() const { return float(dbToGain(getFloatValue())); }
void PDbValue::setGain(float gain) { setFloatValue(float(gainToDb(gain))); }
void PDbValue::changeGain(float gain) { changeFloatValue(float(gainToDb(gain))); }

bool PDbDisplayValue::buildTexts()
{
    if (gTextsBuilt)
        return true;
    std::snprintf(gTexts[0], sizeof gTexts[0], "%s", kMinusInfinityText);
    std::snprintf(gTexts[128], sizeof gTexts[128], "0");
    for (int32_t i = 1; i <= 127; ++i) {
        const double d = gainToDb(i / 128.0);
        if (d <= -20.0)
            std::snprintf(gTexts[i], sizeof gTexts[i], "%d", int32_t(d));
        else if (d < -10.0)
            std::snprintf(gTexts[i], sizeof gTexts[i], "%.1f", std::floor(2.0 * d) / 2.0);
        else
            std::snprintf(gTexts[i], sizeof gTexts[i], "%.1f", d);
    }
    gTextsBuilt = true;
    return true;
}

const char* PDbDisplayValue::textAt(int32_t index)
{
    buildTexts(); // a value shown before the start-up hooks ran still has its text
    return index >= 0 && index <= 128 ? gTexts[index] : "";
}

CmObject* PDbDisplayValue::clone() const { return copyIntValue(*this, new PDbDisplayValue); }

void PDbDisplayValue::getString(CmStr& text) const { text = textAt(value_); }

void registerDbValueClasses()
{
    registerClass<PDbValue>(UFloatValue::classRecord(), &createDefaultInstance<PDbValue>);
    registerClass<PDbDisplayValue>(UIntValue::classRecord(), &createDefaultInstance<PDbDisplayValue>);
    static FInitializer texts(&PDbDisplayValue::buildTexts, "PDbDisplayValue");
}

} // namespace lumetra
