#pragma once
// The relative entry of typed numbers: a last character '+', '-', '*' or '/' applies the
// number to the current value ('/' by 0 keeps it); any other text is the number itself.
// The first ',' reads as a decimal point; results are truncated toward zero and saturate
// at the int32 range, and a text without a number counts as 0.

#include <cstdint>

namespace lumetra {

int32_t applyRelativeEntry(int32_t current, const char* text);

} // namespace lumetra
