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

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace raster {
class PixelMap;
} // namespace raster

class UColor;
class UDrawDevice;

class UBitmap : public FShared {
    LUMETRA_DECLARE_CLASS(UBitmap, FShared)
public:
    static constexpr int32_t kTransparentMode = 3;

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

protected:
    UPoint size_;

private:
    std::unique_ptr<UColor> key_;
    std::unique_ptr<raster::PixelMap> pixels_;
};

// Draws a rect of the bitmap over what the device shows, mixed with the bitmap's own alpha
// (its colours taken as premultiplied) and a global alpha 0..255. Scratch buffers are
// kept between calls and replaced only when too small.
bool alphaBlend(UDrawDevice* device, const URect& to, UBitmap* bitmap, const URect& from, int32_t alpha);
// Frees the scratch buffers (the "UAlphaBlend" shut-down hook).
void releaseAlphaBlendBuffers();

void registerBitmapClasses();

} // namespace lumetra
