/*
 * Replaces the program's global operator new and delete with malloc and free, adding one to a
 * shared counter for each request.
 */
#include "effects/shared/testing/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace effecttest {

std::atomic<int64_t>& allocationCount() {
    // Being local to the function, the counter is ready even for allocations made while other
    // files' globals are constructed.
    static std::atomic<int64_t> count{0};
    return count;
}

}  // namespace effecttest

void* operator new(std::size_t size) {
    effecttest::allocationCount().fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// Forwarding counts an array request once, in the scalar form.
void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    effecttest::allocationCount().fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
