/*
 * Turns cubic curves into device polylines and strokes or fills them. The two drawing calls share
 * one path: test the first curve's box against the clip, set pen and brush, map the points to
 * pixels, flatten into a CurveBuffer, then stroke or fill what the buffer holds. The buffer
 * carries all state between the steps, so the point count must be reset before a new outline and
 * the context bound before anything is drawn. Points come in the order start, end, first control,
 * second control.
 */
#include "score/draw/ScoreCurves.h"

#include "score/draw/ScoreGraphics.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// The steps of the subdivision keep fractions of a pixel. With at most 63 segments the factor i is
// at most 62, so its products fit 32 bits while the coordinates lie less than about 67000 pixels
// apart.
constexpr int32_t kFixed = 512;

// P + i × (Q − P) / n per coordinate, the division truncating toward zero.
UPoint between(const UPoint& p, const UPoint& q, int32_t i, int32_t n)
{
    // Multiplying before dividing keeps the precision: from 0 to 10 with i = 3 and n = 4 this
    // gives 30 / 4 = 7, where 3 × (10 / 4) would give 6.
    return UPoint(p.x + i * (q.x - p.x) / n, p.y + i * (q.y - p.y) / n);
}

void append(CurveBuffer& buffer, const UPoint& p)
{
    // Points beyond the capacity are dropped. Two curves of 63 segments need at most 2 × 64 = 128
    // of the 132 places.
    if (buffer.pointCount < CurveBuffer::kMaxPoints)
        buffer.points[buffer.pointCount++] = p;
}

void mapToDevice(const UPoint* in, UPoint* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = UPoint(ScoreTransform::toDeviceX(in[i].x), ScoreTransform::toDeviceY(in[i].y));
}

// The pen of the callers: one pixel of the current colour, and a brush of it.
void preparePen(ScoreGraphics& ctx)
{
    ctx.applyPen(false, 0.0f);
    // The brush is for fillPoints; it takes the current colour so that the filled area matches the
    // outline's pen.
    UBrush brush(ScoreTransform::state().currentColor);
    brush.mode = kDrawModeCopy;
    brush.pattern = kPatternWhite;
    if (UDrawDevice* device = ctx.getDevice())
        device->setBrush(brush);
}

} // namespace

namespace {

// Nothing to draw when the first curve's points cannot show; else the pen, and the buffer
// bound to the context.
bool beginCurve(ScoreGraphics& ctx, const UPoint points[4], CurveBuffer& buffer)
{
    URect bounds;
    curveBounds(points, bounds);
    if (!ctx.isRectVisible(bounds))
        return false;
    preparePen(ctx);
    // strokePoints and fillPoints reach the device through this pointer and do nothing while it is
    // null. The context must outlive the buffer.
    buffer.ctx = &ctx;
    return true;
}

} // namespace

void curveBounds(const UPoint points[4], URect& rect)
{
    // A cubic curve stays inside the hull of its four points, so their box also holds the curve
    // itself.
    int16_t left = int16_t(points[0].x), right = left, top = int16_t(points[0].y), bottom = top;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, int16_t(points[i].x));
        right = std::max(right, int16_t(points[i].x));
        top = std::min(top, int16_t(points[i].y));
        bottom = std::max(bottom, int16_t(points[i].y));
    }
    rect = URect(left, top, right, bottom);
}

// Evaluates the curve by repeated interpolation: three points, then two, then one for each step.
// From (0,0) to (8,0) with controls (0,8) and (8,8) and two segments, the middle step gives r0 =
// (2,6) and r1 = (6,6), hence the point (4,6). One segment or fewer leaves just start and end.
int16_t flattenCurve(CurveBuffer& buffer, const UPoint curve[4])
{
    const int16_t before = buffer.pointCount;
    const int32_t n = std::max<int32_t>(buffer.segments, 1);
    const UPoint s(curve[0].x * kFixed, curve[0].y * kFixed), e(curve[1].x * kFixed, curve[1].y * kFixed);
    const UPoint c1(curve[2].x * kFixed, curve[2].y * kFixed), c2(curve[3].x * kFixed, curve[3].y * kFixed);
    append(buffer, curve[0]);
    UPoint last = curve[0];
    for (int32_t i = 1; i < n; ++i) {
        const UPoint q0 = between(s, c1, i, n), q1 = between(c1, c2, i, n), q2 = between(c2, e, i, n);
        const UPoint r0 = between(q0, q1, i, n), r1 = between(q1, q2, i, n);
        const UPoint p = between(r0, r1, i, n);
        const UPoint device(p.x / kFixed, p.y / kFixed);
        // A point on the same row or column as the last adds nothing to the outline.
        if (i == 1 || (device.x != last.x && device.y != last.y)) {
            append(buffer, device);
            // The comparison is with the last point kept, not the last one computed, so a run of
            // skipped points is measured from where the outline really stands.
            last = device;
        }
    }
    // The end is added without the row and column test, so the outline meets the next curve
    // exactly.
    append(buffer, curve[1]);
    return int16_t(buffer.pointCount - before);
}

bool outlineThickCurve(CurveBuffer& buffer)
{
    // The way out is flattened first. When a later step answers false, the buffer still holds that
    // single curve and the caller can stroke it as a hairline.
    buffer.pointCount = 0;
    flattenCurve(buffer, buffer.curves);
    const UPoint* c = buffer.curves;
    // Ends and controls are swapped so the second pass runs from the end back to the start and
    // closes the outline. Entry 3 is then the control point next to the original start, the one
    // moved below.
    buffer.returnCurve[0] = c[1];
    buffer.returnCurve[1] = c[0];
    buffer.returnCurve[2] = c[3];
    buffer.returnCurve[3] = c[2];
    const int32_t dx = int16_t(c[1].x - c[0].x), dy = int16_t(c[1].y - c[0].y);
    // Coinciding ends give no direction, and d would be zero in the divisions below.
    if (dx == 0 && dy == 0)
        return false;
    const double d = double(dx) * dx + double(dy) * dy;
    const double tx = buffer.thickness.x, ty = buffer.thickness.y;
    // For a level curve with dx = 40, dy = 0 and thickness 3 the vertical offset is sqrt(4 × 9 ×
    // 1600 / 1600) = 6, twice the thickness, and the horizontal one is 0.
    int32_t offY = int32_t(std::sqrt(4.0 * ty * ty * double(dx) * dx / d));
    int32_t offX = int32_t(std::sqrt(4.0 * tx * tx * double(dy) * dy / d));
    const int64_t product = int64_t(dx) * dy;
    if (product < 0)
        offX = -offX;
    if (product > 0)
        offY = -offY;
    if (offX == 0 && offY == 0)
        return false;
    buffer.returnCurve[3].x += offX;
    buffer.returnCurve[3].y += offY;
    flattenCurve(buffer, buffer.returnCurve);
    return true;
}

void strokePoints(CurveBuffer& buffer)
{
    UDrawDevice* device = buffer.ctx ? buffer.ctx->getDevice() : nullptr;
    if (!device || buffer.pointCount == 0)
        return;
    device->moveTo(buffer.points[0]);
    for (int16_t i = 1; i < buffer.pointCount; ++i)
        device->lineTo(buffer.points[i]);
}

void fillPoints(CurveBuffer& buffer)
{
    UDrawDevice* device = buffer.ctx ? buffer.ctx->getDevice() : nullptr;
    if (!device || buffer.pointCount == 0)
        return;
    UPolygon polygon(2 * CurveBuffer::kMaxPoints);
    polygon.moveTo(buffer.points[0]);
    for (int16_t i = 1; i < buffer.pointCount; ++i)
        polygon.lineTo(buffer.points[i]);
    // The frame adds the outline in the pen, so a tip too thin for the fill still shows.
    device->framePolygon(polygon);
    device->fillPolygon(polygon);
}

void drawSlur(ScoreGraphics& ctx, const UPoint points[4], int16_t thickness)
{
    CurveBuffer buffer;
    if (!beginCurve(ctx, points, buffer))
        return;
    const int32_t s = ScoreTransform::scaleLength(thickness);
    buffer.thickness = UPoint(s, s);
    // Thicker curves get more segments: a thickness of 1 pixel gives 5, raised to 8; 2 gives 20; 3
    // gives 45; 4 gives 80, cut to 63. The 64-bit product keeps a large thickness from overflowing
    // before the clamp.
    buffer.segments = int16_t(std::clamp<int64_t>(5 * int64_t(s) * s, 8, 63));
    mapToDevice(points, buffer.curves, 4);
    if (thickness != 0) {
        if (outlineThickCurve(buffer))
            fillPoints(buffer);
        else
            strokePoints(buffer);
        return;
    }
    buffer.pointCount = 0;
    flattenCurve(buffer, buffer.curves);
    strokePoints(buffer);
}

void fillCurvePair(ScoreGraphics& ctx, const UPoint points[8])
{
    CurveBuffer buffer;
    if (!beginCurve(ctx, points, buffer))
        return;
    mapToDevice(points, buffer.curves, 8);
    // At a zoom too small for one step the pair is still drawn, as its corners.
    buffer.segments = int16_t(std::clamp<int32_t>(ScoreTransform::scaleLength(256), 1, 63));
    buffer.pointCount = 0;
    flattenCurve(buffer, buffer.curves);
    // The second curve is appended without a reset, so the polygon runs from the first curve's end
    // straight to the second's start.
    flattenCurve(buffer, buffer.curves + 4);
    fillPoints(buffer);
}

} // namespace lumetra
