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

// Unsigned values of N bytes, assembled most significant byte first.
template <class U>
bool FByteStream::readValue(U& value)
{
    unsigned char b[sizeof(U)];
    if (!readOrdered(b, sizeof(U)))
        return false;
    U v = 0;
    for (unsigned char byte : b)
        v = U((v << 8) | byte);
    value = v;
    return true;
}

template <class U>
bool FByteStream::writeValue(U value)
{
    unsigned char b[sizeof(U)];
    for (size_t i = sizeof(U); i-- > 0; value = U(value >> 8))
        b[i] = static_cast<unsigned char>(value & 0xFF);
    return writeOrdered(b, sizeof(U));
}

bool FByteStream::readInt16(int16_t& value)
{
    uint16_t u;
    if (!readValue(u))
        return false; // left as it was
    value = static_cast<int16_t>(u);
    return true;
}

bool FByteStream::writeInt16(int16_t value) { return writeValue(static_cast<uint16_t>(value)); }

bool FByteStream::readUInt16(uint16_t& value)
{
    if (readValue(value))
        return true;
    value = 0;
    return false;
}

bool FByteStream::writeUInt16(uint16_t value) { return writeValue(value); }

bool FByteStream::readUInt32(uint32_t& value)
{
    if (readValue(value))
        return true;
    value = 0;
    return false;
}

bool FByteStream::writeUInt32(uint32_t value) { return writeValue(value); }

bool FByteStream::readInt32(int32_t& value)
{
    uint32_t u;
    const bool ok = readUInt32(u);
    value = static_cast<int32_t>(u);
    return ok;
}

bool FByteStream::writeInt32(int32_t value) { return writeValue(static_cast<uint32_t>(value)); }

bool FByteStream::readLong(int32_t& value)
{
    uint32_t u;
    if (!readValue(u))
        return false; // left as it was
    value = static_cast<int32_t>(u);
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
