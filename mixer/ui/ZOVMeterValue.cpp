/*
 * Renders meter readings as dB text, through levelIndexToDbText for the stepped integer and by
 * logarithm for the linear peak, with clones made by the shared copy helpers.
 */
#include "mixer/ui/ZOVMeterValue.h"

#include <cmath>

#include "devices/audio/VolumeTable.h"
#include "foundation/object/FClass.h"
#include "mixer/ui/ValueCopy.h"

namespace lumetra {

CmObject* ZOVMeterValue::clone() const { return copyIntValue(*this, new ZOVMeterValue); }

void ZOVMeterValue::getString(CmStr& text) const
{
    char buffer[16];
    levelIndexToDbText(value_, buffer);
    text = buffer;
}

CmObject* ZOVMeterFloatValue::clone() const { return copyFloatValue(*this, new ZOVMeterFloatValue); }

void ZOVMeterFloatValue::getString(CmStr& text) const
{
    const float value = getFloatValue();
    // Tested before the logarithm, which has no finite value at 0; a peak of exactly 5e-05 passes
    // and shows as -86.0.
    if (value < 5e-05f) {
        text = kMinusInfinityText;
        return;
    }
    const float db = kDecibelsPerNeper * std::log(value);
    text.format("%.1f", double(db));
}

void registerMeterValueClasses()
{
    registerClass<ZOVMeterValue>(UIntValue::classRecord(), &createDefaultInstance<ZOVMeterValue>);
    registerClass<ZOVMeterFloatValue>(UFloatValue::classRecord(), &createDefaultInstance<ZOVMeterFloatValue>);
}

} // namespace lumetra
