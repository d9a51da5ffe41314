/*
 * Hands out arrays by moving an offset through one block, either the caller's buffer or one from
 * the heap. A request that the rest of the block cannot hold goes to a second pool, made on first
 * need, which can chain further in the same way. Arrays are not freed singly: they last until the
 * pool is destroyed.
 */
#include "effects/framework/dsp/MemoryPool.h"

#include <cstring>
#include <new>

MemoryPool::MemoryPool(int32_t size, void* buffer, int32_t bufferSize)
{
    if (size < 0)
        throw MemoryPoolError{};
    if (buffer && bufferSize >= size) {
        outsideBuffer = buffer;
        block = static_cast<uint8_t*>(buffer);
        capacity = bufferSize;
        std::memset(block, 0, size_t(size));
    } else {
        capacity = size + 32;
        block = new (std::nothrow) uint8_t[size_t(capacity)];
        if (!block)
            throw MemoryPoolError{};
        std::memset(block, 0, size_t(capacity));
    }
}

MemoryPool::~MemoryPool()
{
    delete overflow;
    if (!outsideBuffer)
        delete[] block;
}

void* MemoryPool::NewArray(int32_t elementSize, int32_t count)
{
    if (elementSize < 0 || count < 0)
        throw MemoryPoolError{};
    int64_t bytes = int64_t(elementSize) * count;
    uintptr_t base = reinterpret_cast<uintptr_t>(block);
    // Rounds the address up, not the offset, since a caller's buffer may start anywhere: base 1004
    // with used 10 gives (1014 + 7) & ~7 = 1016, so start is 12.
    uintptr_t next = (base + uintptr_t(used) + 7) & ~uintptr_t(7);
    int64_t start = int64_t(next - base);
    if (start + bytes <= capacity) {
        used = int32_t(start + bytes);
        return block + start;
    }
    if (!overflow) {
        int64_t need = int64_t(SizeofArray(elementSize, count));
        if (need > INT32_MAX - 32)
            throw MemoryPoolError{};
        overflow = new (std::nothrow) MemoryPool(int32_t(need));
        if (!overflow)
            throw MemoryPoolError{};
    }
    return overflow->NewArray(elementSize, count);
}

void** MemoryPool::NewBuffs(int32_t elementSize, int32_t numBuffers, int32_t count)
{
    void** list = static_cast<void**>(NewArray(int32_t(sizeof(void*)), numBuffers));
    for (int32_t i = 0; i < numBuffers; ++i)
        list[i] = NewArray(elementSize, count);
    return list;
}
