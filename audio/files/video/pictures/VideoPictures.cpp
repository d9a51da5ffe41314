/*
 * Supplies the two picture functions the video layer reaches through its VideoPictureMaker: one
 * packs decoded RGBA rows into a new bitmap, the other copies a picture into a new bitmap of
 * another size. Each returns a bitmap that the caller must release, or null when the pixels cannot
 * be had. They are installed only when the registration table runs.
 */
#include "audio/files/video/pictures/VideoPictures.h"

#include "audio/files/video/VideoFile.h"
#include "audio/files/video/VideoRegistration.h"
#include "foundation/object/FClass.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/DrawRegistration.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace {

UBitmap* fromRgba(const uint8_t* rgba, int32_t width, int32_t height)
{
    auto* bitmap = new UBitmap(UPoint(width, height));
    raster::PixelMap* pixels = bitmap->getPixels();
    if (!pixels) {
        bitmap->release();
        return nullptr;
    }
    // RGBA from the decoder, alpha-first in the bitmap.
    for (int32_t y = 0; y < height; ++y) {
        // Source rows are packed without padding, so row 2 at width 32 starts at byte 256; the
        // size_t casts keep this product out of 32-bit arithmetic.
        const uint8_t* from = rgba + size_t(y) * size_t(width) * 4;
        uint8_t* to = pixels->row(y);
        for (int32_t x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = 255;
            to[1] = from[0];
            to[2] = from[1];
            to[3] = from[2];
        }
    }
    return bitmap;
}

UBitmap* scaled(UBitmap* picture, int32_t width, int32_t height)
{
    auto* copy = new UBitmap(UPoint(width, height));
    if (!copy->allocatePixels()) {
        copy->release();
        return nullptr;
    }
    URect from;
    picture->getBounds(from);
    copy->copyFrom(picture, from, URect(width, height), 0);
    return copy;
}

void registerVideoPictureClasses()
{
    registerClass<VideoFrame>(UBitmap::classRecord(), nullptr);
    setVideoPictureMaker(VideoPictureMaker{&fromRgba, &scaled});
}

} // namespace

RegistrationTable& videoPicturesRegistrationTable()
{
    static RegistrationTable table("video_pictures", {&drawRegistrationTable(), &videoFileRegistrationTable()},
                                   {&registerVideoPictureClasses});
    return table;
}

void registerVideoPictures() { videoPicturesRegistrationTable().run(); }

} // namespace lumetra
