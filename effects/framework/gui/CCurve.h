#pragma once
// Display controls of the effect editors. CCurve draws up to two curves of values over a
// background, one value per pixel column, and doubles as a pad whose drag moves an X and a Y
// value in 0..1; CMyCurve is the same with its zero line at the bottom edge. CBar shows a value
// as a bar growing from its centre to both sides and sets it by the mouse's distance from there.
//
// The overdrive's and the twin-tap delay's curve is an older build (ZOV_CURVE_OLD, implied by
// the older framework): no edit tags, a drag announces its gesture with the control's own tag,
// and the background is drawn from its origin. Because the two builds differ, CCurve.cpp is
// compiled by each program that uses it, not by the framework's libraries.

#include <vector>

#include "effects/framework/gui/CControl.h"

#if defined(ZOV_FRAMEWORK_OLD) || defined(ZOV_CURVE_OLD)
inline constexpr bool kZovCurveOld = true;
#else
inline constexpr bool kZovCurveOld = false;
#endif

class CCurve : public CControl {
public:
    // Style bits.
    enum : int32_t { kDrawCurve1 = 1, kDrawCurve2 = 2, kDrawZeroLine = 4 };

    CCurve(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t style);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    // which 0: curve 1, else curve 2.
    virtual void setCurveColor(int which, CColor color);
    // Curve `which` (0: curve 1) takes data[i] scaled so that 1 is the top edge and -1 the
    // bottom edge, for i below count and the number of points; its last point goes to the zero
    // line.
    virtual void setData(int which, float* data, long count);
    // The drawn offsets are multiplied by it.
    virtual void setFactor(float f);
#if !defined(ZOV_FRAMEWORK_OLD) && !defined(ZOV_CURVE_OLD)
    // The parameters a drag edits along X and Y (-1: none); they frame the drag's gesture.
    virtual void setTags(long x, long y)
    {
        tagX = x;
        tagY = y;
    }
#endif

    void setValueX(float x) { valueX = x; }
    void setValueY(float y) { valueY = y; }
    float getValueX() const { return valueX; }
    float getValueY() const { return valueY; }
    float getFactor() const { return factor; }
    int32_t getCurveStyle() const { return style; }
    int32_t getNumPoints() const { return numPoints; }
    int32_t getZeroLine() const { return zeroLine; }
    // Point i of curve `which`, in pixels from the zero line (positive downwards); 0 outside.
    float getPoint(int which, int i) const;
    CColor getCurveColor(int which) const { return which ? color2 : color1; }

protected:
    // The curve's points scaled by `scale` pixels per unit.
    void storeData(int which, const float* data, long count, float scale);
    void drawCurve(CDrawContext* context, const std::vector<float>& points, CColor color);

    CColor color1 = kWhiteCColor;
    CColor color2{180, 0, 0, 0};
    CPoint backgroundOffset;
    int32_t startX = 0;
    int32_t zeroLine;
    int32_t numPoints;
    std::vector<float> curve1;
    std::vector<float> curve2;
    float factor = 1.0f;
    int32_t style;
    int32_t width;
    int32_t height;
    float valueX = 0.0f;
    float valueY = 0.0f;
    long tagX = -1;
    long tagY = -1;
};

class CMyCurve : public CCurve {
public:
    CMyCurve(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t style);

    using CCurve::setData;
    // The full height: 1 reaches the top edge from the zero line at the bottom.
    virtual void setData(int which, float* data, int count);
};

class CBar : public CControl {
public:
    CBar(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    // Kept; the bar draws in its own gradient.
    virtual void setBarColor(CColor color) { barColor = color; }
    CColor getBarColor() const { return barColor; }

protected:
    CColor barColor = kWhiteCColor;
};
