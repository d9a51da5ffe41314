#pragma once
// Counts the program's allocations through operator new, so a test can show that a stretch of
// processing allocates nothing. Link AllocationCounter.cpp into the test program.

#include <atomic>
#include <cstdint>

namespace effecttest {

std::atomic<int64_t>& allocationCount();

// Allocations made while the guard lived.
class AllocationGuard {
public:
    AllocationGuard() : start_(allocationCount().load()) {}
    int64_t allocations() const { return allocationCount().load() - start_; }

private:
    int64_t start_;
};

}  // namespace effecttest
