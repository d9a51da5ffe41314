#pragma once
// The pixel image of the toolkit: a size, an optional key colour that copies treat as
// transparent, and a pixel buffer made on first need (32 bits: alpha, red, green, blue).
// It copies itself into a draw device, from another bitmap or from a device's port, and
// blends itself over what a device shows.
//
// Transfer modes of the copies: 3 is a transparent copy (pixels of the key colour, or
// white without one, are left out); any other value is an opaque copy unless the bitmap
// has a key colour.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace raster {
class PixelMap;
} // namespace raster

class UColor;
class UDrawDevice;
class UResLoader;

class UBitmap : public FShared {
    LUMETRA_DECLARE_CLASS(UBitmap, FShared)
public:
    static constexpr int32_t kTransparentMode = 3;
    // Black pixels invert what they are drawn over, white ones leave it: drawn twice, the
    // picture is gone again.
    static constexpr int32_t kXorMode = 2;

    // 0 × 0, no pixels.
    UBitmap();
    // That size, pixels made on first need.
    explicit UBitmap(const UPoint& size);
    // The other's size and pixels (copied) and key colour.
    UBitmap(UBitmap& other);
    UBitmap& operator=(const UBitmap&) = delete;
    ~UBitmap() override;
    CmObject* clone() const override { return new UBitmap(const_cast<UBitmap&>(*this)); }

    bool isValid() override { return true; }
    // The buffer, made when missing; null when it cannot be made.
    virtual raster::PixelMap* getPixels();
    // (0, 0, width, height); all zero without a buffer.
    virtual void getBounds(URect& out);
    virtual int32_t getWidth();
    virtual int32_t getHeight();
    virtual int16_t getDepth();
    virtual void setTransparentColor(const UColor& color);
    virtual void clearTransparentColor();
    virtual bool hasTransparentColor() const;
    virtual const UColor* getTransparentColor() const;
    // False (no buffer) when the size is negative or too large, or memory is short.
    virtual bool allocatePixels();
    // Copies a rect of another bitmap into a rect of this one (scaled when the sizes
    // differ). Transparent (white left out) when this bitmap has a key colour or the mode
    // is 3.
    virtual bool copyFrom(UBitmap* source, const URect& from, const URect& to, int32_t mode);
    // The same from the port of a physical device (source rect in device coordinates).
    virtual bool copyFromPort(UDrawDevice* device, const URect& from, const URect& to, int32_t mode);
    virtual void fillColor(const UColor& color);
    // A new bitmap with a copy of the rect (and the key colour); null for an empty rect or
    // without a buffer.
    virtual UBitmap* createSubBitmap(const URect& rect);
    // Copies a rect of this bitmap into a device; without a buffer frames the destination
    // in black.
    virtual bool drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode);
    virtual bool hitTest(const UPoint&) { return true; }

    // Nothing when alpha is 0; otherwise alphaBlend.
    static void drawBlended(UBitmap* bitmap, UDrawDevice* device, const URect& from, const URect& to,
                            int32_t alpha);

    // A map over this bitmap's pixels (no copy; the bitmap must outlive it), null without a
    // buffer: what a platform image of the bitmap reads.
    std::unique_ptr<raster::PixelMap> createCGImage();

    // Fill a rect with whole copies of a bitmap (mode 4), skipping tiles outside the
    // visible rect, and a last partial tile where the rect ends inside one.
    static void drawTiledHorizontally(UDrawDevice* device, UBitmap* bitmap, const URect& rect, const URect& visible);
    static void drawTiledVertically(UDrawDevice* device, UBitmap* bitmap, const URect& rect, const URect& visible);
    static void drawTiled(UDrawDevice* device, UBitmap* bitmap, const URect& rect, const URect& visible);
    // The names the views and controls call them by.
    static void tileBitmapRow(UDrawDevice* d, UBitmap* b, const URect& r, const URect& v) { drawTiledHorizontally(d, b, r, v); }
    static void tileBitmapHorizontally(UDrawDevice* d, UBitmap* b, const URect& r, const URect& v) { drawTiledHorizontally(d, b, r, v); }
    static void tileBitmapColumn(UDrawDevice* d, UBitmap* b, const URect& r, const URect& v) { drawTiledVertically(d, b, r, v); }
    static void tileBitmapVertically(UDrawDevice* d, UBitmap* b, const URect& r, const URect& v) { drawTiledVertically(d, b, r, v); }
    static void drawBitmapTiledDown(UDrawDevice* d, UBitmap* b, const URect& r, const URect& v) { drawTiledVertically(d, b, r, v); }
    static void tileBitmapGrid(UDrawDevice* d, UBitmap* b, const URect& r, const URect& v) { drawTiled(d, b, r, v); }

protected:
    // Subclasses whose pixels live elsewhere (a graphics world) hand the map over here; the
    // bitmap does not own it. Null drops it.
    void setPixelBuffer(raster::PixelMap* map);
    // The buffer as it is, without making one.
    raster::PixelMap* pixelBuffer() const { return pixels_; }
    // Takes over an owned buffer (its size becomes the bitmap's).
    void adoptPixels(std::unique_ptr<raster::PixelMap> map);

    UPoint size_;

private:
    std::unique_ptr<UColor> key_;
    raster::PixelMap* pixels_ = nullptr;
    std::unique_ptr<raster::PixelMap> ownedPixels_;
};

// A bitmap whose pixels come from a file reader: it never makes a buffer of its own, so it
// is 0 x 0 until pixels are given to it.
class UBitmapFile : public UBitmap {
    LUMETRA_DECLARE_CLASS(UBitmapFile, UBitmap)
public:
    UBitmapFile() = default;
    CmObject* clone() const override { return new UBitmapFile(); }
    raster::PixelMap* getPixels() override { return pixelBuffer(); }
    // The map becomes the bitmap's pixels and its size the bitmap's.
    void setPixels(raster::PixelMap&& map);
};

// A bitmap loaded on first need from a picture resource (kind 0) of a resource loader, the
// default one when none is given.
class UBitmapResource : public UBitmap {
    LUMETRA_DECLARE_CLASS(UBitmapResource, UBitmap)
public:
    explicit UBitmapResource(int32_t resourceId = 0, UResLoader* loader = nullptr);
    CmObject* clone() const override { return new UBitmapResource(resourceId_, loader_); }
    raster::PixelMap* getPixels() override;
    bool drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode) override;
    int32_t getResourceId() const { return resourceId_; }

private:
    int32_t resourceId_;
    UResLoader* loader_;
};

// A list of bitmaps (the states or frames of a control) with a current one. The collection
// owns a reference to each bitmap.
class UBitmapCollection : public FShared {
    LUMETRA_DECLARE_CLASS(UBitmapCollection, FShared)
public:
    UBitmapCollection();
    // Appends the bitmap (taking over the caller's reference) and selects it.
    explicit UBitmapCollection(UBitmap* first);
    UBitmapCollection(const UBitmapCollection& other);
    UBitmapCollection& operator=(const UBitmapCollection&) = delete;
    ~UBitmapCollection() override;
    CmObject* clone() const override { return new UBitmapCollection(*this); }

    bool isValid() override { return true; }
    // Takes over the caller's reference.
    virtual void addBitmap(UBitmap* bitmap);
    virtual void addResource(int32_t resourceId, UResLoader* loader);
    // Null (and no current bitmap) for an index outside the list.
    virtual UBitmap* select(int32_t index);
    virtual int32_t getCount() const;
    virtual UBitmap* getCurrent() const { return current_; }
    virtual UBitmap* getBitmap(int32_t index) const;

private:
    std::vector<UBitmap*> bitmaps_;
    UBitmap* current_ = nullptr;
};

// Draws a rect of the bitmap over what the device shows, mixed with the bitmap's own alpha
// (its colours taken as premultiplied) and a global alpha 0..255. Scratch buffers are
// kept between calls and replaced only when too small.
bool alphaBlend(UDrawDevice* device, const URect& to, UBitmap* bitmap, const URect& from, int32_t alpha);
// Frees the scratch buffers (the "UAlphaBlend" shut-down hook).
void releaseAlphaBlendBuffers();
// The size of the destination (or the source) scratch buffer; 0 x 0 when there is none.
UPoint alphaBlendBufferSize(bool source);

void registerBitmapClasses();

} // namespace lumetra
