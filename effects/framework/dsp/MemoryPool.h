#pragma once
// Carves one zeroed block into 8-byte-aligned arrays and buffer sets, so that a filter's state
// lives in one allocation. A request that does not fit goes to a chained overflow pool.
// Failures throw MemoryPoolError; the plug-in's entry points catch it.

#include <cstddef>
#include <cstdint>

struct MemoryPoolError {
    int32_t code = -1;
};

// Bytes a pool needs for a layout; each array leaves 7 bytes of room for alignment.
constexpr int32_t SizeofArray(int32_t elementSize, int32_t count) { return elementSize * count + 7; }
constexpr int32_t SizeofDoubleArray(int32_t count) { return SizeofArray(8, count); }
// A buffer set is its arrays plus the array of their (native-width) pointers.
constexpr int32_t SizeofBuffs(int32_t elementSize, int32_t numBuffers, int32_t count)
{
    return numBuffers * SizeofArray(elementSize, count) + SizeofArray(int32_t(sizeof(void*)), numBuffers);
}
constexpr int32_t SizeofDoubles(int32_t numBuffers, int32_t count) { return SizeofBuffs(8, numBuffers, count); }

class MemoryPool {
public:
    MemoryPool(int32_t size, void* buffer = nullptr, int32_t bufferSize = 0);
    virtual ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* NewArray(int32_t elementSize, int32_t count);
    double* NewDoubleArray(int32_t count) { return static_cast<double*>(NewArray(8, count)); }
    void** NewBuffs(int32_t elementSize, int32_t numBuffers, int32_t count);
    double** NewDoubles(int32_t numBuffers, int32_t count)
    {
        return reinterpret_cast<double**>(NewBuffs(8, numBuffers, count));
    }

    int32_t getCapacity() const { return capacity; }
    int32_t getUsed() const { return used; }
    const MemoryPool* getOverflow() const { return overflow; }

private:
    void* outsideBuffer = nullptr;
    uint8_t* block = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    MemoryPool* overflow = nullptr;
};
