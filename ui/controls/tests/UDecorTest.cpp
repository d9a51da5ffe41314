// Decorations: frame bounds and client sizes, label fitting, and what they draw.
#include <gtest/gtest.h>

#include "ui/controls/UDecor.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class Decorations : public ControlTest {};

TEST_F(Decorations, FrameBoundsFollowTheStyleAndTheTitle)
{
    // Scheme font 1 is 12 pixels high in the test font: the title's top is 12 + 4.
    UFrame titled(URect(0, 0, 200, 100), 2, "Group");
    // The bounds lie 2 inside each edge, 200 - 2 = 198 and 100 - 2 = 98; only the top gives way to
    // the title.
    EXPECT_EQ(titled.getBounds(), URect(2, 16, 198, 98));
    UFrame untitled(URect(0, 0, 200, 100), 2, nullptr);
    EXPECT_EQ(untitled.getBounds(), URect(2, 2, 198, 98));
    // Style 0 leaves no room for a title even when there is one.
    UFrame plain(URect(0, 0, 200, 100), 0, "Group");
    EXPECT_EQ(plain.getBounds(), URect(2, 2, 198, 98));
    UFrame inset(URect(0, 0, 200, 100), 3, "Group");
    EXPECT_EQ(inset.getBounds().top, 16);
    // An empty name counts as no title, and the bounds follow the change at once.
    inset.setName("");
    EXPECT_EQ(inset.getBounds().top, 2);
}

TEST_F(Decorations, SetClientSizeMovesOnlyTheRightAndBottomEdges)
{
    UFrame frame(URect(10, 20, 210, 120), 0, nullptr);
    // Only the size of the rectangle counts, not its place: 196 + 2 × 2 = 200 and 96 + 4 = 100 are
    // what the frame already has.
    frame.setClientSize(URect(50, 50, 50 + 196, 50 + 96), false);
    EXPECT_EQ(frame.getFrame(), URect(10, 20, 210, 120));
    frame.setClientSize(URect(0, 0, 206, 92), false);
    // 206 + 4 = 210 puts the right edge at 10 + 210 = 220, and 92 + 4 = 96 puts the bottom at 20 +
    // 96 = 116.
    EXPECT_EQ(frame.getFrame(), URect(10, 20, 220, 116));
    EXPECT_EQ(frame.getBounds(), URect(2, 2, 208, 94));
}

TEST_F(Decorations, ANegativeStyleFillsWithTheFramesBrushAndOffersIt)
{
    PixelWindow window(60, 40);
    auto* frame = new UFrame(URect(10, 10, 30, 30), -1, nullptr);
    UBrush blue;
    blue.color = UColor(18);
    frame->setBrush(blue);
    window.addChild(frame);
    EXPECT_EQ(&frame->getBackgroundColor(), &frame->getBackgroundColor());
    EXPECT_EQ(frame->getBackgroundColor().color, UColor(18));
    frame->drawView(URect(0, 0, 20, 20));
    // Drawn in the frame's own coordinates from 0 to 20, the fill lands at the frame's place in
    // the window.
    EXPECT_EQ(window.canvas.inkBounds(), URect(10, 10, 30, 30));
    EXPECT_EQ(window.canvas.pixels().color(20, 20).packed(), UColor(18).getRGB());
}

TEST_F(Decorations, LabelsFitTheirTextKeepingTheAlignedEdgeOrTheCentre)
{
    // A text of 48 × 14: six characters of the bold 14-pixel test font (8 px each).
    const UFont bold(0, 14, 1);
    // The fitted width is the text plus 2, so 50 here. Right-aligned, 200 - 50 = 150; centred in 0
    // to 101, (101 - 50) / 2 = 25.5 becomes 25, while (-101 - 50) / 2 = -75.5 becomes -75.
    struct Case {
        URect frame;
        int32_t alignment;
        URect fitted;
    } cases[] = {
        {URect(100, 10, 200, 30), 0x02, URect(150, 13, 200, 27)},
        {URect(0, 0, 101, 21), 0, URect(25, 3, 75, 17)},
        {URect(100, 10, 200, 30), 0x01 | 0x10, URect(100, 10, 150, 24)},
        {URect(100, 10, 200, 30), 0x20, URect(125, 16, 175, 30)},
        {URect(-101, -21, 0, 0), 0, URect(-75, -17, -25, -3)}, // halves truncated toward zero
    };
    for (const Case& c : cases) {
        ULabel label(c.frame, nullptr, c.alignment, ULabel::kAutoSize);
        // Set while the name is still empty, so the fit happens once, with the right font, when
        // the name arrives.
        label.setFont(bold);
        label.setName("abcdef");
        EXPECT_EQ(label.getFrame(), c.fitted) << c.alignment;
    }
    // Through the parent, and not again for the same text.
    UView parent(URect(0, 0, 300, 100), "parent");
    auto* label = new ULabel(URect(100, 10, 200, 30), nullptr, 0x02, ULabel::kAutoSize);
    parent.addChild(label);
    EXPECT_EQ(label->getFrame(), URect(100, 10, 200, 30)); // an empty name keeps the frame
    label->setName("abcdefg");
    // Seven characters of 6 pixels plus 2 are 44, so 200 - 44 = 156; the height 12 is centred, 10
    // + (20 - 12) / 2 = 14.
    EXPECT_EQ(label->getFrame(), URect(156, 14, 200, 26));
    // A frame that does not fit the text, so a second fit would show.
    label->setFrame(URect(0, 0, 10, 10), false);
    label->setName("abcdefg");
    EXPECT_EQ(label->getFrame(), URect(0, 0, 10, 10));
    UFont wide(0, 24);
    label->setFont(wide);
    EXPECT_EQ(label->getFrame(), URect(-76, -7, 10, 17)); // 7 × 12 + 2 by 24, right edge kept
}

TEST_F(Decorations, AnOpaqueLabelShowsItsTextOnBrush13)
{
    PixelWindow window(60, 20);
    auto* label = new ULabel(URect(0, 0, 60, 20), "a", 0x01, 0);
    window.addChild(label);
    label->drawView(URect(0, 0, 60, 20));
    // Kept from the transparent drawing to find a point just outside the glyph.
    const URect transparent = window.canvas.inkBounds();
    EXPECT_EQ(transparent.getWidth(), 5); // one glyph box only
    UFont opaque = label->getFont();
    opaque.setMode(UFont::kOpaque);
    label->setFont(opaque);
    UScheme::getCurrentScheme()->getBrush(SchemeElement::kWindowBack).color = UColor(18);
    label->drawView(URect(0, 0, 60, 20));
    // The right edge is exclusive, so this pixel lies beside the glyph box and only the background
    // fill can have coloured it.
    EXPECT_EQ(window.canvas.pixels().color(transparent.right, transparent.top).packed(), UColor(18).getRGB());
}

}} // namespace
} // namespace lumetra::testing
