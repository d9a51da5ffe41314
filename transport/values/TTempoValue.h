#pragma once
// A tempo (1 to 300 beats per minute, 120 at first, two decimals) and a time signature
// whose denominator steps through the powers of two.

#include "ui/controls/UValue.h"

namespace lumetra {

class TTempoValue : public UFloatValue {
    LUMETRA_DECLARE_CLASS(TTempoValue, UFloatValue)
public:
    static constexpr float kMinimum = 1.0f;
    static constexpr float kMaximum = 300.0f;
    static constexpr float kInitial = 120.0f;
    TTempoValue();
};

class TSignatureValue : public URationalValue {
    LUMETRA_DECLARE_CLASS(TSignatureValue, URationalValue)
public:
    static constexpr int32_t kMaxNumerator = 64;
    static constexpr int32_t kMinDenominator = 2;
    static constexpr int32_t kMaxDenominator = 16;
    // 4/4.
    TSignatureValue();

    // The denominator into 2 .. 16 and onto a power of two: a value between two powers
    // goes up from the current denominator and down otherwise, so stepping by one from a
    // power of two reaches the next; the numerator into 1 .. 64.
    void validateFraction(int32_t& numerator, int32_t& denominator) const override;
};

} // namespace lumetra
