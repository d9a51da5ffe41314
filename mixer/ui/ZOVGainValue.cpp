/*
 * Converts an equaliser gain between its integer position and decibel text, both ways over the
 * same 48 dB span.
 */
#include "mixer/ui/ZOVGainValue.h"

#include <cmath>
#include <cstdlib>

#include "foundation/object/FClass.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/ValueCopy.h"

namespace lumetra {

CmObject* ZOVGainValue::clone() const { return copyIntValue(*this, new ZOVGainValue(ownerNumber_)); }

void ZOVGainValue::getString(CmStr& text) const
{
    // Position 16383 gives 240 - 240, shown as "0.0". The sign is printed separately because -5
    // tenths divides to a whole part of 0, which would lose it.
    const int32_t tenths = int32_t(std::floor(0.5f + 480.0f * float(value_) / 32766.0f - 240.0f));
    text.format("%s%d.%01d", tenths < 0 ? "-" : "", std::abs(tenths / 10), std::abs(tenths % 10));
}

void ZOVGainValue::setString(const char* text)
{
    const float x = readTypedNumber(text);
    // 6 dB gives 20478.75, stored as 20478 and shown again as "6.0".
    const float position = 32766.0f * (x + 24.0f) / 48.0f;
    // Out of range (or not a number) ends at a limit before the conversion.
    if (!(position > float(min_)))
        changeValue(min_);
    else if (position >= float(max_))
        changeValue(max_);
    else
        changeValue(int32_t(position));
}

void registerGainValueClasses()
{
    registerClass<ZOVGainValue>(UIntValue::classRecord(), &createDefaultInstance<ZOVGainValue>);
}

} // namespace lumetra
