#pragma once
// The sample buffer cache: blocks of float samples for audio nodes and operators.
// For now the four calls are plain 16-byte-aligned allocation without caching; a caching
// implementation goes behind the same calls.

#include <cstddef>

namespace lumetra {

// Prepares the cache; answers false when it cannot. Calling it twice is harmless.
bool bufferCacheInit();
// Releases what the cache keeps; blocks still out stay valid until released.
void bufferCacheShutdown();
// A block of `floatCount` floats, 16-byte aligned, zeroed; null for 0 or when memory runs out.
float* bufferCacheAllocate(size_t floatCount);
// Returns a block from `bufferCacheAllocate`; null is ignored.
void bufferCacheRelease(float* block);

} // namespace lumetra
