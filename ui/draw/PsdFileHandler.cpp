// Flat Photoshop files: 8-bit RGB with 1 to 4 channels, raw or PackBits rows, read into
// 24-bit (3 channels) or 32-bit pixels; written raw with 3 or 4 channels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "persistence/streams/FStream.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"

namespace lumetra {

namespace {

constexpr int16_t kBigEndian = 1;

// The pixel byte a channel goes to: red, green, blue, alpha at 1, 2, 3, 0 of a 32-bit pixel,
// red, green, blue at 0, 1, 2 of a 24-bit one.
int channelByte(int channel, int bytesPerPixel) { return bytesPerPixel == 4 ? (channel + 1) & 3 : channel; }

// One PackBits row of `count` bytes; false on a short read or a run past the row's end.
bool unpackRow(FStream& stream, uint8_t* out, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        int8_t n = 0;
        if (!stream.readInt8(n))
            return false;
        if (n >= 0) {
            const int64_t run = int64_t(n) + 1;
            if (done + run > count || !stream.readBytes(out + done, run))
                return false;
            done += run;
        } else if (n != -128) {
            const int64_t run = 1 - int64_t(n);
            uint8_t value = 0;
            if (done + run > count || !stream.readUInt8(value))
                return false;
            std::memset(out + done, value, size_t(run));
            done += run;
        }
    }
    return true;
}

bool skipSection(FStream& stream)
{
    uint32_t length = 0;
    return stream.readUInt32(length) && stream.seek(int64_t(length), kSeekFromCurrent) >= 0;
}

} // namespace

bool PsdFileHandler::readHeader(FStream& stream, Header& out)
{
    uint8_t signature[4] = {};
    uint16_t version = 0, depth = 0, mode = 0;
    uint8_t reserved[6];
    if (!stream.readBytes(signature, 4) || !stream.readUInt16(version) || !stream.readBytes(reserved, 6) ||
        !stream.readInt16(out.channels) || !stream.readUInt32(out.rows) || !stream.readUInt32(out.columns) ||
        !stream.readUInt16(depth) || !stream.readUInt16(mode))
        return false;
    // No channel (or a negative count) leaves nothing to read and would turn the PackBits
    // table's skip backwards.
    return std::memcmp(signature, "8BPS", 4) == 0 && version == 1 && mode == 3 && out.channels >= 1 &&
           out.channels <= 4 && depth == 8;
}

bool PsdFileHandler::read(UDIBitmap* bitmap, FStream* stream, int32_t)
{
    lastError_.clear();
    if (!bitmap || !stream)
        return false;
    ByteOrderScope order(*stream, kBigEndian);
    Header header;
    if (!readHeader(*stream, header))
        return false;
    if (header.rows == 0 || header.columns == 0)
        return false;
    if (!sizeAllowed(header.columns, header.rows)) {
        lastError_ = kTooLarge;
        return false;
    }
    if (!skipSection(*stream) || !skipSection(*stream) || !skipSection(*stream))
        return false;
    const int bytesPerPixel = header.channels == 3 ? 3 : 4;
    const int w = int(header.columns), h = int(header.rows);
    uint16_t compression = 0;
    if (!stream->readUInt16(compression) || compression > 1)
        return false;
    const int n = std::min<int>(bytesPerPixel, header.channels);
    // The least the channels read take: raw bytes, or two bytes per run of up to 128.
    const int64_t least = compression == 0 ? int64_t(n) * h * w
                                           : int64_t(h) * header.channels * 2 + int64_t(n) * h * 2 * ((w + 127) / 128);
    const int64_t remaining = remainingBytes(*stream);
    if (remaining >= 0 && remaining < least)
        return false;
    if (!createBitmap(bitmap, UPoint(w, h), bytesPerPixel * 8, nullptr))
        return false;
    raster::PixelMap* map = bitmap->getPixels();
    if (compression == 1 && stream->seek(int64_t(h) * header.channels * 2, kSeekFromCurrent) < 0)
        return false;
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int c = 0; c < n; ++c) {
        const int at = channelByte(c, bytesPerPixel);
        for (int y = 0; y < h; ++y) {
            const bool ok = compression == 0 ? stream->readBytes(row.data(), w) : unpackRow(*stream, row.data(), w);
            if (!ok)
                return false;
            uint8_t* out = map->row(y) + at;
            for (int x = 0; x < w; ++x, out += bytesPerPixel)
                *out = row[size_t(x)];
        }
    }
    return true;
}

bool PsdFileHandler::write(UBitmap* bitmap, FStream* stream)
{
    lastError_.clear();
    if (!bitmap || !stream || bitmap->getDepth() < 24)
        return false;
    const raster::PixelMap* map = bitmap->getPixels();
    const int bytesPerPixel = map->depth() / 8;
    const int channels = bytesPerPixel == 4 ? 4 : 3;
    const int w = map->width(), h = map->height();
    ByteOrderScope order(*stream, kBigEndian);
    static const uint8_t reserved[6] = {};
    bool ok = stream->writeBytes("8BPS", 4) && stream->writeUInt16(1) && stream->writeBytes(reserved, 6) &&
              stream->writeUInt16(uint16_t(channels)) && stream->writeUInt32(uint32_t(h)) &&
              stream->writeUInt32(uint32_t(w)) && stream->writeUInt16(8) && stream->writeUInt16(3) &&
              stream->writeUInt32(0) && stream->writeUInt32(0) && stream->writeUInt32(0) && stream->writeUInt16(0);
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int c = 0; ok && c < channels; ++c) {
        const int at = channelByte(c, bytesPerPixel);
        for (int y = 0; ok && y < h; ++y) {
            const uint8_t* in = map->row(y) + at;
            for (int x = 0; x < w; ++x, in += bytesPerPixel)
                row[size_t(x)] = *in;
            ok = stream->writeBytes(row.data(), w);
        }
    }
    return ok;
}

} // namespace lumetra
