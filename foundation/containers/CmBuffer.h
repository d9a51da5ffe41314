#pragma once
// CmBuffer: a growable block of bytes with an append position, the raw storage of
// streams, archives, attribute trees and ring buffers. A plain value.
//
// The capacity is the buffer's content for equality, archiving and at(); the used length
// is how far appends have written. Appends grow the block by what they need plus a growth
// step (4096 bytes unless set), so small appends reallocate once per step.

#include "foundation/object/CmObject.h"

namespace lumetra {

class CmBuffer : public CmObject {
    LUMETRA_DECLARE_CLASS(CmBuffer, CmObject)
public:
    static constexpr uint32_t kGrowthStep = 4096;

    CmBuffer() = default;
    // A block of `size` bytes set to `fill`, used length 0 (capacity 0 without memory).
    CmBuffer(int32_t size, char fill);
    // A block copied from `bytes`, used length 0 (capacity 0 without memory).
    CmBuffer(const void* bytes, int32_t size);
    CmBuffer(const CmBuffer& other);
    CmBuffer& operator=(const CmBuffer& other);
    ~CmBuffer() override;

    uint8_t* getData() { return data_; }
    const uint8_t* getData() const { return data_; }
    uint32_t getCapacity() const { return capacity_; }
    uint32_t getLength() const { return length_; }
    uint32_t getGrowthStep() const { return growthStep_; }
    // What appends add beyond what they need (at least 1); small records that grow byte
    // by byte use a small step.
    void setGrowthStep(uint32_t step) { growthStep_ = step ? step : 1; }

    // Same capacity and the same capacity bytes; used lengths are not compared.
    bool equals(const CmBuffer& other) const;
    bool isEqual(const CmObject* other) const override;

    // False when the buffer cannot grow.
    bool appendByte(uint8_t byte);
    bool append(const void* bytes, uint32_t count);
    void fill(uint8_t byte);
    // Sets the capacity, then fills every byte (fillAll) or only the bytes gained.
    void resize(uint32_t capacity, uint8_t fill, bool fillAll);
    // The used length; false above the capacity.
    bool setLength(uint32_t length);
    void reserve(uint32_t capacity);
    // Keeps the first min(old, new) bytes; new bytes are undefined. When memory runs out
    // the buffer stays as it was (its bytes are not given up).
    void setCapacity(uint32_t capacity);
    // Adds `count` zero bytes in front, moving the content up.
    void insertSpace(uint32_t count);
    // Used length 0; the block stays.
    void clear() { length_ = 0; }
    // The byte at the index, or, outside the capacity, a zero byte of the calling thread's
    // own that each such call resets.
    uint8_t* at(uint32_t index);
    // Hands the block (from malloc) to the caller and leaves the buffer empty.
    uint8_t* detach();

    CmObject* clone() const override { return new CmBuffer(*this); }
    // uint32 capacity, uint32 used length, then the capacity bytes. False when the stream
    // fails.
    bool write(FArchive& archive) override;
    // False when the stored form is cut short.
    bool read(FArchive& archive) override;

private:
    uint8_t* data_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
    uint32_t growthStep_ = kGrowthStep;
};

} // namespace lumetra
