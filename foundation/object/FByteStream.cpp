#include "foundation/object/FByteStream.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

// Values travel as their big-endian bytes; a little-endian stream reverses them. Assembling
// with shifts keeps the stored form independent of the host.
bool FByteStream::readOrdered(unsigned char* bytes, int count)
{
    if (read(bytes, count) != count)
        return false;
    if (byteOrder != 1)
        std::reverse(bytes, bytes + count);
    return true;
}

bool FByteStream::writeOrdered(const unsigned char* bytes, int count)
{
    unsigned char ordered[8];
    std::memcpy(ordered, bytes, size_t(count));
    if (byteOrder != 1)
        std::reverse(ordered, ordered + count);
    return write(ordered, count) == count;
}

namespace {

void bigEndian16(uint16_t v, unsigned char* b)
{
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
}

void bigEndian32(uint32_t v, unsigned char* b)
{
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

uint16_t fromBigEndian16(const unsigned char* b) { return uint16_t((b[0] << 8) | b[1]); }

uint32_t fromBigEndian32(const unsigned char* b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

} // namespace

bool FByteStream::readInt16(int16_t& value)
{
    unsigned char b[2];
    if (!readOrdered(b, 2))
        return false;
    value = static_cast<int16_t>(fromBigEndian16(b));
    return true;
}

bool FByteStream::writeInt16(int16_t value)
{
    unsigned char b[2];
    bigEndian16(static_cast<uint16_t>(value), b);
    return writeOrdered(b, 2);
}

bool FByteStream::readUInt16(uint16_t& value)
{
    unsigned char b[2];
    const bool ok = readOrdered(b, 2);
    value = ok ? fromBigEndian16(b) : 0;
    return ok;
}

bool FByteStream::writeUInt16(uint16_t value)
{
    unsigned char b[2];
    bigEndian16(value, b);
    return writeOrdered(b, 2);
}

bool FByteStream::readUInt32(uint32_t& value)
{
    unsigned char b[4];
    const bool ok = readOrdered(b, 4);
    value = ok ? fromBigEndian32(b) : 0;
    return ok;
}

bool FByteStream::writeUInt32(uint32_t value)
{
    unsigned char b[4];
    bigEndian32(value, b);
    return writeOrdered(b, 4);
}

bool FByteStream::readInt32(int32_t& value)
{
    uint32_t u;
    const bool ok = readUInt32(u);
    value = static_cast<int32_t>(u);
    return ok;
}

bool FByteStream::writeInt32(int32_t value) { return writeUInt32(static_cast<uint32_t>(value)); }

bool FByteStream::readLong(int32_t& value)
{
    unsigned char b[4];
    if (!readOrdered(b, 4))
        return false;
    value = static_cast<int32_t>(fromBigEndian32(b));
    return true;
}

bool FByteStream::writeLong(int32_t value) { return writeInt32(value); }

bool FByteStream::readBytes(void* buffer, int64_t count) { return read(buffer, count) == count; }

bool FByteStream::writeBytes(const void* buffer, int64_t count)
{
    return write(buffer, count) == count;
}

bool FByteStream::writeCString(const char* text)
{
    if (!text)
        return writeLong(0);
    const int64_t n = int64_t(std::strlen(text)) + 1;
    if (n > INT32_MAX)
        return false; // the stored length is 32-bit
    return writeLong(static_cast<int32_t>(n)) && writeBytes(text, n);
}

} // namespace lumetra
