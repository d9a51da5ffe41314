// The text controls as a window shows them: a headless window server window in test-font
// mode, compared with a checked-in golden, with the geometry of the drawing rules read from
// the capture itself (the editing line's box, the push buttons' rects and theme colours,
// the captions and the stepper triangles), so that the golden cannot carry a wrong drawing.
#include <gtest/gtest.h>

#include "platform/raster/Fonts.h"
#include "platform/raster/Theme.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/tests/TextControlScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kSelection = 0xB5D5FF;

class TextControlsSeen : public WindowTest {};

TEST_F(TextControlsSeen, TheWindowShowsFieldsButtonsAndSteppersAsTheRulesDrawThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kTextSceneWidth, 60 + kTextSceneHeight), "text");
    buildTextControlScene(window);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };

    // The editing field: one line as high as the font (the test font's ascent and descent
    // make its size), centred in the text box, a pixel lower unless the size is 12; the
    // whole centred text selected, each glyph a box one pixel narrower than its advance.
    {
        auto* field = dynamic_cast<UTextEdit*>(window->findViewAt(UPoint(kEditFieldFrame.left + 5, kEditFieldFrame.top + 5), true));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isEditing());
        const int32_t s = field->getEffectiveFont().size;
        const URect& b = field->getBounds();
        const int32_t boxLeft = kEditFieldFrame.left + b.left, boxTop = kEditFieldFrame.top + b.top;
        const int32_t top = boxTop + (b.getHeight() - s) / 2 + (s != 12 ? 1 : 0), bottom = top + s;
        EXPECT_EQ(field->getCell().getEditRect(), URect(boxLeft, top, boxLeft + b.getWidth(), bottom));
        const int32_t advance = s / 2, ascent = 3 * s / 4;
        const int32_t textLeft = boxLeft + (b.getWidth() - 4 * advance) / 2;
        const int32_t gap = textLeft + advance - 1;
        EXPECT_EQ(at(textLeft, top), kBlack);
        EXPECT_EQ(at(gap, top), kSelection);
        EXPECT_EQ(at(textLeft, top + ascent), kSelection); // the descent rows under a glyph
        EXPECT_EQ(at(textLeft, bottom - 1), kSelection);
        EXPECT_NE(at(textLeft, bottom), kSelection);
        EXPECT_NE(at(gap, top - 1), kSelection);
        EXPECT_EQ(at(textLeft - 1, top), kWhite);
        EXPECT_EQ(at(textLeft + 4 * advance, top), kWhite);
        EXPECT_EQ(at(boxLeft, top), kWhite);
    }
    // The idle field shows no editing line.
    for (int x = kIdleFieldFrame.left; x < kIdleFieldFrame.right; ++x)
        for (int y = kIdleFieldFrame.top; y < kIdleFieldFrame.bottom; ++y)
            ASSERT_NE(at(x, y), kSelection) << x << "," << y;

    // Text buttons: the theme button over (L + 1, T + 2, R - 1, B - 2) without its corners,
    // the caption centred in (L + 1, T + 3, R - 1, B - 2) in scheme font 0.
    {
        const uint32_t frame[3] = {kBlack, 0xA0A0A0, kBlack};
        const uint32_t insideEdge[3] = {kWhite, 0xEEEEEE, 0x808080};
        const uint32_t face[3] = {0xDDDDDD, 0xEEEEEE, 0x999999};
        const uint32_t text[3] = {kBlack, 0xA0A0A0, kBlack};
        const int32_t lengths[3] = {2, 3, 4};
        const int32_t s0 = controlScheme(*window).getFont(SchemeFont::kMessageFont).size;
        for (int i = 0; i < 3; ++i) {
            const URect& f = kButtonFrames[i];
            const int l = f.left + 1, t = f.top + 2, r = f.right - 1, b = f.bottom - 2;
            EXPECT_NE(at(l, t), frame[i]) << i;           // a corner stays
            EXPECT_EQ(at(l + 1, t), frame[i]) << i;
            EXPECT_EQ(at(l, t + 1), frame[i]) << i;
            EXPECT_EQ(at(r - 2, b - 1), frame[i]) << i;
            EXPECT_NE(at(r - 1, b - 1), frame[i]) << i;
            EXPECT_NE(at(l + 1, t - 1), frame[i]) << i;
            EXPECT_EQ(at(l + 1, t + 1), insideEdge[i]) << i;
            EXPECT_EQ(at(l + 2, t + 2), face[i]) << i;
            const int captionTop = f.top + 3, captionHeight = b - captionTop;
            const int textWidth = lengths[i] * (s0 / 2);
            const int x0 = l + (r - l - textWidth) / 2;
            const int baseline = captionTop + (captionHeight - s0) / 2 + 3 * s0 / 4;
            EXPECT_EQ(at(x0, baseline - 1), text[i]) << i;
            EXPECT_EQ(at(x0 + textWidth - 2, baseline - 1), text[i]) << i;
            EXPECT_NE(at(x0 - 1, baseline - 1), text[i]) << i;
        }
    }
    // Steppers: triangles of size min(w, h) / 3 of a half (one button: / 5), each centred
    // in its half and moved up and left by one pixel without the LED look; the one-button
    // arrow up by one at rest.
    {
        const int sx = kStackedFrame.left, sy = kStackedFrame.top;
        EXPECT_EQ(at(sx + 7, sy + 9), kBlack);  // the up triangle's base row
        EXPECT_EQ(at(sx + 7, sy + 4), kBlack);  // its apex
        EXPECT_NE(at(sx + 7, sy + 3), kBlack);
        EXPECT_EQ(at(sx + 7, sy + 20), kBlack); // the down triangle's base row
        EXPECT_EQ(at(sx + 7, sy + 25), kBlack); // its apex
        EXPECT_NE(at(sx + 7, sy + 27), kBlack);
        EXPECT_EQ(at(sx, sy), kBlack);          // the small bevel's ring around each half
        EXPECT_EQ(at(sx, sy + 16), kBlack);
        const int hx = kSideFrame.left, hy = kSideFrame.top;
        EXPECT_EQ(at(hx + 9, hy + 7), kBlack);  // the left triangle's upright edge
        EXPECT_EQ(at(hx + 4, hy + 7), kBlack);  // its point
        EXPECT_NE(at(hx + 3, hy + 7), kBlack);
        EXPECT_EQ(at(hx + 20, hy + 7), kBlack); // the right triangle's upright edge
        EXPECT_EQ(at(hx + 25, hy + 7), kBlack);
        EXPECT_NE(at(hx + 26, hy + 7), kBlack);
        const int ux = kOneButtonFrame.left, uy = kOneButtonFrame.top;
        EXPECT_EQ(at(ux + 10, uy + 7), kBlack);
        EXPECT_EQ(at(ux + 10, uy + 11), kBlack);
        EXPECT_NE(at(ux + 10, uy + 6), kBlack);
        EXPECT_NE(at(ux + 10, uy + 12), kBlack);
        // The LED look: the LED brush, white arrows without the shift and no bevel.
        const int lx = kLedStackedFrame.left, ly = kLedStackedFrame.top;
        UColor ledColor = controlScheme(*window).getBrush(SchemeElement::kDataFieldLedBack).getColor();
        const uint32_t led = (uint32_t(ledColor.red >> 8) << 16) | (uint32_t(ledColor.green >> 8) << 8) | (ledColor.blue >> 8);
        EXPECT_EQ(at(lx, ly), led);
        EXPECT_EQ(at(lx + 15, ly + 31), led);
        EXPECT_EQ(at(lx + 8, ly + 10), kWhite);
        EXPECT_EQ(at(lx + 8, ly + 5), kWhite);
        EXPECT_EQ(at(lx + 8, ly + 4), led);
    }
    expectGolden(capture, LUMETRA_CONTROLS_TEST_DATA, "text-controls-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
