#pragma once
// Test-binary guard of the real-time rules: malloc, calloc, realloc, free and operator
// new are wrapped, and every call made while the calling thread is inside a real-time
// section is counted (as are engineAlloc and lock calls, through the violation handler).

#include <cstdint>

namespace lumetra {

struct RealTimeCounts {
    uint64_t allocations = 0; // malloc, calloc, realloc, operator new
    uint64_t frees = 0;
    uint64_t violations = 0;  // engineAlloc, locks
    // Allocations and frees anywhere on a watched thread, inside a section or not.
    uint64_t threadAllocations = 0;
    uint64_t threadFrees = 0;
};
RealTimeCounts realTimeCounts();
void resetRealTimeCounts();

// From now on every allocation and free of the calling thread counts (an audio thread
// marks itself from its first block: what it does between blocks counts too).
void watchCallingThread();

// Allocates and frees through operator new in a way the optimiser cannot remove (a plain
// `delete new int` is dropped entirely at -O2), so a test can prove the guard counts.
void allocateUnremovably();

// Runs the self-check inside a real-time section and reports whether the guard counted its
// allocation, its free and an engine allocation as a violation. Resets the counts after.
bool realTimeGuardCounts();

// Registered as the test binary's first start-up function: counts violations instead of
// aborting, so that tests can assert on them.
void installRealTimeGuard();

} // namespace lumetra
