/*
 * Builds the standard cursors as 16 by 16 bitmaps from a few line segments, rings and one literal
 * arrow. Each shape is drawn into rows of bits, then given a mask and a hot spot. The whole set is
 * made once, on first use, and callers get references into it that stay valid while the program
 * runs.
 */
#include "platform/ui/Cursor.h"

#include <cmath>

namespace lumetra::ui {

namespace {

using Rows = std::array<uint16_t, 16>;

// The highest bit is the leftmost pixel. Points outside the grid are dropped, which lets outline()
// visit the neighbours of edge pixels without a test of its own.
void setBit(Rows& rows, int h, int v)
{
    if (h >= 0 && h < 16 && v >= 0 && v < 16)
        rows[size_t(v)] = uint16_t(rows[size_t(v)] | (0x8000u >> h));
}

// The mask: the data grown by one pixel, so the cursor shows on any background.
Rows outline(const Rows& data)
{
    Rows mask{};
    for (int v = 0; v < 16; ++v)
        for (int h = 0; h < 16; ++h)
            if (data[size_t(v)] & (0x8000u >> h))
                for (int dv = -1; dv <= 1; ++dv)
                    for (int dh = -1; dh <= 1; ++dh)
                        setBit(mask, h + dh, v + dv);
    return mask;
}

Cursor make(const Rows& data, int hotH, int hotV)
{
    Cursor c;
    c.data = data;
    c.mask = outline(data);
    c.hotSpot = raster::pt(hotH, hotV);
    return c;
}

Rows lines(std::initializer_list<std::array<int, 4>> segments)
{
    Rows r{};
    for (const auto& s : segments) {
        // One step per pixel of the longer side leaves no gaps: {3, 11, 6, 14} takes 3 steps and
        // sets (3, 11), (4, 12), (5, 13) and (6, 14). A segment of no length sets its single
        // point.
        const int steps = std::max(std::abs(s[2] - s[0]), std::abs(s[3] - s[1]));
        for (int i = 0; i <= steps; ++i) {
            const int h = steps ? s[0] + (s[2] - s[0]) * i / steps : s[0];
            const int v = steps ? s[1] + (s[3] - s[1]) * i / steps : s[1];
            setBit(r, h, v);
        }
    }
    return r;
}

Rows ring(int cx, int cy, int radius, bool slash)
{
    Rows r{};
    for (int v = 0; v < 16; ++v)
        for (int h = 0; h < 16; ++h) {
            const double d = std::hypot(h - cx, v - cy);
            // The slash runs from top left to bottom right within the circle; with whole
            // coordinates, a difference below 1 means exactly on the diagonal.
            if (std::abs(d - radius) < 0.8 || (slash && std::abs((h - cx) - (v - cy)) < 1 && d < radius))
                setBit(r, h, v);
        }
    return r;
}

std::array<Cursor, kStandardCursorCount> makeStandard()
{
    std::array<Cursor, kStandardCursorCount> c;
    // The shape leaves the outer rows and the left column empty, so its mask can grow there. The
    // hot spot (1, 1) is the tip.
    const Rows arrow = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                        0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};
    c[0] = make(arrow, 1, 1);
    c[1] = make(lines({{5, 1, 6, 1}, {8, 1, 9, 1}, {7, 2, 7, 13}, {5, 14, 6, 14}, {8, 14, 9, 14}, {6, 7, 8, 7}}), 7, 8);
    c[2] = make(lines({{7, 1, 7, 13}, {1, 7, 13, 7}}), 7, 7);
    c[3] = make(lines({{6, 2, 6, 12}, {7, 2, 7, 12}, {8, 2, 8, 12}, {2, 6, 12, 6}, {2, 7, 12, 7}, {2, 8, 12, 8}}), 7, 7);
    Rows watch = ring(7, 8, 6, false);
    // Here each entry is a filled box between two corners, given in either order.
    for (const auto& s : {std::array<int, 4>{7, 8, 7, 4}, {7, 8, 10, 8}, {5, 0, 9, 0}, {5, 15, 9, 15}})
        for (int h = std::min(s[0], s[2]); h <= std::max(s[0], s[2]); ++h)
            for (int v = std::min(s[1], s[3]); v <= std::max(s[1], s[3]); ++v)
                setBit(watch, h, v);
    c[4] = make(watch, 7, 8);
    c[5] = make(lines({{3, 6, 12, 6}, {3, 6, 3, 11}, {12, 6, 12, 12}, {4, 12, 11, 12}, {5, 5, 5, 6}, {8, 5, 8, 6}, {10, 5, 10, 6}}), 8, 8);
    c[6] = make(lines({{3, 6, 3, 11}, {5, 2, 5, 7}, {8, 1, 8, 7}, {11, 2, 11, 7}, {13, 5, 13, 10}, {3, 11, 6, 14}, {6, 14, 11, 14}, {11, 14, 13, 10}}), 8, 8);
    c[7] = make(lines({{6, 1, 6, 9}, {7, 1, 7, 9}, {8, 6, 13, 6}, {13, 6, 13, 12}, {4, 9, 6, 9}, {4, 9, 6, 14}, {6, 14, 12, 14}, {12, 14, 13, 12}}), 6, 1);
    c[8] = make(lines({{1, 7, 14, 7}, {1, 7, 4, 4}, {1, 7, 4, 10}, {14, 7, 11, 4}, {14, 7, 11, 10}, {7, 2, 7, 12}, {8, 2, 8, 12}}), 7, 7);
    c[9] = make(lines({{7, 1, 7, 14}, {7, 1, 4, 4}, {7, 1, 10, 4}, {7, 14, 4, 11}, {7, 14, 10, 11}, {2, 7, 12, 7}, {2, 8, 12, 8}}), 7, 7);
    c[10] = make(ring(7, 7, 6, true), 7, 7);
    return c;
}

const std::array<Cursor, kStandardCursorCount>& standard()
{
    static const std::array<Cursor, kStandardCursorCount> cursors = makeStandard();
    return cursors;
}

} // namespace

const Cursor& arrowCursor() { return standard()[0]; }

// A number out of range gives the arrow.
const Cursor& standardCursor(int number)
{
    return number >= 0 && number < kStandardCursorCount ? standard()[size_t(number)] : standard()[0];
}

} // namespace lumetra::ui
