// The curve, pad and bar controls: data scaling, drawing, the drag with its locks and gestures.

#include <vector>

#include "effects/framework/gui/CCurve.h"
#include "effects/framework/gui/tests/GuiTestSupport.h"

using namespace guitest;

namespace {

constexpr CColor kYellow{255, 255, 0, 0};

std::vector<float> filled(size_t n, float v) { return std::vector<float>(n, v); }

// A bitmap whose pixels encode their place: red = x, green = y.
CBitmap* placeBitmap(int w, int h)
{
    lumetra::raster::PixelMap map(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.setColor(x, y, lumetra::raster::Rgb::from8(uint8_t(x), uint8_t(y), 7));
    return new CBitmap(std::move(map));
}

uint32_t rgbaOf(int r, int g, int b) { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFF; }

}  // namespace

TEST(Curve, DataIsScaledFromTheZeroLineAndTheLastPointPinned)
{
    CCurve curve(CRect(0, 0, 100, 100), nullptr, 1, nullptr, CCurve::kDrawCurve1);
    EXPECT_EQ(curve.getNumPoints(), 100);
    EXPECT_EQ(curve.getZeroLine(), 50);
    std::vector<float> half = filled(120, 0.5f);
    curve.setDirty(false);
    curve.setData(0, half.data(), long(half.size()));   // more data than points: the rest is ignored
    EXPECT_TRUE(curve.isDirty());
    EXPECT_FLOAT_EQ(curve.getPoint(0, 0), -25.0f);       // 25 pixels above the middle
    EXPECT_FLOAT_EQ(curve.getPoint(0, 98), -25.0f);
    EXPECT_FLOAT_EQ(curve.getPoint(0, 99), 0.0f);        // the last point on the zero line
    EXPECT_FLOAT_EQ(curve.getPoint(1, 10), 0.0f);        // curve 2 untouched
    std::vector<float> ends{1.0f, -1.0f};
    curve.setData(1, ends.data(), 2);
    EXPECT_FLOAT_EQ(curve.getPoint(1, 0), -50.0f);       // 1 reaches the top edge
    EXPECT_FLOAT_EQ(curve.getPoint(1, 1), 50.0f);        // -1 the bottom edge

    CMyCurve pad(CRect(0, 0, 100, 100), nullptr, 1, nullptr, CCurve::kDrawCurve1);
    EXPECT_EQ(pad.getZeroLine(), 100);
    pad.setData(0, half.data(), 100);                     // the int form: the full height
    EXPECT_FLOAT_EQ(pad.getPoint(0, 3), -50.0f);
    pad.setData(0, half.data(), 100L);                    // the long form of the base: half
    EXPECT_FLOAT_EQ(pad.getPoint(0, 3), -25.0f);

    curve.setDirty(false);
    curve.setFactor(1.0f);
    EXPECT_FALSE(curve.isDirty());
    curve.setFactor(2.0f);
    EXPECT_TRUE(curve.isDirty());
    curve.setCurveColor(1, kYellow);
    EXPECT_TRUE(curve.getCurveColor(1).sameColor(kYellow));
    EXPECT_TRUE(curve.getCurveColor(0).sameColor(kWhiteCColor));
}

TEST(Curve, DrawsCurvesOverTheZeroLine)
{
    Gui g;
    auto* curve = new CCurve(CRect(0, 0, 100, 100), g.editor, 1, nullptr, CCurve::kDrawCurve1 | CCurve::kDrawZeroLine);
    g.frame()->addView(curve);
    std::vector<float> half = filled(100, 0.5f);
    curve->setData(0, half.data(), 100);
    curve->draw(g.context());
    g.frame()->flushWindow();
    // Each point at the zero line + (offset + 0.5 without its fraction): 50 + int(-24.5) = 26.
    EXPECT_EQ(g.pixel(10, 26), rgba(kWhiteCColor));
    EXPECT_EQ(g.pixel(10, 25), rgba(kBlackCColor));
    EXPECT_EQ(g.pixel(10, 50), rgbaOf(180, 0, 0));   // the zero line in colour 2
    EXPECT_EQ(g.pixel(0, 40), rgba(kWhiteCColor));   // pinned: from the zero line up to the first point
    curve->setFactor(2.0f);
    curve->draw(g.context());
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(10, 1), rgba(kWhiteCColor));   // 50 + int(-50 + 0.5)

    // Without the zero line the curve starts at its first point; curve 1 covers curve 2.
    auto* two = new CCurve(CRect(100, 0, 200, 100), g.editor, 2, nullptr, CCurve::kDrawCurve1 | CCurve::kDrawCurve2);
    g.frame()->addView(two);
    two->setCurveColor(1, kYellow);
    std::vector<float> low = filled(100, -0.5f);
    two->setData(0, half.data(), 100);
    two->setData(1, low.data(), 100);
    two->draw(g.context());
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(110, 26), rgba(kWhiteCColor));
    EXPECT_EQ(g.pixel(110, 75), rgba(kYellow));       // 50 + int(25.5)
    EXPECT_EQ(g.pixel(100, 50), rgba(kBlackCColor));  // no zero line
}

TEST(Curve, BackgroundIsDrawnFromTheBuildsOffset)
{
    Gui g;
    CBitmap* bitmap = placeBitmap(200, 100);
    auto* curve = new CCurve(CRect(20, 10, 60, 40), g.editor, 1, bitmap, 0);
    auto* pad = new CMyCurve(CRect(120, 10, 160, 40), g.editor, 2, bitmap, 0);
    bitmap->forget();
    g.frame()->addView(curve);
    g.frame()->addView(pad);
    curve->draw(g.context());
    pad->draw(g.context());
    g.frame()->flushWindow();
    // The newer curve shows the part of the background under it, the older build and the pad
    // the background's corner.
    EXPECT_EQ(g.pixel(20, 10), kZovCurveOld ? rgbaOf(0, 0, 7) : rgbaOf(20, 10, 7));
    EXPECT_EQ(g.pixel(120, 10), rgbaOf(0, 0, 7));
}

namespace {
struct Drag {
    int32_t modifiers;
    float x, y;
};
}

TEST(Curve, DragMovesTheValuesWithItsLocks)
{
    // 50 pixels right and 20 up on a 100 x 100 pad.
    const Drag drags[] = {
        {0, 0.5f, 0.2f},
        {kZovModShift, 0.5f / 3, 0.2f / 3},
        {kZovModOption, 0.0f, 0.2f},    // Option holds X
        {kZovModCommand, 0.5f, 0.0f},   // Command holds Y
    };
    for (const Drag& d : drags) {
        Gui g;
        auto* curve = new CCurve(CRect(20, 0, 120, 100), g.editor, 9, nullptr, CCurve::kDrawCurve1);
        g.frame()->addView(curve);
        g.at(30, 50, kZovButtonLeft, d.modifiers);
        g.then(55, 40, kZovButtonLeft, d.modifiers);
        g.then(80, 30, kZovButtonLeft, d.modifiers);
        g.then(80, 30, 0, d.modifiers);
        g.click();
        EXPECT_NEAR(curve->getValueX(), d.x, 1e-5) << d.modifiers;
        EXPECT_NEAR(curve->getValueY(), d.y, 1e-5) << d.modifiers;
        EXPECT_EQ(g.editor->changes.size(), 2u) << d.modifiers;
    }
    // The values stay within 0..1.
    Gui g;
    auto* curve = new CCurve(CRect(20, 0, 120, 100), g.editor, 9, nullptr, CCurve::kDrawCurve1);
    g.frame()->addView(curve);
    g.at(30, 50);
    g.then(-300, 400);
    g.then(-300, 400, 0);
    g.click();
    EXPECT_EQ(curve->getValueX(), 0.0f);
    EXPECT_EQ(curve->getValueY(), 0.0f);
}

TEST(Curve, DragAnnouncesItsGesture)
{
    Gui g;
    auto* curve = new CCurve(CRect(20, 0, 120, 100), g.editor, 9, nullptr, CCurve::kDrawCurve1);
    g.frame()->addView(curve);
    auto drag = [&g] {
        g.p.host.calls.clear();
        g.at(30, 50);
        g.then(40, 50);
        g.then(40, 50, 0);
        g.click();
        return g.gestures();
    };
#if defined(ZOV_FRAMEWORK_OLD) || defined(ZOV_CURVE_OLD)
    // The older build frames the drag with the control's own tag.
    EXPECT_EQ(drag(), (std::vector<std::string>{"begin 9", "automate 9", "end 9"}));
#else
    EXPECT_EQ(drag(), (std::vector<std::string>{"automate 9"}));   // no tags: no gesture
    curve->setTags(3, -1);
    EXPECT_EQ(drag(), (std::vector<std::string>{"begin 3", "automate 9", "end 3"}));
    curve->setTags(3, 5);
    EXPECT_EQ(drag(), (std::vector<std::string>{"begin 3", "begin 5", "automate 9", "end 3", "end 5"}));
#endif
}

TEST(Bar, GrowsFromTheCentreWithItsGradient)
{
    Gui g;
    auto* bar = new CBar(CRect(0, 0, 100, 10), g.editor, 4, nullptr);
    g.frame()->addView(bar);
    bar->setBarColor(kYellow);   // kept, not drawn
    EXPECT_TRUE(bar->getBarColor().sameColor(kYellow));
    bar->setValue(0.0f);
    bar->draw(g.context());
    g.frame()->flushWindow();
    // Value 0: the 20-pixel core, columns 40..59.
    EXPECT_EQ(g.pixel(39, 5), rgba(kBlackCColor));
    EXPECT_EQ(g.pixel(60, 5), rgba(kBlackCColor));
    EXPECT_EQ(g.pixel(45, 5), rgbaOf(145 - 90, 227 - 90, 238 - 90));   // k = 45 / 50 * 100
    EXPECT_EQ(g.pixel(55, 5), rgbaOf(56 - 25, 127 - 25, 177 - 25));    // k = (60 - 55) / 10 * 50
    EXPECT_EQ(g.pixel(50, 5), rgbaOf(56 - 50, 127 - 50, 177 - 50));    // the centre column is the right side's
    // Softened ends: the outermost columns two pixels short, the next ones one.
    EXPECT_EQ(g.pixel(40, 1), rgba(kBlackCColor));
    EXPECT_NE(g.pixel(40, 2), rgba(kBlackCColor));
    EXPECT_EQ(g.pixel(41, 0), rgba(kBlackCColor));
    EXPECT_NE(g.pixel(41, 1), rgba(kBlackCColor));
    EXPECT_NE(g.pixel(42, 0), rgba(kBlackCColor));
    EXPECT_EQ(g.pixel(59, 1), rgba(kBlackCColor));
    EXPECT_NE(g.pixel(58, 1), rgba(kBlackCColor));

    bar->setValue(1.0f);
    bar->draw(g.context());
    g.frame()->flushWindow();
    for (int x : {0, 1, 20, 80, 99})
        EXPECT_NE(g.pixel(x, 5), rgba(kBlackCColor)) << x;   // the whole width
    EXPECT_EQ(g.pixel(0, 5), rgbaOf(145, 227, 238));          // k = 0 at the left end
}

TEST(Bar, DragSetsTheDistanceFromTheCentre)
{
    Gui g;
    auto* bar = new CBar(CRect(0, 0, 100, 10), g.editor, 4, nullptr);
    g.frame()->addView(bar);
    g.at(80, 5);
    g.then(80, 6);     // the same value: not told again
    g.then(120, 5);    // beyond the end: 1
    g.then(50, 5);     // the centre: 0
    g.then(50, 5, 0);
    g.click();
    std::vector<float> values;
    for (const Change& c : g.editor->changes)
        values.push_back(c.value);
    EXPECT_EQ(values, (std::vector<float>{0.6f, 1.0f, 0.0f}));
    EXPECT_EQ(g.gestures(),
              (std::vector<std::string>{"begin 4", "automate 4", "automate 4", "automate 4", "end 4"}));
}
