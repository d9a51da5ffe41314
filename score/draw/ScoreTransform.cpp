#include "score/draw/ScoreTransform.h"

#include "ui/draw/UGeometry.h"

#include <cmath>

namespace lumetra {

namespace {

// Single-precision product and quotient, the rounding constant added in double precision and
// the sum rounded to single precision before it is rounded down: every primitive agrees on
// this. Rounding down rather than toward zero keeps a coordinate above the top line (negative)
// in the same pixel as the same distance below it: -2 at 1/1 stays -2.
int32_t scaleBy(int32_t v, int16_t num, int16_t den)
{
    const float scaled = float(v) * float(num) / float(den);
    return int32_t(std::floor(float(double(scaled) + 0.4999999)));
}

} // namespace

ScoreDrawState& ScoreTransform::state()
{
    static ScoreDrawState drawState;
    return drawState;
}

int32_t ScoreTransform::scale(int32_t v) { return scaleBy(v, state().zoomNum, state().zoomDen); }

int32_t ScoreTransform::scaleInverse(int32_t v) { return scaleBy(v, state().zoomDen, state().zoomNum); }

int32_t ScoreTransform::scaleLength(int32_t v) { return state().transformActive ? scale(v) : v; }

int32_t ScoreTransform::toDeviceX(int32_t x, int32_t dx)
{
    const ScoreDrawState& s = state();
    if (!s.transformActive)
        return x + dx;
    int32_t device = s.origin.x + s.offset.x + scale(x);
    if (dx != 0)
        device += scale(dx);
    return device;
}

int32_t ScoreTransform::toDeviceY(int32_t y)
{
    const ScoreDrawState& s = state();
    return s.transformActive ? s.origin.y + s.offset.y + scale(y) : y;
}

void ScoreTransform::transformPolygon(UPolygon& polygon)
{
    int32_t* values = polygon.getMutableValues();
    for (int32_t i = 0; i + 1 < polygon.getCount(); i += 2) {
        values[i] = toDeviceX(values[i]);
        values[i + 1] = toDeviceY(values[i + 1]);
    }
}

void ScoreTransform::setOffset(const UPoint& point)
{
    state().offset = point;
    updateTransformActive();
}

void ScoreTransform::moveOffset(int32_t dx, int32_t dy)
{
    state().offset.x += scale(dx);
    state().offset.y += scale(dy);
    updateTransformActive();
}

void ScoreTransform::setZoom(const ScoreZoom& zoom)
{
    state().zoomNum = zoom.num;
    state().zoomDen = zoom.den;
    updateTransformActive();
}

void ScoreTransform::updateTransformActive()
{
    ScoreDrawState& s = state();
    s.transformActive = s.offset.x != 0 || s.offset.y != 0 || s.zoomNum != 1 || s.zoomDen != 1;
}

ScoreTransformSaver::ScoreTransformSaver(const ScoreZoom* newZoom, const UPoint* newOffset)
    : savedOffset_(ScoreTransform::state().offset), savedZoomNum_(ScoreTransform::state().zoomNum),
      savedZoomDen_(ScoreTransform::state().zoomDen)
{
    if (newOffset)
        ScoreTransform::setOffset(*newOffset);
    if (newZoom)
        ScoreTransform::setZoom(*newZoom);
}

ScoreTransformSaver::~ScoreTransformSaver()
{
    ScoreDrawState& s = ScoreTransform::state();
    s.offset = savedOffset_;
    s.zoomNum = savedZoomNum_;
    s.zoomDen = savedZoomDen_;
    ScoreTransform::updateTransformActive();
}

void convertUnits(const ScoreZoom& zoom, int16_t kind, float& a, float& b)
{
    static constexpr float kFactors[] = {72.0f, 28.346457f, 2.8346457f, 1.0f, 10.0f, 7.2f};
    if (kind < kMeasureInch || kind > kMeasureTenthInch)
        return;
    for (float* v : {&a, &b}) {
        if (kind != kMeasurePoint)
            *v *= kFactors[kind];
        // Points to score units at the fine unit, whatever the current unit is.
        *v *= 19.2f;
        *v *= float(zoom.num);
        *v /= float(zoom.den);
    }
}

} // namespace lumetra
