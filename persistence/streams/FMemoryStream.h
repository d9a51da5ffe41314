#pragma once
// FMemoryStream: a stream over one memory block, either its own (grown in 4096-byte
// steps, freed with the stream) or the caller's (read and overwritten in place, never
// grown). The scratch stream of the program, and the binary block that archives and
// attribute trees store.

#include "persistence/streams/FStream.h"

namespace lumetra {

class FMemoryStream : public FStream {
    LUMETRA_DECLARE_CLASS(FMemoryStream, FStream)
public:
    using FStream::read;
    using FStream::write;

    static constexpr int64_t kGrowthStep = 4096;

    // Empty and owning.
    FMemoryStream() = default;
    // Over the caller's block of `size` bytes: capacity and size are `size`; the block is
    // never grown, reallocated or freed, and writes stop at its end.
    FMemoryStream(void* buffer, int64_t size);
    // A copy owns a copy of the valid bytes, so that the two never share a block.
    FMemoryStream(const FMemoryStream& other);
    ~FMemoryStream() override;
    CmObject* clone() const override { return new FMemoryStream(*this); }

    int64_t read(void* buffer, int64_t count) override;
    // A write that finds no room (a full caller's block, a failed growth) writes what
    // fits and never raises the size beyond what was written.
    int64_t write(const void* buffer, int64_t count) override;
    // Modes 0 and 1 do not clamp; mode 2 is size + offset, at most size.
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position_; }
    void rewind() override { position_ = 0; }

    uint8_t* getBuffer() const { return buffer_; }
    int64_t getSize() const { return size_; }
    int64_t getCapacity() const { return capacity_; }
    bool ownsBuffer() const { return ownsBuffer_; }

    // Capacity at least count: 4096 at first, then in 4096 steps from the current
    // capacity; 0 frees the block. When memory runs out the stream has no block and is
    // empty. False when the block could not be had (also on a caller's block).
    bool reserve(int64_t count);
    // Capacity becomes size (the block is freed at size 0). Owning streams only.
    bool compact();
    // Size becomes the position, then compact.
    bool truncate();

    // Archive form: int32 size, then the bytes.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    void dropBlock();

    uint8_t* buffer_ = nullptr;
    int64_t capacity_ = 0;
    bool ownsBuffer_ = true;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

} // namespace lumetra
