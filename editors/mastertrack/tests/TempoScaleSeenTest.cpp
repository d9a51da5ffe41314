// The tempo ruler as a window shows it in test-font mode, against a map the test paints from
// the tick rows: each tick's line alone at its row in its colour, then each label at its
// place, its shadow first.
#include "editors/mastertrack/PTempoScale.h"
#include "editors/mastertrack/tests/TempoScaleScene.h"
#include "mixer/ui/tests/WindowContent.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Shows the real ruler and a hand-painted rule in two windows of equal size and compares their
// contents. The rule gets its step from the real ruler, so the image comparison checks the drawing
// at that step, and a separate expectation pins the step itself. Both windows have to be painted
// by run() before their contents are taken.
const URect& kWindowFrame = kRulerWindowFrame;
const URect& kScaleFrame = kRulerFrame;

// Fills the whole window content rather than the ruler's frame, so each coordinate is offset by
// the frame's corner.
class RulerRule : public UView {
public:
    RulerRule(const URect& frame, int32_t step) : UView(frame, nullptr), step_(step) {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        UFont text = controlScheme(*this).getFont(PTempoScale::kFont);
        text.setColor(UColor(PTempoScale::kTextColor));
        UFont shadow = text;
        shadow.setColor(UColor(PTempoScale::kShadowColor));
        port.setFont(text);
        URect sample;
        port.getTextBounds("100", sample);
        // Step 30 gives 10 ticks, labelled 300 down to 30; 0 gets no tick.
        const int32_t w = kScaleFrame.getWidth(), h = kScaleFrame.getHeight(), n = 300 / step_;
        const int32_t x0 = kScaleFrame.left, y0 = kScaleFrame.top;
        // A shadow's rectangle ends one pixel right of the ruler, and this clip cuts it off there.
        port.setClipRect(kScaleFrame);
        for (int32_t i = 0; i < n; ++i) {
            // Multiplying before dividing keeps rounding from adding up down the ruler. Tick 3 of
            // 10 over 300 pixels lies 90 below the top, at row 100 here.
            const int32_t y = y0 + i * h / n;
            port.setPen(UPen((300 - i * step_) % 10 == 0 ? 9 : 7));
            port.moveTo(UPoint(x0, y));
            port.lineTo(UPoint(x0 + w, y));
        }
        // Labels wait for a second pass so that no later tick's line is drawn over a label or its
        // shadow.
        if (h / n >= sample.getHeight())
            for (int32_t i = 0; i < n; ++i) {
                const std::string label = std::to_string(300 - i * step_);
                const int32_t y = y0 + i * h / n;
                port.setFont(shadow);
                port.drawTextInRect(label.c_str(), URect(x0 + 3, y + 3, x0 + w + 1, y + 3 + sample.getHeight()), 18, 2);
                port.setFont(text);
                port.drawTextInRect(label.c_str(), URect(x0 + 2, y + 2, x0 + w, y + 2 + sample.getHeight()), 18, 2);
            }
        port.setClipRect(URect(0, 0, getWidth(), getHeight()));
    }

private:
    int32_t step_;
};

class TempoScaleSeen : public WindowTest {};

TEST_F(TempoScaleSeen, TheRulerShowsItsTicksAndLabelsWhereTheRulesPutThem)
{
    // Label height and glyph pixels depend on the font, so the mode is checked before anything is
    // painted.
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* seen = open<UDocWindow>(kWindowFrame, "ruler");
    auto* scale = new PTempoScale(kScaleFrame);
    seen->addChild(scale);
    const int32_t step = scale->getStep();
    UDocWindow* rule = open<UDocWindow>(kWindowFrame, "rule");
    rule->addChild(new RulerRule(URect(0, 0, kWindowFrame.getWidth(), kWindowFrame.getHeight()), step));
    seen->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = windowContent(host, seen);
    const raster::PixelMap expected = windowContent(host, rule);
    // 300 pixels: p = 1, below every label height, so the step is 30 and every line major.
    EXPECT_EQ(step, 30);
    // Column 24 is the ruler's last, so these two points also show that the lines of ticks 270 and
    // 30 span its full width.
    EXPECT_EQ(shown.color(kScaleFrame.left + 24, kScaleFrame.top + 30).packed(), UColor::getNamedRGB(9));
    EXPECT_EQ(shown.color(kScaleFrame.left + 24, kScaleFrame.top + 270).packed(), UColor::getNamedRGB(9));
    expectGolden(shown, expected, "tempo-scale-rule", 0);

    seen->close();
    rule->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
