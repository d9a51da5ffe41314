#include "project/tracks/common/buffercache/BufferCache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lumetra {

namespace {
constexpr size_t kAlignment = 16;
}

bool bufferCacheInit() { return true; }

void bufferCacheShutdown() {}

float* bufferCacheAllocate(size_t floatCount) {
    if (floatCount == 0 || floatCount > std::numeric_limits<size_t>::max() / sizeof(float) - kAlignment)
        return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment.
    size_t bytes = (floatCount * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
    void* block = std::aligned_alloc(kAlignment, bytes);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, bytes);
    return static_cast<float*>(block);
}

void bufferCacheRelease(float* block) { std::free(block); }

} // namespace lumetra
