#include "engine/EngineMemory.h"

#include "foundation/object/RealTimeGuard.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace lumetra {

namespace {
constexpr size_t kAlignment = 64;
std::atomic<bool> gOutOfMemory{false};
std::atomic<int64_t> gAllowed{-1};
std::atomic<size_t> gLargest{0};

bool allowed()
{
    int64_t n = gAllowed.load(std::memory_order_relaxed);
    while (n >= 0) {
        if (n == 0)
            return false;
        if (gAllowed.compare_exchange_weak(n, n - 1, std::memory_order_relaxed))
            return true;
    }
    return true;
}
} // namespace

void* engineAlloc(size_t size)
{
    realTimeCheck("engineAlloc");
    void* p = nullptr;
    const size_t largest = gLargest.load(std::memory_order_relaxed);
    if ((largest == 0 || size <= largest) && allowed()) {
        const size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
        p = std::aligned_alloc(kAlignment, rounded ? rounded : kAlignment);
        if (p)
            std::memset(p, 0, rounded ? rounded : kAlignment);
    }
    if (!p)
        gOutOfMemory.store(true, std::memory_order_relaxed);
    return p;
}

void engineFree(void* memory) { std::free(memory); }

bool engineOutOfMemory() { return gOutOfMemory.load(std::memory_order_relaxed); }
void engineClearOutOfMemory() { gOutOfMemory.store(false, std::memory_order_relaxed); }

void engineFailAllocationsAfter(int64_t count) { gAllowed.store(count, std::memory_order_relaxed); }
void engineFailAllocationsLargerThan(size_t bytes) { gLargest.store(bytes, std::memory_order_relaxed); }

} // namespace lumetra
