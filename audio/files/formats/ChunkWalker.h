#pragma once
// ChunkWalker: steps through the chunks of a RIFF or IFF file (a four-character id and a
// 32-bit body size in the stream's byte order, then the body). It bounds the walk: at
// most kMaxChunks chunks, no header past the end of the file, and an odd body's pad byte
// honoured when a chunk id follows it (writers that omit the pad are still read).
#include <cstdint>

namespace lumetra {

class FStream;

constexpr uint32_t fourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

class ChunkWalker {
public:
    static constexpr int32_t kMaxChunks = 10000;

    struct Chunk {
        uint32_t id = 0;
        uint32_t size = 0;
        int64_t offset = 0;
        // Body bytes the file really holds (the size cut at the end of the file).
        int64_t available = 0;
    };

    ChunkWalker(FStream& stream, int64_t fileSize) : stream_(stream), fileSize_(fileSize) {}

    // Reads the chunk header at the offset and leaves the stream at the body. False past
    // the end of the file, on a short read, or beyond the chunk limit.
    bool readAt(int64_t offset, Chunk& chunk);
    // Where the chunk after this one starts.
    int64_t nextOffset(const Chunk& chunk);
    // Seeks to a byte of the chunk's body.
    bool seekBody(const Chunk& chunk, int64_t within);
    // The end of the last of the whole chunks that follow one another from the offset (a
    // container's size must cover them); -1 when no whole chunk starts there.
    int64_t endOfWholeChunks(int64_t from);

    int64_t fileSize() const { return fileSize_; }

private:
    bool looksLikeId(int64_t offset);

    FStream& stream_;
    int64_t fileSize_;
    int32_t chunks_ = 0;
};

} // namespace lumetra
