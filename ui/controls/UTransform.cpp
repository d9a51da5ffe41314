/*
 * Saturates a float to a 32-bit integer before handing it to the virtual transform, and registers
 * the two transform classes under CmObject.
 */
#include "ui/controls/UTransform.h"

#include <cmath>
#include <limits>

#include "foundation/object/FClass.h"
#include "ui/draw/UTransform2D.h"

namespace lumetra {

float UTransform::transformFloat(float value) const
{
    // A cast of a float outside the integer range would be undefined.
    int32_t whole = 0;
    // NaN fails both range comparisons, so without this test it would reach the cast.
    if (std::isnan(value))
        whole = 0;
    else if (value >= 2147483648.0f)
        whole = std::numeric_limits<int32_t>::max();
    else if (value <= -2147483648.0f)
        whole = std::numeric_limits<int32_t>::min();
    else
        whole = int32_t(value);
    return float(transform(whole));
}

void registerTransformClasses()
{
    registerClass<UTransform2D>(CmObject::classRecord(), &createDefaultInstance<UTransform2D>);
    registerClass<UTransform>(CmObject::classRecord(), &createDefaultInstance<UTransform>);
}

} // namespace lumetra
