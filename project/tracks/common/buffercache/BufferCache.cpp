#include "project/tracks/common/buffercache/BufferCache.h"

#include "foundation/threads/FLock.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace lumetra {

namespace {

constexpr size_t kAlignment = 16;

// In front of every buffer; 16 bytes, so the buffer behind it keeps the block's alignment.
struct BlockHeader {
    BlockHeader* next; // the next block on the free list, none when last or not on it
    size_t floats;     // the buffer's size
};
static_assert(sizeof(BlockHeader) == kAlignment);

void* defaultAllocate(size_t bytes) { return std::aligned_alloc(kAlignment, bytes); }
void defaultFree(void* block) { std::free(block); }

struct Cache {
    FLock lock{"FLock"};
    // Between init and shutdown; outside it buffers are allocated and freed directly.
    bool open = false;
    size_t blockSize = 0;
    int32_t count = 0;
    BlockHeader* head = nullptr;
    BufferCacheAllocator memory{&defaultAllocate, &defaultFree};
};

// Made on first use and never destroyed, so buffers given back during exit find it.
Cache& cache()
{
    static Cache* instance = new Cache;
    return *instance;
}

BlockHeader* headerOf(float* buffer) { return reinterpret_cast<BlockHeader*>(buffer) - 1; }
float* bufferOf(BlockHeader* block) { return reinterpret_cast<float*>(block + 1); }

void freeList(Cache& state)
{
    while (state.head != nullptr) {
        BlockHeader* block = state.head;
        state.head = block->next;
        state.memory.free(block);
    }
    state.count = 0;
    state.blockSize = 0;
}

// The bytes of a block for `floats`, rounded up to whole alignment units (aligned_alloc
// asks for that); 0 when it cannot be represented.
size_t blockBytes(size_t floats)
{
    constexpr size_t limit = (std::numeric_limits<size_t>::max() - 2 * kAlignment) / sizeof(float);
    if (floats == 0 || floats > limit)
        return 0;
    const size_t payload = (floats * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
    return sizeof(BlockHeader) + payload;
}

} // namespace

bool bufferCacheInit()
{
    Cache& state = cache();
    std::lock_guard<FLock> guard(state.lock);
    state.open = true;
    return true;
}

void bufferCacheShutdown()
{
    Cache& state = cache();
    std::lock_guard<FLock> guard(state.lock);
    freeList(state);
    state.open = false;
}

float* bufferCacheAllocate(size_t floatCount)
{
    const size_t bytes = blockBytes(floatCount);
    if (bytes == 0)
        return nullptr;
    Cache& state = cache();
    std::lock_guard<FLock> guard(state.lock);
    // Another size than the cache keeps: what it keeps is of no use any more.
    if (state.head != nullptr && state.blockSize != floatCount)
        freeList(state);
    // Blocks given back after a size change may still be of the old size: each such block
    // taken off the list is freed, until one fits or the list is empty.
    while (state.head != nullptr) {
        BlockHeader* block = state.head;
        state.head = block->next;
        --state.count;
        block->next = nullptr;
        if (block->floats == floatCount) {
            std::memset(bufferOf(block), 0, floatCount * sizeof(float));
            return bufferOf(block);
        }
        state.memory.free(block);
    }
    state.blockSize = floatCount;
    auto* block = static_cast<BlockHeader*>(state.memory.allocate(bytes));
    if (block == nullptr)
        return nullptr;
    block->next = nullptr;
    block->floats = floatCount;
    std::memset(bufferOf(block), 0, bytes - sizeof(BlockHeader));
    return bufferOf(block);
}

void bufferCacheRelease(float* buffer)
{
    if (buffer == nullptr)
        return;
    Cache& state = cache();
    std::lock_guard<FLock> guard(state.lock);
    BlockHeader* block = headerOf(buffer);
    if (!state.open) {
        state.memory.free(block);
        return;
    }
    block->next = state.head;
    state.head = block;
    ++state.count;
}

size_t bufferCacheBlockSize()
{
    Cache& state = cache();
    std::lock_guard<FLock> guard(state.lock);
    return state.blockSize;
}

int32_t bufferCacheCount()
{
    Cache& state = cache();
    std::lock_guard<FLock> guard(state.lock);
    return state.count;
}

void setBufferCacheAllocator(const BufferCacheAllocator& allocator)
{
    Cache& state = cache();
    std::lock_guard<FLock> guard(state.lock);
    freeList(state);
    state.memory.allocate = allocator.allocate ? allocator.allocate : &defaultAllocate;
    state.memory.free = allocator.free ? allocator.free : &defaultFree;
}

} // namespace lumetra
