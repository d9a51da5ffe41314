#pragma once
// Internal to the raster core: writes horizontal spans of a pattern in a transfer mode
// into a port's pixel map, clipped to the port's drawable region.

#include "platform/raster/Port.h"

#include <cstdint>
#include <span>

namespace lumetra::raster {

class PortPainter {
public:
    PortPainter(Port& port, const Pattern& pattern, Rgb fore, Rgb back, PenMode mode);
    // A painter of one colour.
    PortPainter(Port& port, Rgb color, PenMode mode = PenMode::PatCopy)
        : PortPainter(port, Pattern::black(), color, color, mode) {}

    // Pixels x0..x1-1 of row y, clipped.
    void span(int y, int x0, int x1);
    void rect(const Rect& r);
    // Many rects at once, the pixels of rect() for each. Narrow ones are painted row by row
    // across all of them: a column of rows, each in a page of its own, is what makes rect
    // after rect slow. Pixels where rects overlap may be painted once or more: the same
    // result in every mode but Xor.
    void rects(std::span<const Rect> all);

    // The drawable region's rects clipped to one row: calls f(x0, x1) for each piece.
    template <class F> void forClipped(int y, int x0, int x1, F&& f) const {
        for (const Rect& c : clip_->rects()) {
            if (c.top > y) break;
            if (c.bottom <= y) continue;
            const int a = x0 > c.left ? x0 : c.left;
            const int b = x1 < c.right ? x1 : c.right;
            if (a < b) f(a, b);
        }
    }

private:
    void write(int y, int x0, int x1);

    PixelMap* map_;
    const Region* clip_;
    PenMode mode_;
    bool solid_;
    uint32_t values_[8][8]; // per pattern row and column; 32-bit maps hold stored bytes
    uint32_t alphaMask_ = 0;
};

} // namespace lumetra::raster
