/*
 * Sets up both forms of the surround panner's view over painted pictures and preset values, so
 * that a test can work out where the field and the dot belong. The constructor paints the
 * pictures, gives the views a static lookup into them and fills the values; show() then builds the
 * views on these. The pictures sit in file-wide storage, so only one scene may live at a time.
 */
#include "mixer/ui/tests/SurroundPannerScene.h"

#include "mixer/ui/AOpSurroundView.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"

#include <cstring>

namespace lumetra::testing {

namespace {
UBitmap* gArt[4] = {};
// Same order as gArt: the index of the matching name picks the picture.
const char* const kArtNames[4] = {"bmSurround", "bmSurroundDot", "bmSurroundSmall", "bmSmallDot"};

// Cells whose column and row add up to an odd number get a, the others b. With cell 16, pixel (16,
// 0) gives 1 and a, while (16, 16) gives 2 and b. Two equal colours make a solid dot.
UBitmap* checkered(int32_t w, int32_t h, raster::Rgb a, raster::Rgb b, int32_t cell)
{
    auto* bitmap = new UBitmap(UPoint(w, h));
    bitmap->fillColor(UColor(uint32_t(0)));
    raster::PixelMap* pixels = bitmap->getPixels();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels->setColor(x, y, ((x / cell + y / cell) & 1) ? a : b);
    return bitmap;
}
} // namespace

UBitmap* SurroundPannerScene::art(const char* name)
{
    for (int32_t i = 0; i < 4; ++i)
        if (name && std::strcmp(name, kArtNames[i]) == 0)
            return gArt[i];
    return nullptr;
}

SurroundPannerScene::SurroundPannerScene()
{
    gArt[0] = checkered(322, 282, raster::Rgb::from8(40, 90, 140), raster::Rgb::from8(30, 60, 90), 16);
    gArt[1] = checkered(12, 12, raster::Rgb::from8(230, 180, 20), raster::Rgb::from8(230, 180, 20), 1);
    gArt[2] = checkered(60, 50, raster::Rgb::from8(90, 140, 40), raster::Rgb::from8(60, 90, 30), 5);
    gArt[3] = checkered(4, 4, raster::Rgb::from8(220, 30, 30), raster::Rgb::from8(220, 30, 30), 1);
    AOpSurroundView::setBitmapSource(&SurroundPannerScene::art);
    for (int32_t i = 0; i < 2; ++i) {
        x[i] = new UIntValue(0, AOpSurroundView::kValueMax);
        y[i] = new UIntValue(0, AOpSurroundView::kValueMax);
        x[i]->setValue(values[2 * i]);
        y[i]->setValue(values[2 * i + 1]);
    }
}

SurroundPannerScene::~SurroundPannerScene()
{
    // The lookup is withdrawn before the pictures are released, so it cannot hand out a dead one.
    AOpSurroundView::setBitmapSource(nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        x[i]->release();
        y[i]->release();
    }
    for (UBitmap*& bitmap : gArt) {
        bitmap->release();
        bitmap = nullptr;
    }
}

void SurroundPannerScene::show(UView* window)
{
    window->addChild(new AOpSurroundView(URect(largeAt.x, largeAt.y, largeAt.x + 322, largeAt.y + 282), nullptr, false,
                                         x[0], y[0]));
    window->addChild(
        new AOpSurroundView(URect(smallAt.x, smallAt.y, smallAt.x + 60, smallAt.y + 50), nullptr, true, x[1], y[1]));
}

} // namespace lumetra::testing
