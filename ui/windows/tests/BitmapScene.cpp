#include "ui/windows/tests/BitmapScene.h"

#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFilmStrip.h"

namespace lumetra::testing {

namespace {

constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kBlue = 0x0000FF, kGround = 0x404040;

// The keyed bitmap: 10 x 10 of red, white and blue stripes (by column modulo 3).
uint32_t keyedPixel(int x, int) { return x % 3 == 0 ? kRed : x % 3 == 1 ? kWhite : kBlue; }
// The tile: 7 x 6, green with a black first column.
uint32_t tilePixel(int x, int) { return x == 0 ? 0x000000 : 0x00C000; }
// The blended source: one colour.
constexpr uint8_t kBlendRgb[3] = {200, 100, 50};
// The film strip: 4 frames of 8 x 8 side by side, frame i a grey of 60 * i + 20.
uint32_t stripPixel(int x, int) { return uint32_t(60 * (x / 8) + 20) * 0x010101u; }

UBitmap* bitmapOf(int w, int h, uint32_t (*pixel)(int, int))
{
    auto* b = new UBitmap(UPoint(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->getPixels()->setValue(x, y, pixel(x, y));
    return b;
}

// Where each part goes in the content.
constexpr int kKeyedX = 5, kKeyedY = 5, kTransparentX = 25;
const URect kTileRect(20, 40, 60, 46), kTileVisible(30, 0, 58, 100);
const URect kBlendRect(80, 10, 100, 30);
constexpr int kStripX = 110, kStripY = 60, kStripFrame = 2;

} // namespace

void drawBitmapScene(const UView* window)
{
    UDrawPort port(window);
    port.setBrush(UBrush(UColor(kGround)));
    port.fillRect(URect(0, 0, kSceneWidth, kSceneHeight));

    UBitmap* keyed = bitmapOf(10, 10, &keyedPixel);
    keyed->setTransparentColor(UColor(kRed));
    port.drawBitmapAt(keyed, UPoint(kKeyedX, kKeyedY), 0); // red left out
    keyed->clearTransparentColor();
    port.drawBitmapAt(keyed, UPoint(kTransparentX, kKeyedY), UBitmap::kTransparentMode); // white left out
    keyed->release();

    UBitmap* tile = bitmapOf(7, 6, &tilePixel);
    UBitmap::tileBitmapRow(&port, tile, kTileRect, kTileVisible);
    tile->release();

    auto* blended = new UDIBitmap(UPoint(kBlendRect.getWidth(), kBlendRect.getHeight()), 24);
    blended->fillColor(UColor(uint32_t(kBlendRgb[0]) << 16 | uint32_t(kBlendRgb[1]) << 8 | kBlendRgb[2]));
    blended->alpha = 128;
    port.drawBitmap(blended, URect(kBlendRect.getWidth(), kBlendRect.getHeight()), kBlendRect, 0);
    blended->release();

    UBitmap* frames = bitmapOf(32, 8, &stripPixel);
    auto* strip = new UFilmStrip(frames, 4, UFilmStrip::kHorizontal, 100, 0);
    frames->release();
    strip->drawFrame(&port, UPoint(kStripX, kStripY), kStripFrame);
    strip->release();
}

void paintExpectedScene(raster::PixelMap& map, int ox, int oy)
{
    auto put = [&](int x, int y, uint32_t rgb) { map.setValue(ox + x, oy + y, rgb); };
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x)
            put(x, y, kGround);
    // Keyed copies: the key colour's pixels (red; white in mode 3) show the ground.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint32_t p = keyedPixel(x, y);
            if (p != kRed)
                put(kKeyedX + x, kKeyedY + y, p);
            if (p != kWhite)
                put(kTransparentX + x, kKeyedY + y, p);
        }
    // Tiles at 20, 27, ... while x <= right - 7; one is drawn when x <= visible.right and
    // x + 7 >= visible.left; the last, cut to right - x, when x < right and x <= visible.right.
    int x = kTileRect.left;
    for (; x <= kTileRect.right - 7; x += 7)
        if (x <= kTileVisible.right && x + 7 >= kTileVisible.left)
            for (int ty = 0; ty < 6; ++ty)
                for (int tx = 0; tx < 7; ++tx)
                    put(x + tx, kTileRect.top + ty, tilePixel(tx, ty));
    if (x < kTileRect.right && x <= kTileVisible.right)
        for (int ty = 0; ty < 6; ++ty)
            for (int tx = 0; tx < kTileRect.right - x; ++tx)
                put(x + tx, kTileRect.top + ty, tilePixel(tx, ty));
    // Alpha 128 over the ground: (S * 128 + 127 * D) >> 8 per colour byte.
    uint32_t mixed = 0;
    for (uint8_t c : kBlendRgb)
        mixed = mixed << 8 | ((uint32_t(c) * 128 + 127 * 0x40) >> 8);
    for (int y = kBlendRect.top; y < kBlendRect.bottom; ++y)
        for (int bx = kBlendRect.left; bx < kBlendRect.right; ++bx)
            put(bx, y, mixed);
    // The frame: 8 x 8 of grey 60 * 2 + 20.
    for (int y = 0; y < 8; ++y)
        for (int fx = 0; fx < 8; ++fx)
            put(kStripX + fx, kStripY + y, uint32_t(60 * kStripFrame + 20) * 0x010101u);
}

} // namespace lumetra::testing
