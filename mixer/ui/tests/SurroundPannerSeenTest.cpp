// Both forms of the surround panner's view as a window shows them, against a map the test
// paints from the rules: the field at the view's place, the dot at the pad's handle square,
// the pad inset 10 pixels (small 1) with the dot's width as its handle size, the handle's
// left at int(x × (pad width − dot width)) and its top at int(y × (pad height − dot height)).
#include "mixer/ui/tests/SurroundPannerScene.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "mixer/ui/tests/WindowContent.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kPlainCopy = 4;
constexpr int32_t kTransparentCopy = 3;

// The two fields and their dots, placed by the rules.
class PannerRule : public UView {
public:
    PannerRule(const URect& frame, const SurroundPannerScene& scene) : UView(frame, nullptr), scene_(scene) {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        place(port, scene_.largeAt, "bmSurround", "bmSurroundDot", 10, 0);
        place(port, scene_.smallAt, "bmSurroundSmall", "bmSmallDot", 1, 1);
    }

private:
    void place(UDrawPort& port, const UPoint& at, const char* field, const char* dot, int32_t inset, int32_t form)
    {
        UBitmap* f = SurroundPannerScene::art(field);
        UBitmap* d = SurroundPannerScene::art(dot);
        port.drawBitmapAt(f, at, kPlainCopy);
        const int32_t padW = f->getWidth() - 2 * inset, padH = f->getHeight() - 2 * inset, h = d->getWidth();
        const float nx = float(scene_.values[2 * form]) / 32767.0f, ny = float(scene_.values[2 * form + 1]) / 32767.0f;
        port.drawBitmapAt(d, UPoint(at.x + inset + int32_t(nx * float(padW - h)), at.y + inset + int32_t(ny * float(padH - h))), kTransparentCopy);
    }
    const SurroundPannerScene& scene_;
};

class SurroundPannerSeen : public WindowTest {
protected:
    raster::PixelMap contentOf(UDocWindow* window) { return windowContent(host, window); }
};

TEST_F(SurroundPannerSeen, BothFormsShowTheFieldAndTheDotWhereTheRulesPutThem)
{
    SurroundPannerScene scene;
    const URect frame = kSurroundWindowFrame;
    UDocWindow* seen = open<UDocWindow>(frame, "panner");
    scene.show(seen);
    UDocWindow* rule = open<UDocWindow>(frame, "rule");
    rule->addChild(new PannerRule(URect(0, 0, frame.getWidth(), frame.getHeight()), scene));
    seen->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(seen);
    const raster::PixelMap expected = contentOf(rule);
    // The large dot sits at the pad's x 0.75, y 1: (4 + 10 + 222, 8 + 10 + 250).
    EXPECT_EQ(expected.color(4 + 10 + 222 + 5, 8 + 10 + 250 + 5).packed(), raster::Rgb::from8(230, 180, 20).packed());
    // The small dot at x 0.25, y 0.5 of its 58 × 48 pad: (340 + 1 + 13, 8 + 1 + 21).
    EXPECT_EQ(shown.color(340 + 1 + 13 + 1, 8 + 1 + 21 + 1).packed(), raster::Rgb::from8(220, 30, 30).packed());
    expectGolden(shown, expected, "surround-panner-rule", 0);
    seen->close();
    rule->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
