#pragma once
// The sample buffer cache: buffers of one size (a processing block times a channel count)
// that the audio operator graph gives back and takes again whenever it builds or rebuilds
// its nodes, so that a rebuild at an unchanged block size does not go to the allocator.
// The cache keeps blocks of one size only: asking for another size empties it. The last
// buffer given back is the first handed out again.
//
// Every block carries a 16-byte header in front of the buffer (the next block on the free
// list and the buffer's size), so buffers stay 16-byte aligned. The calls run on the
// thread that builds the graph, never in the audio callback, under the cache's lock.

#include <cstddef>
#include <cstdint>

namespace lumetra {

// Makes the cache (empty). Calling it again while it exists does nothing. Always true.
bool bufferCacheInit();
// Frees every block on the free list. Buffers still out stay valid; given back after the
// shutdown they are freed at once.
void bufferCacheShutdown();
// A buffer of `floatCount` floats, 16-byte aligned and zeroed (the graph's silent buffer
// and the delay lines rely on starting silent); the last one given back when it has that
// size. Null for 0, for a size no allocation can hold, or when memory runs out: the caller
// then has no buffer and must not process into one. Works before bufferCacheInit too.
float* bufferCacheAllocate(size_t floatCount);
// Puts the buffer on the free list whatever its size; null is ignored.
void bufferCacheRelease(float* buffer);

// What the cache holds now: the size in floats of the buffers it keeps and how many
// blocks lie on the free list.
size_t bufferCacheBlockSize();
int32_t bufferCacheCount();

// The memory the cache takes its blocks from (aligned to 16 bytes); tests install a
// counting one.
struct BufferCacheAllocator {
    void* (*allocate)(size_t bytes) = nullptr;
    void (*free)(void* block) = nullptr;
};
// Installs the allocator (null functions restore the default) after freeing the free
// list through the former one. Buffers still out must be given back first.
void setBufferCacheAllocator(const BufferCacheAllocator& allocator);

} // namespace lumetra
