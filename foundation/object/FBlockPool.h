#pragma once
// A thread-safe pool of equal-sized memory blocks, so that threads which make and drop
// many small records of one size reuse blocks instead of going to the heap each time.
// Freed blocks are kept last-in first-out, up to a maximum for the whole pool.
//
// Each thread keeps its freed blocks in a cache of its own, which it alone touches, so
// allocate and free take no lock while that cache can serve them. Blocks move in batches
// between the caches and a shared list under the lock: a thread whose cache is empty takes
// from the shared list, and a thread that may keep no more hands its cache to the shared
// list so that other threads can use those blocks.
//
// A pool may also hold a reserve: blocks made ahead on the main thread for a thread that may
// neither lock nor allocate (the MIDI player's). The reserve is a fixed row of slots taken
// and refilled without a lock; a freed block refills it first while it is short. What the
// reserve makes anew comes as one heap allocation (a slab), not a block at a time; a slab's
// block is never given to the heap alone: where another would be, it waits as a spare for the
// next reserve(), and the slabs go with the pool.

#include "foundation/threads/FLock.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumetra {

class FBlockPool {
public:
    // blockSize is the size of every block handed out (give sizeof the record).
    // reserveCapacity bounds the reserve (none by default).
    FBlockPool(int32_t maximumKept, uint32_t blockSize, int32_t reserveCapacity = 0);
    // Gives the kept blocks back to the heap. No thread may use the pool any more.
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
    // Blocks kept now, in every thread's cache and on the shared list; exact only while
    // no other thread uses the pool.
    int32_t getFreeCount() const;

    // Main thread: fills the reserve up to count blocks (bounded by its capacity) and keeps it
    // at that size from freed blocks; answers the blocks it holds.
    int32_t reserve(int32_t count);
    // Any thread, without a lock or the heap: a block of the reserve, or none when it is empty
    // (counted).
    void* allocateReserved();
    int32_t getReserveCapacity() const { return reserveCapacity_; }
    int32_t getReservedCount() const { return reservedCount_.load(std::memory_order_relaxed); }
    // Reserved blocks asked for while the reserve was empty.
    int64_t getExhaustedCount() const { return exhausted_.load(std::memory_order_relaxed); }
    // Slabs made for the reserve so far.
    int32_t getSlabCount() const { return slabCount_.load(std::memory_order_relaxed); }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Cache;

    // Without fromHeap, null where the heap would have given one.
    void* allocateShared(Cache* cache, bool fromHeap = true);
    // A kept block (the thread's cache, then the shared list), or null.
    void* allocateKept();
    // Under reserveMutex_: count blocks in one heap allocation, or null when no slot is left.
    char* makeSlab(int32_t count);
    bool isSlabBlock(const void* block) const;
    // To the heap, or a slab's block to the spares.
    void release(FreeBlock* block);
    // Under reserveMutex_ (the spares' one taker): a spare slab block, or null.
    FreeBlock* takeSpare();
    void freeShared(Cache* cache, FreeBlock* block);
    int32_t takeCredits(int32_t most);
    // Puts the block into a free slot of the reserve while it is short of its size.
    bool refillReserve(FreeBlock* block);

    const int32_t maximumKept_;
    const uint32_t blockSize_;
    // Blocks moved between a cache and the shared list at a time.
    const int32_t batch_;
    // Blocks the pool may still keep beyond those it keeps or has promised to a cache.
    std::atomic<int32_t> credits_;
    Cache* caches_;
    // The shared list; changed under the lock.
    FreeBlock* sharedList_ = nullptr;
    std::atomic<int32_t> sharedCount_{0};
    FLock lock_{"FLock"};
    const int32_t reserveCapacity_;
    std::atomic<FreeBlock*>* reserved_ = nullptr;
    // Counted up before a block goes into a slot and down after one is taken, so it never
    // shows fewer than the slots hold.
    std::atomic<int32_t> reservedCount_{0};
    std::atomic<int32_t> reserveSize_{0};
    std::atomic<uint32_t> takeCursor_{0};
    std::atomic<uint32_t> putCursor_{0};
    std::atomic<int64_t> exhausted_{0};
    // Slabs are listed in fixed slots, so that any thread tells a slab's block without a lock;
    // a reserve made when they are all used makes its blocks one at a time.
    static constexpr int32_t kSlabSlots = 16;
    struct Slab {
        std::atomic<char*> begin{nullptr};
        std::atomic<char*> end{nullptr};
    };
    Slab slabs_[kSlabSlots];
    std::atomic<int32_t> slabCount_{0};
    // Slab blocks the pool did not keep, pushed by any thread.
    std::atomic<FreeBlock*> spares_{nullptr};
    // reserve() is the spares' one taker and the slabs' one maker at a time.
    std::mutex reserveMutex_;
};

} // namespace lumetra
