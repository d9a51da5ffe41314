#pragma once
// Memory for records made and dropped by the million (a project's events): blocks of a few
// sizes carved from large chunks instead of one heap allocation each, and taken back into
// the freeing thread's own lists instead of the heap's. No lock on either path: each thread
// carves and keeps blocks of its own, and hands what it kept to a shared list when it ends.
// Chunks are kept for the process (a freed block serves the next record of its size).
//
// Under the address and thread sanitizers every block comes from the heap and goes back to it,
// so that the leak checker and the checks of freed and shared memory see each record as before.

#include <cstddef>

namespace lumetra {

namespace FSlabPool {

// Blocks of up to this size come from the pool; larger ones from the heap.
inline constexpr size_t kLargestBlock = 256;

// A block of at least `size` bytes, aligned as operator new aligns.
void* allocate(size_t size);
// Gives back a block of `allocate(size)` with the same size. Null does nothing.
void free(void* block, size_t size);
// Whether blocks come from the pool's chunks (false under the sanitizers: from the heap).
bool carves();

} // namespace FSlabPool

} // namespace lumetra
