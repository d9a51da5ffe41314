#include "foundation/object/FBlockPool.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace lumetra {

namespace {
// A free block holds the link to the next one in its first word, so no block is
// smaller than that word.
size_t heapSize(uint32_t blockSize) { return std::max<size_t>(blockSize, sizeof(void*)); }
} // namespace

FBlockPool::FBlockPool(int32_t maximumKept, uint32_t blockSize)
    : maximumKept_(maximumKept), blockSize_(blockSize)
{
}

FBlockPool::~FBlockPool()
{
    FreeBlock* block = freeList_.load(std::memory_order_relaxed);
    while (block) {
        FreeBlock* next = block->next;
        ::operator delete(block);
        block = next;
    }
}

void* FBlockPool::allocate()
{
    if (freeList_.load(std::memory_order_relaxed)) {
        std::lock_guard<FLock> guard(lock_);
        // The list may have emptied while the lock was awaited.
        if (FreeBlock* block = freeList_.load(std::memory_order_relaxed)) {
            freeList_.store(block->next, std::memory_order_relaxed);
            freeCount_.store(freeCount_.load(std::memory_order_relaxed) - 1,
                             std::memory_order_relaxed);
            return block;
        }
    }
    return ::operator new(heapSize(blockSize_));
}

void FBlockPool::free(void* block)
{
    if (!block)
        return;
    if (freeCount_.load(std::memory_order_relaxed) < maximumKept_) {
        std::lock_guard<FLock> guard(lock_);
        auto* kept = new (block) FreeBlock{freeList_.load(std::memory_order_relaxed)};
        freeList_.store(kept, std::memory_order_relaxed);
        freeCount_.store(freeCount_.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
        return;
    }
    ::operator delete(block);
}

} // namespace lumetra
