#pragma once
// Writes a value through a binary archive into bytes and reads it back from bytes, so that
// tests can compare stored forms and feed short or damaged ones.

#include "foundation/object/CmObject.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <vector>

namespace lumetra::test {

using Bytes = std::vector<uint8_t>;

// The bytes the object's write produced; `ok` is its answer.
inline Bytes writeBytes(CmObject& object, bool* ok = nullptr)
{
    FMemoryStream stream;
    bool result;
    {
        FBinaryArchive archive(&stream, true);
        result = object.write(archive);
    }
    if (ok)
        *ok = result;
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// The object's read over exactly these bytes.
inline bool readBytes(CmObject& object, Bytes bytes)
{
    uint8_t none = 0;
    FMemoryStream stream(bytes.empty() ? &none : bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    return object.read(archive);
}

inline Bytes be32(std::initializer_list<int32_t> values)
{
    Bytes out;
    for (int32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(uint32_t(v) >> shift));
    return out;
}

inline Bytes be16(std::initializer_list<uint16_t> values)
{
    Bytes out;
    for (uint16_t v : values) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace lumetra::test
