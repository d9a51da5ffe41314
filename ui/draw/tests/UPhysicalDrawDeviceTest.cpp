/*
 * Tests a drawing device against an offscreen bitmap. A test sets pen, brush, font or clip on the
 * device and draws, then reads the result back as pixels from the canvas. The device's prepare
 * methods compare the wanted attributes with a state cache and push those that differ, and an
 * observer on that cache records the pushes, so tests can check what was sent as well as what was
 * painted. Expected text sizes rest on a test font with fixed character widths. Rectangles leave
 * out their right and bottom edges, so URect(9, 9, 22, 12) covers columns 9 to 21.
 */
#include "ui/draw/UPhysicalDrawDevice.h"

#include "DrawDeviceTestSupport.h"
#include "platform/raster/Port.h"
#include "ui/draw/UOffscreen.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Canvas;
using testing::PushRecorder;
using A = UPortAttribute;

class PhysicalDevice : public testing::TestFontEnvironment {
protected:
    Canvas canvas{64, 48};
    // A reference into canvas, which is declared first so that it is built before this member.
    UPhysicalDrawDevice& device = *canvas.device;
    PushRecorder recorder;
    void SetUp() override
    {
        TestFontEnvironment::SetUp();
        device.getStateCache()->observer = &recorder;
    }
};

TEST_F(PhysicalDevice, ClearedCacheMatchesNothing)
{
    UPortStateCache cache;
    cache.penMode = 3;
    cache.clear();
    EXPECT_EQ(cache.foreColor.index, -2);
    EXPECT_EQ(cache.backColor.index, -2);
    EXPECT_EQ(cache.penMode, -1);
    EXPECT_EQ(cache.penSize, -1);
    EXPECT_EQ(cache.penPattern, -1);
    EXPECT_EQ(cache.backPattern, -1);
    EXPECT_EQ(cache.patternPixels, nullptr);
    // Well outside the -30000 to 30000 clip that resetState sets, so the first real clip counts as
    // a change.
    EXPECT_EQ(cache.clip, URect(-299999, -299999, 299999, 299999));
}

TEST_F(PhysicalDevice, TwoEqualFillsPushEachAttributeOnce)
{
    device.setBrush(UBrush(UColor::kRed));
    device.fillRect(URect(0, 0, 10, 10));
    // The second fill differs in its rectangle alone, so the cache already holds its attributes
    // and they are not pushed again.
    device.fillRect(URect(20, 0, 30, 10));
    for (A a : {A::ForeColor, A::BackColor, A::PenMode, A::PenPattern, A::BackPattern, A::Clip})
        EXPECT_EQ(recorder.count(a), 1) << int(a);
    // The bitmap pattern is looked at again on every fill.
    EXPECT_EQ(recorder.count(A::PatternPixels), 2);
    EXPECT_EQ(recorder.count(A::PenSize), 0);
    EXPECT_EQ(canvas.at(5, 5), 0xFF0000u);
    EXPECT_EQ(canvas.at(25, 5), 0xFF0000u);
    EXPECT_EQ(canvas.at(15, 5), 0xFFFFFFu);
}

TEST_F(PhysicalDevice, EachPrepareOperationPushesItsOwnSettings)
{
    struct Case {
        const char* name;
        bool (UPhysicalDrawDevice::*prepare)();
        bool fontSet;
        std::vector<A> pushes;
    };
    const std::vector<Case> cases = {
        {"frame", &UPhysicalDrawDevice::prepareFrame, false,
         {A::ForeColor, A::PenMode, A::PenPattern, A::PenSize, A::Clip}},
        {"fill", &UPhysicalDrawDevice::prepareFill, false,
         {A::ForeColor, A::BackColor, A::PenMode, A::PenPattern, A::BackPattern, A::PatternPixels, A::Clip}},
        {"erase", &UPhysicalDrawDevice::prepareErase, false, {A::BackColor, A::BackPattern, A::Clip}},
        {"text", &UPhysicalDrawDevice::prepareText, false, {A::ForeColor, A::BackColor, A::Clip}},
        {"text after setFont", &UPhysicalDrawDevice::prepareText, true,
         {A::ForeColor, A::BackColor, A::TextFont, A::Clip}},
        {"copy", &UPhysicalDrawDevice::prepareCopy, false, {A::Clip}},
    };
    for (const Case& c : cases) {
        // Without this, values left by the case before would match and their pushes would be
        // missing from the list.
        device.clearStateCache();
        if (c.fontSet)
            device.setFont(UFont());
        recorder.pushes.clear();
        EXPECT_TRUE((device.*c.prepare)()) << c.name;
        EXPECT_EQ(recorder.pushes, c.pushes) << c.name;
        // Nothing differs the second time (the bitmap pattern is refreshed by every fill).
        recorder.pushes.clear();
        (device.*c.prepare)();
        const bool fill = c.prepare == &UPhysicalDrawDevice::prepareFill;
        EXPECT_EQ(recorder.pushes, fill ? std::vector<A>{A::PatternPixels} : std::vector<A>{}) << c.name;
    }
}

TEST_F(PhysicalDevice, ColoursCompareByPaletteIndexFirst)
{
    UBrush brush(UColor(uint32_t(0x102030)));
    device.setBrush(brush);
    // Fills the cache with 0x102030, so that the next push comes from the changed colour.
    device.prepareErase();
    recorder.pushes.clear();
    // Another RGB colour is pushed.
    device.getBrush().color = UColor(uint32_t(0x102031));
    device.prepareErase();
    EXPECT_EQ(recorder.count(A::BackColor), 1);
    // Palette colours with one index are equal whatever their components.
    UColor indexed(uint32_t(0x000000));
    indexed.index = 5;
    device.getBrush().color = indexed;
    device.prepareErase();
    recorder.pushes.clear();
    // The red component now differs but the index is still 5, so the colours count as equal and
    // nothing is pushed.
    indexed.red = 0xFFFF;
    device.getBrush().color = indexed;
    device.prepareErase();
    EXPECT_EQ(recorder.count(A::BackColor), 0);
}

TEST_F(PhysicalDevice, SolidLinesAreClampedToTheCoordinateLimits)
{
    // An offscreen's limits come from its rect: -5 and the larger extent + 10.
    Canvas tall(20, 240);
    EXPECT_EQ(tall.device->getMinCoordinate(), -5);
    EXPECT_EQ(tall.device->getMaxCoordinate(), 250);
    tall.device->setClipRect(URect(0, 0, 200, 200));
    tall.device->moveTo(UPoint(5, 5));
    tall.device->lineTo(UPoint(5, 100000));
    EXPECT_EQ(tall.device->getPenPosition(), UPoint(5, 100000));
    // The clip bounds what shows.
    const std::vector<int> rows = tall.setInColumn(5);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 5);
    // The end at 100000 is clamped to 250, then the clip cuts at its bottom of 200, which leaves
    // row 199 as the last. The pen position keeps the unclamped 100000.
    EXPECT_EQ(rows.back(), 199);

    // Entirely left of the minimum: nothing, and the pen still moves.
    device.moveTo(UPoint(-100, 3));
    device.lineTo(UPoint(-40, 3));
    EXPECT_EQ(device.getPenPosition(), UPoint(-40, 3));
    EXPECT_TRUE(canvas.inkBounds().isEmpty());
}

TEST_F(PhysicalDevice, WidePensAreCentredOnTheLine)
{
    UPen pen(UColor::kBlack);
    // The line is shifted left and up by half the width, 3 / 2 = 1, because the pen extends to the
    // right of and below its position.
    pen.width = 3;
    device.setPen(pen);
    device.moveTo(UPoint(10, 10));
    device.lineTo(UPoint(20, 10));
    // Passed as (9, 9) to (19, 9): the 3-pixel pen covers 9..21 and 9..11.
    EXPECT_EQ(canvas.inkBounds(), URect(9, 9, 22, 12));
}

TEST_F(PhysicalDevice, SlopedLinesAreDrawnFromTheirLeftEnd)
{
    device.moveTo(UPoint(30, 0));
    device.lineTo(UPoint(0, 30));
    Canvas other(64, 48);
    other.device->moveTo(UPoint(0, 30));
    other.device->lineTo(UPoint(30, 0));
    for (int y = 0; y <= 30; ++y)
        EXPECT_EQ(canvas.setInRow(y), other.setInRow(y)) << y;
    // Drawing runs from (0, 30) to (30, 0), but the pen ends where lineTo was told to go, not
    // where the drawing stopped.
    EXPECT_EQ(device.getPenPosition(), UPoint(0, 30));
}

TEST_F(PhysicalDevice, DottedLinesKeepTheirParity)
{
    UPen dotted(UColor::kBlack);
    dotted.pattern = 10;
    device.setPen(dotted);
    device.moveTo(UPoint(-3, 2));
    device.lineTo(UPoint(6, 2));
    // Steps of two from -3 give -3, -1, 1, 3, 5. The first two lie off the canvas; restarting at 0
    // would have shifted the dots to 0, 2, 4.
    EXPECT_EQ(canvas.setInRow(2), (std::vector<int>{1, 3, 5}));
    device.moveTo(UPoint(2, -3));
    device.lineTo(UPoint(2, 6));
    EXPECT_EQ(canvas.setInColumn(2), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(device.getPenPosition(), UPoint(2, 6));
}

TEST_F(PhysicalDevice, DottedDiagonalsRunBetweenTheirCorners)
{
    UPen dotted(UColor::kBlack);
    dotted.pattern = kPatternGray;
    device.setPen(dotted);
    device.moveTo(UPoint(10, 20));
    device.lineTo(UPoint(0, 30));
    // From the top-right to the bottom-left corner, a dot every second column.
    for (int x = 0; x <= 10; ++x)
        EXPECT_EQ(canvas.isSet(x, 30 - x), x % 2 == 0) << x;
    EXPECT_EQ(canvas.inkBounds(), URect(0, 20, 11, 31));
    // Steeper than 45 degrees: dots every second row.
    canvas.bitmap->fillColor(UColor(UColor::kWhite));
    device.moveTo(UPoint(40, 0));
    device.lineTo(UPoint(44, 8));
    // The line goes down 8 rows and across 4 columns, so rows are stepped and the dots fall on
    // rows 0, 2, 4, 6 and 8.
    for (int y = 0; y <= 8; ++y)
        EXPECT_EQ(!canvas.setInRow(y).empty(), y % 2 == 0) << y;
}

TEST_F(PhysicalDevice, DrawLinesClampsEachSegmentAndKeepsThePen)
{
    device.moveTo(UPoint(7, 7));
    // Four numbers make a segment, here (0, 1) to (9, 1) and (3, 40) to (3, 1000000). The count
    // passed on is that of the numbers, 8, not of the segments.
    int32_t segments[] = {0, 1, 9, 1, 3, 40, 3, 1000000};
    device.drawLines(segments, 8);
    EXPECT_EQ(canvas.setInRow(1), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(canvas.setInColumn(3).back(), 47);
    EXPECT_EQ(device.getPenPosition(), UPoint(7, 7));
}

TEST_F(PhysicalDevice, TextInARectFollowsTheAlignmentTables)
{
    // Test font at 12: ascent 9, descent 3, each character 6 wide, drawn as a box one pixel
    // narrower from the ascent line down to the baseline.
    const URect r(10, 10, 50, 40);
    // The low digit of flags picks left (1), right (2) or centre (0), the high digit top (1),
    // bottom (2) or centre (0). Centred, the text starts at 10 + 14 = 24 with its baseline at 10 +
    // 9 + 9 = 28.
    struct Case {
        int32_t flags;
        int32_t inset;
        int32_t x;
        int32_t baseline;
    };
    const Case cases[] = {
        {0x21, 4, 14, 40},                          // left + inset, bottom
        {0x22, 4, 50 - 12 - 4, 40},                 // right - width - inset
        {0x00, 4, 10 + (40 - 12) / 2, 10 + (30 - 12) / 2 + 9}, // centred both ways, inset unused
        {0x11, 0, 10, 10 + 9 - 3},                  // top: top + ascent - descent
    };
    for (const Case& c : cases) {
        canvas.bitmap->fillColor(UColor(UColor::kWhite));
        device.setFont(UFont());
        device.drawTextInRect("ab", r, c.flags, c.inset);
        EXPECT_EQ(canvas.inkBounds(), URect(c.x, c.baseline - 9, c.x + 11, c.baseline)) << c.flags;
    }
}

TEST_F(PhysicalDevice, MeasuresTextInTheCurrentFont)
{
    device.setFont(UFont(0, 20));
    EXPECT_EQ(device.getTextWidth("abc"), 30);
    int32_t metrics[4];
    device.getFontMetrics(metrics);
    // Height comes first, then ascent and descent, which add up to it: 15 + 5 = 20.
    EXPECT_EQ(metrics[0], 20);
    EXPECT_EQ(metrics[1], 15);
    EXPECT_EQ(metrics[2], 5);
    EXPECT_EQ(metrics[3], 1);
    URect bounds;
    device.getTextBounds("abcd", bounds);
    EXPECT_EQ(bounds, URect(0, 0, 40, 20));

    URect measured;
    measureText(UFont(0, 12), "hello", measured);
    EXPECT_EQ(measured, URect(0, 0, 30, 12));
    EXPECT_EQ(measureTextWidth(UFont(0, 12), "hello"), 30);
    // At most the first 255 characters count.
    const std::string long1(300, 'x');
    EXPECT_EQ(measureTextWidth(UFont(0, 12), long1.c_str()), 255 * 6);
}

TEST_F(PhysicalDevice, BitmapPatternsTileOnThePortGrid)
{
    auto* tile = new UBitmap(UPoint(16, 8));
    tile->fillColor(UColor(UColor::kBlue));
    tile->getPixels()->setColor(0, 0, raster::Rgb::fromPacked(0xFF0000));
    UBrush brush(tile);
    // The brush holds a reference of its own, so the tile outlives this release. Once setBrush has
    // run, this brush and the device's copy make the count of 2 checked later.
    tile->release();
    device.setBrush(brush);
    device.fillRect(URect(3, 3, 40, 20));
    EXPECT_EQ(canvas.inkBounds(), URect(3, 3, 40, 20));
    // Tiles start at (0, 0), 16 across and 8 down: their first pixels inside the rect.
    for (const UPoint& p : {UPoint(16, 8), UPoint(32, 8), UPoint(16, 16), UPoint(32, 16)})
        EXPECT_EQ(canvas.at(p.x, p.y), 0xFF0000u) << p.x << "," << p.y;
    // Tiles anchored to the rectangle would put a red pixel here; the port grid leaves it blue.
    EXPECT_EQ(canvas.at(3, 3), 0x0000FFu);
    EXPECT_EQ(canvas.at(17, 8), 0x0000FFu);

    // A plain colour again drops the bitmap.
    EXPECT_EQ(tile->getRetainCount(), 2);
    device.setBrushColor(UColor::kGreen);
    EXPECT_EQ(tile->getRetainCount(), 1);
    device.fillRect(URect(50, 0, 60, 10));
    EXPECT_EQ(canvas.at(55, 5), UColor::getNamedRGB(UColor::kGreen));
}

TEST_F(PhysicalDevice, AnInvertedClipDrawsNothing)
{
    device.setClipRect(URect(10, 10, 5, 5));
    URect clip;
    device.getClipRect(clip);
    // The right edge of 5 lies before the left edge of 10, so the clip collapses to an empty
    // rectangle, and prepareFill returns false because there is nothing to draw into.
    EXPECT_EQ(clip, URect(5, 5, 5, 5));
    EXPECT_FALSE(device.prepareFill());
    device.setBrushColor(UColor::kBlack);
    device.fillRect(URect(0, 0, 64, 48));
    device.moveTo(UPoint(0, 0));
    device.lineTo(UPoint(60, 40));
    device.drawText("abc", UPoint(5, 20));
    EXPECT_TRUE(canvas.inkBounds().isEmpty());
    // lineTo moves the pen even though nothing shows, and drawText leaves it alone.
    EXPECT_EQ(device.getPenPosition(), UPoint(60, 40));
}

TEST_F(PhysicalDevice, BlendingMixesWithTheGlobalAlpha)
{
    canvas.bitmap->fillColor(UColor(uint32_t(0xC8C8C8))); // 200
    auto* source = new UBitmap(UPoint(4, 4));
    raster::PixelMap& s = *source->getPixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Four bytes a pixel, alpha first, then three colour bytes.
            uint8_t* p = s.row(y) + x * 4;
            p[0] = 255, p[1] = p[2] = p[3] = 100;
        }
    device.drawBitmapBlended(source, URect(4, 4), URect(10, 10, 14, 14), 0, 5);
    EXPECT_EQ(canvas.at(11, 11), 0xC8C8C8u);
    // (100 × 128 + ((65025 - 255 × 128) >> 8) × 200) >> 8 = 148.
    device.drawBitmapBlended(source, URect(4, 4), URect(10, 10, 14, 14), 128, 5);
    EXPECT_EQ(canvas.at(11, 11), 0x949494u);
    EXPECT_EQ(canvas.at(14, 14), 0xC8C8C8u);
    // A premultiplied transparent pixel leaves the destination alone at full alpha.
    s.row(0)[0] = 0, s.row(0)[1] = s.row(0)[2] = s.row(0)[3] = 0;
    device.drawBitmapBlended(source, URect(4, 4), URect(20, 20, 24, 24), 255, 5);
    // The formula above would give (254 × 200) >> 8 = 198 for this pixel and 99 for its opaque
    // neighbour, so the exact 200 and 100 need full alpha to be worked out differently.
    EXPECT_EQ(canvas.at(20, 20), 0xC8C8C8u);
    EXPECT_EQ(canvas.at(21, 20), 0x646464u);
    source->release();
}

TEST_F(PhysicalDevice, ResetStateRestoresTheInitialAttributes)
{
    UPen pen(UColor::kRed);
    pen.width = 4;
    pen.mode = kDrawModeXor;
    device.setPen(pen);
    device.setBrush(UBrush(UColor::kBlue));
    UFont font(0, 30);
    font.fontNumber = 7;
    device.setFont(font);
    device.setClipRect(URect(1, 2, 3, 4));
    device.moveTo(UPoint(9, 9));
    // Fills the state cache, so that the penMode of -1 at the end proves resetState cleared it.
    device.prepareFill();
    device.resetState();
    EXPECT_EQ(device.getBrush().color, UColor(UColor::kWhite));
    EXPECT_EQ(device.getBrush().pattern, 0);
    EXPECT_EQ(device.getPen().width, 1);
    EXPECT_EQ(device.getPen().mode, 0);
    EXPECT_EQ(device.getPen().color, UColor(UColor::kBlack));
    URect clip;
    device.getClipRect(clip);
    EXPECT_EQ(clip, URect(-30000, -30000, 30000, 30000));
    EXPECT_EQ(device.getFont().fontNumber, 0);
    // Of the font, the number goes back to 0 while the size stays; the pen position stays too.
    EXPECT_EQ(device.getFont().size, 30);
    EXPECT_EQ(device.getPenPosition(), UPoint(9, 9));
    EXPECT_EQ(device.getStateCache()->penMode, -1);
}

TEST_F(PhysicalDevice, InvertingLeavesTheBrushInXor)
{
    device.setBrushColor(UColor::kRed);
    device.invertRect(URect(0, 0, 4, 4));
    // The red brush is not put back: later fills use black in xor mode until a new brush is set.
    // On white this paints black, and a second pass turns it white again.
    EXPECT_EQ(device.getBrush().mode, kDrawModeXor);
    EXPECT_EQ(device.getBrush().color, UColor(UColor::kBlack));
    EXPECT_EQ(canvas.at(1, 1), 0x000000u);
    device.invertRect(URect(0, 0, 4, 4));
    EXPECT_EQ(canvas.at(1, 1), 0xFFFFFFu);
}

TEST_F(PhysicalDevice, PolygonsCloseAndFill)
{
    UPolygon triangle;
    triangle.moveTo(UPoint(10, 10));
    triangle.lineTo(UPoint(30, 10));
    triangle.lineTo(UPoint(10, 30));
    device.framePolygon(triangle);
    // Three points were given, so the pen being back at the first one shows that framing added the
    // closing edge.
    EXPECT_EQ(device.getPenPosition(), UPoint(10, 10));
    EXPECT_TRUE(canvas.isSet(20, 20));
    EXPECT_FALSE(canvas.isSet(15, 15));
    device.setBrushColor(UColor::kBlack);
    device.fillPolygon(triangle);
    EXPECT_TRUE(canvas.isSet(15, 15));
}

}} // namespace
} // namespace lumetra
