#include "foundation/object/FSlabPool.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMETRA_SLAB_POOL_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMETRA_SLAB_POOL_HEAP 1
#endif
#endif

namespace lumetra::FSlabPool {

#ifdef LUMETRA_SLAB_POOL_HEAP

void* allocate(size_t size) { return ::operator new(size); }

void free(void* block, size_t) { ::operator delete(block); }

bool carves() { return false; }

#else

namespace {

constexpr size_t kStep = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr size_t kClasses = kLargestBlock / kStep;
constexpr size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

size_t classOf(size_t size) { return (size + kStep - 1) / kStep - 1; }

// What ended threads kept, for the threads that go on.
struct Shared {
    std::mutex lock;
    std::array<FreeBlock*, kClasses> lists{};
};

Shared& shared()
{
    static Shared* process = new Shared; // never destroyed: blocks may be freed at exit
    return *process;
}

struct Cache {
    std::array<FreeBlock*, kClasses> lists{};
    char* carve = nullptr; // the rest of this thread's current chunk
    size_t left = 0;

    ~Cache()
    {
        // Joined to the shared lists, one walk per list.
        Shared& all = shared();
        std::lock_guard hold(all.lock);
        for (size_t c = 0; c < kClasses; ++c) {
            FreeBlock* list = lists[c];
            if (!list)
                continue;
            FreeBlock* last = list;
            while (last->next)
                last = last->next;
            last->next = all.lists[c];
            all.lists[c] = list;
        }
    }

    void* fresh(size_t c)
    {
        {
            Shared& all = shared();
            std::lock_guard hold(all.lock);
            if (FreeBlock* list = all.lists[c]) {
                all.lists[c] = nullptr;
                lists[c] = list->next;
                return list;
            }
        }
        const size_t bytes = (c + 1) * kStep;
        if (left < bytes) {
            // What is left of the chunk is too small for this size; it stays unused.
            carve = static_cast<char*>(::operator new(kChunkBytes));
            left = kChunkBytes;
        }
        void* block = carve;
        carve += bytes;
        left -= bytes;
        return block;
    }
};

// Set when the thread's cache is gone (its end, or the process's past its thread storage): a
// block freed then goes to the shared lists.
thread_local bool cacheGone = false;

struct OwnCache : Cache {
    ~OwnCache() { cacheGone = true; }
};

Cache& cache()
{
    thread_local OwnCache mine;
    return mine;
}

void freeShared(FreeBlock* block, size_t c)
{
    Shared& all = shared();
    std::lock_guard hold(all.lock);
    block->next = all.lists[c];
    all.lists[c] = block;
}

} // namespace

void* allocate(size_t size)
{
    if (size == 0 || size > kLargestBlock)
        return ::operator new(size);
    const size_t c = classOf(size);
    if (cacheGone) {
        // Past the thread's storage: from the heap, and kept for good when it is freed.
        return ::operator new(size);
    }
    Cache& mine = cache();
    if (FreeBlock* block = mine.lists[c]) {
        mine.lists[c] = block->next;
        return block;
    }
    return mine.fresh(c);
}

void free(void* block, size_t size)
{
    if (!block)
        return;
    if (size == 0 || size > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    const size_t c = classOf(size);
    auto* freed = static_cast<FreeBlock*>(block);
    if (cacheGone) {
        freeShared(freed, c);
        return;
    }
    Cache& mine = cache();
    freed->next = mine.lists[c];
    mine.lists[c] = freed;
}

bool carves() { return true; }

#endif

} // namespace lumetra::FSlabPool
