#pragma once
// A region: a set of pixels held as a list of disjoint rects.
//
// The list is kept canonical (bands of equal top and bottom, sorted by top; within a
// band, rects sorted by left and never touching; vertically adjacent bands with the same
// spans merged), so two regions with the same pixels compare equal. Ports use regions
// for their clip, visible and dirty areas; ScrollRect answers the area it vacated.

#include "platform/raster/Geometry.h"

#include <vector>

namespace lumetra::raster {

class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);

    bool isEmpty() const { return rects_.empty(); }
    bool isRect() const { return rects_.size() == 1; }
    // The smallest rect holding the region; (0, 0, 0, 0) when empty.
    Rect bounds() const;
    bool contains(int h, int v) const;
    const std::vector<Rect>& rects() const { return rects_; }

    Region united(const Region& other) const;
    Region intersected(const Region& other) const;
    Region subtracted(const Region& other) const;
    Region intersected(const Rect& r) const { return intersected(Region(r)); }
    Region subtracted(const Rect& r) const { return subtracted(Region(r)); }
    // Moves every rect; coordinates that leave the 16-bit range are clamped.
    Region offset(int dh, int dv) const;

    void unite(const Region& other) { *this = united(other); }
    void unite(const Rect& r) { *this = united(Region(r)); }
    void clear() { rects_.clear(); }

    friend bool operator==(const Region&, const Region&) = default;

private:
    enum class Op { Union, Intersect, Subtract };
    static Region combine(const Region& a, const Region& b, Op op);

    std::vector<Rect> rects_;
};

} // namespace lumetra::raster
