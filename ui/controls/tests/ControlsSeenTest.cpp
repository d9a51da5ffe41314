// The controls as a window shows them: a headless window server window in test-font mode,
// compared with a checked-in golden, and the geometry of the drawing rules read from the
// capture itself, so that the golden cannot carry a wrong drawing.
#include <gtest/gtest.h>

#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/tests/ControlScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ControlsSeen : public WindowTest {};

TEST_F(ControlsSeen, TheWindowShowsTheControlsAsTheRulesDrawThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window =
        open<UDocWindow>(URect(40, 60, 40 + kControlSceneWidth, 60 + kControlSceneHeight), "controls");
    buildControlScene(window);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };

    // The plain option menu's arrow button: the text box ends 12 px before the right edge,
    // the released button is one pixel narrower, the glyph's centre is (left + w / 2 - 1,
    // h / 2) and its rows run 6, 4 and 2 pixels wide.
    {
        const URect f = kPlainMenuFrame;
        const int left = f.left + f.getWidth() - 12, right = f.right - 1;
        const int cx = left + (right - left) / 2 - 1, cy = f.top + f.getHeight() / 2;
        for (int dx = -2; dx <= 3; ++dx)
            EXPECT_EQ(at(cx + dx, cy - 1), 0x000000u) << dx;
        for (int dx = -1; dx <= 2; ++dx)
            EXPECT_EQ(at(cx + dx, cy), 0x000000u) << dx;
        EXPECT_EQ(at(cx, cy + 1), 0x000000u);
        EXPECT_EQ(at(cx + 1, cy + 1), 0x000000u);
        EXPECT_NE(at(cx - 1, cy + 1), 0x000000u);
        EXPECT_NE(at(cx + 2, cy + 1), 0x000000u);
    }
    // The four glyphs of the glyph area: left, right, up, down around each 20 × 20 cell's
    // centre (9, 10).
    {
        const int x0 = kGlyphArea.left, y0 = kGlyphArea.top;
        EXPECT_EQ(at(x0 + 9 + 1, y0 + 10 - 3), 0x000000u); // left: the long column at +1
        EXPECT_NE(at(x0 + 9 - 1, y0 + 10 - 3), 0x000000u);
        EXPECT_EQ(at(x0 + 20 + 9 - 1, y0 + 10 + 2), 0x000000u); // right: the long column at -1
        EXPECT_EQ(at(x0 + 40 + 9 - 3, y0 + 10 + 1), 0x000000u); // up: the long row at +1
        EXPECT_EQ(at(x0 + 60 + 9 + 3, y0 + 10 - 1), 0x000000u); // down: the long row at -1
    }
    // A negative style fills the frame with its brush; the titled frame's client area starts
    // under the 12-pixel title.
    EXPECT_EQ(at(kFilledFrame.left, kFilledFrame.top), kFillRgb);
    EXPECT_EQ(at(kFilledFrame.right - 1, kFilledFrame.bottom - 1), kFillRgb);
    EXPECT_NE(at(kFilledFrame.right, kFilledFrame.bottom), kFillRgb);
    // The toggle that is off shows frame 0 of its strip, the one that is on frame 2; each
    // switch took one frame's size.
    for (int on = 0; on < 2; ++on) {
        const int x = kSwitchX + on * kSwitchStep;
        EXPECT_EQ(at(x, kSwitchY), stripGrey(2 * on));
        EXPECT_EQ(at(x + kStripWidth - 1, kSwitchY + kStripFrame - 1), stripGrey(2 * on));
        EXPECT_NE(at(x + kStripWidth, kSwitchY), stripGrey(2 * on));
        EXPECT_NE(at(x, kSwitchY + kStripFrame), stripGrey(2 * on));
    }
    expectGolden(capture, LUMETRA_CONTROLS_TEST_DATA, "controls-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
