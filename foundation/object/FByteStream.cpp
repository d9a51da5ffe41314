/*
 * Turns typed values into bytes and back on top of the virtual read and write that a concrete
 * stream supplies. Multi-byte numbers pass through readValue and writeValue, where byteOrder
 * decides the layout; signed and floating types travel as the unsigned type of the same width.
 * byteOrder is looked at again for each value, so it must be set before the first typed call. The
 * raw byte, item and copy calls ignore it.
 */
#include "foundation/object/FByteStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace lumetra {

// Values travel as their big-endian bytes; a little-endian stream reverses them. Assembling
// with shifts keeps the stored form independent of the host.
bool FByteStream::readOrdered(unsigned char* bytes, int count)
{
    // A short read fails here, but the bytes it did deliver are consumed, so a caller cannot
    // simply retry the value.
    if (read(bytes, count) != count)
        return false;
    // With byteOrder 0 the stored bytes 34 12 become 12 34 here, so readValue assembles 0x1234 in
    // either order.
    if (byteOrder != 1)
        std::reverse(bytes, bytes + count);
    return true;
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
    // Reached only after a full read: a failed call leaves value untouched, which is why
    // readUInt16, readUInt32 and readInt64 zero their targets themselves.
    value = v;
    return true;
}

template <class U>
bool FByteStream::writeValue(U value)
{
    // Laid out in the stream's order directly: this is the hottest path of every writer.
    unsigned char b[sizeof(U)];
    // Both loops peel off the lowest byte first and differ only in where it goes: 0x1234 is laid
    // out as 12 34 when byteOrder is 1 and as 34 12 otherwise.
    if (byteOrder == 1) {
        for (size_t i = sizeof(U); i-- > 0; value = U(value >> 8))
            b[i] = static_cast<unsigned char>(value & 0xFF);
    } else {
        for (size_t i = 0; i < sizeof(U); ++i, value = U(value >> 8))
            b[i] = static_cast<unsigned char>(value & 0xFF);
    }
    return write(b, sizeof(U)) == int64_t(sizeof(U));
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
    // Needs no initial value: readUInt32 sets it to 0 on failure, and that is how value becomes 0
    // too.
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

bool FByteStream::readBool(bool& value)
{
    uint16_t u;
    const bool ok = readUInt16(u);
    value = ok && u != 0;
    return ok;
}

bool FByteStream::writeBool(bool value) { return writeUInt16(value ? 1 : 0); }

bool FByteStream::readInt8(int8_t& value)
{
    unsigned char b;
    if (read(&b, 1) != 1)
        return false; // left as it was
    value = static_cast<int8_t>(b);
    return true;
}

bool FByteStream::writeInt8(int8_t value)
{
    const auto b = static_cast<unsigned char>(value);
    return write(&b, 1) == 1;
}

bool FByteStream::readUInt8(uint8_t& value)
{
    unsigned char b;
    if (read(&b, 1) != 1)
        return false;
    value = b;
    return true;
}

bool FByteStream::writeUInt8(uint8_t value) { return write(&value, 1) == 1; }

bool FByteStream::readInt64(int64_t& value)
{
    uint64_t u;
    if (readValue(u)) {
        value = static_cast<int64_t>(u);
        return true;
    }
    value = 0;
    return false;
}

bool FByteStream::writeInt64(int64_t value) { return writeValue(static_cast<uint64_t>(value)); }

bool FByteStream::readFloat(float& value)
{
    uint32_t u;
    const bool ok = readUInt32(u);
    value = ok ? std::bit_cast<float>(u) : 0.0f;
    return ok;
}

bool FByteStream::writeFloat(double value)
{
    // The narrowing to float must come before bit_cast, which accepts only types of equal size.
    return writeValue(std::bit_cast<uint32_t>(static_cast<float>(value)));
}

bool FByteStream::readDouble(double& value)
{
    uint64_t u;
    // A failed read leaves value as it was.
    if (!readValue(u))
        return false;
    value = std::bit_cast<double>(u);
    return true;
}

bool FByteStream::writeDouble(double value) { return writeValue(std::bit_cast<uint64_t>(value)); }

bool FByteStream::readBytes(void* buffer, int64_t count) { return read(buffer, count) == count; }

bool FByteStream::writeBytes(const void* buffer, int64_t count)
{
    return write(buffer, count) == count;
}

int64_t FByteStream::readItems(void* buffer, int64_t itemSize, int64_t count)
{
    return read(buffer, itemSize * count);
}

int64_t FByteStream::writeItems(const void* buffer, int64_t itemSize, int64_t count)
{
    return write(buffer, itemSize * count);
}

bool FByteStream::readInt16Array(int16_t* values, int64_t count)
{
    // The element that fails keeps its old value here, while the unsigned overload sets it to 0;
    // later elements are not touched in either.
    for (int64_t i = 0; i < count; ++i)
        if (!readInt16(values[i]))
            return false;
    return true;
}

bool FByteStream::readInt16Array(uint16_t* values, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (!readUInt16(values[i]))
            return false;
    return true;
}

bool FByteStream::readInt32Array(int32_t* values, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (!readInt32(values[i]))
            return false;
    return true;
}

bool FByteStream::writeInt32Array(const int32_t* values, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (!writeInt32(values[i]))
            return false;
    return true;
}

// Four bytes for the length and one for the terminator, so "abc" takes 8. The text must not be
// null, since strlen reads it.
int64_t FByteStream::getCStringSize(const char* text) { return int64_t(std::strlen(text)) + 5; }

char* FByteStream::readCString()
{
    int32_t n;
    if (!readLong(n) || n <= 0)
        return nullptr;
    // Read in pieces that double, so the memory in use never exceeds twice what arrived.
    constexpr int64_t kFirstPiece = 1 << 16;
    std::vector<char> bytes;
    int64_t got = 0;
    while (got < n) {
        // The first piece is at most 65536 bytes and later ones at most as long as what has
        // arrived: a length of 200000 is read as 65536, 65536 and 68928.
        const int64_t piece = std::min<int64_t>(n - got, std::max(got, kFirstPiece));
        bytes.resize(size_t(got + piece));
        if (read(bytes.data() + got, piece) != piece)
            return nullptr; // cut short: no partly undefined text
        got += piece;
    }
    char* text = new char[size_t(n)];
    std::memcpy(text, bytes.data(), size_t(n));
    // The last byte becomes 0 whatever the stream held there; n is at least 1 here, so the index
    // is valid.
    text[n - 1] = 0;
    return text;
}

bool FByteStream::copyFrom(FByteStream& source, int64_t count)
{
    unsigned char piece[8];
    while (count > 0) {
        // A count of 19 moves as 8, 8, 1, 1, 1. If a read of 8 delivers only 5, those 5 are
        // written and the loop ends.
        const int64_t want = count >= 8 ? 8 : 1;
        const int64_t got = source.read(piece, want);
        if (got > 0)
            write(piece, got);
        if (got < want)
            break;
        count -= got;
    }
    return true;
}

bool FByteStream::copyTo(FByteStream& target, int64_t count) { return target.copyFrom(*this, count); }

bool FByteStream::writeCString(const char* text)
{
    if (!text)
        return writeLong(0);
    const int64_t n = int64_t(std::strlen(text)) + 1;
    // Tested before the length goes out, so a refused text leaves nothing in the stream.
    if (n > INT32_MAX)
        return false; // the stored length is 32-bit
    return writeLong(static_cast<int32_t>(n)) && writeBytes(text, n);
}

} // namespace lumetra
