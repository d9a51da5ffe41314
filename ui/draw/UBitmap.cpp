/*
 * Keeps bitmaps whose pixels are allocated or decoded on first use, copies them to and from each
 * other and drawing ports, tiles them, and blends them onto a device. Methods ask getPixels()
 * first and treat null as nothing to draw or copy, so many return true without having done
 * anything. Whatever draws on a port also sets its fore and back colours and writes the same
 * values to the device's state cache, which must keep matching the port. Blending works through
 * two scratch buffers shared by the whole process.
 */
#include "ui/draw/UBitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <stdexcept>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Png.h"
#include "platform/raster/Port.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UResLoader.h"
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

// Records the size only; the pixels come with the first getPixels().
UBitmap::UBitmap(const UPoint& size) : size_(size) {}

// Takes a non-const source because asking for its size may allocate its pixels. The FShared base
// starts afresh instead of being copied. If allocation fails, the new bitmap keeps its size but
// has neither pixels nor key colour.
UBitmap::UBitmap(UBitmap& other) : FShared()
{
    size_ = UPoint(other.getWidth(), other.getHeight());
    if (!allocatePixels())
        return;
    URect all;
    getBounds(all);
    copyFrom(&other, all, all, 4);
    // Set after the copy on purpose: copyFrom() looks at this bitmap's own key, and one set
    // earlier would turn the plain copy into a transparent one with white as the key.
    if (other.hasTransparentColor())
        setTransparentColor(*other.getTransparentColor());
}

UBitmap::~UBitmap() = default;

// May return null, and a failed allocation is tried again on the next call.
raster::PixelMap* UBitmap::getPixels()
{
    if (!pixels_)
        allocatePixels();
    return pixels_;
}

// Does nothing when a map is already present. The two exceptions caught become false; anything
// else passes through to the caller.
bool UBitmap::allocatePixels()
{
    if (pixels_)
        return true;
    try {
        adoptPixels(std::make_unique<raster::PixelMap>(size_.x, size_.y, 32));
    } catch (const std::invalid_argument&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Borrows the map: the caller keeps ownership and must keep it alive while the bitmap uses it.
// size_ stays as it was, unlike in adoptPixels(). The owned map is freed first, so the bitmap's
// own map must not be passed back in.
void UBitmap::setPixelBuffer(raster::PixelMap* map)
{
    ownedPixels_.reset();
    pixels_ = map;
}

// Takes ownership and follows the map's size. A null map leaves size_ alone, so the next
// allocatePixels() makes a new map of the former size.
void UBitmap::adoptPixels(std::unique_ptr<raster::PixelMap> map)
{
    ownedPixels_ = std::move(map);
    pixels_ = ownedPixels_.get();
    if (pixels_)
        size_ = UPoint(pixels_->width(), pixels_->height());
}

std::unique_ptr<raster::PixelMap> UBitmap::createCGImage()
{
    raster::PixelMap* mine = getPixels();
    if (!mine)
        return nullptr;
    return std::make_unique<raster::PixelMap>(mine->base(), mine->width(), mine->height(), mine->depth(),
                                              mine->rowBytes(), mine->sharedColorTable());
}

// These queries can allocate, because they go through getPixels(); without pixels they report an
// empty rect or 0, whatever size was asked for.
void UBitmap::getBounds(URect& out) { out = getPixels() ? URect(size_.x, size_.y) : URect(); }
int32_t UBitmap::getWidth() { return getPixels() ? size_.x : 0; }
int32_t UBitmap::getHeight() { return getPixels() ? size_.y : 0; }
int16_t UBitmap::getDepth() { return getPixels() ? int16_t(pixels_->depth()) : 0; }

// Assigns into the existing colour, so a pointer from getTransparentColor() stays valid across a
// change; clearTransparentColor() ends it.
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

// The key that matters here is the one on this bitmap, the destination, not the source's. The
// result is true even when either side has no pixels and nothing was copied.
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
    // The port keeps black and white after this call. The cache gets the same values, or it would
    // go on describing colours the port no longer holds.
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

// Paints through a temporary port on the bitmap's own map, so no device or state cache is
// involved.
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

// Hands the caller a new object to release, or null for an empty rect or missing pixels. A rect
// from (10, 20) to (42, 52) gives a 32 × 32 bitmap whose top left pixel comes from (10, 20).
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
    // The key follows the copy, as in the copy constructor, so that it cannot make the copy
    // transparent.
    if (key_)
        sub->setTransparentColor(*key_);
    return sub;
}

bool UBitmap::drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    raster::PixelMap* mine = getPixels();
    if (!device)
        return true;
    // A bitmap without pixels shows as a black frame around its target.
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
    // Xor is tested first below, so it wins even when the bitmap has a key colour.
    const bool transparent = key_ || mode == kTransparentMode;
    raster::copyBits(*mine, *port, platformRect(from), platformRect(to),
                     mode == kXorMode     ? raster::CopyMode::SrcXor
                     : transparent        ? raster::CopyMode::Transparent
                                          : raster::CopyMode::SrcCopy);
    port->addDirty(platformRect(to));
    return true;
}

// An alpha of 0 or less draws nothing and one above 255 counts as 255. alphaBlend() does not
// clamp, so this is where the range is enforced.
void UBitmap::drawBlended(UBitmap* bitmap, UDrawDevice* device, const URect& from, const URect& to, int32_t alpha)
{
    if (alpha <= 0 || !bitmap)
        return;
    alphaBlend(device, to, bitmap, from, std::min(alpha, 255));
}

// --- Tiling ------------------------------------------------------------------------------------

void UBitmap::drawTiledHorizontally(UDrawDevice* device, UBitmap* bitmap, const URect& rect, const URect& visible)
{
    if (!device || !bitmap)
        return;
    const int32_t w = bitmap->getWidth();
    // A width of 0, as reported without pixels, would keep the loop below from advancing.
    if (w <= 0)
        return;
    // Whole tiles come first, then one cut to the width left over. With tiles 32 wide in a rect
    // from 0 to 100, they start at 0, 32 and 64, and the last covers 96 to 100. Tiles outside the
    // visible rect are skipped but still advance x.
    int32_t x = rect.left;
    for (; x <= rect.right - w; x += w)
        if (x <= visible.right && x + w >= visible.left)
            device->drawBitmapAt(bitmap, UPoint(x, rect.top), 4);
    if (x < rect.right && x <= visible.right)
        device->drawBitmap(bitmap, URect(0, 0, rect.right - x, rect.bottom - rect.top),
                           URect(x, rect.top, rect.right, rect.bottom), 4);
}

void UBitmap::drawTiledVertically(UDrawDevice* device, UBitmap* bitmap, const URect& rect, const URect& visible)
{
    if (!device || !bitmap)
        return;
    const int32_t h = bitmap->getHeight();
    if (h <= 0)
        return;
    // The same scheme downwards: tiles 20 high in a rect from 0 to 50 start at 0 and 20, and a
    // strip of 10 remains at 40.
    int32_t y = rect.top;
    for (; y <= rect.bottom - h; y += h)
        if (y <= visible.bottom && y + h >= visible.top)
            device->drawBitmapAt(bitmap, UPoint(rect.left, y), 4);
    if (y < rect.bottom && y <= visible.bottom)
        device->drawBitmap(bitmap, URect(0, 0, rect.right - rect.left, rect.bottom - y),
                           URect(rect.left, y, rect.right, rect.bottom), 4);
}

void UBitmap::drawTiled(UDrawDevice* device, UBitmap* bitmap, const URect& rect, const URect& visible)
{
    if (!device || !bitmap)
        return;
    const int32_t h = bitmap->getHeight();
    if (h <= 0)
        return;
    // Each row of tiles is left to drawTiledHorizontally(). A row outside the visible rect is
    // dropped here, before any of its columns is examined.
    int32_t y = rect.top;
    for (; y <= rect.bottom - h; y += h)
        if (y <= visible.bottom && y + h >= visible.top)
            drawTiledHorizontally(device, bitmap, URect(rect.left, y, rect.right, y + h), visible);
    if (y < rect.bottom && y <= visible.bottom)
        drawTiledHorizontally(device, bitmap, URect(rect.left, y, rect.right, rect.bottom), visible);
}

// --- Bitmaps of files and resources, collections -------------------------------------------

void UBitmapFile::setPixels(raster::PixelMap&& map)
{
    // The bitmap's size becomes that of the map, which is moved from.
    adoptPixels(std::make_unique<raster::PixelMap>(std::move(map)));
}

UBitmapResource::UBitmapResource(int32_t resourceId, UResLoader* loader) : resourceId_(resourceId), loader_(loader)
{
}

// Decodes on first use and keeps the result. A missing or undecodable picture gives null, not a
// blank map, and the next call tries again.
raster::PixelMap* UBitmapResource::getPixels()
{
    if (raster::PixelMap* mine = pixelBuffer())
        return mine;
    UResourceRef ref(UResLoader::kPicture, resourceId_, loader_);
    UResHandle* picture = ref.load();
    if (!picture)
        return nullptr;
    std::string error;
    std::optional<raster::PixelMap> decoded =
        raster::readPng(picture->bytes.data(), picture->bytes.size(), &error);
    // Comes after decoding, which reads the handle's bytes, and before the result is tested, so
    // the handle is given back on failure too.
    ref.release(picture);
    if (!decoded)
        return nullptr;
    adoptPixels(std::make_unique<raster::PixelMap>(std::move(*decoded)));
    return pixelBuffer();
}

bool UBitmapResource::drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    getPixels();
    return UBitmap::drawTo(device, from, to, mode);
}

UBitmapCollection::UBitmapCollection() { bitmaps_.reserve(5); }

// Takes over the caller's reference to the first bitmap and selects it.
UBitmapCollection::UBitmapCollection(UBitmap* first) : UBitmapCollection()
{
    if (first) {
        addBitmap(first);
        current_ = first;
    }
}

// Shares the bitmaps instead of duplicating them. Each needs a retain because both collections
// release it when destroyed.
UBitmapCollection::UBitmapCollection(const UBitmapCollection& other) : FShared(), bitmaps_(other.bitmaps_)
{
    for (UBitmap* b : bitmaps_)
        b->retain();
    current_ = other.current_;
}

UBitmapCollection::~UBitmapCollection()
{
    for (UBitmap* b : bitmaps_)
        b->release();
}

// Does not retain: the caller's reference passes to the collection, whose destructor releases it.
// A bitmap added twice therefore needs two references. Null is ignored.
void UBitmapCollection::addBitmap(UBitmap* bitmap)
{
    if (bitmap)
        bitmaps_.push_back(bitmap);
}

void UBitmapCollection::addResource(int32_t resourceId, UResLoader* loader)
{
    addBitmap(new UBitmapResource(resourceId, loader));
}

// An index out of range clears the selection instead of keeping the former one.
UBitmap* UBitmapCollection::select(int32_t index)
{
    current_ = getBitmap(index);
    return current_;
}

int32_t UBitmapCollection::getCount() const { return int32_t(bitmaps_.size()); }

UBitmap* UBitmapCollection::getBitmap(int32_t index) const
{
    return index >= 0 && index < getCount() ? bitmaps_[size_t(index)] : nullptr;
}

// --- Alpha blending ---------------------------------------------------------------------------

namespace {

// The destination buffer holds the port's area while it is blended; the source buffer holds a
// scaled or converted copy of the bitmap when one is needed.
struct BlendBuffers {
    std::unique_ptr<raster::PixelMap> destination;
    std::unique_ptr<raster::PixelMap> source;
};

// One pair for the whole process without a lock, so two blends must not run at the same time.
BlendBuffers& blendBuffers()
{
    static BlendBuffers buffers;
    return buffers;
}

// At least w × h, else a new one of exactly w × h.
raster::PixelMap* ensure(std::unique_ptr<raster::PixelMap>& buffer, int w, int h)
{
    // Being too small in one direction is enough to replace the buffer: asking a 100 × 50 one for
    // 60 × 80 yields 60 × 80, not 100 × 80. The old map is freed first, so the two are not held
    // together, and a failure leaves the buffer empty.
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

// Straight-alpha sources (PNG and Photoshop files) make the premultiplied sums pass 255;
// they saturate instead of wrapping to dark values.
inline uint8_t saturate(uint32_t v) { return uint8_t(v > 255 ? 255 : v); }

// Blends colour only. dst must be 32-bit and at least w × h, src 24- or 32-bit, and a between 0
// and 255; sx and sy give the source pixel that matches dst's top left corner.
void blendPixels(const raster::PixelMap& src, int sx, int sy, raster::PixelMap& dst, int w, int h, uint32_t a)
{
    const int bytes = src.depth() / 8;
    // Only the part of the source rect that lies inside the source is read.
    const int x0 = std::max(0, -sx), x1 = std::min(w, src.width() - sx);
    // With sy = -5, h = 20 and a source 10 high, y runs from 5 to 14 and reads source rows 0 to 9;
    // the other rows keep the destination.
    const int y0 = std::max(0, -sy), y1 = std::min(h, src.height() - sy);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* sp = src.row(sy + y) + int64_t(sx + x0) * bytes;
        uint8_t* dp = dst.row(y) + x0 * 4 + 1; // colour bytes after alpha; D's alpha stays
        if (bytes == 4) {
            if (a == 255) {
                // The destination's share is divided by 255, not shifted, so a transparent
                // pixel leaves the destination as it was.
                for (int x = x0; x < x1; ++x, sp += 4, dp += 4) {
                    // The source colours count as already multiplied by their alpha. Alpha 128
                    // with colour 100 over 200 gives 100 + (127 × 200 + 127) / 255 = 200.
                    const uint32_t keep = 255 - sp[0];
                    for (int c = 0; c < 3; ++c)
                        dp[c] = saturate(sp[1 + c] + (keep * dp[c] + 127) / 255);
                }
            } else {
                for (int x = x0; x < x1; ++x, sp += 4, dp += 4) {
                    // 65025 is 255 × 255, so this is the destination's share after both alphas.
                    // For an opaque pixel at a = 128 it is (65025 - 32640) >> 8 = 126; colour 200
                    // over 100 then gives (25600 + 12600) >> 8 = 149.
                    const uint32_t keep = (65025 - sp[0] * a) >> 8;
                    for (int c = 0; c < 3; ++c)
                        dp[c] = saturate((sp[1 + c] * a + keep * dp[c]) >> 8);
                }
            }
        } else if (a == 255) {
            for (int x = x0; x < x1; ++x, sp += 3, dp += 4)
                for (int c = 0; c < 3; ++c)
                    dp[c] = sp[c];
        } else {
            // No saturation is needed: the weights add up to 255, so the sum is at most 65025, and
            // shifted by 8 that is 254.
            for (int x = x0; x < x1; ++x, sp += 3, dp += 4)
                for (int c = 0; c < 3; ++c)
                    dp[c] = uint8_t((sp[c] * a + (255 - a) * dp[c]) >> 8);
        }
    }
}

// The copies in and out of a 32-bit port, as copyBits makes them (alpha set to 255, the
// way out clipped to the port's drawable region) but without its region arithmetic, which
// allocates: repeated blending allocates nothing.
void readPort(const raster::PixelMap& map, const raster::Rect& from, raster::PixelMap& dst)
{
    // Clipped to the map, with the offset kept: for from.left = -10, map column 0 lands in column
    // 10 of dst. The parts of dst that lie off the map are not written.
    const int x0 = std::max<int>(from.left, 0), x1 = std::min<int>(from.right, map.width());
    const int y0 = std::max<int>(from.top, 0), y1 = std::min<int>(from.bottom, map.height());
    for (int y = y0; y < y1; ++y) {
        const uint8_t* in = map.row(y) + x0 * 4;
        uint8_t* out = dst.row(y - from.top) + (x0 - from.left) * 4;
        // Without the clamp, a rect wholly beside the map would give a negative width, which turns
        // into a huge size_t.
        std::memcpy(out, in, size_t(std::max(0, x1 - x0)) * 4);
        for (int x = x0; x < x1; ++x, out += 4)
            out[0] = 255;
    }
}

void writePort(const raster::PixelMap& src, raster::Port& port, const raster::Rect& to)
{
    raster::PixelMap& map = port.pixelMap();
    // Goes through the region one rectangle at a time and writes just where it meets the target,
    // so pixels outside the drawable region stay untouched.
    for (const raster::Rect& clip : port.drawableRegion().rects()) {
        const raster::Rect r = raster::sect(clip, to);
        for (int y = r.top; y < r.bottom; ++y) {
            const uint8_t* in = src.row(y - to.top) + (r.left - to.left) * 4;
            uint8_t* out = map.row(y) + r.left * 4;
            std::memcpy(out, in, size_t(std::max(0, r.width())) * 4);
            for (int x = r.left; x < r.right; ++x, out += 4)
                out[0] = 255;
        }
    }
}

bool releaseBlendHook()
{
    releaseAlphaBlendBuffers();
    return true;
}

} // namespace

// The next blend allocates the buffers again.
void releaseAlphaBlendBuffers()
{
    blendBuffers().destination.reset();
    blendBuffers().source.reset();
}

// Gives a default point when the buffer does not exist.
UPoint alphaBlendBufferSize(bool source)
{
    const auto& buffer = source ? blendBuffers().source : blendBuffers().destination;
    return buffer ? UPoint(buffer->width(), buffer->height()) : UPoint();
}

// Reads the target area from the port, blends the bitmap over it in the destination buffer and
// writes the result back. It returns true on every path, so callers cannot tell a blend from a
// skipped one.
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
    const raster::Rect target = platformRect(to);
    // The direct copies neither scale nor convert, so they need a 32-bit port and a target that
    // still measures w × h as a platform rect.
    const bool direct = port->pixelMap().depth() == 32 && target.width() == w && target.height() == h;
    if (direct)
        readPort(port->pixelMap(), target, *dst);
    else
        raster::copyBits(port->pixelMap(), *dst, target, area, raster::CopyMode::SrcCopy);

    const raster::PixelMap* src = bitmap->getPixels();
    int sx = from.left, sy = from.top;
    if (!src)
        return true;
    // A source of 24 or 32 bits and the destination's size is read in place (its alpha
    // bytes as they are); anything else is copied (and scaled) into the source buffer.
    const bool inPlace = src->depth() >= 24 && from.getWidth() == w && from.getHeight() == h;
    if (!inPlace) {
        raster::PixelMap* scaled = ensure(blendBuffers().source, w, h);
        if (!scaled)
            return true;
        raster::copyBits(*src, *scaled, platformRect(from), area, raster::CopyMode::SrcCopy);
        src = scaled;
        // The copy starts at the buffer's corner, so the offset into the original no longer
        // applies.
        sx = sy = 0;
    }
    blendPixels(*src, sx, sy, *dst, w, h, uint32_t(alpha));
    port->setForeColor(raster::kBlack);
    port->setBackColor(raster::kWhite);
    if (UPortStateCache* cache = physical->getStateCache()) {
        cache->foreColor = UColor(UColor::kBlack);
        cache->backColor = UColor(UColor::kWhite);
    }
    if (direct)
        writePort(*dst, *port, target);
    else
        raster::copyBits(*dst, *port, area, target, raster::CopyMode::SrcCopy);
    // A rect already marked needs no union (which allocates).
    bool marked = false;
    // Looks for a single rectangle that contains the whole target; a target covered only by
    // several together is still added.
    for (const raster::Rect& d : port->dirtyRegion().rects())
        marked = marked || (d.left <= target.left && d.top <= target.top && d.right >= target.right &&
                            d.bottom >= target.bottom);
    if (!marked)
        port->addDirty(target);
    return true;
}

// UBitmap is registered before UBitmapFile and UBitmapResource, which name its class record as
// their base.
void registerBitmapClasses()
{
    registerClass<UBitmap>(FShared::classRecord(), &createDefaultInstance<UBitmap>);
    registerClass<UBitmapFile>(UBitmap::classRecord(), &createDefaultInstance<UBitmapFile>);
    registerClass<UBitmapResource>(UBitmap::classRecord(), &createDefaultInstance<UBitmapResource>);
    registerClass<UBitmapCollection>(FShared::classRecord(), &createDefaultInstance<UBitmapCollection>);
    // Static, so that repeated calls still construct a single terminator.
    static FTerminator blendHook(&releaseBlendHook, "UAlphaBlend");
}

} // namespace lumetra
