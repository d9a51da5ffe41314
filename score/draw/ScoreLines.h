#pragma once
// Lines, rectangles and beams in score units. A line's thickness is never left to the device
// pen, which stays one pixel wide: a line penThickness pixels thick is that many parallel
// one-pixel lines, so that it comes out the same on screen and on paper at any zoom.

#include <cstdint>

namespace lumetra {

class ScoreGraphics;
class UPoint;
class UPolygon;
class URect;

struct ScLineSegment {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};
// The float interpolations of a segment: y at x and x at y; a segment without extent in the
// direction asked answers its start.
float lineYAt(const ScLineSegment& segment, float x);
float lineXAt(const ScLineSegment& segment, float y);

// The extra pixels below the line.
void drawLine(ScoreGraphics& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Thickness grows downward, or upward.
void drawHLine(ScoreGraphics& ctx, int32_t x1, int32_t y, int32_t x2, bool upward);
// At x displaced by dx; thickness grows to the right, or to the left.
void drawVLine(ScoreGraphics& ctx, int32_t x, int32_t y1, int32_t y2, int32_t dx, bool leftward);
// Thickness inside the rectangle.
void frameRect(ScoreGraphics& ctx, const URect& rect);
void fillRect(ScoreGraphics& ctx, const URect& rect);
void eraseRect(ScoreGraphics& ctx, const URect& rect);
void invertRect(ScoreGraphics& ctx, const URect& rect);
// The caller's polygon is not changed.
void drawPolyline(ScoreGraphics& ctx, const UPolygon& polygon);
// Dashes 2 × dash long with gaps of 4 × dash; the last may reach past the end by 2 × dash.
void drawDashedHLine(ScoreGraphics& ctx, int32_t x1, int32_t y, int32_t x2, int32_t dash);
void drawDashedVLine(ScoreGraphics& ctx, int32_t x, int32_t y1, int32_t y2, int32_t dash);
void drawDashedLine(ScoreGraphics& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dash);
// The parallelogram below (positive thickness) or above a segment, always black; a level
// beam is a rectangle when allowed and nothing is being dragged.
void drawBeam(ScoreGraphics& ctx, const UPoint segment[2], int16_t thickness, bool allowRect);

} // namespace lumetra
