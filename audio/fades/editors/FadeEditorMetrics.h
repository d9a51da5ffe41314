#pragma once
// The current scheme's metric for the fade editors' layouts, or the fallback when there is
// no scheme or it gives none.

#include "ui/draw/UScheme.h"

#include <cstdint>

namespace lumetra::fadeeditors {

inline int32_t metric(int32_t n, int32_t fallback)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t value = scheme ? scheme->getMetric(n) : 0;
    return value > 0 ? value : fallback;
}

} // namespace lumetra::fadeeditors
