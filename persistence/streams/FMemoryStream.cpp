/*
 * Keeps bytes in one memory block with a single position for reading and writing; size_ ends the
 * valid bytes and capacity_ ends the block. A write past the capacity of an owned block grows it
 * through reserve, while a caller's block takes only what fits. Loading from an archive feeds the
 * stored bytes through the ordinary write, so both grow the block the same way.
 */
#include "persistence/streams/FMemoryStream.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumetra {

// A null buffer or a negative size gives capacity 0, so reads and writes move nothing.
FMemoryStream::FMemoryStream(void* buffer, int64_t size)
    : buffer_(static_cast<uint8_t*>(buffer)),
      capacity_(buffer ? std::max<int64_t>(size, 0) : 0),
      ownsBuffer_(false),
      size_(capacity_)
{
}

FMemoryStream::FMemoryStream(const FMemoryStream& other) : FStream(other)
{
    // ownsBuffer_ is true here by default, so reserve allocates even when the source wraps a
    // caller's block. With no valid bytes to copy, or no memory, the copy stays empty at position
    // 0.
    if (other.size_ > 0 && other.buffer_ && reserve(other.size_)) {
        std::memcpy(buffer_, other.buffer_, size_t(other.size_));
        size_ = other.size_;
        position_ = other.position_;
    }
}

FMemoryStream::~FMemoryStream()
{
    if (ownsBuffer_)
        std::free(buffer_);
}

void FMemoryStream::dropBlock()
{
    if (ownsBuffer_)
        std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = size_ = position_ = 0;
}

bool FMemoryStream::reserve(int64_t count)
{
    if (!ownsBuffer_)
        return count <= capacity_;
    if (count <= 0) {
        std::free(buffer_);
        buffer_ = nullptr;
        capacity_ = position_ = 0;
        return true;
    }
    int64_t capacity = std::max(capacity_, kGrowthStep);
    // Rounds the shortfall up to whole steps: for count 5000 on an empty stream, capacity starts
    // at 4096, 904 bytes are missing, and one more step makes 8192.
    if (capacity < count)
        capacity += (count - capacity + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    auto* block = static_cast<uint8_t*>(std::realloc(buffer_, size_t(capacity)));
    // A failed realloc leaves the old block allocated, so it must still be freed here.
    if (!block) {
        dropBlock();
        return false;
    }
    buffer_ = block;
    capacity_ = capacity;
    return true;
}

bool FMemoryStream::compact()
{
    if (!ownsBuffer_)
        return false;
    if (size_ <= 0) {
        std::free(buffer_);
        buffer_ = nullptr;
        capacity_ = 0;
        return true;
    }
    // If shrinking fails, the old and larger block stays valid, so the smaller capacity still
    // holds.
    if (auto* block = static_cast<uint8_t*>(std::realloc(buffer_, size_t(size_))))
        buffer_ = block;
    capacity_ = size_;
    return true;
}

bool FMemoryStream::truncate()
{
    size_ = std::clamp<int64_t>(position_, 0, size_);
    return compact();
}

int64_t FMemoryStream::read(void* buffer, int64_t count)
{
    if (!buffer_ || !buffer || count <= 0 || position_ < 0)
        return 0;
    // seek does not clamp in every mode, so the position can lie past the valid bytes; it is
    // pulled back to their end.
    if (position_ >= size_) {
        position_ = size_;
        return 0;
    }
    const int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, buffer_ + position_, size_t(n));
    position_ += n;
    return n;
}

int64_t FMemoryStream::write(const void* buffer, int64_t count)
{
    if (!buffer || count <= 0 || position_ < 0)
        return 0;
    const int64_t end = position_ + count;
    if (ownsBuffer_ && end > capacity_ && !reserve(end))
        return 0;
    if (!buffer_)
        return 0;
    // A caller's block takes what fits.
    const int64_t n = std::min(count, capacity_ - position_);
    // With a caller's block of 40 bytes and the position at 32, an offer of 16 gives n = 8; from
    // 40 on nothing fits.
    if (n <= 0)
        return 0;
    std::memcpy(buffer_ + position_, buffer, size_t(n));
    position_ += n;
    size_ = std::max(size_, position_);
    return n;
}

int64_t FMemoryStream::seek(int64_t offset, int32_t mode)
{
    switch (mode) {
    case kSeekFromStart: position_ = offset; break;
    case kSeekFromCurrent: position_ += offset; break;
    case kSeekFromEnd: position_ = std::min(size_ + offset, size_); break;
    default: break;
    }
    return position_;
}

bool FMemoryStream::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const int64_t size = buffer_ ? size_ : 0;
    if (!stream || size > INT32_MAX)
        return false;
    return stream->writeInt32(int32_t(size)) && (size == 0 || stream->writeBytes(buffer_, size));
}

bool FMemoryStream::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t size;
    if (!stream || !stream->readInt32(size) || size < 0)
        return false;
    if (size == 0)
        return true;
    // Grown as the bytes arrive, so that a damaged size costs no more than the data.
    rewind();
    // A stored size of 1000000 reserves only 65536 bytes at first; write adds the rest as pieces
    // arrive.
    constexpr int64_t kFirstPiece = 1 << 16;
    int64_t got = 0;
    uint8_t piece[8192];
    while (got < size) {
        const int64_t want = std::min<int64_t>(size - got, sizeof piece);
        if (got == 0 && !reserve(std::min<int64_t>(size, kFirstPiece)))
            return false;
        if (!stream->readBytes(piece, want) || write(piece, want) != want)
            return false;
        got += want;
    }
    rewind();
    return true;
}

void registerMemoryStreamClasses()
{
    registerClass<FMemoryStream>(FStream::classRecord(), &createDefaultInstance<FMemoryStream>);
}

} // namespace lumetra
