/*
 * Draws curves and a centre-out bar into an offscreen picture and copies it to the view in one go,
 * and turns mouse drags into values between 0 and 1. Curve data comes in through setData, is
 * stored by storeData as pixel offsets from the zero line, and is turned into lines by drawCurve
 * when draw runs. The mouse handlers open a gesture, let trackMouse call a step for each position,
 * tell the listener when a value differs from the last one told, and close the gesture. CCurve's
 * drag works relative to the press, CBar's from the absolute position.
 */
#include "effects/framework/gui/CCurve.h"

#include <algorithm>
#include <cmath>

// The curves take their size from numPoints, which works because the class declares numPoints
// before them. A negative width gives empty curves, which storeData, getPoint and drawCurve all
// check for.
CCurve::CCurve(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap, int32_t st)
    : CControl(s, l, t, bitmap),
      backgroundOffset(kZovCurveOld ? CPoint(0, 0) : CPoint(s.left, s.top)),
      zeroLine(s.height() / 2),
      numPoints(std::max(0, s.width())),
      curve1(size_t(numPoints), 0.0f),
      curve2(size_t(numPoints), 0.0f),
      style(st),
      width(s.width()),
      height(s.height())
{
}

void CCurve::setCurveColor(int which, CColor color)
{
    (which ? color2 : color1) = color;
    setDirty();
}

void CCurve::storeData(int which, const float* data, long count, float scale)
{
    std::vector<float>& points = which ? curve2 : curve1;
    if (points.empty())
        return;
    // Null data keeps the old points but still zeroes the last one and asks for a redraw. When
    // count is smaller than the curve, the points from count up to the last keep their old values;
    // a negative count copies nothing.
    if (data) {
        const long n = std::min(count, long(numPoints));
        for (long i = 0; i < n; ++i)
            points[size_t(i)] = data[i] * scale;
    }
    points.back() = 0.0f;
    setDirty();
}

// The scale is negative because rows grow downwards: with a height of 101, 1 is stored as -50,
// above the zero line, and -1 as 50.
void CCurve::setData(int which, float* data, long count) { storeData(which, data, count, -float(height / 2)); }

void CCurve::setFactor(float f)
{
    if (f == factor)
        return;
    factor = f;
    setDirty();
}

float CCurve::getPoint(int which, int i) const
{
    const std::vector<float>& points = which ? curve2 : curve1;
    return i >= 0 && i < int(points.size()) ? points[size_t(i)] : 0.0f;
}

// One line through the points but the last, each drawn offset rounded by adding 0.5 and
// dropping the fraction; with the zero line the curve starts and ends on it.
void CCurve::drawCurve(CDrawContext* context, const std::vector<float>& points, CColor color)
{
    if (points.empty())
        return;
    const bool pinned = (style & kDrawZeroLine) != 0;
    // The cast drops the fraction towards zero, so an offset of 2.6 gives 3 and one of -2.6 gives
    // -2.
    auto at = [&](size_t i) { return zeroLine + int32_t(factor * points[i] + 0.5f); };
    context->setFrameColor(color);
    // Unpinned, the first lineTo goes to this same point and draws nothing. Pinned, it draws the
    // rise from the zero line to the first point.
    context->moveTo(CPoint(startX, pinned ? zeroLine : at(0)));
    for (size_t i = 0; i + 1 < points.size(); ++i)
        context->lineTo(CPoint(startX + int32_t(i), at(i)));
    if (pinned)
        context->lineTo(CPoint(startX + numPoints - 1, zeroLine));
}

void CCurve::draw(CDrawContext* context)
{
    if (!context)
        return;
    // The picture has its origin at 0, 0, while size is the view's place in its parent; copyFrom
    // at the end moves it there. If the picture cannot be allocated, the drawing calls below do
    // nothing.
    COffscreenContext off(getParent(), width, height, kBlackCColor);
    if (background) {
        CRect all(0, 0, width, height);
        background->draw(&off, all, backgroundOffset);
    }
    if (style & kDrawZeroLine) {
        off.setFrameColor(color2);
        off.moveTo(CPoint(0, zeroLine));
        off.lineTo(CPoint(numPoints - 1, zeroLine));
    }
    if (style & kDrawCurve2)
        drawCurve(&off, curve2, color2);
    // Drawn last, so curve 1 lies over curve 2 and the zero line.
    if (style & kDrawCurve1)
        drawCurve(&off, curve1, color1);
    off.copyFrom(context, size);
    setDirty(false);
}

// A drag moves X with the mouse's horizontal and Y with its vertical travel, a control's size
// for the whole range: Option holds X, Command holds Y, Shift makes the steps a third as large.
void CCurve::mouse(CDrawContext* context, CPoint& where)
{
    if (!mouseEnabled || !context || !parent)
        return;
    int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
        return;
    if (kZovCurveOld) {
        beginEdit();
    } else {
        // The tags must not change during the drag, since the closing calls read them again.
        if (tagX >= 0)
            parent->beginEdit(int32_t(tagX));
        if (tagY >= 0)
            parent->beginEdit(int32_t(tagY));
    }
    CPoint start = where;
    float startX0 = valueX, startY0 = valueY;
    // Taken from the press, so starting with Shift already down does not count as a change of step
    // size.
    bool fine = (buttons & kShift) != 0;
    float lastX = valueX, lastY = valueY;
    trackMouse(context, where, buttons, [&](CPoint at, int32_t held) {
        const bool nowFine = (held & kShift) != 0;
        if (nowFine != fine) {
            // Re-based, so the values do not jump when the step size changes.
            start = at;
            startX0 = valueX;
            startY0 = valueY;
            fine = nowFine;
        }
        // With a width of 200 and X starting at 0.5, 30 pixels to the right give 0.65, or 0.55
        // with Shift. Values are computed from the start and not added up, so dragging past an
        // edge and back returns to the same value.
        const float scale = fine ? 1.0f / 3.0f : 1.0f;
        if (!(held & kAlt) && width > 0)
            valueX = std::clamp(startX0 + float(at.h - start.h) / float(width) * scale, 0.0f, 1.0f);
        // kControl is the Command key here, as getMouseButtons maps it. The difference is
        // subtracted so that moving up raises Y.
        if (!(held & kControl) && height > 0)
            valueY = std::clamp(startY0 - float(at.v - start.v) / float(height) * scale, 0.0f, 1.0f);
        // A click without movement leaves both values as they were, if they were in 0..1, and
        // tells nothing.
        if (valueX != lastX || valueY != lastY) {
            lastX = valueX;
            lastY = valueY;
            tell(context);
        }
    });
    if (kZovCurveOld) {
        endEdit();
    } else {
        if (tagX >= 0)
            parent->endEdit(int32_t(tagX));
        if (tagY >= 0)
            parent->endEdit(int32_t(tagY));
    }
}

// ---------------------------------------------------------------------------------------------

CMyCurve::CMyCurve(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap, int32_t st)
    : CCurve(s, l, t, bitmap, st)
{
    backgroundOffset = CPoint(0, 0);
    zeroLine = height;
}

// An overload, not an override, because count is an int here and a long in CCurve. An int count on
// a CMyCurve gets the full height, so 0.5 at a height of 80 is stored as -40; a long count, or a
// call through a CCurve pointer, gets the half-height scale.
void CMyCurve::setData(int which, float* data, int count) { storeData(which, data, count, -float(height)); }

// ---------------------------------------------------------------------------------------------

CBar::CBar(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap) : CControl(s, l, t, bitmap) {}

void CBar::draw(CDrawContext* context)
{
    if (!context)
        return;
    const int32_t w = size.width(), h = size.height();
    const int32_t half = w / 2;
    const int32_t reach = half - 10;
    // At a width of 100 the bar spans 40 to 60 for value 0, 20 to 80 for 0.5 and 0 to 100 for 1.
    const int32_t left = int32_t(float(half - 10) - float(reach) * value);
    const int32_t right = int32_t(float(half + 10) + float(reach) * value);
    COffscreenContext off(getParent(), w, h, kBlackCColor);
    if (background) {
        CRect all(0, 0, w, h);
        background->draw(&off, all, CPoint(0, 0));
    }
    // The outermost column of each side is two pixels shorter at both ends, the next one one.
    auto column = [&](int32_t x, CColor c, int32_t fromEnd) {
        const int32_t inset = fromEnd == 0 ? 2 : fromEnd == 1 ? 1 : 0;
        off.setFrameColor(c);
        off.moveTo(CPoint(x, inset));
        // lineTo leaves out its end pixel, so with no inset the column covers rows 0 to h - 1.
        off.lineTo(CPoint(x, h - inset));
    };
    auto shade = [](int a, int b, int c, int k) {
        return CColor{uint8_t(std::clamp(a - k, 0, 255)), uint8_t(std::clamp(b - k, 0, 255)),
                      uint8_t(std::clamp(c - k, 0, 255)), 0};
    };
    // The shade depends on the column's place in the half, so a column keeps its colour whatever
    // the value. The centre is darkened by 100, to 45, 127, 138.
    if (half > 0)
        for (int32_t x = half; x >= left; --x)
            column(x, shade(145, 227, 238, int(float(x) / float(half) * 100.0f)), x - left);
    // Here the gradient stretches with the bar: the centre is always darkened by 50, to 6, 77,
    // 127, and the outer end hardly at all. The centre column is painted again, over the left
    // side's.
    if (right > half)
        for (int32_t x = half; x <= right - 1; ++x)
            column(x, shade(56, 127, 177, int(float(right - x) / float(right - half) * 50.0f)), right - 1 - x);
    off.copyFrom(context, size);
    setDirty(false);
}

// The value is the mouse's distance from the centre, half the width for the whole range.
void CBar::mouse(CDrawContext* context, CPoint& where)
{
    if (!mouseEnabled || !context || !parent)
        return;
    int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
        return;
    const int32_t half = size.width() / 2;
    // Avoids dividing by zero, and comes before beginEdit so that no gesture stays open.
    if (half <= 0)
        return;
    beginEdit();
    float told = value;
    trackMouse(context, where, buttons, [&](CPoint at, int32_t) {
        // With left at 10 and a width of 100, the mouse at 35 and at 85 both give 25 / 50 = 0.5.
        // The press itself already sets the value.
        value = std::clamp(float(std::abs(at.h - size.left - half)) / float(half), 0.0f, 1.0f);
        if (value != told) {
            told = value;
            tell(context);
        }
    });
    endEdit();
}
