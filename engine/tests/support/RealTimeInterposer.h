#pragma once
// Test-binary interposer of what the real-time guard cannot see through our own code:
// pthread mutex and read-write locks (std::mutex among them), condition waits, semaphore
// waits, futex waits and wakes made through syscall() (std::atomic::wait and notify),
// and the system calls a library reaches through libc's wrappers (reads, writes, ioctl,
// poll, sleeps, yields, opens, closes). Each call made inside a real-time section is
// counted and passed on to the real function.
//
// Link it only into the guard's own test program (lumetra_engine_interposer): it defines
// those libc functions for the whole binary.

#include <cstdint>

namespace lumetra {

struct InterposedCounts {
    uint64_t locks = 0;       // mutex and read-write lock acquisitions, tries included
    uint64_t waits = 0;       // condition, semaphore and futex waits
    uint64_t systemCalls = 0; // every other call listed above, futex wakes aside
    uint64_t wakes = 0;       // futex wakes: never block, reported apart
};
InterposedCounts interposedCounts();
void resetInterposedCounts();

// Takes a mutex, waits on a futex and writes to /dev/null inside a real-time section, and
// reports whether all three were counted. Resets the counts after.
bool interposerCounts();

} // namespace lumetra
