#pragma once
// A glyph drawn from its own outline rather than from a font: contours of moves, lines and
// cubic curves in the glyph's own units, placed at a device point and scaled to pixels.
// Contours combine by the non-zero rule: a hole runs against the outline around it, and parts
// that run the same way stay filled where they overlap.

#include <cstdint>
#include <vector>

namespace lumetra {

class UPoint;
class UPolygon;

class UGlyphOutline {
public:
    enum Op : uint8_t { kMove, kLine, kCubic, kClose };

    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void cubicTo(float x1, float y1, float x2, float y2, float x, float y);
    void close();
    bool isEmpty() const { return ops_.empty(); }
    const std::vector<Op>& ops() const { return ops_; }
    const std::vector<float>& coords() const { return coords_; }

    // Every contour as straight steps (each cubic in `steps`), joined into one polygon that
    // returns to the first point between contours. A polygon fill is even-odd: holes stay
    // open, but where two filled parts overlap it leaves them empty.
    void flatten(UPolygon& out, const UPoint& at, float scale, int32_t steps = 8) const;

private:
    std::vector<Op> ops_;
    std::vector<float> coords_;
};

} // namespace lumetra
