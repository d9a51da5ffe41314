#include "foundation/object/FBlockPool.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace lumetra {

namespace {

// A free block holds the link to the next one in its first word, so no block is
// smaller than that word.
size_t heapSize(uint32_t blockSize) { return std::max<size_t>(blockSize, sizeof(void*)); }

// A slab's blocks lie this far apart, each aligned as a block of its own from the heap.
size_t slabStride(uint32_t blockSize)
{
    constexpr size_t align = alignof(std::max_align_t);
    return (heapSize(blockSize) + align - 1) / align * align;
}

// Every pool has a cache for each of this many threads at once; a thread beyond them uses
// the shared list alone.
constexpr int kCaches = 64;
constexpr int32_t kLargestBatch = 32;

// Each live thread holds one cache number, the same in every pool, so that its cache is its
// own without a lock. A number goes back when its thread ends; the registry's lock orders
// the ending thread's last use before the next holder's first.
class CacheNumbers {
public:
    static CacheNumbers& instance()
    {
        static CacheNumbers* numbers = new CacheNumbers; // lives past every thread's end
        return *numbers;
    }
    int claim()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (int number = 0; number < kCaches; ++number) {
            if (!used_[number]) {
                used_[number] = true;
                return number;
            }
        }
        return kCaches;
    }
    void giveBack(int number)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        used_[number] = false;
    }

private:
    std::mutex mutex_;
    bool used_[kCaches] = {};
};

thread_local int tCacheNumber = -1;

struct CacheNumberHolder {
    int number = -1;
    ~CacheNumberHolder()
    {
        if (number >= 0 && number < kCaches)
            CacheNumbers::instance().giveBack(number);
        // A pool used later in this thread's exit (another thread-local's destructor) must
        // not reach the cache another thread may hold now: it uses the shared list alone.
        tCacheNumber = kCaches;
    }
};

thread_local CacheNumberHolder tCacheNumberHolder;

int cacheNumber()
{
    if (tCacheNumber < 0) {
        tCacheNumber = CacheNumbers::instance().claim();
        tCacheNumberHolder.number = tCacheNumber;
    }
    return tCacheNumber;
}

} // namespace

struct alignas(64) FBlockPool::Cache {
    FreeBlock* list = nullptr;
    // The list's last block, so that the list joins the shared one without a walk.
    FreeBlock* tail = nullptr;
    int32_t count = 0;
    // Blocks this cache may keep: its own count plus credits not yet used.
    int32_t credits = 0;
    // The count, for getFreeCount from other threads.
    std::atomic<int32_t> shown{0};
};

FBlockPool::FBlockPool(int32_t maximumKept, uint32_t blockSize, int32_t reserveCapacity)
    : maximumKept_(maximumKept),
      blockSize_(blockSize),
      batch_(std::clamp<int32_t>(maximumKept / 16, 1, kLargestBatch)),
      credits_(std::max<int32_t>(maximumKept, 0)),
      caches_(new Cache[kCaches]),
      reserveCapacity_(std::max<int32_t>(reserveCapacity, 0))
{
    if (reserveCapacity_ > 0) {
        reserved_ = new std::atomic<FreeBlock*>[size_t(reserveCapacity_)];
        for (int32_t i = 0; i < reserveCapacity_; ++i)
            reserved_[i].store(nullptr, std::memory_order_relaxed);
    }
}

FBlockPool::~FBlockPool()
{
    // A slab's blocks go with their slab.
    auto give = [this](FreeBlock* block) {
        if (!isSlabBlock(block))
            ::operator delete(block);
    };
    auto drop = [&give](FreeBlock* block) {
        while (block) {
            FreeBlock* next = block->next;
            give(block);
            block = next;
        }
    };
    for (int number = 0; number < kCaches; ++number)
        drop(caches_[number].list);
    drop(sharedList_);
    for (int32_t i = 0; i < reserveCapacity_; ++i)
        give(reserved_[i].load(std::memory_order_relaxed));
    for (int32_t i = 0; i < slabCount_.load(std::memory_order_relaxed); ++i)
        ::operator delete(slabs_[i].begin.load(std::memory_order_relaxed));
    delete[] reserved_;
    delete[] caches_;
}

char* FBlockPool::makeSlab(int32_t count)
{
    const int32_t number = slabCount_.load(std::memory_order_relaxed);
    if (count <= 0 || number >= kSlabSlots)
        return nullptr;
    auto* slab = static_cast<char*>(::operator new(size_t(count) * slabStride(blockSize_)));
    slabs_[number].begin.store(slab, std::memory_order_relaxed);
    slabs_[number].end.store(slab + size_t(count) * slabStride(blockSize_), std::memory_order_relaxed);
    // Its blocks reach other threads only through the reserve's slots, which order this.
    slabCount_.store(number + 1, std::memory_order_release);
    return slab;
}

bool FBlockPool::isSlabBlock(const void* block) const
{
    const auto* at = static_cast<const char*>(block);
    const int32_t count = slabCount_.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i)
        if (at >= slabs_[i].begin.load(std::memory_order_relaxed) && at < slabs_[i].end.load(std::memory_order_relaxed))
            return true;
    return false;
}

void FBlockPool::release(FreeBlock* block)
{
    if (!isSlabBlock(block)) {
        ::operator delete(block);
        return;
    }
    // Any thread pushes; only reserve() takes, so a block seen on top cannot leave meanwhile.
    FreeBlock* top = spares_.load(std::memory_order_relaxed);
    do
        block->next = top;
    while (!spares_.compare_exchange_weak(top, block, std::memory_order_release, std::memory_order_relaxed));
}

FBlockPool::FreeBlock* FBlockPool::takeSpare()
{
    FreeBlock* top = spares_.load(std::memory_order_acquire);
    while (top && !spares_.compare_exchange_weak(top, top->next, std::memory_order_acquire, std::memory_order_acquire)) {
    }
    return top;
}

int32_t FBlockPool::reserve(int32_t count)
{
    const int32_t size = std::clamp<int32_t>(count, 0, reserveCapacity_);
    std::lock_guard<std::mutex> guard(reserveMutex_);
    if (size > reserveSize_.load(std::memory_order_relaxed))
        reserveSize_.store(size, std::memory_order_relaxed);
    // Spares and kept blocks first; what is still short comes as one slab.
    int32_t made = reservedCount_.load(std::memory_order_relaxed);
    for (; made < size; ++made) {
        FreeBlock* block = takeSpare();
        if (!block)
            block = static_cast<FreeBlock*>(allocateKept());
        if (!block)
            break;
        if (!refillReserve(block)) {
            // Freed blocks filled it meanwhile.
            free(block);
            return getReservedCount();
        }
    }
    if (char* slab = makeSlab(size - made)) {
        const int32_t count = size - made;
        int32_t k = 0;
        for (; k < count; ++k)
            if (!refillReserve(reinterpret_cast<FreeBlock*>(slab + size_t(k) * slabStride(blockSize_))))
                break;
        for (; k < count; ++k)
            release(reinterpret_cast<FreeBlock*>(slab + size_t(k) * slabStride(blockSize_)));
        return getReservedCount();
    }
    for (; made < size; ++made) {
        auto* block = static_cast<FreeBlock*>(allocate());
        if (!refillReserve(block)) {
            free(block);
            break;
        }
    }
    return getReservedCount();
}

void* FBlockPool::allocateReserved()
{
    if (reservedCount_.load(std::memory_order_acquire) > 0) {
        const uint32_t start = takeCursor_.fetch_add(1, std::memory_order_relaxed);
        for (int32_t n = 0; n < reserveCapacity_; ++n) {
            const auto at = size_t((start + uint32_t(n)) % uint32_t(reserveCapacity_));
            if (FreeBlock* block = reserved_[at].exchange(nullptr, std::memory_order_acquire)) {
                reservedCount_.fetch_sub(1, std::memory_order_release);
                return block;
            }
        }
    }
    exhausted_.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

bool FBlockPool::refillReserve(FreeBlock* block)
{
    const int32_t size = reserveSize_.load(std::memory_order_relaxed);
    // A taker between its slot and its count makes the reserve look full for a moment; the
    // block then goes to the pool and the next free refills the reserve.
    if (reservedCount_.load(std::memory_order_relaxed) >= size)
        return false;
    // The count is claimed first, so that threads refilling at once never overfill it.
    if (reservedCount_.fetch_add(1, std::memory_order_acq_rel) >= size) {
        reservedCount_.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    const uint32_t start = putCursor_.fetch_add(1, std::memory_order_relaxed);
    for (int32_t n = 0; n < reserveCapacity_; ++n) {
        const auto at = size_t((start + uint32_t(n)) % uint32_t(reserveCapacity_));
        FreeBlock* empty = nullptr;
        if (reserved_[at].compare_exchange_strong(empty, block, std::memory_order_release,
                                                  std::memory_order_relaxed))
            return true;
    }
    // Other threads emptied and filled slots behind the scan: the block goes to the pool.
    reservedCount_.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

void* FBlockPool::allocate()
{
    int number = cacheNumber();
    if (number < kCaches) {
        Cache& cache = caches_[number];
        if (FreeBlock* block = cache.list) {
            cache.list = block->next;
            if (!cache.list)
                cache.tail = nullptr;
            cache.shown.store(--cache.count, std::memory_order_relaxed);
            return block;
        }
        return allocateShared(&cache);
    }
    return allocateShared(nullptr);
}

void* FBlockPool::allocateKept()
{
    const int number = cacheNumber();
    Cache* cache = number < kCaches ? &caches_[number] : nullptr;
    if (cache && cache->list) {
        FreeBlock* block = cache->list;
        cache->list = block->next;
        if (!cache->list)
            cache->tail = nullptr;
        cache->shown.store(--cache->count, std::memory_order_relaxed);
        return block;
    }
    return allocateShared(cache, false);
}

void* FBlockPool::allocateShared(Cache* cache, bool fromHeap)
{
    if (cache && cache->credits > batch_) {
        // Unused credits go back, so that other threads may keep blocks.
        credits_.fetch_add(cache->credits - batch_, std::memory_order_relaxed);
        cache->credits = batch_;
    }
    if (sharedCount_.load(std::memory_order_relaxed) > 0) {
        std::lock_guard<FLock> guard(lock_);
        // The list may have emptied while the lock was awaited.
        if (FreeBlock* block = sharedList_) {
            sharedList_ = block->next;
            int32_t left = sharedCount_.load(std::memory_order_relaxed) - 1;
            if (!cache) {
                credits_.fetch_add(1, std::memory_order_relaxed);
            } else {
                // The cache takes the block's credit and up to a batch more blocks with
                // theirs, in their order, so the next allocations need no lock.
                cache->credits += 1;
                FreeBlock** tail = &cache->list;
                FreeBlock* last = nullptr;
                for (int32_t moved = 1; moved < batch_ && sharedList_; ++moved) {
                    FreeBlock* next = sharedList_;
                    sharedList_ = next->next;
                    *tail = next;
                    tail = &next->next;
                    last = next;
                    ++cache->count;
                    ++cache->credits;
                    --left;
                }
                *tail = nullptr;
                cache->tail = last;
                cache->shown.store(cache->count, std::memory_order_relaxed);
            }
            sharedCount_.store(left, std::memory_order_relaxed);
            return block;
        }
    }
    return fromHeap ? ::operator new(heapSize(blockSize_)) : nullptr;
}

int32_t FBlockPool::takeCredits(int32_t most)
{
    int32_t available = credits_.load(std::memory_order_relaxed);
    while (available > 0) {
        int32_t taken = std::min(available, most);
        if (credits_.compare_exchange_weak(available, available - taken,
                                           std::memory_order_relaxed))
            return taken;
    }
    return 0;
}

void FBlockPool::free(void* block)
{
    if (!block)
        return;
    auto* freed = static_cast<FreeBlock*>(block);
    if (reserveCapacity_ > 0 && refillReserve(freed))
        return;
    int number = cacheNumber();
    if (number < kCaches) {
        Cache& cache = caches_[number];
        if (cache.count < cache.credits || (cache.credits += takeCredits(batch_)) > cache.count) {
            if (!cache.list)
                cache.tail = freed;
            cache.list = new (block) FreeBlock{cache.list};
            cache.shown.store(++cache.count, std::memory_order_relaxed);
            return;
        }
        freeShared(&cache, freed);
        return;
    }
    freeShared(nullptr, freed);
}

void FBlockPool::freeShared(Cache* cache, FreeBlock* block)
{
    if (cache) {
        // The pool keeps its maximum: a batch or more of this cache's blocks, with their
        // credits, go to the shared list where any thread can take them (joined at the
        // cache's tail, so the lock is held for a few stores), and the block goes to the
        // heap. Fewer stay: a burst beyond the maximum goes to the heap without the lock.
        if (cache->list && cache->count >= batch_) {
            std::lock_guard<FLock> guard(lock_);
            cache->tail->next = sharedList_;
            sharedList_ = cache->list;
            sharedCount_.store(sharedCount_.load(std::memory_order_relaxed) + cache->count,
                               std::memory_order_relaxed);
            cache->list = cache->tail = nullptr;
            cache->credits -= cache->count;
            cache->count = 0;
            cache->shown.store(0, std::memory_order_relaxed);
        }
        release(block);
        return;
    }
    if (takeCredits(1) != 0) {
        std::lock_guard<FLock> guard(lock_);
        block->next = sharedList_;
        sharedList_ = block;
        sharedCount_.store(sharedCount_.load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
        return;
    }
    release(block);
}

int32_t FBlockPool::getFreeCount() const
{
    int32_t count = sharedCount_.load(std::memory_order_relaxed);
    for (int number = 0; number < kCaches; ++number)
        count += caches_[number].shown.load(std::memory_order_relaxed);
    return count;
}

} // namespace lumetra
