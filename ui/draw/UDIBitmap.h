#pragma once
// The device-independent bitmap: pixels the program reads and writes byte by byte, in a
// graphics world of a chosen depth (32: alpha, red, green, blue; 24: red, green, blue;
// 8 and 4: colour-table indices), rows top first and getRowBytes apart. A global alpha of
// 0..255 draws it blended; any other value draws it as a plain bitmap. A key colour on a
// 32-bit bitmap becomes its alpha mask.
//
// Images are read into it from streams through the registered file handlers
// (UGraphicFileHandler.h); UDibPalette is the colour table of indexed files.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/draw/UBitmap.h"
#include "ui/draw/UPalette.h"

namespace lumetra {

namespace raster {
class GWorld;
} // namespace raster

class FStream;

// Packed 0xRRGGBB entries, all 0 when made.
class UDibPalette : public UAbstractPalette {
    LUMETRA_DECLARE_CLASS(UDibPalette, UAbstractPalette)
public:
    explicit UDibPalette(uint32_t count = 256) : entries_(count, 0) {}
    CmObject* clone() const override { return new UDibPalette(*this); }

    uintptr_t getPlatformPalette() override { return 0; }
    uint32_t getSize() const override { return uint32_t(entries_.size()); }
    uint32_t getUsedCount() const override { return uint32_t(entries_.size()); }
    uint32_t getEntry(uint32_t index) const override { return index < entries_.size() ? entries_[index] : 0; }
    bool getColor(uint32_t index, UColor& out) const override;
    int32_t findEntry(uint32_t color) const override;
    int32_t useEntry(uint32_t) override { return -1; }
    int32_t releaseEntry(uint32_t) override { return -1; }
    void setEntryAndUse(uint32_t, uint32_t) override {}
    void setEntry(uint32_t, uint32_t, uint32_t) override {}
    uint32_t getUseCount(uint32_t) const override { return 0; }
    uint32_t addUse(uint32_t) override { return 0; }
    uint32_t removeUse(uint32_t) override { return 0; }
    // An index outside is ignored.
    void setColor(uint32_t index, uint32_t rgb)
    {
        if (index < entries_.size())
            entries_[index] = rgb;
    }

private:
    std::vector<uint32_t> entries_;
};

class UDIBitmap : public UBitmap {
    LUMETRA_DECLARE_CLASS(UDIBitmap, UBitmap)
public:
    // 1 x 1, alpha -1, no pixels yet.
    UDIBitmap();
    // Alpha 255, zeroed pixels of that depth made at once.
    UDIBitmap(const UPoint& size, int32_t depth);
    // The other's size at depth 32, a copy of its pixels, and its alpha.
    UDIBitmap(const UDIBitmap& other);
    // Reads an image (see UGraphicFileHandler.h); depth 0 keeps the file's.
    UDIBitmap(FStream* stream, int32_t depth);
    UDIBitmap& operator=(const UDIBitmap&) = delete;
    ~UDIBitmap() override;
    CmObject* clone() const override { return new UDIBitmap(*this); }

    // Makes the graphics world for the current size (once; again when the size or depth
    // has changed), zeroed, with the palette's colours for indexed depths. The pixel
    // buffer, or null.
    raster::PixelMap* allocate(int32_t depth, const UAbstractPalette* palette);
    int32_t getRowBytes() const;
    uint8_t* getPixelBase() const { return base_; }
    // Every alpha byte of a 32-bit bitmap; other depths are unchanged.
    void setAlpha(uint8_t value);
    // This bitmap becomes the source turned by the angle (radians) about the centres;
    // pixels whose source lies outside are left as they were. Equal depths of 8, 24 or 32
    // bits only.
    void rotate(UDIBitmap* source, double angle);
    void drawRotated(UDIBitmap* source, double angle) { rotate(source, angle); }

    void setTransparentColor(const UColor& color) override;
    void clearTransparentColor() override;
    bool hasTransparentColor() const override;
    bool allocatePixels() override { return allocate(32, nullptr) != nullptr; }
    void fillColor(const UColor& color) override;
    bool drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode) override;

    // 0..255 draws blended with this global alpha; -1 (or any other value) plainly.
    int16_t alpha = -1;

private:
    friend class UGraphicFileHandler; // gives a bitmap being read its size
    int32_t depthOfWorld() const;

    uint8_t* base_ = nullptr;
    std::unique_ptr<raster::GWorld> world_;
};

} // namespace lumetra
