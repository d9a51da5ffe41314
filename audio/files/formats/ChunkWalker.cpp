#include "audio/files/formats/ChunkWalker.h"

#include "persistence/streams/FStream.h"

#include <algorithm>

namespace lumetra {

namespace {
uint32_t idOf(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}
} // namespace

bool ChunkWalker::readAt(int64_t offset, Chunk& chunk)
{
    if (++chunks_ > kMaxChunks || offset < 0 || offset + 8 > fileSize_)
        return false;
    if (stream_.seek(offset, kSeekFromStart) != offset)
        return false;
    uint8_t id[4];
    if (stream_.read(id, 4) != 4 || !stream_.readUInt32(chunk.size))
        return false;
    chunk.id = idOf(id);
    chunk.offset = offset;
    chunk.available = std::min<int64_t>(chunk.size, fileSize_ - (offset + 8));
    return true;
}

bool ChunkWalker::looksLikeId(int64_t offset)
{
    uint8_t id[4];
    if (offset + 8 > fileSize_ || stream_.seek(offset, kSeekFromStart) != offset || stream_.read(id, 4) != 4)
        return false;
    return std::all_of(id, id + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

int64_t ChunkWalker::nextOffset(const Chunk& chunk)
{
    const int64_t unpadded = chunk.offset + 8 + int64_t(chunk.size);
    if ((chunk.size & 1) == 0)
        return unpadded;
    // A pad byte is 0 and no chunk id starts with 0; a writer that left the pad out put
    // the next id there instead.
    uint8_t pad = 0;
    if (stream_.seek(unpadded, kSeekFromStart) != unpadded || stream_.read(&pad, 1) != 1 || pad == 0)
        return unpadded + 1;
    return looksLikeId(unpadded) ? unpadded : unpadded + 1;
}

int64_t ChunkWalker::endOfWholeChunks(int64_t from)
{
    int64_t end = -1;
    Chunk chunk;
    // Bytes that do not start with a readable id are no chunk (audio written over one).
    while (looksLikeId(from) && readAt(from, chunk) && chunk.available == int64_t(chunk.size)) {
        end = std::min(nextOffset(chunk), fileSize_);
        from = end;
    }
    return end;
}

bool ChunkWalker::seekBody(const Chunk& chunk, int64_t within)
{
    const int64_t at = chunk.offset + 8 + within;
    return stream_.seek(at, kSeekFromStart) == at;
}

} // namespace lumetra
