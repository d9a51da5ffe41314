#pragma once
// The engine's one allocator. Buffers are made only while the block path is not running
// over them; a call from inside a real-time section is reported as a violation.

#include <cstddef>
#include <cstdint>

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

} // namespace lumetra
