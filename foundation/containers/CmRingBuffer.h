#pragma once
// CmRingBuffer: a byte ring of fixed capacity. The readable bytes run from the read
// position to the write position, wrapping at the capacity; the full flag tells a full
// ring from an empty one when the positions meet. A write into an empty ring restarts at
// position 0. Allocates nothing after construction.
//
// Not safe between a writing and a reading thread by itself: a write into an empty ring
// also moves the read position and a read clears the full flag, so an owner that writes
// and reads from different threads serialises the calls with a lock of its own.

#include "foundation/containers/CmBuffer.h"

namespace lumetra {

class CmRingBuffer : public CmObject {
    LUMETRA_DECLARE_CLASS(CmRingBuffer, CmObject)
public:
    // Capacity 0 when the store cannot be allocated.
    explicit CmRingBuffer(uint32_t capacity);
    CmRingBuffer(const CmRingBuffer&) = delete;
    CmRingBuffer& operator=(const CmRingBuffer&) = delete;

    uint32_t getCapacity() const { return store_.getCapacity(); }
    // Bytes that can be written now.
    uint32_t getFreeSpace() const;
    // Copies up to `count` bytes in; answers how many were taken.
    uint32_t writeBytes(const void* source, uint32_t count);
    // Copies up to `count` bytes out; answers how many were given.
    uint32_t readBytes(void* destination, uint32_t count);
    // Empty at once; the bytes are not touched.
    void reset();

    bool isFull() const { return full_; }
    uint32_t getReadPosition() const { return read_; }
    uint32_t getWritePosition() const { return write_; }

private:
    bool isEmptyRing() const { return read_ == write_ && !full_; }
    // The part of the write that lands below the read position.
    uint32_t writeBelowRead(const uint8_t* source, uint32_t count);
    // The part of the read that lies below the write position.
    uint32_t readBelowWrite(uint8_t* destination, uint32_t count);

    CmBuffer store_;
    uint32_t write_ = 0;
    uint32_t read_ = 0;
    bool full_ = false;
};

} // namespace lumetra
