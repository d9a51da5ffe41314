/*
 * Both constructors validate through init, then set the row stride and base pointer, so later
 * pixel access can count on a supported depth and, for indexed maps, a table with at least one
 * entry. A colour reaches memory through valueOf and then setValue, and comes back through value
 * and colorOfValue. The single-pixel calls check their coordinates; row does not, so code that
 * walks rows directly must stay inside the map.
 */
#include "platform/raster/PixelMap.h"

#include <cstring>
#include <stdexcept>

namespace lumetra::raster {

namespace {

bool validDepth(int depth) { return depth == 32 || depth == 24 || depth == 8 || depth == 4; }

} // namespace

int32_t PixelMap::rowBytesFor(int width, int depth) {
    // Width 5 at 24 bits needs 15 bytes and gets 16; width 9 at 4 bits needs 5 and gets 8.
    const int64_t bytes = (int64_t(width) * depth + 7) / 8;
    return int32_t((bytes + 3) & ~int64_t(3));
}

void PixelMap::init(int width, int height, int depth, std::shared_ptr<const ColorTable> table) {
    if (!validDepth(depth)) throw std::invalid_argument("pixel depth must be 32, 24, 8 or 4");
    if (width < 0 || height < 0 || width > kMaxExtent || height > kMaxExtent)
        throw std::invalid_argument("pixel map size out of range");
    width_ = width;
    height_ = height;
    depth_ = depth;
    // A table passed with a direct depth is dropped, so colorTable() answers null there.
    if (depth <= 8) {
        table_ = table ? std::move(table) : ColorTable::standard(depth);
        if (table_->size() == 0) throw std::invalid_argument("indexed pixel map needs colour entries");
    }
}

PixelMap::PixelMap(int width, int height, int depth, std::shared_ptr<const ColorTable> table) {
    init(width, height, depth, std::move(table));
    rowBytes_ = rowBytesFor(width, depth);
    const size_t bytes = size_t(rowBytes_) * size_t(height);
    owned_.reset(new uint8_t[bytes > 0 ? bytes : 1]());
    base_ = owned_.get();
}

PixelMap::PixelMap(uint8_t* pixels, int width, int height, int depth, int32_t rowBytes,
                   std::shared_ptr<const ColorTable> table) {
    init(width, height, depth, std::move(table));
    // Compared with the unpadded length, so the caller's rows need not be multiples of 4: width 5
    // at 24 bits accepts 15.
    if (rowBytes < (int64_t(width) * depth + 7) / 8)
        throw std::invalid_argument("rowBytes too small for the width");
    if (!pixels && width > 0 && height > 0) throw std::invalid_argument("no pixels");
    rowBytes_ = rowBytes;
    base_ = pixels;
}

uint32_t PixelMap::valueOf(Rgb c) const {
    if (isIndexed()) {
        // Only the entries the depth can address are candidates.
        return uint32_t(table_->nearestIndex(c, 1 << depth_));
    }
    return c.packed();
}

Rgb PixelMap::colorOfValue(uint32_t value) const {
    if (isIndexed()) return table_->color(int(value));
    return Rgb::fromPacked(value & 0xFFFFFF);
}

uint32_t PixelMap::value(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* r = row(y);
    switch (depth_) {
    case 32: return uint32_t(r[x * 4 + 1]) << 16 | uint32_t(r[x * 4 + 2]) << 8 | r[x * 4 + 3];
    case 24: return uint32_t(r[x * 3]) << 16 | uint32_t(r[x * 3 + 1]) << 8 | r[x * 3 + 2];
    case 8: return r[x];
    default: return (x & 1) ? r[x / 2] & 0x0F : r[x / 2] >> 4;
    }
}

void PixelMap::setValue(int x, int y, uint32_t v) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* r = row(y);
    switch (depth_) {
    case 32:
        // The value carries no alpha, so each write makes the pixel opaque.
        r[x * 4] = 0xFF;
        r[x * 4 + 1] = uint8_t(v >> 16);
        r[x * 4 + 2] = uint8_t(v >> 8);
        r[x * 4 + 3] = uint8_t(v);
        break;
    case 24:
        r[x * 3] = uint8_t(v >> 16);
        r[x * 3 + 1] = uint8_t(v >> 8);
        r[x * 3 + 2] = uint8_t(v);
        break;
    case 8: r[x] = uint8_t(v); break;
    default: {
        // Two pixels share the byte, so the neighbour's nibble is kept: writing 5 over 0x3A gives
        // 0x5A at even x, 0x35 at odd x.
        uint8_t& b = r[x / 2];
        b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v & 0x0F) << 4);
    }
    }
}

uint8_t PixelMap::alpha(int x, int y) const {
    if (depth_ != 32 || x < 0 || y < 0 || x >= width_ || y >= height_) return 255;
    return row(y)[x * 4];
}

void PixelMap::clear(uint8_t byte) {
    // The whole stride is set, including bytes past the last pixel, which in a caller's buffer may
    // hold other data.
    for (int y = 0; y < height_; ++y) std::memset(row(y), byte, size_t(rowBytes_));
}

} // namespace lumetra::raster
