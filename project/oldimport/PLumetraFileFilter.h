#pragma once
// The filters of the older sequencer generation's files (songs, arrangements, parts, mixer
// and drum maps) share one framing: a list of tagged chunks, each a ten-byte big-endian
// header {four-character id, int16 record count, int32 record size} and its content, ended
// by "S000" or "D000". PLumetraFileFilter walks that list and leaves to each subclass what
// a chunk means; the last two characters of an id are a decimal version.

#include <cstdint>

#include "foundation/misc/UFileFilter.h"

namespace lumetra {

class FStream;

namespace dialogs {
class ProgressBackend;
}

// Four characters as a 32-bit value, the first most significant (as the files store ids).
constexpr uint32_t chunkId(const char (&id)[5])
{
    return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) | (uint32_t(uint8_t(id[2])) << 8) |
           uint32_t(uint8_t(id[3]));
}

// Big-endian fields of records read whole.
inline int32_t readBE32(const uint8_t* p)
{
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}
inline int16_t readBE16(const uint8_t* p) { return int16_t(uint16_t((p[0] << 8) | p[1])); }

class PLumetraFileFilter : public UFileFilter {
    LUMETRA_DECLARE_CLASS(PLumetraFileFilter, UFileFilter)
public:
    PLumetraFileFilter(const FFileType* fileType, const char* targetClass);
    PLumetraFileFilter(const PLumetraFileFilter& other) = default;
    // Abstract: only the concrete filters clone.
    CmObject* clone() const override { return nullptr; }

    // The version an id carries in its third and fourth characters (not checked as digits).
    static int32_t chunkVersion(uint32_t id);
    // The id as handlers see it: the three low bits of its last character cleared.
    static uint32_t maskChunkId(uint32_t id) { return id & ~uint32_t(7); }

    // Walks the chunks from the stream's position to the end marker. False when the stream
    // ends before a whole header, or when content that no handler reads is cut short or
    // has a negative record size.
    bool readChunks();
    // True when the handler read what it needed; false lets the walk skip count x size bytes.
    virtual bool readChunk(uint32_t id, int32_t version, int16_t count, int32_t size) = 0;
    // Called at the end marker; the walk succeeds whatever it answers.
    virtual bool endOfChunks() = 0;

    // Not owned; when set, every chunk header moves its bar to the stream position.
    void setProgress(dialogs::ProgressBackend* progress) { progress_ = progress; }
    dialogs::ProgressBackend* getProgress() const { return progress_; }

protected:
    // Moves the progress bar to the stream's position.
    void showPosition();
    // The stream's length in bytes, measured once per stream.
    int64_t streamEnd();
    // Bytes between the position and the end.
    int64_t remaining();
    // Moves forward by count bytes; false (the stream left where it was) for a negative
    // count or one that passes the end.
    bool skip(int64_t count);
    bool readBytes(void* buffer, int64_t count);

private:
    dialogs::ProgressBackend* progress_ = nullptr;
    FStream* measured_ = nullptr;
    int64_t end_ = 0;
};

} // namespace lumetra
