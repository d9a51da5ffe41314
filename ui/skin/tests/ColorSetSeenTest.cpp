// The colour set editor's views as a window shows them: a names grid of 30 colours, the hue
// wheel and the lightness bar with their markers, and the editor dialog while it runs, in
// headless window server windows in test-font mode. The geometry is probed from the
// capture, the wheel is compared with a map painted from its mapping, and the whole
// windows with checked-in goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UDialog.h"
#include "ui/draw/UColor.h"
#include "ui/skin/tests/ColorSetScene.h"
#include "ui/skin/tests/ColorSetTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

const std::string kGoldens = std::string(LUMETRA_SOURCE_DIR) + "/ui/skin/tests/data";

// The hue and saturation of a pixel of a wheel of width w, written out from the mapping:
// the angle from straight up, counter-clockwise, with the mapping's own constants.
void wheelAt(int w, int h, int x, int y, int& hue, int& sat, bool& inside)
{
    const int ux = w / 2 - x, uy = h / 2 - y;
    double a = 0, d = 0;
    if (uy == 0) {
        a = ux > 0 ? 1.570796325 : 4.712388975;
        d = std::abs(ux);
    } else if (ux == 0) {
        a = uy < 0 ? 3.14159265 : 0.0;
        d = std::abs(uy);
    } else {
        d = std::sqrt(double(ux * ux + uy * uy));
        if (ux > 0 && uy > 0)
            a = std::asin(ux / d);
        else if (ux > 0)
            a = 1.570796325 + std::asin(-uy / d);
        else if (uy < 0)
            a = 3.14159265 + std::asin(-ux / d);
        else
            a = 6.2831853 - std::asin(-ux / d);
    }
    const double r = w * 0.5;
    inside = d <= r;
    hue = int(a / 6.2831853 * 255.0);
    sat = int(std::min(d, r) / r * 255.0);
}

// A wheel of w x h over `behind`, with its 11 x 11 crosshair centred at the marker of the
// pair.
raster::PixelMap paintWheel(int w, int h, uint32_t behind, int hue, int sat)
{
    raster::PixelMap map(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int ph = 0, ps = 0;
            bool inside = false;
            wheelAt(w, h, x, y, ph, ps, inside);
            UColor c;
            c.setHLS(ph, 130, ps);
            map.setValue(x, y, 0xFF000000u | (inside ? c.getRGB() : behind));
        }
    const double t = hue / 255.0 * 6.2831853, r = sat / 255.0 * (w / 2);
    const int mx = w / 2 - int(r * std::sin(t)), my = h / 2 - int(r * std::cos(t));
    const int x0 = mx - 5, y0 = my - 5, half = 5, quarter = 11 / 4 + 1;
    auto bar = [&](int l, int t0, int rr, int b) {
        for (int y = t0; y < b; ++y)
            for (int x = l; x < rr; ++x)
                map.setValue(x, y, 0xFF000000u);
    };
    bar(x0 + half, y0, x0 + half + 2, y0 + quarter);
    bar(x0, y0 + half, x0 + quarter, y0 + half + 2);
    bar(x0 + half, y0 + quarter + half, x0 + half + 2, y0 + 11);
    bar(x0 + quarter + half, y0 + half, x0 + 11, y0 + half + 2);
    return map;
}

raster::PixelMap cut(const raster::PixelMap& from, int left, int top, int width, int height)
{
    raster::PixelMap out(width, height, 32);
    raster::copyBits(from, out, raster::rect(left, top, left + width, top + height), out.bounds(),
                     raster::CopyMode::SrcCopy);
    return out;
}

class ColorSetSeen : public ColorSetTest {
protected:
    ColorSetSeen() { addColorSetSkin(); }
    // The content of a window as the server shows it.
    raster::PixelMap contentOf(UWindow* w, int width, int height)
    {
        host.server().flush();
        auto* shown = static_cast<ui::Window*>(w->getWindowRef());
        const raster::PixelMap capture = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        return cut(capture, content.left - structure.left, content.top - structure.top, width, height);
    }
};

TEST_F(ColorSetSeen, TheNamesGridTheWheelAndTheBarShowWhereTheirRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* shown = open<UDocWindow>(URect(40, 60, 40 + kGridSceneWidth, 60 + kGridSceneHeight), "grid");
    ColorGridScene scene(shown);
    shown->invalidateAll();
    run();
    const raster::PixelMap inside = contentOf(shown, kGridSceneWidth, kGridSceneHeight);
    auto at = [&](int x, int y) { return inside.color(x, y).packed() & 0xFFFFFF; };

    // Three columns 130 apart, rows 24 apart; each cell's colour inside its bevel.
    for (int n : {0, 1, 2, 3, 17, 29}) {
        const int x = kSceneGridRect.left + (n % 3) * 130, y = kSceneGridRect.top + (n / 3) * 24;
        EXPECT_EQ(at(x + 11, y + 11), testColor(n)) << n;
        EXPECT_EQ(at(x + 3, y + 3), testColor(n)) << n;
        EXPECT_NE(at(x + 2, y + 2), testColor(n)) << n;
    }
    // The wheel against its mapping, with the crosshair at the pair's marker.
    const uint32_t behind = at(kSceneWheelRect.left - 2, kSceneWheelRect.top + 2);
    const raster::PixelMap wheel =
        cut(inside, kSceneWheelRect.left, kSceneWheelRect.top, kSceneWheelRect.getWidth(), kSceneWheelRect.getHeight());
    expectGolden(wheel, paintWheel(101, 101, behind, kSceneHue, kSceneSat), "hue-wheel-mapping", 0);
    // The bar: the gradient in its left half, the red marker at the lightness's row.
    for (int y : {0, 30, 99}) {
        UColor c;
        c.setHLS(kSceneHue, int(255.0 * (1.0 - y / 100.0)), kSceneSat);
        EXPECT_EQ(at(kSceneBarRect.left, kSceneBarRect.top + y), c.getRGB()) << y;
        EXPECT_EQ(at(kSceneBarRect.left + 9, kSceneBarRect.top + y), c.getRGB()) << y;
    }
    const int row = 100 - int(kSceneLum / 255.0 * 100);
    const uint32_t red = UColor::getNamedRGB(UColor::kRed);
    EXPECT_EQ(at(kSceneBarRect.left + 10, kSceneBarRect.top + row), red);
    EXPECT_EQ(at(kSceneBarRect.left + 19, kSceneBarRect.top + row + 1), red);
    EXPECT_NE(at(kSceneBarRect.left + 15, kSceneBarRect.top + row + 2), red);
    expectGolden(inside, kGoldens, "color-grid-seen", 0);
}

TEST_F(ColorSetSeen, TheEditorShowsItsGridsWheelBarAndChosenColour)
{
    ASSERT_TRUE(raster::testFontMode());
    raster::Rect structure{}, content{};
    const raster::PixelMap shown = showEditor([&](UView* dialog) {
        host.server().flush();
        auto* server = static_cast<ui::Window*>(static_cast<UWindow*>(dialog)->getWindowRef());
        structure = server->structureRect();
        content = server->contentRect();
        return host.server().captureWindow(server);
    });
    // The description sits at the content's origin; the dialog adds a margin right and below.
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    ASSERT_EQ(shown.width(), structure.width());
    EXPECT_EQ(content.width(), kEditorWidth + 8);
    EXPECT_EQ(content.height(), kEditorHeight + 48);
    auto at = [&](int x, int y) { return shown.color(ox + x, oy + y).packed() & 0xFFFFFF; };
    // The chosen colour inside its cell's bevel.
    EXPECT_EQ(at(kChosenRect.left + 20, kChosenRect.top + 20), kEditorSceneColor);
    // The basic colours: the standard set, ten columns of 26 pixels.
    EXPECT_EQ(at(kBasicRect.left + 11, kBasicRect.top + 11), UColor::getNamedRGB(0));
    EXPECT_EQ(at(kBasicRect.left + 2 * 26 + 11, kBasicRect.top + 1 * 26 + 11), UColor::getNamedRGB(12));
    // The custom colours: the working copy.
    EXPECT_EQ(at(kCustomRect.left + 5 * 26 + 11, kCustomRect.top + 11), testColor(5));
    // The wheel's marker where the chosen colour's hue and saturation put it.
    int32_t h = 0, l = 0, s = 0;
    UColor(kEditorSceneColor).getHLS(h, l, s);
    const double t = h / 255.0 * 6.2831853, r = s / 255.0 * 50;
    const int mx = 50 - int(r * std::sin(t)), my = 50 - int(r * std::cos(t));
    EXPECT_EQ(at(kWheelRect.left + mx, kWheelRect.top + my - 5), 0u);
    EXPECT_EQ(at(kWheelRect.left + mx - 5, kWheelRect.top + my), 0u);
    // The bar's marker at the colour's lightness.
    const int row = std::min(100 - int(l / 255.0 * 100), 98);
    EXPECT_EQ(at(kBarRect.left + 12, kBarRect.top + row), UColor::getNamedRGB(UColor::kRed));
    expectGolden(shown, kGoldens, "color-editor-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
