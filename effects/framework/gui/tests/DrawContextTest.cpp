// The drawing context's pixel rules and the bitmaps, on the frame's window buffer.

#include "effects/framework/gui/tests/GuiTestSupport.h"

using namespace guitest;

TEST(DrawContext, StraightLinesSpareTheirEndPixel)
{
    // Pixels are read only after flushWindow, here and in the tests below, so each drawing step
    // ends with a flush.
    Gui g;
    CDrawContext* c = g.context();
    c->setFrameColor(kRedCColor);
    c->moveTo(CPoint(10, 5));
    c->lineTo(CPoint(20, 5));
    // The pen goes all the way to the end point although pixel 20 stays unpainted, so a lineTo
    // that followed would start there and fill the gap.
    EXPECT_EQ(c->getPenPosition(), CPoint(20, 5));
    c->moveTo(CPoint(30, 20));
    c->lineTo(CPoint(30, 10));   // upwards too
    g.frame()->flushWindow();
    // One column is checked beyond each side: 9 must be empty, 10..19 red, and 20 and 21 empty.
    for (int x = 9; x <= 21; ++x)
        EXPECT_EQ(g.pixel(x, 5), x >= 10 && x <= 19 ? rgba(kRedCColor) : 0u) << x;
    // Drawn upwards, the line covers rows 20 down to 11: the spared pixel is the one given to
    // lineTo, not the one with the larger coordinate.
    EXPECT_EQ(g.pixel(30, 20), rgba(kRedCColor));
    EXPECT_EQ(g.pixel(30, 11), rgba(kRedCColor));
    EXPECT_EQ(g.pixel(30, 10), 0u);
    // A slanted line includes its end point.
    c->moveTo(CPoint(50, 50));
    c->lineTo(CPoint(53, 53));
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(53, 53), rgba(kRedCColor));
}

TEST(DrawContext, FillRectSparesTheOutlineThatDrawRectPaints)
{
    Gui g;
    CDrawContext* c = g.context();
    c->setFrameColor(kWhiteCColor);
    c->setFillColor(kRedCColor);
    CRect r(10, 10, 20, 15);
    // The outline goes first so that a fill touching it would show as red in the edge checks. The
    // outline includes column 20 and row 15; the fill covers columns 11..19 and rows 11..14.
    c->drawRect(r);
    c->fillRect(r);
    g.frame()->flushWindow();
    const uint32_t white = rgba(kWhiteCColor), red = rgba(kRedCColor);
    for (int x = 10; x <= 20; ++x) {
        EXPECT_EQ(g.pixel(x, 10), white) << x;
        EXPECT_EQ(g.pixel(x, 15), white) << x;
    }
    for (int y = 10; y <= 15; ++y) {
        EXPECT_EQ(g.pixel(10, y), white);
        EXPECT_EQ(g.pixel(20, y), white);
    }
    EXPECT_EQ(g.pixel(11, 11), red);
    EXPECT_EQ(g.pixel(19, 14), red);
    EXPECT_EQ(g.pixel(21, 12), 0u);
    // The offset moves everything.
    c->offset = CPoint(100, 50);
    // With the offset the rectangle becomes 100..103 by 50..53, and as the fill spares the outline
    // its first red pixel is (101, 51).
    c->fillRect(CRect(0, 0, 3, 3));
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(101, 51), red);
    EXPECT_EQ(g.pixel(100, 50), 0u);
}

TEST(DrawContext, DrawStringCentresWithTheTestFontMetrics)
{
    Gui g;
    CDrawContext* c = g.context();
    c->setFont(0);   // 12: ascent 9, descent 3, 6 wide
    EXPECT_EQ(c->getFontSize(), 12);
    EXPECT_EQ(c->getStringWidth("Gain"), 24);
    c->setFontColor(kRedCColor);
    // The last two arguments are the opaque flag and the alignment: 0 left, 1 centred, 2 right.
    c->drawString("Gain", CRect(0, 0, 100, 20), 0, 1);
    g.frame()->flushWindow();
    // start (0 + 100 - 24) / 2 = 38; baseline 20 - 3 - (20 - 12) / 2 = 13; glyph boxes rows 4..12.
    EXPECT_EQ(g.pixel(37, 8), 0u);
    EXPECT_EQ(g.pixel(38, 8), rgba(kRedCColor));
    EXPECT_EQ(g.pixel(38, 4), rgba(kRedCColor));
    EXPECT_EQ(g.pixel(38, 3), 0u);
    EXPECT_EQ(g.pixel(38, 12), rgba(kRedCColor));
    EXPECT_EQ(g.pixel(38, 13), 0u);
    EXPECT_EQ(g.pixel(43, 8), 0u);   // the gap of each 6-pixel cell
    // Right alignment in a short rectangle: baseline bottom - descent.
    c->drawString("ab", CRect(100, 30, 150, 36), 0, 2);
    g.frame()->flushWindow();
    // Column 148 is the last painted one of the second cell, 144..149, whose column 149 is the
    // gap.
    EXPECT_EQ(g.pixel(148, 32), rgba(kRedCColor));   // 150 - 12 = 138..149, rows cut to 30..35
    EXPECT_EQ(g.pixel(137, 32), 0u);
    EXPECT_EQ(g.pixel(140, 36), 0u);   // clipped to the rectangle
    // The size table and the index fallback.
    const int32_t sizes[] = {12, 18, 14, 12, 10, 9, 9, 12};
    for (int i = 0; i < 8; ++i) {
        c->setFont(i);
        EXPECT_EQ(c->getFontSize(), sizes[i]);
    }
    // An index outside the table falls back to font 0 instead of being kept.
    c->setFont(42);
    EXPECT_EQ(c->getFontIndex(), 0);
    // A size given explicitly wins over the table, which holds 10 for index 4.
    c->setFont(4, 20);
    EXPECT_EQ(c->getFontSize(), 20);
}

TEST(DrawContext, OpaqueTextPaintsTheFillColourBehind)
{
    Gui g;
    CDrawContext* c = g.context();
    c->setFont(0);
    c->setFillColor(kGreyCColor);
    c->setFontColor(kWhiteCColor);
    // The rectangle is exactly one cell of font 0, 6 by 12, so column 5 can only show the fill
    // colour.
    c->drawString("A", CRect(0, 0, 6, 12), 1, 0);
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(5, 5), rgba(kGreyCColor));   // the cell's gap column
    EXPECT_EQ(g.pixel(0, 5), rgba(kWhiteCColor));
}

TEST(DrawContext, MouseButtonsAndControlClickAsRightClick)
{
    Gui g;
    CDrawContext* c = g.context();
    // Modifier flags are or-ed to the button. Control is the exception: with the left button it
    // turns the click into kRButton and adds no flag, while without a button it reports kApple.
    // Command is what reports kControl.
    struct Case {
        int32_t buttons, modifiers, expected;
    } cases[] = {
        {kZovButtonLeft, 0, kLButton},
        {kZovButtonRight, 0, kRButton},
        {kZovButtonMiddle, 0, kMButton},
        {kZovButtonLeft, kZovModCommand | kZovModShift, kLButton | kControl | kShift},
        {kZovButtonLeft, kZovModOption, kLButton | kAlt},
        {kZovButtonLeft, kZovModControl, kRButton},
        {0, kZovModControl, kApple},
    };
    for (const Case& k : cases) {
        g.at(5, 5, k.buttons, k.modifiers);
        EXPECT_EQ(c->getMouseButtons(), k.expected) << k.buttons << " " << k.modifiers;
    }
    g.at(30, 40);
    // The location is the window position less offsetScreen: (30, 40) - (10, 10) = (20, 30).
    c->offsetScreen = CPoint(10, 10);
    CPoint where;
    c->getMouseLocation(where);
    EXPECT_EQ(where, CPoint(20, 30));
}

TEST(DrawContext, BitmapsDrawOpaqueOrLeaveTheKeyColourOut)
{
    Gui g;
    CDrawContext* c = g.context();
    // Rows 0 and 1 hold the key colour, rows 2 and 3 red.
    CBitmap* bitmap = solidBitmap(4, 4, kTransparentCColor, kRedCColor, 2);
    CRect r(10, 10, 14, 14);
    c->setFillColor(kGreyCColor);
    // Starting at 9 makes the grey cover 10..13, just the bitmap's area, because the fill spares
    // the outline.
    c->fillRect(CRect(9, 9, 14, 14));
    bitmap->drawTransparent(c, r);
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(10, 10), rgba(kGreyCColor));   // white is left out
    EXPECT_EQ(g.pixel(10, 12), rgba(kRedCColor));
    CRect r2(20, 10, 24, 12);
    // The source offset starts at bitmap row 1, so y 10 shows the last white row and y 11 the
    // first red one. A plain draw paints the key colour too.
    bitmap->draw(c, r2, CPoint(0, 1));
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(20, 10), rgba(kWhiteCColor));
    EXPECT_EQ(g.pixel(20, 11), rgba(kRedCColor));
    EXPECT_EQ(g.pixel(20, 12), 0u);
    // Counted: a count at 0 stays 0 and the last forget destroys it.
    bitmap->remember();
    // One reference comes from the creation and one from remember; the two forgets pay back both,
    // so the bitmap must not be used after them.
    EXPECT_EQ(bitmap->getNbReference(), 2);
    bitmap->forget();
    bitmap->forget();
    // A number that no bundle holds gives an empty bitmap that draws nothing.
    CBitmap missing(4242);
    EXPECT_EQ(missing.getWidth(), 0);
    missing.draw(c, r2);
}

TEST(DrawContext, OffscreenContextCopiesItsImageIntoTheWindow)
{
    Gui g;
    COffscreenContext off(g.frame(), 10, 10, kRedCColor);
    off.setFillColor(kWhiteCColor);
    // This fills 1..4 of the image, which leaves row 0 and column 0 in the red background colour.
    off.fillRect(CRect(0, 0, 5, 5));
    off.copyFrom(g.context(), CRect(50, 50, 60, 60));
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(50, 50), rgba(kRedCColor));   // background outline
    EXPECT_EQ(g.pixel(52, 52), rgba(kWhiteCColor));
    EXPECT_EQ(g.pixel(59, 59), rgba(kRedCColor));
    EXPECT_EQ(g.pixel(60, 60), 0u);
}
