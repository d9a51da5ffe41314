#pragma once
// Points and rectangles of the raster core: 16-bit, in the platform's field order.
//
// A rect covers the pixels left..right-1 and top..bottom-1; it is empty when
// right <= left or bottom <= top. Callers clamp their 32-bit coordinates into the
// 16-bit range before they hand them over; inside the core everything is computed in
// 32 bits, so no operation wraps.

#include <algorithm>
#include <cstdint>

namespace lumetra::raster {

struct Point {
    int16_t v = 0; // y
    int16_t h = 0; // x

    friend bool operator==(const Point&, const Point&) = default;
};

inline Point pt(int h, int v) { return Point{static_cast<int16_t>(v), static_cast<int16_t>(h)}; }

struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;

    int width() const { return int(right) - int(left); }
    int height() const { return int(bottom) - int(top); }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(int h, int v) const { return h >= left && h < right && v >= top && v < bottom; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Clamps a 32-bit coordinate into the 16-bit range.
inline int16_t clamp16(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// A rect from left, top, right, bottom (the reading order), clamped to 16 bits.
inline Rect rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Rect{clamp16(top), clamp16(left), clamp16(bottom), clamp16(right)};
}

// The overlap of two rects; an empty result is (0, 0, 0, 0).
inline Rect sect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
    return r.isEmpty() ? Rect{} : r;
}

inline Rect offsetRect(const Rect& r, int32_t dh, int32_t dv) {
    return rect(r.left + dh, r.top + dv, r.right + dh, r.bottom + dv);
}

// Moves the edges inwards by dh, dv (outwards for negative values); no normalisation.
inline Rect insetRect(const Rect& r, int32_t dh, int32_t dv) {
    return rect(r.left + dh, r.top + dv, r.right - dh, r.bottom - dv);
}

} // namespace lumetra::raster
