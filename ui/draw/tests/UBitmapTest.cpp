// Bitmaps: key colours, tiling, blending, device-independent bitmaps, rotation, film
// strips, collections and resources, checked on the pixels they leave in a canvas.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/raster/Png.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UResLoader.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Canvas;

// Packed as red, green, blue without alpha, the form Canvas::at returns, so the tests compare them
// directly.
constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kBlue = 0x0000FF, kGreen = 0x00FF00, kBlack = 0;

// A plain bitmap of one colour with its left column in another.
UBitmap* striped(int w, int h, uint32_t fill, uint32_t left)
{
    // The caller owns the bitmap and releases it.
    auto* b = new UBitmap(UPoint(w, h));
    b->fillColor(UColor(fill));
    for (int y = 0; y < h; ++y)
        b->getPixels()->setValue(0, y, left);
    return b;
}

// A 32-bit device-independent bitmap whose pixel (x, y) is alpha, red x, green y, blue b.
UDIBitmap* gradient(int w, int h, uint8_t alpha = 255, uint8_t blue = 7)
{
    // Red and green hold the pixel's own position, so a colour read later tells which source pixel
    // it came from. Both are cut to a byte, which keeps positions distinct up to 256 pixels a
    // side.
    auto* d = new UDIBitmap(UPoint(w, h), 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = d->getPixelBase() + y * d->getRowBytes() + x * 4;
            p[0] = alpha;
            p[1] = uint8_t(x);
            p[2] = uint8_t(y);
            p[3] = blue;
        }
    return d;
}

// Points at the first byte of the pixel: alpha in a 32-bit bitmap, with red, green and blue at 1
// to 3, but already red in a 24-bit one. Rows are stepped by getRowBytes, which may exceed the
// width times the pixel size.
uint8_t* pixel(UDIBitmap* d, int x, int y) { return d->getPixelBase() + y * d->getRowBytes() + x * (d->getDepth() / 8); }

TEST(UBitmapKeyColourTest, DrawAndCopyLeaveOutTheKeyOfTheirRule)
{
    // A bitmap of white, red and blue columns.
    auto make = [] {
        // Each call makes a new bitmap, so a key colour set in one case does not carry over to the
        // next.
        auto* b = new UBitmap(UPoint(3, 1));
        b->getPixels()->setValue(0, 0, kWhite);
        b->getPixels()->setValue(1, 0, kRed);
        b->getPixels()->setValue(2, 0, kBlue);
        return b;
    };
    // A pixel that is left out shows the green of the canvas. The last case has both rules at
    // once: the red key replaces the white one of mode 3, so white is drawn and red is not.
    struct Case {
        const char* what;
        bool redKey;
        int32_t mode;
        std::vector<uint32_t> expected; // on a green canvas
    } cases[] = {
        {"opaque, no key", false, 0, {kWhite, kRed, kBlue}},
        {"mode 3 keys on white", false, 3, {kGreen, kRed, kBlue}},
        {"a red key keys on red in mode 0", true, 0, {kWhite, kGreen, kBlue}},
        {"a red key keys on red in mode 3 too", true, 3, {kWhite, kGreen, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(3, 1);
        canvas.bitmap->fillColor(UColor(kGreen));
        UBitmap* b = make();
        if (c.redKey)
            b->setTransparentColor(UColor(kRed));
        b->drawTo(canvas.device, URect(3, 1), URect(3, 1), c.mode);
        EXPECT_EQ((std::vector<uint32_t>{canvas.at(0, 0), canvas.at(1, 0), canvas.at(2, 0)}), c.expected);
        b->release();
    }
    // A copy into a bitmap with a red key leaves the source's white out, not its red.
    UBitmap* target = new UBitmap(UPoint(3, 1));
    // Green marks what the copy leaves alone: pixel 0 stays green because its source is white,
    // while pixel 1 turns red although red is the target's key.
    target->fillColor(UColor(kGreen));
    target->setTransparentColor(UColor(kRed));
    UBitmap* source = make();
    target->copyFrom(source, URect(3, 1), URect(3, 1), 0);
    EXPECT_EQ(target->getPixels()->value(0, 0), kGreen);
    EXPECT_EQ(target->getPixels()->value(1, 0), kRed);
    EXPECT_EQ(target->getPixels()->value(2, 0), kBlue);
    source->release();
    target->release();
}

TEST(UBitmapKeyColourTest, SubBitmapsAndBitmapsWithoutPixels)
{
    UBitmap* b = striped(10, 10, kRed, kBlue);
    // Left and right are both 2, so the rect is empty and there is no bitmap to make.
    EXPECT_EQ(b->createSubBitmap(URect(2, 2, 2, 8)), nullptr);
    b->setTransparentColor(UColor(kBlue));
    // The part takes the key colour along with the pixels. Column 0 is the blue stripe, so (1, 1)
    // has to be red.
    UBitmap* sub = b->createSubBitmap(URect(0, 0, 4, 5));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getWidth(), 4);
    EXPECT_EQ(sub->getHeight(), 5);
    ASSERT_TRUE(sub->hasTransparentColor());
    EXPECT_EQ(sub->getTransparentColor()->getRGB(), kBlue);
    EXPECT_EQ(sub->getPixels()->value(1, 1), kRed);
    sub->release();
    b->release();

    // The platform image reads the pixels in place.
    UBitmap* shown = striped(3, 2, kRed, kBlue);
    // Equal base and row bytes show that the image shares the bitmap's memory, so it is read
    // before the bitmap is released.
    std::unique_ptr<raster::PixelMap> image = shown->createCGImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->base(), shown->getPixels()->base());
    EXPECT_EQ(image->rowBytes(), shown->getPixels()->rowBytes());
    EXPECT_EQ(image->value(0, 1), kBlue);
    shown->release();
    EXPECT_EQ(UBitmap(UPoint(-1, 1)).createCGImage(), nullptr);

    // A file bitmap never makes a buffer: 0 wide until it is given pixels.
    auto* file = new UBitmapFile;
    EXPECT_EQ(file->getWidth(), 0);
    EXPECT_EQ(file->getPixels(), nullptr);
    // The size follows the pixels handed over, so it changes from 0 to 6 x 2 without a size being
    // set.
    file->setPixels(raster::PixelMap(6, 2, 32));
    EXPECT_EQ(file->getWidth(), 6);
    EXPECT_EQ(file->getHeight(), 2);
    file->release();

    // A bitmap that cannot have pixels draws as a black frame of the destination.
    Canvas canvas(8, 8);
    // The frame follows the destination rect, not the 2 x 2 source: its outer pixels reach all
    // four edges of (1, 1, 7, 7) and the inside at (3, 3) stays white.
    UBitmap none(UPoint(-1, 4));
    none.drawTo(canvas.device, URect(2, 2), URect(1, 1, 7, 7), 0);
    EXPECT_EQ(canvas.inkBounds(), URect(1, 1, 7, 7));
    EXPECT_EQ(canvas.at(1, 1), kBlack);
    EXPECT_EQ(canvas.at(3, 3), kWhite);
}

// Tiling a rect 250 wide with a bitmap 100 wide: whole tiles at left and left + 100, a
// last one 50 wide at left + 200; tiles wholly left of the visible rect are skipped and a
// last tile right of it too. The tile's blue left column marks where each tile starts.
TEST(UBitmapTilingTest, TilesAtTheirPlacesUnderTheVisibleRect)
{
    // The visible rect picks whole tiles and does not cut them. The first tile covers 10 to 110:
    // visible left 110 still draws it, 111 drops it. The last one starts at 210: visible right 210
    // draws it up to 260, 209 drops it and the ink ends at 210.
    struct Case {
        const char* what;
        int visibleLeft, visibleRight;
        std::vector<int> starts; // tile starts drawn
        int inkRight;            // one past the last painted column
    } cases[] = {
        {"all visible", 0, 300, {10, 110, 210}, 260},
        {"first tile touches the visible left edge", 110, 300, {10, 110, 210}, 260},
        {"first tile one left of it", 111, 300, {110, 210}, 260},
        {"last tile at the visible right edge", 0, 210, {10, 110, 210}, 260},
        {"last tile one right of it", 0, 209, {10, 110}, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(300, 12);
        UBitmap* tile = striped(100, 10, kRed, kBlue);
        UBitmap::drawTiledHorizontally(canvas.device, tile, URect(10, 1, 260, 11), URect(c.visibleLeft, 0, c.visibleRight, 12));
        std::vector<int> starts;
        for (int x = 0; x < 300; ++x)
            if (canvas.at(x, 5) == kBlue)
                starts.push_back(x);
        EXPECT_EQ(starts, c.starts);
        // Ends as the last painted column plus one, so it compares with the exclusive right edge
        // of the rect: 10 + 250 = 260.
        int right = 0;
        for (int x = 0; x < 300; ++x)
            if (canvas.isSet(x, 5))
                right = x + 1;
        EXPECT_EQ(right, c.inkRight);
        EXPECT_FALSE(canvas.isSet(100, 0)) << "nothing above the rect";
        tile->release();
    }
}

TEST(UBitmapTilingTest, VerticalAndGridTiling)
{
    Canvas canvas(40, 60);
    UBitmap* tile = new UBitmap(UPoint(20, 25));
    tile->fillColor(UColor(kRed));
    for (int x = 0; x < 20; ++x)
        tile->getPixels()->setValue(x, 0, kBlue); // top row marks a tile's start
    // The rect is 55 high and a tile 25, so tiles start at 2, 27 and 52 and the last is cut to 5
    // rows, ending at 57.
    UBitmap::drawTiledVertically(canvas.device, tile, URect(0, 2, 20, 57), URect(0, 0, 40, 60));
    std::vector<int> starts;
    for (int y = 0; y < 60; ++y)
        if (canvas.at(5, y) == kBlue)
            starts.push_back(y);
    EXPECT_EQ(starts, (std::vector<int>{2, 27, 52}));
    EXPECT_EQ(canvas.inkBounds(), URect(0, 2, 20, 57));

    Canvas grid(40, 60);
    // Columns start at 0 and 20, rows at 0, 25 and 50. Visible bottom 26 lets in the row at 25,
    // which is then drawn beyond row 26, and keeps out the one at 50.
    UBitmap::tileBitmapGrid(grid.device, tile, URect(0, 0, 30, 60), URect(0, 0, 40, 26));
    EXPECT_EQ(grid.at(0, 0), kBlue);
    EXPECT_EQ(grid.at(20, 25), kBlue) << "the second row is drawn: its top 25 is within the visible rect";
    EXPECT_EQ(grid.at(25, 30), kRed) << "a partial column at 20..30";
    EXPECT_EQ(grid.at(30, 30), kWhite);
    EXPECT_FALSE(grid.isSet(5, 51)) << "the third row starts below the visible rect";
    tile->release();
}

// The scratch buffers outlive a single draw and are shared between tests. They are released on
// both sides of each test, because the size checks expect to start from no buffer.
class AlphaBlendTest : public ::testing::Test {
protected:
    void SetUp() override { releaseAlphaBlendBuffers(); }
    void TearDown() override { releaseAlphaBlendBuffers(); }
};

TEST_F(AlphaBlendTest, TheFormulasOfEachSourceKind)
{
    // In the 24-bit cases the sum is shifted, not divided by 255: at 128, (100 * 128 + 200 * 127)
    // >> 8 = 149, and at 1, (100 + 200 * 254) >> 8 = 198. At 255 that sum would give 99, so the
    // expected 100 also checks that the colour is copied unchanged. A 32-bit source adds its
    // colour without multiplying it by its own alpha: half at 255 gives 64 + 100 = 164.
    struct Case {
        const char* what;
        int depth;
        uint8_t sourceAlpha, sourceColour;
        uint8_t destination;
        int32_t alpha;
        uint8_t expected;
    } cases[] = {
        {"24-bit at 255 copies", 24, 0, 100, 200, 255, 100},
        {"24-bit at 128", 24, 0, 100, 200, 128, 149},
        {"24-bit at 1", 24, 0, 100, 200, 1, 198},
        {"32-bit transparent black at 255 keeps", 32, 0, 0, 200, 255, 200},
        {"32-bit opaque at 255 copies", 32, 255, 90, 200, 255, 90},
        {"32-bit half at 255", 32, 128, 64, 200, 255, 64 + (127 * 200 + 127) / 255},
        {"32-bit at 128", 32, 255, 100, 200, 128, (100 * 128 + ((65025 - 255 * 128) >> 8) * 200) >> 8},
        // Straight alpha (as files load it) passes 255 and saturates instead of wrapping.
        {"straight alpha at 255 saturates", 32, 128, 255, 255, 255, 255},
        {"straight alpha at 200 saturates", 32, 100, 255, 255, 200, 255},
        {"alpha 254 sums just below", 32, 0, 0, 255, 254, uint8_t(((65025 - 0) >> 8) * 255 >> 8)},
    };
    // The same colours at 128 give 148 from an opaque 32-bit source, one less than the 24-bit 149,
    // because its weight is shifted first: 32385 >> 8 = 126. At 254 a fully transparent source
    // still takes white down to 253. Straight alpha at 255 would reach 255 + 127 = 382 and has to
    // stop at 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(4, 3);
        // The multiplication repeats the byte in red, green and blue, so one expected value covers
        // all three channels.
        canvas.bitmap->fillColor(UColor(uint32_t(c.destination) * 0x010101));
        auto* source = new UDIBitmap(UPoint(4, 3), c.depth);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                uint8_t* p = pixel(source, x, y);
                // Writes alpha and steps past it, so that the next line fills the three colour
                // bytes at either depth.
                if (c.depth == 32)
                    *p++ = c.sourceAlpha;
                p[0] = p[1] = p[2] = c.sourceColour;
            }
        UBitmap::drawBlended(source, canvas.device, URect(4, 3), URect(4, 3), c.alpha);
        EXPECT_EQ(canvas.at(2, 1), uint32_t(c.expected) * 0x010101);
        EXPECT_EQ(canvas.pixels().alpha(2, 1), 255) << "the destination's alpha is kept";
        source->release();
    }
}

TEST_F(AlphaBlendTest, AlphaZeroDrawsNothingAndOtherSizesAreScaledFirst)
{
    Canvas canvas(8, 8);
    UDIBitmap* source = gradient(4, 4, 255, 200);
    // Alpha 0 returns before any scratch buffer is made, so the destination buffer still has no
    // size afterwards.
    UBitmap::drawBlended(source, canvas.device, URect(4, 4), URect(8, 8), 0);
    EXPECT_EQ(canvas.inkBounds(), URect());
    EXPECT_EQ(alphaBlendBufferSize(false), UPoint());

    // 4 x 4 into 8 x 8: every source pixel covers 2 x 2.
    UBitmap::drawBlended(source, canvas.device, URect(4, 4), URect(8, 8), 255);
    // Destination (x, y) reads source (x / 2, y / 2): (3, 5) comes from (1, 2), and the blue of
    // 200 is 0xC8.
    EXPECT_EQ(canvas.at(0, 0), 0x0000C8u);
    EXPECT_EQ(canvas.at(7, 7), 0x0303C8u);
    EXPECT_EQ(canvas.at(3, 5), 0x0102C8u);
    EXPECT_EQ(alphaBlendBufferSize(true), UPoint(8, 8));
    source->release();
}

TEST_F(AlphaBlendTest, TheClipBoundsWhatIsWrittenBack)
{
    Canvas canvas(20, 10);
    // The source covers the whole canvas, so the ink bounds can equal the clip only if nothing is
    // written outside it.
    canvas.device->setClipRect(URect(5, 0, 12, 10));
    UDIBitmap* source = gradient(20, 10, 255, 99);
    source->alpha = 255; // drawn blended through the device, which applies its clip first
    canvas.device->drawBitmap(source, URect(20, 10), URect(20, 10), 0);
    EXPECT_EQ(canvas.inkBounds(), URect(5, 0, 12, 10));
    EXPECT_EQ(canvas.at(11, 9), 0x0B0963u);
    // Blending again over what is now there reads it back first.
    source->alpha = 128;
    canvas.device->drawBitmap(source, URect(20, 10), URect(20, 10), 0);
    EXPECT_EQ(canvas.at(4, 9), 0xFFFFFFu);
    // Source and destination are the same colour here, so the two weights add up to 128 + 126 =
    // 254 and blue 99 becomes 98. Had the blend used the white from before the first draw, blue
    // would come out as 175.
    const auto mix = [](uint32_t c) { return (c * 128 + ((65025 - 255 * 128) >> 8) * c) >> 8; };
    EXPECT_EQ(canvas.at(11, 9), mix(11) << 16 | mix(9) << 8 | mix(99));
    source->release();
}

TEST_F(AlphaBlendTest, ScratchBuffersGrowOnlyWhereTooSmall)
{
    Canvas canvas(64, 64);
    UDIBitmap* source = gradient(64, 64);
    // The order of the steps matters, since each starts from the buffer the one before left. After
    // 21 x 11, a request for 30 x 4 is too wide, and the new buffer does not keep the 11 rows.
    struct Step {
        int w, h;
        UPoint destination;
    } steps[] = {
        {20, 10, {20, 10}},
        {10, 5, {20, 10}},   // smaller: reused
        {20, 10, {20, 10}},  // the same: reused
        {21, 10, {21, 10}},  // one wider: exactly the new size, lower than before is fine
        {21, 11, {21, 11}},  // one higher
        {30, 4, {30, 4}},    // wider but lower: replaced by exactly w x h
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        UBitmap::drawBlended(source, canvas.device, URect(s.w, s.h), URect(s.w, s.h), 200);
        EXPECT_EQ(alphaBlendBufferSize(false), s.destination);
    }
    EXPECT_EQ(alphaBlendBufferSize(true), UPoint()) << "same-size sources are read in place";
    UBitmap::drawBlended(source, canvas.device, URect(6, 6), URect(5, 5), 255);
    EXPECT_EQ(alphaBlendBufferSize(true), UPoint(5, 5)) << "another size is scaled into the source buffer";
    source->release();
}

TEST(UDIBitmapTest, MadeZeroedAndDrawnByItsAlpha)
{
    // Without a size the bitmap is 1 x 1 with alpha -1, while one made with a size and depth
    // starts at 255.
    UDIBitmap plainDefault;
    EXPECT_EQ(plainDefault.alpha, -1);
    EXPECT_EQ(plainDefault.getWidth(), 1);
    EXPECT_EQ(plainDefault.getHeight(), 1);
    for (int depth : {32, 24, 8}) {
        UDIBitmap d(UPoint(5, 3), depth);
        EXPECT_EQ(d.alpha, 255);
        EXPECT_EQ(d.getDepth(), depth);
        EXPECT_GE(d.getRowBytes(), 5 * depth / 8);
        // Runs over the whole row length, so bytes past the last pixel have to be zero as well.
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < d.getRowBytes(); ++i)
                ASSERT_EQ(d.getPixelBase()[y * d.getRowBytes() + i], 0) << depth;
    }
    // At 128 red is (255 * 128 + 255 * 127) >> 8 = 254 and the other channels are (255 * 127) >> 8
    // = 126, hence 0xFE7E7E. -1 and 256 lie outside the byte range and draw in full, as 255 does.
    struct Case {
        int16_t alpha;
        uint32_t expected; // a red pixel over a white canvas
    } cases[] = {{0, kWhite}, {-1, kRed}, {256, kRed}, {255, kRed}, {128, 0xFE7E7E}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        Canvas canvas(2, 1);
        UDIBitmap d(UPoint(2, 1), 24);
        d.fillColor(UColor(kRed));
        d.alpha = c.alpha;
        d.drawTo(canvas.device, URect(2, 1), URect(2, 1), 0);
        EXPECT_EQ(canvas.at(1, 0), c.expected);
    }
}

TEST(UDIBitmapTest, KeyColourIsTheAlphaMaskOfA32BitBitmap)
{
    UDIBitmap d(UPoint(3, 1), 32);
    d.fillColor(UColor(kWhite));
    // One step off in blue is enough to miss the key: the match is exact, and a pixel that misses
    // gets alpha 255.
    pixel(&d, 1, 0)[3] = 0xFE; // almost white
    EXPECT_TRUE(d.hasTransparentColor()) << "a 32-bit bitmap always answers true";
    d.setTransparentColor(UColor(kWhite));
    EXPECT_EQ(pixel(&d, 0, 0)[0], 0);
    EXPECT_EQ(pixel(&d, 1, 0)[0], 255);
    EXPECT_EQ(pixel(&d, 2, 0)[0], 0);
    // Clearing the key makes every pixel opaque again; alpha values from before the key was set do
    // not come back.
    d.clearTransparentColor();
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(pixel(&d, x, 0)[0], 255);
    EXPECT_TRUE(d.hasTransparentColor());
    UDIBitmap rgb(UPoint(3, 1), 24);
    EXPECT_FALSE(rgb.hasTransparentColor());
    // Byte 0 of a 24-bit pixel is red, so a write of alpha here would show up as a red of 7.
    rgb.setAlpha(7); // no alpha byte: unchanged
    EXPECT_EQ(pixel(&rgb, 0, 0)[0], 0);
}

TEST(UDIBitmapTest, RotationByZeroAndAQuarterTurn)
{
    UDIBitmap* source = gradient(10, 10);
    UDIBitmap same(UPoint(10, 10), 32);
    // Angle 0 has to give back all four bytes of each pixel, alpha included, with no shift at the
    // edges.
    same.rotate(source, 0.0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(std::memcmp(pixel(&same, x, y), pixel(source, x, y), 4), 0) << x << ", " << y;

    // A quarter turn: destination (x, y) reads source (y, 10 - x); column 0 would read row
    // 10, outside, so it keeps what it held.
    UDIBitmap turned(UPoint(10, 10), 32);
    // The blue fill makes untouched pixels visible: they hold 0xFF in blue, where the gradient has
    // 7.
    turned.fillColor(UColor(kBlue));
    turned.drawRotated(source, M_PI / 2);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(pixel(&turned, 0, y)[3], 0xFF) << "kept at 0, " << y;
        for (int x = 1; x < 10; ++x) {
            // Red gives the source column and green the source row: destination (3, 4) reads
            // source (4, 7), so red is 4 and green is 10 - 3 = 7.
            ASSERT_EQ(pixel(&turned, x, y)[1], y) << x << ", " << y;
            ASSERT_EQ(pixel(&turned, x, y)[2], 10 - x) << x << ", " << y;
        }
    }
    // Another depth is not read with the wrong pixel size.
    UDIBitmap rgb(UPoint(10, 10), 24);
    // The depths differ, so nothing is copied and the zeroed pixel stays; a copy would have left
    // red 3 at (3, 3).
    rgb.rotate(source, 0.0);
    EXPECT_EQ(pixel(&rgb, 3, 3)[0], 0);
    source->release();
}

TEST(UDIBitmapTest, CopyAndPalette)
{
    UDIBitmap* source = gradient(4, 2, 255, 9);
    source->alpha = 77;
    // The blend alpha is copied along with depth and pixels. Pixel (3, 1) reads red 3, green 1,
    // blue 9.
    UDIBitmap copy(*source);
    EXPECT_EQ(copy.getDepth(), 32);
    EXPECT_EQ(copy.alpha, 77);
    EXPECT_EQ(copy.getPixels()->value(3, 1), 0x030109u);
    source->release();

    // Three entries make 0 to 2 the valid indexes. Reading entry 3 answers 0, which is also black,
    // so only the result of getColor tells an index outside from a black entry.
    UDibPalette palette(3);
    palette.setColor(1, 0x123456);
    palette.setColor(3, 0xFFFFFF); // outside: ignored
    EXPECT_EQ(palette.getSize(), 3u);
    EXPECT_EQ(palette.getEntry(1), 0x123456u);
    EXPECT_EQ(palette.getEntry(3), 0u);
    EXPECT_EQ(palette.findEntry(0x123456), 1);
    // Entries 0 and 2 were never set and both hold 0; the search answers the first match.
    EXPECT_EQ(palette.findEntry(0), 0);
    EXPECT_EQ(palette.findEntry(0xABCDEF), -1);
    UColor c;
    EXPECT_TRUE(palette.getColor(1, c));
    EXPECT_EQ(c.getRGB(), 0x123456u);
    EXPECT_FALSE(palette.getColor(3, c));
    EXPECT_EQ(UDibPalette(0).findEntry(0), -1);
    // An indexed bitmap made with the palette shows its colours.
    UDIBitmap indexed(UPoint(2, 1), 8);
    // Allocating again attaches the palette, so the index byte is written after it. At 8 bits byte
    // 1 is pixel (1, 0), and index 1 shows 0x123456.
    indexed.allocate(8, &palette);
    indexed.getPixelBase()[1] = 1;
    EXPECT_EQ(indexed.getPixels()->color(1, 0).packed(), 0x123456u);
}

// The frames of a strip: sizes by integer division, rects in the source, normalised values
// truncated.
TEST(UFilmStripTest, FramesAndTheirRects)
{
    UBitmap* wide = new UBitmap(UPoint(100, 40));
    UBitmap* tall = new UBitmap(UPoint(40, 103));
    UFilmStrip horizontal(wide, 10, UFilmStrip::kHorizontal, 50, 0);
    UFilmStrip vertical(tall, 10, UFilmStrip::kVertical, 50, 2);
    // The strips hold their own references, so the test can drop its own before it uses them.
    wide->release();
    tall->release();
    EXPECT_EQ(horizontal.getWidth(), 10);
    EXPECT_EQ(horizontal.getHeight(), 40);
    EXPECT_EQ(vertical.getWidth(), 40);
    EXPECT_EQ(vertical.getHeight(), 10) << "103 / 10";
    URect r;
    // The value is multiplied by the frame count less one: 0.999 * 9 = 8.99 gives frame 8, and 1.0
    // gives frame 9 rather than a tenth step past the end.
    struct Case {
        UFilmStrip* strip;
        float value;
        URect expected;
    } cases[] = {
        {&horizontal, 0.5f, URect(40, 0, 50, 40)}, // 4.5 truncated
        {&horizontal, 0.0f, URect(0, 0, 10, 40)},
        {&horizontal, 1.0f, URect(90, 0, 100, 40)},
        {&horizontal, 0.999f, URect(80, 0, 90, 40)},
        {&vertical, 0.0f, URect(0, 0, 40, 10)},
        {&vertical, 1.0f / 9.0f, URect(0, 10, 40, 20)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.strip->getFrameRectAt(r, c.value), c.expected) << c.value;
    EXPECT_EQ(horizontal.getFrameRect(r, 3), URect(30, 0, 40, 40));
    // The bounds are one frame at the origin, not the place of the current frame in the source.
    // Asking for other frames' rects has left the current frame at 2.
    vertical.getBounds(r);
    EXPECT_EQ(r, URect(0, 0, 40, 10));
    EXPECT_EQ(vertical.getFrame(), 2);
    // The point lies inside the bounds, yet the strip does not take the hit.
    EXPECT_FALSE(vertical.hitTest(UPoint(1, 1)));

    // No frames or no source: sizes 0, nothing divides by zero.
    UBitmap* any = new UBitmap(UPoint(10, 10));
    // Zero frames would be the divisor of the frame width; the answer has to be 0 even though the
    // source is 10 wide.
    UFilmStrip empty(any, 0, UFilmStrip::kHorizontal, 50, 0);
    any->release();
    EXPECT_EQ(empty.getWidth(), 0);
    UFilmStrip none;
    EXPECT_EQ(none.getHeight(), 0);
    EXPECT_EQ(none.getPixels(), nullptr);
}

TEST(UFilmStripTest, DrawsTheCurrentFrameThroughTheSource)
{
    // Ten frames 10 wide; frame i is coloured i * 20 in red.
    UBitmap* source = new UBitmap(UPoint(100, 40));
    // Frame 3 has red 60 = 0x3C, frame 5 has 100 = 0x64 and frame 9 has 180 = 0xB4, so a single
    // pixel tells which frame was drawn.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            source->getPixels()->setValue(x, y, uint32_t((x / 10) * 20) << 16 | 0x0000FF);
    auto* strip = new UFilmStrip(source, 10, UFilmStrip::kHorizontal, 50, 3);
    source->release();

    Canvas canvas(30, 40);
    // The source rect is relative to the frame: (0, 0, 10, 40) reads columns 30 to 40 of the
    // source while frame 3 is current.
    strip->drawTo(canvas.device, URect(0, 0, 10, 40), URect(0, 0, 10, 40), 0);
    EXPECT_EQ(canvas.at(5, 5), 0x3C00FFu) << "frame 3";
    canvas.device->drawBitmapAt(strip, UPoint(10, 0), 4);
    EXPECT_EQ(canvas.at(15, 39), 0x3C00FFu);
    strip->drawFrameAt(canvas.device, UPoint(20, 0), 1.0f);
    EXPECT_EQ(canvas.at(29, 0), 0xB400FFu) << "frame 9";
    EXPECT_EQ(canvas.inkBounds(), URect(0, 0, 30, 40));

    // Copies into the strip land in the current frame of the source.
    strip->setTransparentColor(UColor(kGreen));
    EXPECT_TRUE(strip->getSource()->hasTransparentColor()) << "the key colour is the source's";
    EXPECT_EQ(strip->getTransparentColor(), strip->getSource()->getTransparentColor());
    strip->clearTransparentColor();
    EXPECT_FALSE(strip->hasTransparentColor());
    strip->setFrame(5);
    UBitmap* dot = new UBitmap(UPoint(1, 1));
    dot->fillColor(UColor(kGreen));
    // Column 2 of frame 5 is column 5 * 10 + 2 = 52 of the source. The sub-bitmap below starts at
    // the same frame, so the dot is at (2, 2) again there.
    strip->copyFrom(dot, URect(1, 1), URect(2, 2, 3, 3), 0);
    EXPECT_EQ(strip->getSource()->getPixels()->value(52, 2), kGreen);
    UBitmap* sub = strip->createSubBitmap(URect(0, 0, 10, 40));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getPixels()->value(2, 2), kGreen);
    EXPECT_EQ(sub->getPixels()->value(0, 0), 0x6400FFu);
    sub->release();
    dot->release();
    strip->release();
}

TEST(UBitmapCollectionTest, SelectsAndOwnsItsBitmaps)
{
    auto* first = new UBitmap(UPoint(1, 1));
    auto* second = new UBitmap(UPoint(2, 2));
    first->retain(); // the test's own reference, to see the collection release its one
    {
        // The collection takes over the reference it is given and does not add one: the count
        // stays 2 until the copy adds its own for 3. When both are gone, the one from retain above
        // is left.
        UBitmapCollection c(first);
        EXPECT_EQ(c.getCurrent(), first);
        c.addBitmap(second);
        c.addResource(128, nullptr);
        EXPECT_EQ(c.getCount(), 3);
        EXPECT_EQ(c.select(1), second);
        EXPECT_EQ(c.getCurrent(), second);
        EXPECT_TRUE(c.getBitmap(2)->isA("UBitmapResource"));
        // With three bitmaps, -1 and 3 are the nearest indexes outside. Such a select also drops
        // the current bitmap instead of keeping the last one.
        for (int32_t outside : {-1, 3}) {
            EXPECT_EQ(c.select(outside), nullptr);
            EXPECT_EQ(c.getCurrent(), nullptr);
            EXPECT_EQ(c.getBitmap(outside), nullptr);
        }
        UBitmapCollection copy(c);
        EXPECT_EQ(copy.getBitmap(0), first);
        EXPECT_EQ(first->getRetainCount(), 3);
    }
    EXPECT_EQ(first->getRetainCount(), 1);
    first->release();
}

// The open stores and the default loader are shared by all tests in the process, so they are reset
// on both sides. The default loader's file goes back to 0 because a test points it at its own
// temporary store.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override { resources::resetForTesting(); }
    void TearDown() override
    {
        resources::resetForTesting();
        UResLoader::getDefault().setFile(0);
    }
    // A resource is a file named by its number in a folder named by its kind, below the store's
    // folder.
    void put(const std::string& name, const std::string& bytes) { testing::writeFile(store / name, bytes); }
    testing::TempFolder store;
};

// Counts the loads it makes.
class CountingLoader : public UResLoader {
public:
    using UResLoader::UResLoader;
    UResHandle* load(int32_t kind, int32_t number) override
    {
        // Counts before the lookup, so a load that finds nothing is counted too.
        ++loads;
        return UResLoader::load(kind, number);
    }
    int loads = 0;
};

TEST_F(ResourceTest, LoadsByKindFromItsStoreAndLeavesTheCurrentOne)
{
    put("TEXT/128.txt", std::string(1234, 't'));
    put("DATA/-4000.data", "raw");
    // A cursor is accepted only at exactly 68 bytes. The files of 67 and 69 exist but have to load
    // as nothing.
    put("CURS/1.curs", std::string(68, 'c'));
    put("CURS/2.curs", std::string(67, 'c'));
    put("CURS/3.curs", std::string(69, 'c'));
    testing::TempFolder other;
    const int16_t mine = resources::openStore(store.path());
    const int16_t theirs = resources::openStore(other.path());
    ASSERT_GT(mine, 0);
    ASSERT_GT(theirs, 0);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(resources::openStore(store.path()), mine) << "one number per store";
    EXPECT_EQ(resources::openStore(""), 0);
    // A folder that does not exist still gets a store number; only the load from it fails.
    UResLoader empty(resources::openStore(store / "missing"));
    EXPECT_GT(empty.getFile(), 0);
    EXPECT_EQ(empty.load(UResLoader::kText, 128), nullptr);
    // Makes the other store current, so that the checks below can see each load put it back after
    // using its own.
    resources::useStore(theirs);

    UResLoader none;
    EXPECT_EQ(none.load(UResLoader::kText, 128), nullptr);
    EXPECT_EQ(resources::currentStore(), theirs);

    UResLoader loader(mine);
    // The last two kinds, 5 and -1, are ones the loader does not know; they are refused even with
    // number 128, which exists as text.
    struct Case {
        int32_t kind, number;
        int64_t size; // -1: nothing
    } cases[] = {
        {UResLoader::kText, 128, 1234}, {UResLoader::kData, -4000, 3}, {UResLoader::kCursor, 1, 68},
        {UResLoader::kCursor, 2, -1},   {UResLoader::kCursor, 3, -1},  {UResLoader::kText, 129, -1},
        {5, 128, -1},                   {-1, 128, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.number));
        UResHandle* h = loader.load(c.kind, c.number);
        EXPECT_EQ(h ? resources::getHandleSize(h) : -1, c.size);
        EXPECT_EQ(resources::currentStore(), theirs) << "restored";
        // Runs for the cases without a handle as well, so a null handle has to be accepted here.
        resources::releaseResource(h);
    }
}

TEST_F(ResourceTest, SizeIsMeasuredOnceAndRetriedWhileMissing)
{
    put("TEXT/128.txt", std::string(1234, 't'));
    CountingLoader loader(resources::openStore(store.path()));
    UResourceRef text(UResLoader::kText, 128, &loader);
    EXPECT_EQ(text.getSize(), 1234);
    EXPECT_EQ(text.getSize(), 1234);
    // Two size queries but one load: a size that was found is remembered.
    EXPECT_EQ(loader.loads, 1);
    UResHandle* h = text.load();
    ASSERT_NE(h, nullptr);
    // Index 1233 is the last of the 1234 bytes, so the whole resource has to be there.
    EXPECT_EQ(text.lock(h)[1233], 't');
    text.release(h);

    UResourceRef later(UResLoader::kText, 200, &loader);
    // A missing resource answers 0, and that 0 is not remembered: once the file exists, the same
    // reference finds its 3 bytes.
    EXPECT_EQ(later.getSize(), 0);
    put("TEXT/200.txt", "now");
    EXPECT_EQ(later.getSize(), 3) << "an unmeasured size is tried again";
    later.setNumber(128);
    EXPECT_EQ(later.getNumber(), 128);
}

TEST_F(ResourceTest, PictureBitmapsLoadOnFirstNeed)
{
    raster::PixelMap picture(7, 3, 32);
    picture.clear(0xFF);
    picture.setValue(2, 1, kRed);
    std::filesystem::create_directories(store / "PICT");
    ASSERT_TRUE(raster::writePng(picture, store / "PICT/300.png"));
    // UBitmapResource is given only a number here, so its picture comes through the default
    // loader, which needs the store before the first size query.
    UResLoader::getDefault().setFile(resources::openStore(store.path()));

    auto* bitmap = new UBitmapResource(300);
    EXPECT_EQ(bitmap->getWidth(), 7);
    EXPECT_EQ(bitmap->getHeight(), 3);
    Canvas canvas(10, 5);
    bitmap->drawTo(canvas.device, URect(7, 3), URect(7, 3), 0);
    EXPECT_EQ(canvas.at(2, 1), kRed);
    bitmap->release();

    // A picture that is not there has width 0 and draws as the black frame of the destination,
    // even with an empty source rect.
    auto* missing = new UBitmapResource(301);
    EXPECT_EQ(missing->getWidth(), 0);
    Canvas framed(10, 5);
    missing->drawTo(framed.device, URect(), URect(1, 1, 9, 4), 0);
    EXPECT_EQ(framed.inkBounds(), URect(1, 1, 9, 4));
    missing->release();
}

}} // namespace
} // namespace lumetra
