/*
 * Manages one malloc block through two counts: the capacity, which is how many bytes exist, and
 * the used length, which marks where appends write. setCapacity is where an existing block changes
 * size, so copying, appending, inserting and reading all pass through it and then compare
 * capacity_ with what they asked for to learn whether memory ran out. The used length stays at or
 * below the capacity throughout, and data_ is null exactly when the capacity is 0.
 */
#include "foundation/containers/CmBuffer.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumetra {

CmBuffer::CmBuffer(int32_t size, char fill)
{
    if (size > 0 && (data_ = static_cast<uint8_t*>(std::malloc(size_t(size))))) {
        capacity_ = uint32_t(size);
        std::memset(data_, static_cast<unsigned char>(fill), size_t(size));
    }
}

CmBuffer::CmBuffer(const void* bytes, int32_t size)
{
    if (bytes && size > 0 && (data_ = static_cast<uint8_t*>(std::malloc(size_t(size))))) {
        capacity_ = uint32_t(size);
        std::memcpy(data_, bytes, size_t(size));
    }
}

CmBuffer::CmBuffer(const CmBuffer& other) : CmObject(other)
{
    *this = other;
}

CmBuffer& CmBuffer::operator=(const CmBuffer& other)
{
    if (this == &other)
        return *this;
    // Bytes and length are taken over only once the capacities match, so a failed allocation never
    // leaves a length beyond the block.
    setCapacity(other.capacity_);
    if (capacity_ == other.capacity_) {
        if (capacity_)
            std::memcpy(data_, other.data_, capacity_);
        length_ = other.length_;
    }
    growthStep_ = other.growthStep_;
    return *this;
}

CmBuffer::~CmBuffer() { std::free(data_); }

bool CmBuffer::equals(const CmBuffer& other) const
{
    if (this == &other)
        return true;
    return capacity_ == other.capacity_ &&
           (capacity_ == 0 || std::memcmp(data_, other.data_, capacity_) == 0);
}

bool CmBuffer::isEqual(const CmObject* other) const
{
    return other && other->isA("CmBuffer") && equals(*static_cast<const CmBuffer*>(other));
}

void CmBuffer::setCapacity(uint32_t n)
{
    if (n == capacity_)
        return;
    if (n == 0) {
        std::free(data_);
        data_ = nullptr;
    } else {
        // realloc keeps the old block when it fails; so does this buffer.
        auto* block = static_cast<uint8_t*>(std::realloc(data_, n));
        if (!block)
            return;
        data_ = block;
    }
    capacity_ = n;
    // Shrinking below the used length pulls it down: from capacity 100 and length 80, a capacity
    // of 50 leaves length 50.
    length_ = std::min(length_, capacity_);
}

bool CmBuffer::appendByte(uint8_t byte)
{
    if (length_ == capacity_) {
        if (uint64_t(capacity_) + growthStep_ > UINT32_MAX)
            return false;
        setCapacity(capacity_ + growthStep_);
        // A failed growth shows only here, as setCapacity reports nothing; the step is at least 1,
        // so a full buffer that grew has room.
        if (length_ == capacity_)
            return false;
    }
    data_[length_++] = byte;
    return true;
}

bool CmBuffer::append(const void* bytes, uint32_t count)
{
    if (!bytes)
        return false;
    const uint64_t needed = uint64_t(length_) + count;
    if (needed > UINT32_MAX)
        return false;
    if (needed > capacity_) {
        // Capacity 4096, length 4090, count 100 and step 4096 give needed 4190 and a new capacity
        // of 8292. The sum is done in 64 bits and capped, so close to the 32-bit limit the extra
        // room shrinks instead of wrapping.
        const uint64_t grown = std::max<uint64_t>(uint64_t(capacity_) + count + growthStep_, needed);
        setCapacity(uint32_t(std::min<uint64_t>(grown, UINT32_MAX)));
        if (needed > capacity_)
            return false;
    }
    if (count)
        std::memcpy(data_ + length_, bytes, count);
    length_ += count;
    return true;
}

void CmBuffer::fill(uint8_t byte)
{
    if (capacity_)
        std::memset(data_, byte, capacity_);
}

void CmBuffer::resize(uint32_t n, uint8_t fillByte, bool fillAll)
{
    const uint32_t old = capacity_;
    setCapacity(n);
    if (fillAll)
        fill(fillByte);
    else if (capacity_ > old)
        std::memset(data_ + old, fillByte, capacity_ - old);
}

bool CmBuffer::setLength(uint32_t n)
{
    if (n > capacity_)
        return false;
    length_ = n;
    return true;
}

void CmBuffer::reserve(uint32_t n)
{
    if (n > capacity_)
        setCapacity(n);
}

void CmBuffer::insertSpace(uint32_t count)
{
    const uint32_t old = capacity_;
    if (count == 0 || uint64_t(old) + count > UINT32_MAX)
        return;
    setCapacity(old + count);
    if (capacity_ != old + count)
        return;
    // The ranges can overlap, so memmove is required. The whole old capacity moves, not just the
    // used part: capacity 4, length 3 and count 2 end as capacity 6, length 5.
    std::memmove(data_ + count, data_, old);
    std::memset(data_, 0, count);
    length_ += count;
}

uint8_t* CmBuffer::at(uint32_t index)
{
    if (index < capacity_)
        return data_ + index;
    // Per thread, so that concurrent out-of-range calls on different buffers never race.
    thread_local uint8_t outside;
    outside = 0;
    return &outside;
}

uint8_t* CmBuffer::detach()
{
    uint8_t* block = data_;
    data_ = nullptr;
    capacity_ = length_ = 0;
    return block;
}

bool CmBuffer::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeUInt32(capacity_) && stream->writeUInt32(length_) &&
           (capacity_ == 0 || stream->writeBytes(data_, capacity_));
}

bool CmBuffer::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    uint32_t capacity, length;
    if (!stream || !stream->readUInt32(capacity) || !stream->readUInt32(length))
        return false;
    // The block grows with the bytes that actually arrive, so a damaged capacity costs no
    // more memory than the stream holds.
    constexpr uint32_t kFirstPiece = 1 << 16;
    uint32_t got = 0;
    while (got < capacity) {
        // The first piece is at most 65536 bytes and later ones at most double what has arrived: a
        // capacity of 200000 comes as 65536, 65536 and 68928.
        const uint32_t piece = std::min(capacity - got, std::max(got, kFirstPiece));
        setCapacity(got + piece);
        if (capacity_ != got + piece || !stream->readBytes(data_ + got, piece))
            return false;
        got += piece;
    }
    // Matters for a stored capacity of 0, where the loop never runs and the old block must go.
    setCapacity(capacity);
    length_ = std::min(length, capacity_);
    return true;
}

void registerBufferClasses()
{
    registerClass<CmBuffer>(CmObject::classRecord(), &createDefaultInstance<CmBuffer>);
}

} // namespace lumetra
