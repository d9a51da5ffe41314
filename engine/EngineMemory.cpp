#include "engine/EngineMemory.h"

#include "foundation/object/RealTimeGuard.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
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

// Every block starts with a header of kAlignment bytes, the caller's memory after it: where
// the block came from, and how many bytes were mapped for it (0: from the heap).
struct Header {
    void* raw;
    size_t mapped;
};
static_assert(sizeof(Header) <= kAlignment);

// Large blocks are mapped from the system: fresh pages are zero, and the system hands each
// out only when it is first touched. Clearing them instead faulted in every page of every
// disk buffer when the engine started, most of a short export's time, and the heap (which
// keeps what was freed) would have had to clear them too.
constexpr size_t kMappedFrom = size_t(64) << 10;

void* engineAlloc(size_t size)
{
    realTimeCheck("engineAlloc");
    void* p = nullptr;
    const size_t largest = gLargest.load(std::memory_order_relaxed);
    if ((largest == 0 || size <= largest) && size <= SIZE_MAX / 2 && allowed()) {
        const size_t total = size + kAlignment;
        Header header{nullptr, 0};
        if (size >= kMappedFrom) {
            const size_t mapped = (total + 4095) & ~size_t(4095);
            void* m = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m != MAP_FAILED)
                header = {m, mapped};
        } else {
            // The heap's own alignment is at least 16 bytes: the caller's start is the next
            // multiple of kAlignment with room for the header before it.
            header.raw = std::calloc(1, total + kAlignment);
        }
        if (header.raw) {
            const uintptr_t at = (reinterpret_cast<uintptr_t>(header.raw) + sizeof(Header) + kAlignment - 1) &
                                 ~uintptr_t(kAlignment - 1);
            p = reinterpret_cast<void*>(at);
            std::memcpy(static_cast<char*>(p) - sizeof(Header), &header, sizeof header);
        }
    }
    if (!p)
        gOutOfMemory.store(true, std::memory_order_relaxed);
    return p;
}

void engineFree(void* memory)
{
    if (!memory)
        return;
    Header header;
    std::memcpy(&header, static_cast<char*>(memory) - sizeof(Header), sizeof header);
    if (header.mapped)
        ::munmap(header.raw, header.mapped);
    else
        std::free(header.raw);
}

bool engineOutOfMemory() { return gOutOfMemory.load(std::memory_order_relaxed); }
void engineClearOutOfMemory() { gOutOfMemory.store(false, std::memory_order_relaxed); }

void engineFailAllocationsAfter(int64_t count) { gAllowed.store(count, std::memory_order_relaxed); }
void engineFailAllocationsLargerThan(size_t bytes) { gLargest.store(bytes, std::memory_order_relaxed); }

} // namespace lumetra
