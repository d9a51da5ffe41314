#pragma once
// Geometry values of the drawing layer: points, rectangles and polygons with signed
// 32-bit coordinates, y growing downwards. They are objects (class names, archives) but
// are used as plain values: made on the stack, copied member by member.
//
// A rectangle's right and bottom edges are exclusive for hit tests. Nothing keeps a
// rectangle normalised; the operations that can invert one say so.

#include "foundation/object/CmObject.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace lumetra {

namespace raster {
struct Rect;
struct Point;
} // namespace raster

class URect;

// The platform's 16-bit drawing calls take coordinates in this range (the lower limit is
// one above the 16-bit minimum).
inline constexpr int32_t kPlatformCoordinateMin = -32766;
inline constexpr int32_t kPlatformCoordinateMax = 32767;

class UPoint : public CmObject {
    LUMETRA_DECLARE_CLASS(UPoint, CmObject)
public:
    int32_t x = 0;
    int32_t y = 0;

    UPoint() = default;
    UPoint(int32_t px, int32_t py) : x(px), y(py) {}
    UPoint(const UPoint&) = default;
    UPoint& operator=(const UPoint&) = default;
    CmObject* clone() const override { return new UPoint(*this); }

    // left <= x < right and top <= y < bottom.
    bool isInside(const URect& rect) const;
    // Clamps x into left..right and y into top..bottom, both edges inclusive; always true.
    bool bound(const URect& rect);
    // The 16-bit platform point, each coordinate clamped to the platform range.
    void toPlatformPoint(raster::Point& out) const;
    void fromPlatformPoint(const raster::Point& in);
    // (a.x - b.x, a.y - b.y).
    static UPoint subtract(const UPoint& a, const UPoint& b) { return UPoint(a.x - b.x, a.y - b.y); }

    bool operator==(const UPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const UPoint& o) const { return !(*this == o); }

    // x and y, int32 each.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // x as the integer "H", y as "V".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // "UPoint (x,y)" and a line end.
    std::ostream& printOn(std::ostream& out) const override;
};

class URect : public CmObject {
    LUMETRA_DECLARE_CLASS(URect, CmObject)
public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    URect() = default;
    URect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    // (0, 0, width, height).
    URect(int32_t width, int32_t height) : right(width), bottom(height) {}
    // (x, y, x + width, y + height).
    URect(const UPoint& origin, int32_t width, int32_t height)
        : left(origin.x), top(origin.y), right(origin.x + width), bottom(origin.y + height)
    {
    }
    URect(const URect&) = default;
    URect& operator=(const URect&) = default;
    CmObject* clone() const override { return new URect(*this); }

    int32_t getWidth() const { return right - left; }
    int32_t getHeight() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }

    // left <= x < right and top <= y < bottom.
    bool pointInside(const UPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Every edge of other within this one, edges inclusive.
    bool contains(const URect& o) const
    {
        return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
    }
    // Touching edges count as overlapping.
    bool overlaps(const URect& o) const
    {
        return std::max(left, o.left) <= std::min(right, o.right) &&
               std::max(top, o.top) <= std::min(bottom, o.bottom);
    }

    // The common part, in place; an inverted result collapses (bottom raised to top,
    // right raised to left). True when the result is not empty.
    bool intersect(const URect& o)
    {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        right = std::min(right, o.right);
        bottom = std::min(bottom, o.bottom);
        if (bottom < top)
            bottom = top;
        if (right < left)
            right = left;
        return !isEmpty();
    }
    // The common part of a and b; a zero-width or zero-height overlap counts. Otherwise
    // out becomes (0, 0, 0, 0) and the answer is false.
    static bool intersection(const URect& a, const URect& b, URect& out);
    // Left and top take the minimum, right and bottom the maximum; an empty operand takes
    // part like any other. True when the result is not empty.
    bool join(const URect& o);
    // Cuts other's part off this rect where that leaves a rect: all of it when other
    // contains this one; a band across the whole width or height from the side it covers.
    // A partial overlap in both directions leaves the rect as it is.
    void subtract(const URect& o);
    // Moves the rect, keeping its size, to lie inside limits; false (and no move) when it
    // is wider or higher than limits.
    bool moveInside(const URect& limits);
    // Keeps the size and centres the rect in outer (integer division toward zero).
    void center(const URect& outer);
    // Puts the top-left corner at the point, keeping the size.
    void moveTo(const UPoint& p) { offset(p.x - left, p.y - top); }

    // dx to the left and right edges, dy to the top and bottom; the same rectangle.
    URect& offset(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    URect& offset(const UPoint& by) { return offset(by.x, by.y); }
    // left += dx, right -= dx, top += dy, bottom -= dy; negative values grow the rect.
    URect& inset(int32_t d) { return inset(d, d); }
    URect& inset(int32_t dx, int32_t dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }

    // Bits of the outcode: where a point lies outside, edges counting as inside.
    enum : int32_t { kBelow = 1, kAbove = 2, kRightOf = 4, kLeftOf = 8 };
    int32_t outcode(const UPoint& p) const
    {
        return (p.y > bottom ? kBelow : 0) | (p.y < top ? kAbove : 0) | (p.x > right ? kRightOf : 0) |
               (p.x < left ? kLeftOf : 0);
    }
    // Clips the segment p1-p2 in place to the rect, edges inclusive; false when no part of
    // it is inside. The slope and intercept come from the points as given, and every
    // computed coordinate is truncated toward zero.
    bool clipLine(UPoint& p1, UPoint& p2) const;

    // The 16-bit platform rect, each coordinate clamped to the platform range.
    void toPlatformRect(raster::Rect& out) const;
    void fromPlatformRect(const raster::Rect& in);

    UPoint topLeft() const { return UPoint(left, top); }
    UPoint bottomRight() const { return UPoint(right, bottom); }
    UPoint getTopRight() const { return UPoint(right, top); }
    UPoint getBottomLeft() const { return UPoint(left, bottom); }

    bool operator==(const URect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const URect& o) const { return !(*this == o); }

    // top, left, bottom, right, int32 each: the platform order, not the field order.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // Writes nothing.
    std::ostream& printOn(std::ostream& out) const override;
};

inline bool UPoint::isInside(const URect& rect) const { return rect.pointInside(*this); }

// Inline: the draw devices clip every sloped line they draw.
inline bool URect::clipLine(UPoint& p1, UPoint& p2) const
{
    int32_t code1 = outcode(p1);
    int32_t code2 = outcode(p2);
    if ((code1 | code2) == 0)
        return true;
    if (code1 & code2)
        return false;

    // A vertical segment has no slope: its x stays and its ends are pulled to the edges it
    // crosses (the draw devices draw such lines without clipping).
    if (p1.x == p2.x) {
        p1.y = std::max(std::min(p1.y, bottom), top);
        p2.y = std::max(std::min(p2.y, bottom), top);
        return true;
    }
    // The span in 64 bits: ends far apart (a line through a huge zoom) overflow int32.
    const double m = double(int64_t(p2.y) - p1.y) / double(int64_t(p2.x) - p1.x);
    const double b = double(p1.y) - m * double(p1.x);
    // Truncated toward zero; the clamp only keeps a value that rounding pushed past the
    // 32-bit range defined.
    auto truncate = [](double v) {
        return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                  double(std::numeric_limits<int32_t>::max())));
    };
    // Each move puts the point on an edge, so a point needs at most one move per edge;
    // more can only come from rounding and end the clip as a miss.
    auto clipPoint = [&](UPoint& p, int32_t code, int32_t other) {
        for (int moves = 0; code != 0; ++moves) {
            if (moves == 4)
                return false;
            if (code & kBelow) {
                p.x = truncate((double(bottom) - b) / m);
                p.y = bottom;
            } else if (code & kAbove) {
                p.x = truncate((double(top) - b) / m);
                p.y = top;
            } else if (code & kRightOf) {
                p.y = truncate(m * double(right) + b);
                p.x = right;
            } else {
                p.y = truncate(m * double(left) + b);
                p.x = left;
            }
            code = outcode(p);
            if (code & other)
                return false;
        }
        return true;
    };
    return clipPoint(p1, code1, code2) && clipPoint(p2, code2, 0);
}

// A growable list of points (x, y pairs of int32 values) with the bounds of every point
// added. The bounds' right and bottom are the largest coordinates, not one past them.
class UPolygon : public CmObject {
    LUMETRA_DECLARE_CLASS(UPolygon, CmObject)
public:
    // What a new polygon's bounds start as: inverted, so the first point replaces every
    // edge.
    static constexpr int32_t kInitialBoundsLimit = 32000;
    // A full polygon grows by this many values.
    static constexpr int32_t kGrowth = 512;
    // The capacity, in values, that the class factory gives.
    static constexpr uint16_t kDefaultCapacity = 48;

    explicit UPolygon(uint16_t capacity = kDefaultCapacity);
    // Bounds and the used values into a new array of the same capacity; when that cannot
    // be had the copy is empty with capacity 0.
    UPolygon(const UPolygon& other);
    UPolygon& operator=(const UPolygon& other);
    ~UPolygon() override;
    CmObject* clone() const override { return new UPolygon(*this); }

    // The polygon becomes the single point; the bounds are extended, not reset.
    void moveTo(const UPoint& p);
    // Appends a point, growing the array when it is full, and extends the bounds.
    void lineTo(const UPoint& p);
    // Moves every point; the bounds stay.
    void offset(int32_t dx, int32_t dy);
    const URect& getBounds() const { return bounds_; }

    // Number of int32 values in use (two per point) and allocated.
    int32_t getCount() const { return count_; }
    int32_t getCapacity() const { return capacity_; }
    int32_t getPointCount() const { return count_ / 2; }
    UPoint getPoint(int32_t i) const { return UPoint(values_[2 * i], values_[2 * i + 1]); }
    const int32_t* getValues() const { return values_.get(); }
    // For mapping the points in place (a draw port's copies); the bounds stay.
    int32_t* getMutableValues() { return values_.get(); }

    // The count as a 32-bit long, then the values. Reading takes an even count of values
    // that the stream really holds, recomputes the bounds from them, and keeps the polygon
    // as it was when anything is missing or malformed.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

private:
    void extendBounds(const UPoint& p);
    void grow();

    std::unique_ptr<int32_t[]> values_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    URect bounds_{kInitialBoundsLimit, kInitialBoundsLimit, -kInitialBoundsLimit, -kInitialBoundsLimit};
};

} // namespace lumetra
