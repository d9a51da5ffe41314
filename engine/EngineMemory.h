#pragma once
// The engine's one allocator. Buffers are made only while the block path is not running
// over them; a call from inside a real-time section is reported as a violation.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace lumetra {

// Zeroed memory, aligned for vector loads, or null; null raises the out-of-memory flag.
void* engineAlloc(size_t size);
void engineFree(void* memory);

// The out-of-memory flag that building operations test and clear.
bool engineOutOfMemory();
void engineClearOutOfMemory();

// For tests: the next `count` allocations succeed and every later one fails (-1: never).
void engineFailAllocationsAfter(int64_t count);
// For tests: every allocation of more than `bytes` fails (0: no limit).
void engineFailAllocationsLargerThan(size_t bytes);

// A record made in engine memory (so that its failure raises the out-of-memory flag and
// tests can make it fail), or null; engineDelete runs its destructor and frees it.
template <class T, class... Args>
T* engineNew(Args&&... args)
{
    void* memory = engineAlloc(sizeof(T));
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}
template <class T>
void engineDelete(T* record)
{
    if (record) {
        record->~T();
        engineFree(record);
    }
}

} // namespace lumetra
