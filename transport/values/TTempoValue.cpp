/*
 * Sets the limits and starting values of a tempo and a time signature, and corrects signature
 * fractions so that stepping the denominator moves between powers of two.
 */
#include "transport/values/TTempoValue.h"

#include "foundation/object/FClass.h"

namespace lumetra {

TTempoValue::TTempoValue() : UFloatValue(kMinimum, kMaximum)
{
    setPrecision(2);
    setFloatValue(kInitial);
}

TSignatureValue::TSignatureValue() { setFraction(4, 4); }

void TSignatureValue::validateFraction(int32_t& numerator, int32_t& denominator) const
{
    // The stored denominator tells the stepping direction, so it must still be the old one here.
    // From 4, a 5 becomes 8 and a 3 becomes 2; from 8, a 7 becomes 4.
    const int32_t current = getDenominator();
    if (denominator < kMinDenominator)
        denominator = kMinDenominator;
    else if (denominator > kMaxDenominator)
        denominator = kMaxDenominator;
    else if (denominator == 3)
        denominator = current == 2 ? 4 : 2;
    else if (denominator >= 5 && denominator <= 7)
        denominator = current == 4 ? 8 : 4;
    else if (denominator >= 9 && denominator <= 15)
        denominator = current == 8 ? 16 : 8;
    if (numerator < 1)
        numerator = 1;
    else if (numerator > kMaxNumerator)
        numerator = kMaxNumerator;
}

} // namespace lumetra

namespace lumetra {

void registerTempoValueClasses()
{
    registerClass<TTempoValue>(UFloatValue::classRecord(), &createDefaultInstance<TTempoValue>);
    registerClass<TSignatureValue>(URationalValue::classRecord(), &createDefaultInstance<TSignatureValue>);
}

} // namespace lumetra
