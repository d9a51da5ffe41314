/*
 * Copies bytes into and out of a fixed store, splitting a transfer in two when it crosses the end.
 * writeBytes fills the stretch up to the end and leaves the rest to writeBelowRead; readBytes does
 * the same with readBelowWrite. Equal positions are ambiguous, so each path that makes them meet
 * by writing sets the full flag, and a read that takes bytes clears it. Both transfers may be
 * partial, so callers have to use the returned count.
 */
#include "foundation/containers/CmRingBuffer.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

CmRingBuffer::CmRingBuffer(uint32_t capacity) { store_.setCapacity(capacity); }

uint32_t CmRingBuffer::getFreeSpace() const
{
    if (full_)
        return 0;
    if (isEmptyRing())
        return getCapacity();
    // With capacity 8, write 2 and read 5, the 3 bytes from 2 to 4 are free. With write 6 and read
    // 1, 5 bytes are in use and 3 free.
    if (write_ < read_)
        return read_ - write_;
    return getCapacity() - (write_ - read_);
}

void CmRingBuffer::reset()
{
    write_ = read_ = 0;
    full_ = false;
}

// Requires write_ below read_, or the unsigned subtraction would wrap. Reaching the read position
// makes the ring full, never empty.
uint32_t CmRingBuffer::writeBelowRead(const uint8_t* source, uint32_t count)
{
    const uint32_t room = read_ - write_;
    const uint32_t take = std::min(count, room);
    std::memcpy(store_.getData() + write_, source, take);
    write_ += take;
    if (take == room)
        full_ = true;
    return take;
}

uint32_t CmRingBuffer::writeBytes(const void* source, uint32_t count)
{
    if (full_ || !source)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(source);
    const uint32_t capacity = getCapacity();
    if (isEmptyRing()) {
        // An empty ring starts again at the beginning of the store.
        const uint32_t take = std::min(count, capacity);
        if (take)
            std::memcpy(store_.getData(), bytes, take);
        // A write that fills the store leaves this equal to the capacity, not 0. The next write
        // after a read then finds no room at the end and wraps.
        write_ = take;
        read_ = 0;
        if (take == capacity)
            full_ = true;
        return take;
    }
    if (write_ < read_)
        return writeBelowRead(bytes, count);

    const uint32_t room = capacity - write_;
    const uint32_t take = std::min(count, room);
    if (take)
        std::memcpy(store_.getData() + write_, bytes, take);
    if (take < room) {
        write_ += take;
        return take;
    }
    // The end of the store is reached. With capacity 8, write 6, read 3 and 4 bytes to store, 2 go
    // to the end and 2 to the start, leaving write at 2. Had read been 0, the ring would be full
    // after the first 2.
    write_ = 0;
    if (read_ == 0) {
        full_ = true;
        return take;
    }
    if (take < count)
        return take + writeBelowRead(bytes + take, count - take);
    return take;
}

// Requires read_ not above write_. Catching up with the write position leaves the ring empty,
// since the flag is cleared.
uint32_t CmRingBuffer::readBelowWrite(uint8_t* destination, uint32_t count)
{
    const uint32_t take = std::min(count, write_ - read_);
    if (take) {
        std::memcpy(destination, store_.getData() + read_, take);
        read_ += take;
        full_ = false;
    }
    return take;
}

uint32_t CmRingBuffer::readBytes(void* destination, uint32_t count)
{
    if (isEmptyRing() || !destination)
        return 0;
    auto* bytes = static_cast<uint8_t*>(destination);
    if (read_ < write_)
        return readBelowWrite(bytes, count);

    // Full or wrapped: the bytes from the read position run to the end of the store.
    const uint32_t avail = getCapacity() - read_;
    const uint32_t take = std::min(count, avail);
    if (take) {
        std::memcpy(bytes, store_.getData() + read_, take);
        full_ = false;
    }
    if (take < avail) {
        read_ += take;
        return take;
    }
    read_ = 0;
    // Bytes wrapped to the start exist only when write_ is not 0. With capacity 8, read 6 and
    // write 3, a request for 4 takes 2 from the end and 2 from the start.
    if (write_ != 0 && take < count)
        return take + readBelowWrite(bytes + take, count - take);
    return take;
}

} // namespace lumetra
