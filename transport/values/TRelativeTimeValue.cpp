/*
 * Builds time values meant as distances: each constructor passes true to TTimeValue, then adds two
 * flags.
 */
#include "transport/values/TRelativeTimeValue.h"

#include "foundation/object/FClass.h"

namespace lumetra {

TRelativeTimeValue::TRelativeTimeValue(const TTimeDomain& domain) : TTimeValue(domain, true)
{
    // Or-ed in, so flags set by the base constructor stay.
    flags_ |= kNoOffset | kZeroBased;
}

TRelativeTimeValue::TRelativeTimeValue(const TTime& time) : TTimeValue(time, true)
{
    flags_ |= kNoOffset | kZeroBased;
}

void registerRelativeTimeValueFieldClass()
{
    registerClass<TRelativeTimeValue>(TTimeValue::classRecord(), &createDefaultInstance<TRelativeTimeValue>);
}

} // namespace lumetra
