/*
 * Draws lines, dashes, rectangles and beams by mapping score units to device pixels through
 * ScoreTransform and passing the result to the device of the context. Solid and dashed lines end
 * in strokes, which repeats a one-pixel line as often as penThickness asks, while rectangles go
 * through mapRect and beams through a rectangle or a polygon. The solid line functions use
 * whatever pen the device holds, so the caller applies one first; the dashed ones apply it
 * themselves. Without a device nothing is drawn.
 */
#include "score/draw/ScoreLines.h"

#include "score/draw/ScoreGraphics.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace lumetra {

namespace {

int32_t nearest(double v) { return int32_t(v + 0.49999); }

// Right and bottom plus 1, so that the device covers the edge pixels.
URect mapRect(const URect& rect)
{
    return URect(ScoreTransform::toDeviceX(rect.left), ScoreTransform::toDeviceY(rect.top),
                 ScoreTransform::toDeviceX(rect.right) + 1, ScoreTransform::toDeviceY(rect.bottom) + 1);
}

// n one-pixel lines from p1 to p2, each moved by (dx, dy) from the one before.
void strokes(UDrawDevice* device, UPoint p1, UPoint p2, int32_t n, int32_t dx, int32_t dy)
{
    // The points are copies, so moving them along does not touch the caller's values.
    for (int32_t i = 0; i < n; ++i) {
        device->moveTo(p1);
        device->lineTo(p2);
        p1.x += dx;
        p2.x += dx;
        p1.y += dy;
        p2.y += dy;
    }
}

// The dashes of one axis: `draw`(from, to) for each, clipped to the end on 16-bit values.
template <class Draw>
void dashes(int32_t from, int32_t to, int32_t dash, Draw draw)
{
    // A dash of 0 would never advance the loop below.
    if (dash <= 0)
        return;
    int32_t end = from + 2 * dash;
    // Start and end advance together by 6 × dash, 2 for the dash and 4 for the gap. From 0 to 95
    // with dash 5 this gives 0–10, 30–40, 60–70 and 90–95, the last one cut at the end.
    for (int32_t at = from; at < to; at += 6 * dash, end += 6 * dash)
        draw(at, int32_t(std::min(int16_t(end), int16_t(to))));
}

} // namespace

float lineYAt(const ScLineSegment& s, float x)
{
    // Guards the division; drawDashedLine gets here when a dash ends exactly on the end of the
    // segment.
    if (s.x2 - s.x1 == 0.0f)
        return s.y1;
    return (s.y2 - s.y1) * (x - s.x1) / (s.x2 - s.x1) + s.y1;
}

float lineXAt(const ScLineSegment& s, float y)
{
    if (s.y2 - s.y1 == 0.0f)
        return s.x1;
    return (s.x2 - s.x1) * (y - s.y1) / (s.y2 - s.y1) + s.x1;
}

void drawLine(ScoreGraphics& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (UDrawDevice* device = ctx.getDevice())
        strokes(device, UPoint(ScoreTransform::toDeviceX(x1), ScoreTransform::toDeviceY(y1)),
                UPoint(ScoreTransform::toDeviceX(x2), ScoreTransform::toDeviceY(y2)), ctx.penThickness(), 0, 1);
}

void drawHLine(ScoreGraphics& ctx, int32_t x1, int32_t y, int32_t x2, bool upward)
{
    UDrawDevice* device = ctx.getDevice();
    if (!device)
        return;
    const int32_t n = ctx.penThickness();
    int32_t deviceY = ScoreTransform::toDeviceY(y);
    // strokes still steps downward, so the start moves up and the last line lands on y: with n = 3
    // and y at pixel 50, the rows are 48, 49 and 50.
    if (upward)
        deviceY -= n - 1;
    strokes(device, UPoint(ScoreTransform::toDeviceX(x1), deviceY), UPoint(ScoreTransform::toDeviceX(x2), deviceY), n,
            0, 1);
}

void drawVLine(ScoreGraphics& ctx, int32_t x, int32_t y1, int32_t y2, int32_t dx, bool leftward)
{
    UDrawDevice* device = ctx.getDevice();
    if (!device)
        return;
    const int32_t n = ctx.penThickness();
    int32_t deviceX = ScoreTransform::toDeviceX(x, dx);
    // As in drawHLine, the start moves back by n - 1 so that the last of the rightward strokes
    // lands on x.
    if (leftward)
        deviceX -= n - 1;
    strokes(device, UPoint(deviceX, ScoreTransform::toDeviceY(y1)), UPoint(deviceX, ScoreTransform::toDeviceY(y2)), n,
            1, 0);
}

void frameRect(ScoreGraphics& ctx, const URect& rect)
{
    drawHLine(ctx, rect.left, rect.top, rect.right, false);
    drawVLine(ctx, rect.left, rect.top, rect.bottom, 0, false);
    // The right and bottom edges grow back toward the inside, so a thicker pen does not enlarge
    // the frame.
    drawVLine(ctx, rect.right, rect.top, rect.bottom, 0, true);
    drawHLine(ctx, rect.left, rect.bottom, rect.right, true);
}

void fillRect(ScoreGraphics& ctx, const URect& rect)
{
    UDrawDevice* device = ctx.getDevice();
    if (!device)
        return;
    // The fill sets its own brush, since applyPen leaves a black one on the device; that brush
    // stays set afterwards.
    UBrush brush(ScoreTransform::state().currentColor);
    brush.mode = kDrawModeCopy;
    device->setBrush(brush);
    device->fillRect(mapRect(rect));
}

void eraseRect(ScoreGraphics& ctx, const URect& rect)
{
    UDrawDevice* device = ctx.getDevice();
    if (!device)
        return;
    UBrush brush(UColor::kWhite);
    brush.mode = kDrawModeOr;
    device->setBrush(brush);
    device->fillRect(mapRect(rect));
}

void invertRect(ScoreGraphics& ctx, const URect& rect)
{
    if (UDrawDevice* device = ctx.getDevice())
        device->invertRect(mapRect(rect));
}

void drawPolyline(ScoreGraphics& ctx, const UPolygon& polygon)
{
    UDrawDevice* device = ctx.getDevice();
    if (!device)
        return;
    UPolygon mapped(polygon);
    // The transform works in place, hence the copy. The polyline goes to the device in one call,
    // without the repeated strokes of the line functions.
    ScoreTransform::transformPolygon(mapped);
    device->drawPolyline(mapped);
}

void drawDashedHLine(ScoreGraphics& ctx, int32_t x1, int32_t y, int32_t x2, int32_t dash)
{
    // Passing the current width back leaves it unchanged; the call is there to set the pen and
    // brush. The thickness of each dash comes from penThickness inside drawHLine.
    ctx.applyPen(false, ScoreTransform::state().lineWidth);
    dashes(x1, x2, dash, [&](int32_t from, int32_t to) { drawHLine(ctx, from, y, to, false); });
}

void drawDashedVLine(ScoreGraphics& ctx, int32_t x, int32_t y1, int32_t y2, int32_t dash)
{
    ctx.applyPen(false, ScoreTransform::state().lineWidth);
    dashes(y1, y2, dash, [&](int32_t from, int32_t to) { drawVLine(ctx, x, from, to, 0, false); });
}

void drawDashedLine(ScoreGraphics& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dash)
{
    if (x1 == x2) {
        drawDashedVLine(ctx, x1, y1, y2, dash);
        return;
    }
    if (y1 == y2) {
        drawDashedHLine(ctx, x1, y1, x2, dash);
        return;
    }
    if (dash <= 0)
        return;
    ctx.applyPen(false, ScoreTransform::state().lineWidth);
    // The longer axis is walked, so the slope in the interpolation never exceeds 1; equal extents
    // count as vertical.
    const bool horizontal = std::abs(x1 - x2) > std::abs(y1 - y2);
    // Walk along the main axis from its smaller end; the other axis follows the segment.
    if (horizontal ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // The walk along x of a mostly horizontal line; a mostly vertical one walks the same
    // with the axes exchanged.
    ScLineSegment s = horizontal ? ScLineSegment{float(x1), float(y1), float(x2), float(y2)}
                                 : ScLineSegment{float(y1), float(x1), float(y2), float(x2)};
    const float dashLength = float(2 * dash), gap = float(4 * dash);
    auto line = [&](float a1, float b1, float a2, float b2) {
        if (horizontal)
            drawLine(ctx, nearest(a1), nearest(b1), nearest(a2), nearest(b2));
        else
            drawLine(ctx, nearest(b1), nearest(a1), nearest(b2), nearest(a2));
    };
    float a = s.x1;
    // From (0, 0) to (120, 60) with dash 10, the dashes run from (0, 0) to (20, 10) and from (60,
    // 30) to (80, 40); the next start, 120, ends the loop. Only the start of a dash is tested, so
    // a dash is not cut at the end.
    while (a < s.x2) {
        const float bEnd = lineYAt(s, a + dashLength);
        a += dashLength;
        line(s.x1, s.y1, a, bEnd);
        s.x1 = a;
        s.y1 = bEnd;
        // The start of the segment has already moved to the end of the dash, so this interpolates
        // over the rest of the same line and finds where the next dash begins.
        s.y1 = lineYAt(s, a + gap);
        a += gap;
        s.x1 = a;
    }
}

void drawBeam(ScoreGraphics& ctx, const UPoint segment[2], int16_t thickness, bool allowRect)
{
    UDrawDevice* device = ctx.getDevice();
    if (!device)
        return;
    UBrush brush(UColor::kBlack);
    brush.mode = kDrawModeCopy;
    device->setBrush(brush);
    const UPoint& a = segment[0];
    const UPoint& b = segment[1];
    if (a.y == b.y && allowRect && ScoreTransform::state().dragState == 0) {
        // A negative thickness puts the beam above the segment, so top and bottom change places to
        // keep the top smaller: y 100 with thickness -4 gives 96 to 100.
        const URect rect = thickness > 0 ? URect(a.x, a.y, b.x, a.y + thickness) : URect(a.x, a.y + thickness, b.x, a.y);
        device->fillRect(mapRect(rect));
        return;
    }
    // One more unit toward the thickness covers the rows the rectangle's inclusive edge does.
    int32_t e = ScoreTransform::state().transformActive ? ScoreTransform::state().unit : 1;
    // The extra unit has to point the same way as the thickness: 4 becomes 5 and -4 becomes -5
    // when the unit is 1.
    if (thickness <= 0)
        e = -e;
    UPolygon polygon(48);
    polygon.moveTo(a);
    polygon.lineTo(b);
    polygon.lineTo(UPoint(b.x, b.y + thickness + e));
    polygon.lineTo(UPoint(a.x, a.y + thickness + e));
    polygon.lineTo(a);
    // Mapped only after the thickness and the extra unit are added, because both are in score
    // units.
    ScoreTransform::transformPolygon(polygon);
    device->fillPolygon(polygon);
}

} // namespace lumetra
