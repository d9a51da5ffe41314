#pragma once
// The coordinate transform of a drawing port: an integer origin and an integer scale per
// axis. Device = logical × scale + origin on each axis. An object (made by class name) used
// as a plain value, as the geometry values are.

#include <cstdint>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UTransform2D : public CmObject {
    LUMETRA_DECLARE_CLASS(UTransform2D, CmObject)
public:
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t scaleX = 1;
    int32_t scaleY = 1;

    UTransform2D() = default;
    explicit UTransform2D(const UPoint& origin) : originX(origin.x), originY(origin.y) {}
    UTransform2D(const UTransform2D&) = default;
    UTransform2D& operator=(const UTransform2D&) = default;
    CmObject* clone() const override { return new UTransform2D(*this); }

    void translate(const UPoint& by)
    {
        originX += by.x;
        originY += by.y;
    }
    void scale(const UPoint& by)
    {
        scaleX *= by.x;
        scaleY *= by.y;
    }
    void reset() { *this = UTransform2D(); }

    // The multiplication is skipped on an axis whose scale is 1.
    int32_t mapX(int32_t x) const { return (scaleX == 1 ? x : x * scaleX) + originX; }
    int32_t mapY(int32_t y) const { return (scaleY == 1 ? y : y * scaleY) + originY; }
    UPoint transform(const UPoint& p) const { return UPoint(mapX(p.x), mapY(p.y)); }
    // Both corners.
    URect transformRect(const URect& r) const
    {
        return URect(mapX(r.left), mapY(r.top), mapX(r.right), mapY(r.bottom));
    }
    // A delta: scaled, no origin added.
    UPoint scaleDelta(const UPoint& d) const
    {
        return UPoint(scaleX == 1 ? d.x : d.x * scaleX, scaleY == 1 ? d.y : d.y * scaleY);
    }

    // In place, the inverse of transformRect: the origin is subtracted, then on an axis
    // whose scale is not 1 each coordinate is divided by it, truncating toward zero (a
    // scale of -1 negates). A scale of 0 sent every logical coordinate to the origin, so
    // the origin is all that maps back: 0.
    void untransformRect(URect& r) const
    {
        auto back = [](int32_t v, int32_t s, int32_t o) -> int32_t {
            const int64_t d = int64_t(v) - o;
            if (s == 0)
                return 0;
            return int32_t(s == 1 ? d : d / s);
        };
        r.left = back(r.left, scaleX, originX);
        r.right = back(r.right, scaleX, originX);
        r.top = back(r.top, scaleY, originY);
        r.bottom = back(r.bottom, scaleY, originY);
    }
};

} // namespace lumetra
