// BMP files: 4, 8, 16 (5-5-5), 24 and 32 bits per pixel without compression, rows bottom-up
// (top-down for a negative height); written as 24 bits with the 54-byte header.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "persistence/streams/FStream.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"

namespace lumetra {

namespace {

// Reads a BMP stream into a bitmap and writes one back. Reading follows the file's order: headers,
// palette, any gap, then rows; the target depth is settled and the remaining length checked before
// the pixels are created. Both directions clear lastError_ first and switch the stream to
// little-endian, and a null argument returns false with no message. If a row fails to read, the
// bitmap has already been created and may be partly filled.
constexpr int16_t kLittleEndian = 0;

// Repeats the top three bits below the five, so the range ends at full intensity: 31 gives 248 | 7
// = 255, 16 gives 132, 0 stays 0.
uint8_t expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }

} // namespace

bool UBitmapFileHandler::read(UDIBitmap* bitmap, FStream* stream, int32_t depth)
{
    lastError_.clear();
    if (!bitmap || !stream)
        return false;
    ByteOrderScope order(*stream, kLittleEndian);
    auto fail = [&](const char* why) {
        lastError_ = why;
        return false;
    };

    uint8_t signature[2] = {};
    uint32_t fileSize = 0, dataOffset = 0;
    uint16_t reserved1 = 0, reserved2 = 0;
    if (!stream->readBytes(signature, 2) || signature[0] != 'B' || signature[1] != 'M')
        return fail("'BM' signature not found!");
    if (!stream->readUInt32(fileSize) || !stream->readUInt16(reserved1) || !stream->readUInt16(reserved2) ||
        !stream->readUInt32(dataOffset))
        return fail("Bitmap data is incomplete!");

    uint32_t infoSize = 0;
    if (!stream->readUInt32(infoSize))
        return fail("Bitmap data is incomplete!");
    if (infoSize != 12 && infoSize != 40 && infoSize != 64)
        return fail("Invalid info header size!");
    // The size field is already consumed, so the largest header leaves 64 - 4 = 60 bytes, and
    // offsets into info are four less than in the header itself.
    uint8_t info[60] = {};
    if (!stream->readBytes(info, infoSize - 4))
        return fail("Bitmap data is incomplete!");
    auto u16 = [&](int at) { return uint32_t(info[at]) | uint32_t(info[at + 1]) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };

    int64_t width = 0, height = 0;
    uint32_t bits = 0, colorsUsed = 0;
    int entrySize = 3;
    // The short header has unsigned 16-bit sizes, so it cannot be top-down, and its palette
    // entries are three bytes long.
    if (infoSize == 12) {
        width = u16(0);
        height = u16(2);
        bits = u16(6);
    } else {
        width = int32_t(u32(0));
        height = int32_t(u32(4));
        bits = u16(10);
        if (u32(12) != 0)
            return fail("Bitmap decompression not supported!");
        colorsUsed = u32(28);
        entrySize = 4;
    }
    // A negative height is a file stored top row first.
    const bool topDown = height < 0;
    // Held in 64 bits, so even the lowest 32-bit height can be negated without overflow.
    if (topDown)
        height = -height;

    int64_t rowSize = 0;
    // Two 4-bit pixels share a byte, with an odd last one taking a whole byte. An unlisted depth
    // leaves rowSize at 0, which is refused below.
    switch (bits) {
    case 4: rowSize = (width + 1) / 2; break;
    case 8: rowSize = width; break;
    case 16: rowSize = width * 2; break;
    case 24: rowSize = width * 3; break;
    case 32: rowSize = width * 4; break;
    default: break;
    }
    // Rows are padded to four bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
    rowSize = (rowSize + 3) & ~int64_t(3);
    if (width < 0 || height == 0)
        return fail("Invalid image size!");
    if (rowSize <= 0)
        return fail("Bit depth not supported!");
    if (!sizeAllowed(width, height))
        return fail(kTooLarge);

    std::unique_ptr<UDibPalette> palette;
    int64_t paletteCount = 0;
    if (bits <= 8) {
        // The colours-used field, when given, never names more entries than the depth has.
        paletteCount = int64_t(1) << bits;
        if (colorsUsed >= 1 && colorsUsed < uint32_t(paletteCount))
            paletteCount = colorsUsed;
        palette = std::make_unique<UDibPalette>(uint32_t(paletteCount));
        for (int64_t i = 0; i < paletteCount; ++i) {
            uint8_t e[4] = {};
            if (!stream->readBytes(e, entrySize))
                return fail("Bitmap data is incomplete!");
            // Entries are stored blue, green, red: bytes 10, 20, 30 in hex become 0x302010. A
            // fourth byte is ignored.
            palette->setColor(uint32_t(i), uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
        }
    }
    // The gap between palette and pixels. With a 40-byte header and 256 four-byte entries, 14 + 40
    // + 1024 = 1078 bytes are used up, so an offset of 1082 skips 4. Zero or less leaves the
    // stream where it is.
    const int64_t skip = int64_t(dataOffset) - (int64_t(infoSize) + 14) - paletteCount * entrySize;
    if (skip >= 1 && stream->seek(skip, kSeekFromCurrent) < 0)
        return fail("Bitmap data is incomplete!");

    // Rows the file cannot hold are refused before any pixels are made for them.
    const int64_t remaining = remainingBytes(*stream);
    // A negative remainder skips this check; a short stream is then caught by the row reads.
    if (remaining >= 0 && remaining < rowSize * height)
        return fail("Bitmap data is incomplete!");

    // 16- and 32-bit files become 32-bit pixels; so does any depth asked for that the
    // file's pixels cannot be stored in.
    int32_t target = depth == 0 ? int32_t(bits) : depth;
    // Afterwards target is either the file's own 4 or 8 bits or 32, which the row loop relies on.
    // An 8-bit file stays at 8 for depth 0 or 8, and becomes 32 when asked for 4, 16 or 24.
    if (target == 24 || bits > 8 || (target != int32_t(bits) && target != 32))
        target = 32;
    if (!createBitmap(bitmap, UPoint(int32_t(width), int32_t(height)), target, target <= 8 ? palette.get() : nullptr))
        return false;

    raster::PixelMap* map = bitmap->getPixels();
    std::vector<uint8_t> row(static_cast<size_t>(rowSize));
    const int w = int(width);
    for (int64_t i = 0; i < height; ++i) {
        // Bottom-up files start with the last row: at height 3, the first row read goes to y = 2.
        const int y = int(topDown ? i : height - 1 - i);
        if (!stream->readBytes(row.data(), rowSize))
            return fail("Bitmap data is incomplete!");
        uint8_t* out = map->row(y);
        const uint8_t* in = row.data();
        if (bits <= 8 && target == int32_t(bits)) { // indices, as they are
            // File rows and map rows may be padded differently; the shorter length keeps the copy
            // inside both.
            std::memcpy(out, in, size_t(std::min<int64_t>(rowSize, map->rowBytes())));
            continue;
        }
        for (int x = 0; x < w; ++x, out += 4) {
            uint32_t rgb = 0;
            switch (bits) {
            // The left pixel of a pair is in the high half: byte 0xA3 gives entry 10, then entry
            // 3.
            case 4: rgb = palette->getEntry(x & 1 ? in[x / 2] & 0x0F : in[x / 2] >> 4); break;
            case 8: rgb = palette->getEntry(in[x]); break;
            case 16: {
                const uint32_t v = in[x * 2] | uint32_t(in[x * 2 + 1]) << 8;
                rgb = uint32_t(expand5((v >> 10) & 31)) << 16 | uint32_t(expand5((v >> 5) & 31)) << 8 |
                      expand5(v & 31);
                break;
            }
            case 24: rgb = uint32_t(in[x * 3 + 2]) << 16 | uint32_t(in[x * 3 + 1]) << 8 | in[x * 3]; break;
            default: rgb = uint32_t(in[x * 4 + 2]) << 16 | uint32_t(in[x * 4 + 1]) << 8 | in[x * 4]; break;
            }
            // Pixels are laid out as 255, red, green, blue; the fourth byte of a 32-bit file's
            // pixel is not taken over.
            out[0] = 255;
            out[1] = uint8_t(rgb >> 16);
            out[2] = uint8_t(rgb >> 8);
            out[3] = uint8_t(rgb);
        }
    }
    didRead(bitmap);
    return true;
}

bool UBitmapFileHandler::write(UBitmap* bitmap, FStream* stream)
{
    lastError_.clear();
    if (!bitmap || !stream)
        return false;
    const int depth = bitmap->getDepth();
    if (depth < 24) {
        lastError_ = "Bit depth must be true color!";
        return false;
    }
    const raster::PixelMap* map = bitmap->getPixels();
    const int w = map->width(), h = map->height();
    // The padding bytes at the end of each row stay 0 from the buffer's initial fill.
    const uint32_t rowSize = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t imageSize = rowSize * uint32_t(h);
    ByteOrderScope order(*stream, kLittleEndian);
    // The chain stops at the first failed write. 54 is the 14-byte file header plus the 40-byte
    // info header, and the positive height announces the bottom-up order of the loop below.
    bool ok = stream->writeBytes("BM", 2) && stream->writeUInt32(imageSize + 54) && stream->writeUInt16(0) &&
              stream->writeUInt16(0) && stream->writeUInt32(54) && stream->writeUInt32(40) &&
              stream->writeInt32(w) && stream->writeInt32(h) && stream->writeUInt16(1) &&
              stream->writeUInt16(24) && stream->writeUInt32(0) && stream->writeUInt32(imageSize) &&
              stream->writeInt32(0) && stream->writeInt32(0) && stream->writeUInt32(0) && stream->writeUInt32(0);
    std::vector<uint8_t> row(rowSize, 0);
    // A 32-bit pixel has a byte ahead of red, so starting one further in makes in[0] to in[2] red,
    // green and blue for both map depths; the file wants them reversed.
    const int skip = map->depth() == 32 ? 1 : 0, bytes = map->depth() / 8;
    for (int y = h - 1; ok && y >= 0; --y) {
        const uint8_t* in = map->row(y) + skip;
        for (int x = 0; x < w; ++x, in += bytes) {
            row[size_t(x) * 3] = in[2];
            row[size_t(x) * 3 + 1] = in[1];
            row[size_t(x) * 3 + 2] = in[0];
        }
        ok = stream->writeBytes(row.data(), rowSize);
    }
    if (!ok)
        lastError_ = "The file could not be written!";
    return ok;
}

} // namespace lumetra
