#pragma once
// The byte-level face of a stream: raw reads and writes, the stream's byte order, and the
// typed readers and writers built on them.
//
// Foundation classes (texts, bit sets, buffers, containers) store their binary forms
// through this face, so that they need nothing of the persistence layer that implements
// the streams themselves; every stream of that layer is one of these.

#include <bit>
#include <cstddef>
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
    // writers when all were written. After a failed read the target is 0 (false, 0.0),
    // except for readLong, readInt8 and readUInt8, which leave it as it was, and readInt16
    // and readDouble, which may hold part of the bytes.
    // A bool is 2 bytes: a 16-bit 0 or 1; any value but 0 reads as true.
    bool readBool(bool& value);
    bool writeBool(bool value);
    bool readInt8(int8_t& value);
    bool writeInt8(int8_t value);
    bool readUInt8(uint8_t& value);
    bool writeUInt8(uint8_t value);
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
    bool readInt64(int64_t& value);
    bool writeInt64(int64_t value);
    // IEEE 754 single precision; writeFloat rounds the double it is given.
    bool readFloat(float& value);
    bool writeFloat(double value);
    bool readDouble(double& value);
    bool writeDouble(double value);

    // Raw bytes, no byte-order treatment; true when all `count` bytes moved.
    bool readBytes(void* buffer, int64_t count);
    bool writeBytes(const void* buffer, int64_t count);
    // One read or write of itemSize x count raw bytes; answers the bytes moved.
    int64_t readItems(void* buffer, int64_t itemSize, int64_t count);
    int64_t writeItems(const void* buffer, int64_t itemSize, int64_t count);
    // One typed read or write per element; false at the first element that fails (those
    // before it are done); a count of 0 is true.
    bool readInt16Array(int16_t* values, int64_t count);
    bool readInt16Array(uint16_t* values, int64_t count);
    bool readInt32Array(int32_t* values, int64_t count);
    bool writeInt32Array(const int32_t* values, int64_t count);

    // A zero-terminated text as its length counting the terminator (writeLong), then the
    // bytes with the terminator; a null text is the length 0 alone.
    bool writeCString(const char* text);
    // The bytes writeCString writes for a non-null text: characters + 5.
    static int64_t getCStringSize(const char* text);
    // The text writeCString wrote, in a block the caller frees with delete[]; null for a
    // stored length of 0 or less, or when the stream ends before the length or any of the
    // characters. The block grows with the bytes that actually arrive, so a damaged length
    // costs no more memory than the stream holds, and it always ends in a 0 byte.
    char* readCString();

    // Moves count bytes from source to this stream (copyFrom) or from this stream to
    // target (copyTo), 8 at a time, then byte by byte; only what a read delivered is
    // written, and a short read ends the copy. Both answer true.
    bool copyFrom(FByteStream& source, int64_t count);
    bool copyTo(FByteStream& target, int64_t count);

private:
    bool readOrdered(unsigned char* bytes, int count);
    template <class U>
    bool readValue(U& value);
    template <class U>
    bool writeValue(U value);
};

// A few typed values laid out in a stream's byte order, as its typed writers lay them out,
// and written with one call: a record of many small fields (an event among a million) costs
// the stream one write instead of one a field. Holds at most `Capacity` bytes; a value that
// would pass them is refused, and so is the whole record's write.
template <int Capacity>
class FByteRecord {
public:
    explicit FByteRecord(const FByteStream& stream) : bigEndian_(stream.byteOrder == 1) {}

    void putUInt8(uint8_t value) { put(value); }
    void putInt16(int16_t value) { put(static_cast<uint16_t>(value)); }
    void putInt32(int32_t value) { put(static_cast<uint32_t>(value)); }
    void putDouble(double value) { put(std::bit_cast<uint64_t>(value)); }
    int32_t size() const { return size_; }
    // True when every value fitted and the stream took all the bytes.
    bool writeTo(FByteStream& stream) const { return !overflow_ && stream.writeBytes(bytes_, size_); }

private:
    template <class U>
    void put(U value)
    {
        if (overflow_ || size_ + int32_t(sizeof(U)) > Capacity) {
            overflow_ = true;
            return;
        }
        unsigned char* b = bytes_ + size_;
        if (bigEndian_) {
            for (std::size_t i = sizeof(U); i-- > 0; value = U(value >> 8))
                b[i] = static_cast<unsigned char>(value & 0xFF);
        } else {
            for (std::size_t i = 0; i < sizeof(U); ++i, value = U(value >> 8))
                b[i] = static_cast<unsigned char>(value & 0xFF);
        }
        size_ += int32_t(sizeof(U));
    }

    unsigned char bytes_[Capacity];
    int32_t size_ = 0;
    bool bigEndian_;
    bool overflow_ = false;
};

} // namespace lumetra
