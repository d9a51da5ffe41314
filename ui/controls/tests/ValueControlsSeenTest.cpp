// The value controls as a window shows them: a headless window server window in test-font
// mode, compared with a checked-in golden, with the thumbs, the end-zone triangles, the
// knob pointers and the value bars placed by the drawing formulas read from the capture.
#include <gtest/gtest.h>

#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/tests/ValueControlScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

uint32_t pack(const UColor& c) { return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8); }

class ValueControlsSeen : public WindowTest {};

TEST_F(ValueControlsSeen, TheWindowShowsSlidersKnobsAndValueBarsWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kValueSceneWidth, 60 + kValueSceneHeight), "values");
    buildValueControlScene(window);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };
    UScheme& scheme = controlScheme(*window);
    const uint32_t track = pack(scheme.getColor(13));

    // Thumbs: T = 16 across (travel 84, left floor(84 × 0.25) = 21); T = 10 up (travel 90,
    // top floor(90 − 90 × 0.75) = 22); with end zones travel 100 − 10 − 24 = 66 and top
    // floor(66 − 33) + 12 = 45. Probed along an edge away from the groove.
    {
        const URect& f = kAcrossSliderFrame;
        EXPECT_EQ(at(f.left + 20, f.top + 2), track);
        EXPECT_NE(at(f.left + 21, f.top + 2), track);
        EXPECT_NE(at(f.left + 36, f.top + 2), track);
        EXPECT_EQ(at(f.left + 37, f.top + 2), track);
    }
    for (const auto& [f, top] : {std::pair{kUpSliderFrame, 22}, std::pair{kZonedSliderFrame, 45}}) {
        EXPECT_EQ(at(f.left + 2, f.top + top - 1), track) << top;
        EXPECT_NE(at(f.left + 2, f.top + top), track) << top;
        EXPECT_NE(at(f.left + 2, f.top + top + 9), track) << top;
        EXPECT_EQ(at(f.left + 2, f.top + top + 10), track) << top;
    }
    // End-zone triangles of side 20 / 5 = 4 in black, their 8-pixel boxes centred and a
    // pixel left: the start one's apex 3 pixels below the top, the far one's 4 above the
    // bottom.
    {
        const URect& f = kZonedSliderFrame;
        EXPECT_EQ(at(f.left + 9, f.top + 3), 0x000000u);
        EXPECT_NE(at(f.left + 9, f.top + 2), 0x000000u);
        EXPECT_EQ(at(f.left + 5, f.top + 7), 0x000000u);
        EXPECT_EQ(at(f.left + 13, f.top + 7), 0x000000u);
        EXPECT_EQ(at(f.left + 9, f.bottom - 4), 0x000000u);
        EXPECT_NE(at(f.left + 9, f.bottom - 3), 0x000000u);
        EXPECT_EQ(at(f.left + 5, f.bottom - 8), 0x000000u);
    }
    // Knobs of radius 20: the white pointer from (p.x, p.y − 1) to the centre (20, 19),
    // its shadow in named colour 9 from (p.x − 1, p.y); p = (5, 34), (19, 0), (34, 34).
    {
        const uint32_t white = 0xFFFFFF, shadow = pack(UColor(9));
        const UPoint points[3] = {UPoint(5, 34), UPoint(19, 0), UPoint(34, 34)};
        for (int i = 0; i < 3; ++i) {
            const URect& f = kKnobFrames[i];
            const UPoint& p = points[i];
            EXPECT_EQ(at(f.left + 20, f.top + 19), white) << i;
            if (p.y > 0) {
                EXPECT_EQ(at(f.left + p.x, f.top + p.y - 1), white) << i;
            }
            EXPECT_EQ(at(f.left + p.x - 1, f.top + p.y), shadow) << i;
        }
        // The disc inside its pen-6 ring takes brush 0.
        EXPECT_EQ(at(kKnobFrames[1].left + 30, kKnobFrames[1].top + 30), pack(scheme.getBrush(0).getColor()));
    }
    // Value bars: the plain box's strip under its 46-pixel text box (inside 43, w = 40, at
    // 50 p = 21): lit 0 .. 20, the marker 21 .. 23. The LED box's text box is 53 wide
    // (inside 50, w = 47, at 75 p = trunc(35.25) + 1 = 36), bipolar: lit from the centre
    // 23 to 35, the marker 36 .. 38.
    {
        const uint32_t lit = pack(UColor(int(UColor::kGreen)));
        const int px = kPlainBoxFrame.left + 1, py = kPlainBoxFrame.top + 22;
        EXPECT_EQ(at(px + 0, py), lit);
        EXPECT_EQ(at(px + 20, py), lit);
        EXPECT_EQ(at(px + 21, py), UValueBox::kBarMarker);
        EXPECT_EQ(at(px + 23, py), UValueBox::kBarMarker);
        EXPECT_EQ(at(px + 24, py), UValueBox::kBarBack);
        const int lx = kLedBoxFrame.left + 1, ly = kLedBoxFrame.top + 22;
        EXPECT_EQ(at(lx + 22, ly), UValueBox::kBarBack);
        EXPECT_EQ(at(lx + 23, ly), lit);
        EXPECT_EQ(at(lx + 35, ly), lit);
        EXPECT_EQ(at(lx + 36, ly), UValueBox::kBarMarker);
        EXPECT_EQ(at(lx + 39, ly), UValueBox::kBarBack);
        // The arrows: the up triangle's tip one pixel above the middle of the upper half of
        // the column (left edge bounds right + 3, 10 wide, 25 high with the bar).
        const int cx = kPlainBoxFrame.left + 46 + 3 + 5;
        const int tip = kPlainBoxFrame.top + 12 / 2 - 1;
        EXPECT_EQ(at(cx, tip), 0x000000u);
        EXPECT_EQ(at(cx - 2, tip + 2), 0x000000u);
        EXPECT_EQ(at(cx + 2, tip + 2), 0x000000u);
        EXPECT_NE(at(cx - 1, tip), 0x000000u);
        // The LED look's text box takes the LED brush.
        EXPECT_EQ(at(kLedBoxFrame.left + 1, kLedBoxFrame.top + 1),
                  pack(scheme.getBrush(SchemeElement::kDataFieldLedBack).getColor()));
    }
    expectGolden(capture, LUMETRA_CONTROLS_TEST_DATA, "value-controls-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
