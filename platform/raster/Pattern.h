#pragma once
// Fill patterns.
//
// A `Pattern` is 8 × 8 bits, one byte per row, the high bit the leftmost pixel. A 1 bit
// draws in the port's fore colour, a 0 bit in its back colour, so a copy-mode fill
// whose fore and back colours are equal is solid whatever the pattern. Patterns are
// aligned to the pixel map's grid: pixel (x, y) takes bit x mod 8 of row y mod 8, so
// neighbouring fills join without a seam.
//
// A `PixelPattern` tiles a small pixel map the same way (pixel (x, y) takes tile pixel
// (x mod width, y mod height)); it paints the tile's own colours.

#include "platform/raster/PixelMap.h"

#include <array>
#include <cstdint>
#include <memory>

namespace lumetra::raster {

struct Pattern {
    std::array<uint8_t, 8> rows{};

    bool bit(int x, int y) const { return (rows[size_t(y & 7)] >> (7 - (x & 7))) & 1; }

    static constexpr Pattern black() { return {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}; }
    static constexpr Pattern white() { return {{0, 0, 0, 0, 0, 0, 0, 0}}; }
    static constexpr Pattern gray() { return {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}}; }
    static constexpr Pattern lightGray() { return {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}}; }
    static constexpr Pattern darkGray() { return {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}}; }

    friend bool operator==(const Pattern&, const Pattern&) = default;
};

// The standard pattern of a drawing code: 1 white, 2 gray, 3 light gray, 4 dark gray;
// any other code (0 included) black, that is solid.
constexpr Pattern standardPattern(int code) {
    switch (code) {
    case 1: return Pattern::white();
    case 2: return Pattern::gray();
    case 3: return Pattern::lightGray();
    case 4: return Pattern::darkGray();
    default: return Pattern::black();
    }
}

// A colour pattern over a tile of pixels (shared: the port only reads it).
struct PixelPattern {
    std::shared_ptr<const PixelMap> tile;
};

} // namespace lumetra::raster
