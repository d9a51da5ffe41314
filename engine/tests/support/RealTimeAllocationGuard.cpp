/*
 * Counts heap calls by replacing the global operator new and delete and by supplying the `__wrap_`
 * functions that the linker's --wrap option substitutes for malloc, calloc, realloc and free. Each
 * one updates the shared atomic counters, then forwards to the `__real_` function. A test resets
 * the counters, runs its code and takes a snapshot; engine-level violations are counted elsewhere
 * and only merged into that snapshot.
 */
#include "engine/tests/support/RealTimeAllocationGuard.h"

#include "engine/EngineMemory.h"
#include "foundation/object/RealTimeGuard.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gFrees{0};
std::atomic<uint64_t> gThreadAllocations{0};
std::atomic<uint64_t> gThreadFrees{0};
// Set per thread by watchCallingThread() and not cleared here, so a thread stays watched until it
// ends.
thread_local bool tWatched = false;

inline void countAllocation()
{
    // The two conditions are independent: one allocation by a watched thread inside a section adds
    // 1 to both counters, outside a section only to the thread counter.
    if (lumetra::inRealTimeSection())
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (tWatched)
        gThreadAllocations.fetch_add(1, std::memory_order_relaxed);
}
inline void countFree()
{
    if (lumetra::inRealTimeSection())
        gFrees.fetch_add(1, std::memory_order_relaxed);
    if (tWatched)
        gThreadFrees.fetch_add(1, std::memory_order_relaxed);
}

// Keeps no number itself: the reported one comes from realTimeViolationCount().
void countViolation(const char*) {}
} // namespace

extern "C" {
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void __real_free(void*);

void* __wrap_malloc(size_t size)
{
    countAllocation();
    return __real_malloc(size);
}
void* __wrap_calloc(size_t n, size_t size)
{
    countAllocation();
    return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, size_t size)
{
    // Counts as one allocation and no free, even if the block moves.
    countAllocation();
    return __real_realloc(p, size);
}
void __wrap_free(void* p)
{
    // Freeing null does nothing, so it is not counted.
    if (p)
        countFree();
    __real_free(p);
}
}

void* operator new(size_t size)
{
    countAllocation();
    // Goes to `__real_malloc` because malloc would count the request a second time. A size of 0
    // becomes 1, since malloc(0) may return null, which would be taken for exhaustion here.
    if (void* p = __real_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    countAllocation();
    if (void* p = __real_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __real_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __real_malloc(size ? size : 1);
}
void operator delete(void* p) noexcept
{
    if (p)
        countFree();
    __real_free(p);
}
void operator delete[](void* p) noexcept
{
    if (p)
        countFree();
    __real_free(p);
}
void operator delete(void* p, size_t) noexcept
{
    if (p)
        countFree();
    __real_free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    if (p)
        countFree();
    __real_free(p);
}

namespace lumetra {

RealTimeCounts realTimeCounts()
{
    // The counters are read one after another, so the snapshot is consistent only while no other
    // thread is counting.
    RealTimeCounts c;
    c.allocations = gAllocations.load(std::memory_order_relaxed);
    c.frees = gFrees.load(std::memory_order_relaxed);
    c.violations = realTimeViolationCount();
    c.threadAllocations = gThreadAllocations.load(std::memory_order_relaxed);
    c.threadFrees = gThreadFrees.load(std::memory_order_relaxed);
    return c;
}

void resetRealTimeCounts()
{
    gAllocations.store(0, std::memory_order_relaxed);
    gFrees.store(0, std::memory_order_relaxed);
    gThreadAllocations.store(0, std::memory_order_relaxed);
    gThreadFrees.store(0, std::memory_order_relaxed);
    resetRealTimeViolationCount();
}

void watchCallingThread() { tWatched = true; }

void allocateUnremovably()
{
    // The volatile pointer makes the allocation an observable value the compiler must keep.
    void* volatile p = ::operator new(16);
    ::operator delete(p);
}

bool realTimeGuardCounts()
{
    // Discards whatever was counted before, so this must not run in the middle of a measurement.
    resetRealTimeCounts();
    {
        RealTimeSection section;
        allocateUnremovably();
        engineFree(engineAlloc(16));
    }
    const RealTimeCounts c = realTimeCounts();
    resetRealTimeCounts();
    return c.allocations >= 1 && c.frees >= 1 && c.violations >= 1;
}

void installRealTimeGuard() { setRealTimeViolationHandler(&countViolation); }

} // namespace lumetra
