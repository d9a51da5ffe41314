#pragma once
// A thread-safe pool of equal-sized memory blocks, so that threads which make and drop
// many small records of one size reuse blocks instead of going to the heap each time.
// Freed blocks are kept on a last-in first-out list, up to a maximum.

#include "foundation/threads/FLock.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class FBlockPool {
public:
    // blockSize is the size of every block handed out (give sizeof the record).
    FBlockPool(int32_t maximumKept, uint32_t blockSize);
    // Gives the kept blocks back to the heap.
    ~FBlockPool();
    FBlockPool(const FBlockPool&) = delete;
    FBlockPool& operator=(const FBlockPool&) = delete;

    // The most recently freed block, or a new one from the heap.
    void* allocate();
    // Keeps the block while fewer than the maximum are kept; otherwise frees it. Null
    // does nothing.
    void free(void* block);

    int32_t getMaximumKept() const { return maximumKept_; }
    uint32_t getBlockSize() const { return blockSize_; }
    // Blocks on the free list now; concurrent frees may leave slightly more than the
    // maximum there.
    int32_t getFreeCount() const { return freeCount_.load(std::memory_order_relaxed); }

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    const int32_t maximumKept_;
    const uint32_t blockSize_;
    // Changed under the lock; read without it only to skip the lock when it cannot help.
    std::atomic<int32_t> freeCount_{0};
    std::atomic<FreeBlock*> freeList_{nullptr};
    FLock lock_{"FLock"};
};

} // namespace lumetra
