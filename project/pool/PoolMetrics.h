#pragma once
// The current scheme's metric n for the pool window's parts; 0 without a scheme.

#include "ui/draw/UScheme.h"

#include <cstdint>

namespace lumetra {

inline int32_t poolMetric(int32_t n)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme->getMetric(n) : 0;
}

} // namespace lumetra
