#include "ui/draw/UBitmap.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Port.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UPhysicalDrawDevice.h"

namespace lumetra {

namespace {

raster::Rect platformRect(const URect& r)
{
    raster::Rect out;
    r.toPlatformRect(out);
    return out;
}

raster::Rgb platformColor(const UColor& c)
{
    raster::Rgb rgb;
    c.getPlatformColor(rgb);
    return rgb;
}

} // namespace

UBitmap::UBitmap() = default;

UBitmap::UBitmap(const UPoint& size) : size_(size) {}

UBitmap::UBitmap(UBitmap& other) : FShared()
{
    size_ = UPoint(other.getWidth(), other.getHeight());
    if (!allocatePixels())
        return;
    URect all;
    getBounds(all);
    copyFrom(&other, all, all, 4);
    if (other.hasTransparentColor())
        setTransparentColor(*other.getTransparentColor());
}

UBitmap::~UBitmap() = default;

raster::PixelMap* UBitmap::getPixels()
{
    if (!pixels_)
        allocatePixels();
    return pixels_.get();
}

bool UBitmap::allocatePixels()
{
    if (pixels_)
        return true;
    try {
        pixels_ = std::make_unique<raster::PixelMap>(size_.x, size_.y, 32);
    } catch (const std::invalid_argument&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void UBitmap::getBounds(URect& out) { out = getPixels() ? URect(size_.x, size_.y) : URect(); }
int32_t UBitmap::getWidth() { return getPixels() ? size_.x : 0; }
int32_t UBitmap::getHeight() { return getPixels() ? size_.y : 0; }
int16_t UBitmap::getDepth() { return getPixels() ? int16_t(pixels_->depth()) : 0; }

void UBitmap::setTransparentColor(const UColor& color)
{
    if (key_)
        *key_ = color;
    else
        key_ = std::make_unique<UColor>(color);
}

void UBitmap::clearTransparentColor() { key_.reset(); }
bool UBitmap::hasTransparentColor() const { return key_ != nullptr; }
const UColor* UBitmap::getTransparentColor() const { return key_.get(); }

bool UBitmap::copyFrom(UBitmap* source, const URect& from, const URect& to, int32_t mode)
{
    raster::PixelMap* mine = getPixels();
    raster::PixelMap* theirs = source ? source->getPixels() : nullptr;
    if (!mine || !theirs)
        return true;
    // The key colour of a copy into a bitmap is always white.
    const bool transparent = hasTransparentColor() || mode == kTransparentMode;
    raster::copyBits(*theirs, *mine, platformRect(from), platformRect(to),
                     transparent ? raster::CopyMode::Transparent : raster::CopyMode::SrcCopy, raster::kWhite);
    return true;
}

bool UBitmap::copyFromPort(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    auto* physical = dynamic_cast<UPhysicalDrawDevice*>(device);
    raster::Port* port = physical ? physical->getPort() : nullptr;
    raster::PixelMap* mine = getPixels();
    if (!port || !mine)
        return true;
    port->setForeColor(raster::kBlack);
    port->setBackColor(raster::kWhite);
    if (UPortStateCache* cache = physical->getStateCache()) {
        cache->foreColor = UColor(UColor::kBlack);
        cache->backColor = UColor(UColor::kWhite);
    }
    const bool transparent = hasTransparentColor() || mode == kTransparentMode;
    raster::copyBits(port->pixelMap(), *mine, platformRect(from), platformRect(to),
                     transparent ? raster::CopyMode::Transparent : raster::CopyMode::SrcCopy, raster::kWhite);
    return true;
}

void UBitmap::fillColor(const UColor& color)
{
    raster::PixelMap* mine = getPixels();
    if (!mine)
        return;
    // What an offscreen device on the bitmap would paint with a brush of the colour.
    raster::Port port(*mine);
    port.setForeColor(platformColor(color));
    port.paintRect(mine->bounds());
}

UBitmap* UBitmap::createSubBitmap(const URect& rect)
{
    if (rect.isEmpty() || !getPixels())
        return nullptr;
    auto* sub = new UBitmap(UPoint(rect.getWidth(), rect.getHeight()));
    if (!sub->allocatePixels()) {
        sub->release();
        return nullptr;
    }
    URect all;
    sub->getBounds(all);
    sub->copyFrom(this, rect, all, 0);
    if (key_)
        sub->setTransparentColor(*key_);
    return sub;
}

bool UBitmap::drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    raster::PixelMap* mine = getPixels();
    if (!device)
        return true;
    if (!mine) {
        device->setPenColor(UColor::kBlack);
        device->frameRect(to);
        return true;
    }
    auto* physical = dynamic_cast<UPhysicalDrawDevice*>(device);
    raster::Port* port = physical ? physical->getPort() : nullptr;
    if (!port)
        return true;
    // The port's back colour is the key of a transparent copy; the cache is told what the
    // port now holds, so later pushes stay right.
    const UColor back = key_ ? *key_ : UColor(UColor::kWhite);
    port->setForeColor(raster::kBlack);
    port->setBackColor(platformColor(back));
    if (UPortStateCache* cache = physical->getStateCache()) {
        cache->foreColor = UColor(UColor::kBlack);
        cache->backColor = back;
    }
    const bool transparent = key_ || mode == kTransparentMode;
    raster::copyBits(*mine, *port, platformRect(from), platformRect(to),
                     transparent ? raster::CopyMode::Transparent : raster::CopyMode::SrcCopy);
    port->addDirty(platformRect(to));
    return true;
}

void UBitmap::drawBlended(UBitmap* bitmap, UDrawDevice* device, const URect& from, const URect& to, int32_t alpha)
{
    if (alpha <= 0 || !bitmap)
        return;
    alphaBlend(device, to, bitmap, from, std::min(alpha, 255));
}

// --- Alpha blending ---------------------------------------------------------------------------

namespace {

struct BlendBuffers {
    std::unique_ptr<raster::PixelMap> destination;
    std::unique_ptr<raster::PixelMap> source;
};

BlendBuffers& blendBuffers()
{
    static BlendBuffers buffers;
    return buffers;
}

// At least w × h, else a new one of exactly w × h.
raster::PixelMap* ensure(std::unique_ptr<raster::PixelMap>& buffer, int w, int h)
{
    if (!buffer || buffer->width() < w || buffer->height() < h) {
        buffer.reset();
        try {
            buffer = std::make_unique<raster::PixelMap>(w, h, 32);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return buffer.get();
}

bool releaseBlendHook()
{
    releaseAlphaBlendBuffers();
    return true;
}

} // namespace

void releaseAlphaBlendBuffers()
{
    blendBuffers().destination.reset();
    blendBuffers().source.reset();
}

bool alphaBlend(UDrawDevice* device, const URect& to, UBitmap* bitmap, const URect& from, int32_t alpha)
{
    auto* physical = dynamic_cast<UPhysicalDrawDevice*>(device);
    raster::Port* port = physical ? physical->getPort() : nullptr;
    const int w = to.getWidth(), h = to.getHeight();
    if (!port || !bitmap || w <= 0 || h <= 0 || w > raster::PixelMap::kMaxExtent || h > raster::PixelMap::kMaxExtent)
        return true;
    raster::PixelMap* dst = ensure(blendBuffers().destination, w, h);
    if (!dst)
        return true;
    const raster::Rect area = raster::rect(0, 0, w, h);
    raster::copyBits(port->pixelMap(), *dst, platformRect(to), area, raster::CopyMode::SrcCopy);

    const raster::PixelMap* src = bitmap->getPixels();
    int sx = from.left, sy = from.top;
    if (!src)
        return true;
    if (src->depth() < 24 || from.getWidth() != w || from.getHeight() != h) {
        raster::PixelMap* scaled = ensure(blendBuffers().source, w, h);
        if (!scaled)
            return true;
        raster::copyBits(*src, *scaled, platformRect(from), area, raster::CopyMode::SrcCopy);
        src = scaled;
        sx = sy = 0;
    }
    const int bytes = src->depth() / 8;
    const uint32_t a = uint32_t(alpha);
    for (int y = 0; y < h; ++y) {
        const int row = sy + y;
        if (row < 0 || row >= src->height())
            continue;
        const uint8_t* s = src->row(row);
        uint8_t* d = dst->row(y);
        for (int x = 0; x < w; ++x) {
            const int column = sx + x;
            if (column < 0 || column >= src->width())
                continue;
            const uint8_t* sp = s + column * bytes;
            uint8_t* dp = d + x * 4 + 1; // colour bytes after alpha; D's alpha stays
            if (bytes == 4) {
                const uint32_t sa = sp[0];
                for (int c = 0; c < 3; ++c) {
                    const uint32_t sc = sp[1 + c], dc = dp[c];
                    // At full alpha the destination's share is divided by 255, not
                    // shifted, so a transparent pixel leaves the destination as it was.
                    dp[c] = uint8_t(a == 255 ? sc + ((255 - sa) * dc + 127) / 255
                                             : (sc * a + (((65025 - sa * a) >> 8) * dc)) >> 8);
                }
            } else {
                for (int c = 0; c < 3; ++c) {
                    const uint32_t sc = sp[c], dc = dp[c];
                    dp[c] = uint8_t(a == 255 ? sc : (sc * a + (255 - a) * dc) >> 8);
                }
            }
        }
    }
    port->setForeColor(raster::kBlack);
    port->setBackColor(raster::kWhite);
    if (UPortStateCache* cache = physical->getStateCache()) {
        cache->foreColor = UColor(UColor::kBlack);
        cache->backColor = UColor(UColor::kWhite);
    }
    raster::copyBits(*dst, *port, area, platformRect(to), raster::CopyMode::SrcCopy);
    port->addDirty(platformRect(to));
    return true;
}

void registerBitmapClasses()
{
    registerClass<UBitmap>(FShared::classRecord(), &createDefaultInstance<UBitmap>);
    static FTerminator blendHook(&releaseBlendHook, "UAlphaBlend");
}

} // namespace lumetra
