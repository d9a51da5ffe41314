#pragma once
// FMemoryBlob: the stored state of one object as bytes in a memory stream, written into
// another stream as a size and a block and read back with a limit of 1000000 bytes.

#include <cstdint>

namespace lumetra {

class CmObject;
class FMemoryStream;
class FStream;

class FMemoryBlob {
public:
    static constexpr int32_t kMaxSize = 1000000;

    FMemoryBlob() = default;
    ~FMemoryBlob() { clear(); }
    FMemoryBlob(const FMemoryBlob&) = delete;
    FMemoryBlob& operator=(const FMemoryBlob&) = delete;

    void clear();
    // The object's own data (its write through a binary archive), compacted.
    bool store(CmObject* object);
    // Lets the object read the held bytes; with nothing held the object is not touched
    // and the holder keeps a new, empty stream. False when the object's read failed.
    bool restore(CmObject* object);
    // uint32 size, then the bytes; an empty holder writes the size 0.
    bool write(FStream& stream);
    // False for a size below 0 or above kMaxSize, or when the bytes do not all arrive.
    bool read(FStream& stream);
    // Passes over a stored entry; false for a negative size.
    bool skip(FStream& stream);

    FMemoryStream* getStream() const { return stream_; }

private:
    FMemoryStream* stream_ = nullptr;
};

} // namespace lumetra
