#pragma once
// Geometry values of the drawing layer: points and rectangles with signed 32-bit
// coordinates, y growing downwards.

#include <cstdint>

namespace lumetra {

struct UPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr UPoint() = default;
    constexpr UPoint(int32_t px, int32_t py) : x(px), y(py) {}
    friend constexpr bool operator==(const UPoint&, const UPoint&) = default;
};

struct URect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr URect() = default;
    constexpr URect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    constexpr int32_t getWidth() const { return right - left; }
    constexpr int32_t getHeight() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }

    // dx to the left and right edges, dy to the top and bottom; the same rectangle.
    URect& offset(int32_t dx, int32_t dy);
    URect& offset(const UPoint& by) { return offset(by.x, by.y); }
    // The smallest rectangle that holds both; an empty one adds nothing.
    URect& join(const URect& other);

    friend constexpr bool operator==(const URect&, const URect&) = default;
};

} // namespace lumetra
