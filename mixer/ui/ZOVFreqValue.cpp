/*
 * Converts between the stored number of a frequency control and hertz, under one scale setting
 * shared by all instances. Reading goes through shape and writing through frequencyToPosition, its
 * inverse on the cubic scale; stepping, typing and display work in hertz and pass through these
 * two.
 */
#include "mixer/ui/ZOVFreqValue.h"

#include <atomic>
#include <cmath>

#include "foundation/object/FClass.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/ValueCopy.h"

namespace lumetra {

namespace {

// Relaxed order is enough, as the byte stands alone and guards no other data.
std::atomic<uint8_t> gLinearScale{1};

} // namespace

void ZOVFreqValue::setLinearScale(uint8_t linear) { gLinearScale.store(linear, std::memory_order_relaxed); }
uint8_t ZOVFreqValue::getLinearScale() { return gLinearScale.load(std::memory_order_relaxed); }

CmObject* ZOVFreqValue::clone() const { return copyFloatValue(*this, new ZOVFreqValue); }

float ZOVFreqValue::shape(float x) { return getLinearScale() == 1 ? x : x * x * x; }

float ZOVFreqValue::getFrequency() const
{
    return getFloatMin() + (getFloatMax() - getFloatMin()) * shape(getNormalized());
}

float ZOVFreqValue::getNormalizedFrequency() const { return shape(getNormalized()); }

float ZOVFreqValue::frequencyToPosition(float frequency) const
{
    if (getLinearScale() == 1)
        return frequency;
    const float min = getFloatMin();
    const float max = getFloatMax();
    // Limiting comes first: below the minimum the base would be negative, and pow with a
    // fractional exponent would give NaN. 2517.5 Hz gives the cube root of 0.125, 0.5, and so the
    // stored number 10010.
    frequency = limitFloat(frequency);
    return min + (max - min) * std::pow((frequency - min) / (max - min), 0.3333333433f);
}

void ZOVFreqValue::setFrequency(float frequency) { setFloatValue(frequencyToPosition(frequency)); }

void ZOVFreqValue::changeFrequency(float frequency)
{
    setFrequency(frequency);
    notifyOwner();
}

void ZOVFreqValue::decrement() { changeFrequency(getFrequency() - 1.0f); }
void ZOVFreqValue::increment() { changeFrequency(getFrequency() + 1.0f); }

void ZOVFreqValue::getString(CmStr& text) const { text.format("%d Hz", int32_t(0.5f + getFrequency())); }

void ZOVFreqValue::getDisplayString(CmStr& text, int32_t width) const
{
    if (width >= 0 && width <= 8)
        text.format("%d", int32_t(0.5f + getFrequency()));
    else
        getString(text);
}

void ZOVFreqValue::setString(const char* text)
{
    // The operator comes after the number: at 1000 Hz, "200+" gives 1200 and "2/" gives 500.
    // Dividing by zero keeps the present frequency.
    const char last = lastCharacterOf(text);
    const float x = readTypedNumber(text);
    const float current = getFrequency();
    float result;
    switch (last) {
    case '-': result = current - x; break;
    case '+': result = current + x; break;
    case '*': result = current * x; break;
    case '/': result = x == 0.0f ? current : current / x; break;
    default: result = x; break;
    }
    // The result is still in hertz, while changeFloatValue takes the stored number.
    if (getLinearScale() != 1)
        result = frequencyToPosition(limitFloat(result));
    changeFloatValue(result);
}

void registerFreqValueClasses()
{
    registerClass<ZOVFreqValue>(UFloatValue::classRecord(), &createDefaultInstance<ZOVFreqValue>);
}

} // namespace lumetra
