#pragma once
// A pixel map: rows of pixels at 32, 24, 8 or 4 bits, owned or over the caller's memory.
//
// Byte layout, top row first, each row `rowBytes` long (width × bits per pixel, in
// whole bytes, rounded up to a multiple of 4):
//   32 bits: alpha, red, green, blue bytes (every pixel the core draws gets alpha 255);
//   24 bits: red, green, blue bytes;
//    8 bits: one colour-table index per byte;
//    4 bits: two indices per byte, the left pixel in the high nibble.
// Indexed maps carry a colour table (the standard one of their depth unless the caller
// gives another). A new owned map is all zero bytes.
//
// Pixel values: the core works on a map's own values. For direct maps that is 0xRRGGBB
// (alpha aside), for indexed maps the index.

#include "platform/raster/Color.h"
#include "platform/raster/Geometry.h"

#include <cstdint>
#include <memory>

namespace lumetra::raster {

class PixelMap {
public:
    // The largest width and height: the extent of a 16-bit rect.
    static constexpr int kMaxExtent = 32767;

    PixelMap() = default;
    // An owned, zeroed map. Throws std::invalid_argument for a depth other than 32, 24,
    // 8 or 4, or a width or height outside 0..kMaxExtent; std::bad_alloc when the memory
    // cannot be had.
    PixelMap(int width, int height, int depth, std::shared_ptr<const ColorTable> table = nullptr);
    // A map over the caller's pixels (which must outlive it): `rowBytes` must be at least
    // what the width needs. Throws std::invalid_argument otherwise.
    PixelMap(uint8_t* pixels, int width, int height, int depth, int32_t rowBytes,
             std::shared_ptr<const ColorTable> table = nullptr);

    PixelMap(PixelMap&&) noexcept = default;
    PixelMap& operator=(PixelMap&&) noexcept = default;
    PixelMap(const PixelMap&) = delete;
    PixelMap& operator=(const PixelMap&) = delete;

    // width × depth in bytes, rounded up to a multiple of 4.
    static int32_t rowBytesFor(int width, int depth);

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    int32_t rowBytes() const { return rowBytes_; }
    bool isIndexed() const { return depth_ <= 8; }
    bool ownsPixels() const { return owned_ != nullptr; }
    Rect bounds() const { return rect(0, 0, width_, height_); }
    uint8_t* base() { return base_; }
    const uint8_t* base() const { return base_; }
    uint8_t* row(int y) { return base_ + int64_t(y) * rowBytes_; }
    const uint8_t* row(int y) const { return base_ + int64_t(y) * rowBytes_; }
    const ColorTable* colorTable() const { return table_.get(); }
    const std::shared_ptr<const ColorTable>& sharedColorTable() const { return table_; }

    // The map's pixel value for a colour (the nearest index for indexed maps).
    uint32_t valueOf(Rgb color) const;
    // The colour of a pixel value.
    Rgb colorOfValue(uint32_t value) const;

    // Pixel access; coordinates outside the map read 0 and write nothing.
    uint32_t value(int x, int y) const;
    void setValue(int x, int y, uint32_t value);
    Rgb color(int x, int y) const { return colorOfValue(value(x, y)); }
    void setColor(int x, int y, Rgb c) { setValue(x, y, valueOf(c)); }
    // The alpha byte of a 32-bit pixel; 255 at the other depths.
    uint8_t alpha(int x, int y) const;

    // Every byte of every row set to `byte`.
    void clear(uint8_t byte = 0);

private:
    void init(int width, int height, int depth, std::shared_ptr<const ColorTable> table);

    int width_ = 0;
    int height_ = 0;
    int depth_ = 32;
    int32_t rowBytes_ = 0;
    uint8_t* base_ = nullptr;
    std::unique_ptr<uint8_t[]> owned_;
    std::shared_ptr<const ColorTable> table_;
};

} // namespace lumetra::raster
