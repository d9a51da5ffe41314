/*
 * Draws a fixed scene from a skin description and, separately, paints the pixels that scene must
 * show, so that a test can compare the two. The building half makes sure there is a current
 * scheme, parses two colours into it and adds a view that finds its images by name on each draw.
 * The expecting half copies pixels straight from the source images and does not use the view. Both
 * halves share only positions and constants, so a change to what is drawn has to be made in each.
 */
#include "ui/skin/tests/SkinScene.h"

#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/windows/UView.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra::testing {

// These two colours must equal kFieldBackRgb and kSelectRgb, which the expected picture uses for
// the value bar.
const char* const kSkinSceneScheme = "<skin><scheme><color name='datafieldback' value='#103050'/>"
                                     "<color name='select' value='#C0A020'/></scheme></skin>";

namespace {

class SkinResourcesView : public UView {
public:
    SkinResourcesView(const URect& frame, UIDescription* description) : UView(frame, "skin"), description_(description)
    {
        description_->retain();
    }
    ~SkinResourcesView() override { description_->release(); }

    void draw(const URect&) override
    {
        UDrawPort port(this);
        // The ground is white because the expected map starts out white; it shows between the
        // images and through the keyed bitmap's transparent pixels.
        port.setBrush(UBrush(UColor(uint32_t(0xFFFFFF))));
        port.fillRect(URect(0, 0, kSkinSceneWidth, kSkinSceneHeight));
        // Draws a bitmap at its own size, without scaling. A name that is not found leaves white
        // pixels, so it shows up as a difference in the comparison and not as a crash.
        auto place = [&](UBitmap* bitmap, const UPoint& at) {
            if (!bitmap)
                return;
            URect bounds;
            bitmap->getBounds(bounds);
            port.drawBitmap(bitmap, bounds, URect(at.x, at.y, at.x + bounds.getWidth(), at.y + bounds.getHeight()), 0);
        };
        place(description_->findBitmap("Keyed", true), kKeyedAt);
        place(description_->findBitmap("Cut", true), kCutAt);
        // The cast gives null for a missing bitmap and for one that is no film strip. Frames count
        // from 0, so 3 is the fourth, the same rows that the expected picture cuts out.
        if (auto* strip = dynamic_cast<UFilmStrip*>(description_->findBitmap("Strip", true)))
            strip->drawFrame(&port, kFrameAt, 3);
        if (UBitmapCollection* states = description_->getCollection("States"))
            place(states->getBitmap(1), kStateAt);
        UScheme* scheme = UScheme::getCurrentScheme();
        scheme->drawValueBar(&port, kValueBarRect, 0.5f, nullptr, scheme->getBrush(21), UFont());
    }

private:
    UIDescription* description_;
};

} // namespace

void buildSkinScene(UView* window, UIDescription* description)
{
    if (!UScheme::getCurrentScheme()) {
        // The program's scheme, as the application makes it.
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
    }
    // Parsing applies the scheme section to the current scheme.
    UIDescriptionParser parser(kSkinSceneScheme, int32_t(std::strlen(kSkinSceneScheme)));
    EXPECT_TRUE(parser.parse(nullptr));
    window->addChild(new SkinResourcesView(URect(0, 0, kSkinSceneWidth, kSkinSceneHeight), description));
}

raster::PixelMap expectedSkinScene()
{
    raster::PixelMap map(kSkinSceneWidth, kSkinSceneHeight, 32);
    for (int y = 0; y < kSkinSceneHeight; ++y)
        for (int x = 0; x < kSkinSceneWidth; ++x)
            map.setColor(x, y, raster::Rgb::fromPacked(0xFFFFFF));
    auto paint = [&](const SkinImage& image, const URect& cut, const UPoint& at) {
        for (int y = 0; y < cut.getHeight(); ++y)
            for (int x = 0; x < cut.getWidth(); ++x) {
                const uint32_t rgb = imagePixel(image, cut.left + x, cut.top + y);
                // Only the keyed image treats the key colour as transparent and keeps the white
                // below. In the other images a pixel of that colour is painted like the rest.
                if (!(image.seed == kKeyedImage.seed && rgb == kKeyColour))
                    map.setColor(at.x + x, at.y + y, raster::Rgb::fromPacked(rgb));
            }
    };
    paint(kKeyedImage, URect(0, 0, kKeyedImage.width, kKeyedImage.height), kKeyedAt);
    paint(kPanelImage, kCutRect, kCutAt);
    const int frameHeight = kStripImage.height / kStripFrames;
    paint(kStripImage, URect(0, 3 * frameHeight, kStripImage.width, 4 * frameHeight), kFrameAt);
    paint(kState1Image, URect(0, 0, kState1Image.width, kState1Image.height), kStateAt);
    // The bar is drawn at 0.5 and is 100 wide from x = 10, so it splits at 60: columns 10 to 59
    // take the select colour and 60 to 109 the field's background.
    const int split = kValueBarRect.left + kValueBarRect.getWidth() / 2;
    for (int y = kValueBarRect.top; y < kValueBarRect.bottom; ++y)
        for (int x = kValueBarRect.left; x < kValueBarRect.right; ++x)
            map.setColor(x, y, raster::Rgb::fromPacked(x < split ? kSelectRgb : kFieldBackRgb));
    return map;
}

} // namespace lumetra::testing
