#pragma once
// Cursors as 16 × 16 one-bit records: a data and a mask bitmap (one 16-bit row each,
// the high bit leftmost) and the hot spot. Where the mask is set the pixel shows black
// (data 1) or white (data 0); where it is clear the pixel is transparent, unless the data
// bit is set, which inverts the screen (shown as black where the host cannot invert).

#include "platform/raster/Geometry.h"

#include <array>
#include <cstdint>

namespace lumetra::ui {

struct Cursor {
    std::array<uint16_t, 16> data{};
    std::array<uint16_t, 16> mask{};
    raster::Point hotSpot{}; // v, h within the 16 × 16 cell

    friend bool operator==(const Cursor&, const Cursor&) = default;
};

// The standard arrow.
const Cursor& arrowCursor();

// Standard cursors by number: 0 arrow, 1 I-beam, 2 cross, 3 plus, 4 watch (busy),
// 5 closed hand, 6 open hand, 7 pointing hand, 8 resize left-right, 9 resize
// up-down, 10 not allowed; other numbers answer the arrow.
const Cursor& standardCursor(int number);
inline constexpr int kStandardCursorCount = 11;

} // namespace lumetra::ui
