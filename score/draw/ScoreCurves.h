#pragma once
// Ties, slurs and braces: cubic curves of four points in score units (start, end, first and
// second control point) flattened by integer subdivision in fixed point and drawn as a
// hairline, as a crescent filled between the curve and its way back with the shaping control
// point moved across by twice the thickness, or, for braces, as the area between two curves.

#include "ui/draw/UGeometry.h"

#include <cstdint>

namespace lumetra {

class ScoreGraphics;

struct CurveBuffer {
    static constexpr int32_t kMaxPoints = 132;

    int16_t segments = 0;
    int16_t pointCount = 0;
    UPoint points[kMaxPoints];
    // The curve in device pixels; a brace's second curve in the last four.
    UPoint curves[8];
    UPoint thickness;
    UPoint returnCurve[4];
    ScoreGraphics* ctx = nullptr;
};

// The smallest rectangle holding the four points, in score units.
void curveBounds(const UPoint points[4], URect& rect);
// Thickness 0: a hairline; otherwise a filled crescent.
void drawSlur(ScoreGraphics& ctx, const UPoint points[4], int16_t thickness);
// The area between two curves of four points each.
void fillCurvePair(ScoreGraphics& ctx, const UPoint points[8]);
// Appends the device points of one curve; answers how many (start and end included).
int16_t flattenCurve(CurveBuffer& buffer, const UPoint curve[4]);
// The crescent's outline; false when the curve has no thickness to show.
bool outlineThickCurve(CurveBuffer& buffer);
void strokePoints(CurveBuffer& buffer);
void fillPoints(CurveBuffer& buffer);

} // namespace lumetra
