// The tempo curve as a window shows it, against a map the test paints from the geometry:
// the backdrop, each tempo grid row, the time grid, then each segment (a jump as a step, a
// ramp as a straight line on a tick axis) and its handle, one after another.
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/mastertrack/tests/TempoCurveScene.h"
#include "mixer/ui/tests/WindowContent.h"
#include "model/MModelServices.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "transport/TGTransport.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

struct Point {
    int32_t x, bpm, kind;
};
// The scene's events: (column, BPM, how the curve arrives at it).
const Point kPoints[] = {{0, 120, 0}, {40, 60, 0}, {80, 240, 1}};

class CurveRule : public UView {
public:
    CurveRule(const URect& frame, PTimeScale* scale) : UView(frame, nullptr), scale_(scale) {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        const int32_t w = getWidth(), h = getHeight();
        const URect all(0, 0, w, h);
        port.setBrush(UBrush(18));
        port.fillRect(all);
        // No tempo ruler: a grid row every 10 BPM, each a multiple of 10.
        for (int32_t i = 1; i < 30; ++i) {
            port.setPen(UPen(7));
            port.moveTo(UPoint(0, h * i / 30));
            port.lineTo(UPoint(w, h * i / 30));
        }
        scale_->drawGrid(port, all, 1);
        auto row = [h](int32_t bpm) { return int32_t(h - bpm * h / 300.0); };
        const int32_t n = int32_t(std::size(kPoints));
        for (int32_t i = 0; i < n; ++i) {
            const Point& p = kPoints[i];
            const Point* next = i + 1 < n ? &kPoints[i + 1] : nullptr;
            const int32_t e = (next ? next->x : w) + 1;
            UPen pen(next && next->kind == 1 ? 17 : 18);
            pen.width = 2;
            port.setPen(pen);
            port.moveTo(UPoint(p.x, row(p.bpm)));
            if (next && next->kind == 1) {
                port.lineTo(UPoint(e, row(next->bpm)));
            } else {
                port.lineTo(UPoint(e, row(p.bpm)));
                if (next)
                    port.lineTo(UPoint(e, row(next->bpm)));
            }
            const URect handle(p.x - 4, row(p.bpm) - 4, p.x + 4, row(p.bpm) + 4);
            port.setBrush(UBrush(20));
            port.fillRect(handle);
            MEventImageScheme::getScheme().drawBevel(port, handle);
        }
    }

private:
    PTimeScale* scale_;
};

class TempoCurveSeen : public WindowTest {
protected:
    TempoCurveSeen() { TGTransport::resetForTesting(); }
    ~TempoCurveSeen() override { MModelServices::resetForTesting(); }
};

TEST_F(TempoCurveSeen, AJumpAndARampShowWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    TempoCurveScene scene;
    UDocWindow* seen = open<UDocWindow>(kCurveWindowFrame, "curve");
    seen->addChild(scene.makeViewer());
    UDocWindow* rule = open<UDocWindow>(kCurveWindowFrame, "rule");
    rule->addChild(new CurveRule(kCurveFrame, scene.scale));
    seen->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = windowContent(host, seen);
    const raster::PixelMap expected = windowContent(host, rule);
    // The ramp's middle (column 60, 150 BPM at row 50) is in the ramp colour.
    EXPECT_EQ(shown.color(kCurveFrame.left + 60, kCurveFrame.top + 50).packed(), UColor::getNamedRGB(17));
    // The second handle's inside (column 40, row 80).
    EXPECT_EQ(shown.color(kCurveFrame.left + 40, kCurveFrame.top + 80).packed(), UColor::getNamedRGB(20));
    expectGolden(shown, expected, "tempo-curve-rule", 0);
    seen->close();
    rule->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
