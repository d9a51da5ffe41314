#pragma once
// The byte-level face of a stream: raw reads and writes, the stream's byte order, and the
// typed readers and writers built on them.
//
// Foundation classes (texts, bit sets, buffers, containers) store their binary forms
// through this face, so that they need nothing of the persistence layer that implements
// the streams themselves; every stream of that layer is one of these.

#include <cstdint>

namespace lumetra {

class FByteStream {
public:
    virtual ~FByteStream() = default;

    // Copies up to `count` bytes from the current position and advances; answers the
    // number of bytes moved.
    virtual int64_t read(void* buffer, int64_t count) = 0;
    // Writes `count` bytes at the current position and advances; answers the number written.
    virtual int64_t write(const void* buffer, int64_t count) = 0;

    // 1: big-endian (most significant byte first); any other value: little-endian. Formats
    // stored little-endian set it to 0 after opening the stream.
    int16_t byteOrder = 1;

    // Typed values in the stream's byte order. Readers answer true when all bytes came,
    // writers when all were written. After a failed read the target is 0, except for
    // readLong and readInt16, which leave it as it was.
    bool readInt16(int16_t& value);
    bool writeInt16(int16_t value);
    bool readUInt16(uint16_t& value);
    bool writeUInt16(uint16_t value);
    bool readInt32(int32_t& value);
    bool writeInt32(int32_t value);
    bool readUInt32(uint32_t& value);
    bool writeUInt32(uint32_t value);
    bool readLong(int32_t& value);
    bool writeLong(int32_t value);

    // Raw bytes, no byte-order treatment; true when all `count` bytes moved.
    bool readBytes(void* buffer, int64_t count);
    bool writeBytes(const void* buffer, int64_t count);

    // A zero-terminated text as its length counting the terminator (writeLong), then the
    // bytes with the terminator; a null text is the length 0 alone.
    bool writeCString(const char* text);

private:
    bool readOrdered(unsigned char* bytes, int count);
    bool writeOrdered(const unsigned char* bytes, int count);
    template <class U>
    bool readValue(U& value);
    template <class U>
    bool writeValue(U value);
};

} // namespace lumetra
