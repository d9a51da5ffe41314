/*
 * Holds an image's pixels in a graphics world that allocate() makes and this object owns; the
 * pixel buffer and base_ both point into that world, so they are dropped before it is replaced or
 * destroyed. The fill, key colour, alpha and rotation methods work on the bytes of its rows
 * directly, with alpha in the first byte of a 32-bit pixel. An image from a stream is recognised
 * by its leading bytes and then read by the handler found for its type.
 */
#include "ui/draw/UDIBitmap.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/object/FClass.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FStream.h"
#include "platform/raster/Graphics.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UGraphicFileHandler.h"

namespace lumetra {

bool UDibPalette::getColor(uint32_t index, UColor& out) const
{
    if (index >= entries_.size())
        return false;
    out.setRGB(entries_[index]);
    return true;
}

// An exact match in a linear search: of duplicate colours the lowest index is returned, and -1
// when none matches.
int32_t UDibPalette::findEntry(uint32_t color) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] == color)
            return int32_t(i);
    return -1;
}

UDIBitmap::UDIBitmap() : UBitmap(UPoint(1, 1)) {}

UDIBitmap::UDIBitmap(const UPoint& size, int32_t depth) : UBitmap(size), alpha(255) { allocate(depth, nullptr); }

UDIBitmap::UDIBitmap(const UDIBitmap& other) : UBitmap(UPoint(const_cast<UDIBitmap&>(other).getWidth(),
                                                              const_cast<UDIBitmap&>(other).getHeight()))
{
    // The copy is 32 bits deep whatever the source's depth. If the world can't be made, the copy
    // still has the size and alpha but no pixels.
    if (allocate(32, nullptr)) {
        URect all;
        getBounds(all);
        copyFrom(const_cast<UDIBitmap*>(&other), all, all, 4);
    }
    alpha = other.alpha;
}

UDIBitmap::UDIBitmap(FStream* stream, int32_t depth) : UDIBitmap()
{
    ensureBitmapFileHandler();
    if (!stream)
        return;
    // Up to 1024 bytes for the probes, then back to where the image starts.
    uint8_t head[1024];
    const int64_t start = stream->tell();
    const int64_t got = stream->read(head, sizeof head);
    // The position is restored before the result is examined, so the handler starts at the image's
    // first byte. A stream with a negative position is rewound to its beginning instead.
    if (start >= 0)
        stream->seek(start, kSeekFromStart);
    else
        stream->rewind();
    if (got <= 0)
        return;
    const FFileType* type = FFileType::probe(head, int32_t(got));
    if (!type)
        return; // an unrecognised kind: nothing is read
    UGraphicFileHandler* handler = UGraphicFileHandler::findHandler(*type);
    // A request for 24 bits is passed on as 32; other depths, including 0, go through unchanged.
    if (handler)
        handler->read(this, stream, depth == 24 ? 32 : depth);
}

UDIBitmap::~UDIBitmap()
{
    // The world's map is the pixel buffer: drop the reference before the world goes.
    setPixelBuffer(nullptr);
}

int32_t UDIBitmap::depthOfWorld() const { return world_ ? world_->pixelMap().depth() : 0; }

// A palette counts only with at most 256 entries and a depth of at most 8; otherwise it is
// ignored. A call without one, at the same size and depth, keeps the existing world and its colour
// table.
raster::PixelMap* UDIBitmap::allocate(int32_t depth, const UAbstractPalette* palette)
{
    std::shared_ptr<const raster::ColorTable> table;
    if (palette && palette->getSize() <= 256 && depth <= 8) {
        std::vector<raster::Rgb> entries(palette->getSize());
        for (uint32_t i = 0; i < palette->getSize(); ++i)
            entries[i] = raster::Rgb::fromPacked(palette->getEntry(i));
        table = std::make_shared<raster::ColorTable>(std::move(entries));
    }
    // A world of another size or depth would not fit the rows written into it; a new
    // colour table needs a new world too.
    if (world_ && (world_->pixelMap().width() != size_.x || world_->pixelMap().height() != size_.y ||
                   world_->pixelMap().depth() != depth || table)) {
        // Both pointers lead into the world, so they are cleared before it is destroyed.
        setPixelBuffer(nullptr);
        base_ = nullptr;
        world_.reset();
    }
    if (!world_) {
        try {
            world_ = std::make_unique<raster::GWorld>(size_.x, size_.y, depth, std::move(table));
        } catch (const std::invalid_argument&) {
            // The previous world is gone by now, so a failed change of size or depth loses the old
            // pixels too.
            return pixelBuffer();
        } catch (const std::bad_alloc&) {
            return pixelBuffer();
        }
    }
    raster::PixelMap& map = world_->pixelMap();
    setPixelBuffer(&map);
    base_ = map.base();
    // Runs for a kept world as well: calling allocate() again with the same size and depth erases
    // the image. The product is formed in 64 bits so that a large bitmap doesn't overflow int.
    if (base_)
        std::memset(base_, 0, size_t(int64_t(map.height()) * map.rowBytes()));
    return &map;
}

int32_t UDIBitmap::getRowBytes() const { return world_ ? world_->pixelMap().rowBytes() : 0; }

void UDIBitmap::setAlpha(uint8_t value)
{
    raster::PixelMap* map = pixelBuffer();
    if (!map || map->depth() != 32)
        return;
    for (int y = 0; y < map->height(); ++y) {
        uint8_t* p = map->row(y);
        for (int x = 0; x < map->width(); ++x)
            p[x * 4] = value;
    }
}

void UDIBitmap::setTransparentColor(const UColor& color)
{
    UBitmap::setTransparentColor(color);
    raster::PixelMap* map = pixelBuffer();
    if (!map || map->depth() != 32)
        return;
    // Components are 16 bits wide and only the high byte is compared: 0x12FF and 0x1200 both
    // select pixels with 0x12.
    const uint8_t r = uint8_t(color.red >> 8), g = uint8_t(color.green >> 8), b = uint8_t(color.blue >> 8);
    for (int y = 0; y < map->height(); ++y) {
        uint8_t* p = map->row(y);
        // Each alpha byte is rewritten, 0 for an exact match and 255 otherwise, so earlier alpha
        // values are lost.
        for (int x = 0; x < map->width(); ++x, p += 4)
            p[0] = (p[1] == r && p[2] == g && p[3] == b) ? 0 : 255;
    }
}

void UDIBitmap::clearTransparentColor()
{
    UBitmap::clearTransparentColor();
    // Makes the whole 32-bit image opaque, not just the pixels that the key colour had masked.
    setAlpha(255);
}

// A 32-bit bitmap counts even without a key colour, because its alpha bytes can mask pixels.
bool UDIBitmap::hasTransparentColor() const { return UBitmap::hasTransparentColor() || depthOfWorld() == 32; }

void UDIBitmap::fillColor(const UColor& color)
{
    raster::PixelMap* map = getPixels();
    if (!map)
        return;
    const uint8_t r = uint8_t(color.red >> 8), g = uint8_t(color.green >> 8), b = uint8_t(color.blue >> 8);
    if (map->depth() == 32 || map->depth() == 24) {
        // Rows are filled pixel by pixel from row(y), so padding at their ends stays untouched. At
        // 32 bits the fill is also made opaque.
        const bool withAlpha = map->depth() == 32;
        for (int y = 0; y < map->height(); ++y) {
            uint8_t* p = map->row(y);
            for (int x = 0; x < map->width(); ++x) {
                if (withAlpha)
                    *p++ = 255;
                *p++ = r;
                *p++ = g;
                *p++ = b;
            }
        }
        return;
    }
    UBitmap::fillColor(color);
}

bool UDIBitmap::drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    // The blended path ignores mode and reports success. A bitmap made with a size and depth
    // starts at 255 and so takes this path; a default one starts at -1 and doesn't.
    if (alpha >= 0 && alpha <= 255) {
        drawBlended(this, device, from, to, alpha);
        return true;
    }
    return UBitmap::drawTo(device, from, to, mode);
}

// Works backwards: for each destination pixel it finds the nearest source pixel, which leaves no
// holes in the turned image. The source must be another bitmap, since rows are written while it is
// still being read. At 8 bits the indices are copied as they are, without matching colour tables.
void UDIBitmap::rotate(UDIBitmap* source, double angle)
{
    raster::PixelMap* dst = getPixels();
    raster::PixelMap* src = source ? source->getPixels() : nullptr;
    if (!dst || !src)
        return;
    const int bytes = dst->depth() / 8;
    // The source is read with the destination's pixel size: only equal depths fit.
    if ((bytes != 1 && bytes != 3 && bytes != 4) || src->depth() != dst->depth())
        return;
    const int dcx = dst->width() / 2, dcy = dst->height() / 2;
    const int scx = src->width() / 2, scy = src->height() / 2;
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    for (int y = 0; y < dst->height(); ++y) {
        uint8_t* d = dst->row(y);
        const float dy = float(y - dcy);
        for (int x = 0; x < dst->width(); ++x) {
            const float dx = float(x - dcx);
            // The products in single precision, the sums in double, truncated.
            const int sx = int(0.5 + scx + c * dx + s * dy);
            // With two 10 x 10 bitmaps and a quarter turn (c about 0, s = 1), destination (6, 5)
            // has dx = 1 and dy = 0 and reads source (5, 4): what was above the centre lands to
            // its right, so positive angles turn clockwise.
            const int sy = int(0.5 + scy - s * dx + c * dy);
            if (sx >= 0 && sx < src->width() && sy >= 0 && sy < src->height())
                std::memcpy(d + x * bytes, src->row(sy) + sx * bytes, size_t(bytes));
        }
    }
}

void registerDIBitmapClasses()
{
    // An instance made through the class record is the default 1 x 1 bitmap, without pixels until
    // allocate() is called.
    registerClass<UDIBitmap>(UBitmap::classRecord(), &createDefaultInstance<UDIBitmap>);
    registerClass<UDibPalette>(UAbstractPalette::classRecord(), &createDefaultInstance<UDibPalette>);
}

} // namespace lumetra
