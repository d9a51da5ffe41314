#pragma once
// A colour value of the drawing layer: a palette index (-1 for plain RGB) and 16-bit
// red, green and blue.

#include <cstdint>

namespace lumetra {

struct UColor {
    int16_t index = -1;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    friend constexpr bool operator==(const UColor&, const UColor&) = default;
};

} // namespace lumetra
