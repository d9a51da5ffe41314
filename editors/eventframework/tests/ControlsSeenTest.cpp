// The time fields and bar range controls as a window shows them in test-font mode: the
// places the drawing rules give (text offsets, the highlighted segment's span, the bar's
// end and its beat lines, the disabled colours) read from the capture, then the whole
// window against its golden.

#include "editors/eventframework/PBarRange.h"
#include "editors/eventframework/TTimeControl.h"
#include "editors/eventframework/tests/ControlScene.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ControlsSeen : public WindowTest {};

TEST_F(ControlsSeen, TimeFieldsAndBarRangesWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window =
        open<UDocWindow>(URect(40, 60, 40 + kControlSceneWidth, 60 + kControlSceneHeight), "controls");
    ControlScene scene(window);
    run();
    scene.highlight();
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    auto at = [&](const URect& frame, int x, int y) {
        return capture.color(content.left - structure.left + frame.left + x, content.top - structure.top + frame.top + y)
            .packed();
    };

    // The highlighted field (unframed, left-aligned: text at 0) inverts "02" after "0003."
    // over its whole height.
    {
        const UFont font = scene.highlighted->getEffectiveFont();
        const int32_t left = measureTextWidth(font, "0003."), right = measureTextWidth(font, "0003.02");
        const int32_t bottom = kHighlightFieldFrame.getHeight() - 1;
        const uint32_t background = at(kHighlightFieldFrame, kHighlightFieldFrame.getWidth() - 2, 0);
        for (int32_t y : {0, bottom}) {
            EXPECT_EQ(at(kHighlightFieldFrame, left - 1, y), background);
            EXPECT_EQ(at(kHighlightFieldFrame, left, y), background ^ 0xFFFFFFu);
            EXPECT_EQ(at(kHighlightFieldFrame, right - 1, y), background ^ 0xFFFFFFu);
            EXPECT_EQ(at(kHighlightFieldFrame, right, y), background);
        }
    }
    // The framed bar range: its content 2 pixels in on every side, the bar (a bar of 1920
    // ticks, 480 of them) over the first quarter of the width left of the menu, lines at
    // R.right / 16 with every fourth black.
    {
        const URect& f = kBarRangeFrame;
        const int32_t barWidth = f.getWidth() - 4 - scene.barRange->getMenuWidth();
        const int32_t x2 = int32_t(float(barWidth) * 0.25f);
        const float step = float(barWidth) / 16.0f;
        const int32_t row = 2 + (f.getHeight() - 4) / 2;
        EXPECT_EQ(at(f, 2, row), UColor::getNamedRGB(UColor::kBlack)); // the frame of R
        EXPECT_EQ(at(f, 2 + x2 - 1, row), UColor::getNamedRGB(UColor::kBlue));
        EXPECT_EQ(at(f, 2 + x2 + 1, row), UColor::getNamedRGB(UColor::kGray20));
        for (int i = 1; i < 16; ++i) {
            const int32_t x = 2 + int32_t(float(i) * step);
            EXPECT_EQ(at(f, x, row), UColor::getNamedRGB(i % 4 == 0 ? UColor::kBlack : UColor::kGray70)) << i;
        }
    }
    // The disabled bar range: Gray 50 bar, Gray 70 frame and lines.
    {
        const URect& f = kQuietBarRangeFrame;
        const int32_t row = f.getHeight() / 2;
        EXPECT_EQ(at(f, 3, row), UColor::getNamedRGB(UColor::kGray50));
        EXPECT_EQ(at(f, 0, row), UColor::getNamedRGB(UColor::kGray70));
        EXPECT_EQ(at(f, 24, row), UColor::getNamedRGB(UColor::kGray70));
        EXPECT_EQ(at(f, 61, row), UColor::getNamedRGB(UColor::kGray20));
    }
    expectGolden(capture, LUMETRA_EVENTFRAMEWORK_TEST_DATA, "controls-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
