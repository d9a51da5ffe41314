#pragma once
// Counting semaphores with first-in first-out hand-off: a signal with threads waiting
// wakes the one that has waited longest and gives the count to it, so a later arrival
// cannot take it first.

#include <cstdint>

namespace lumetra::posix {

class Semaphore;

// Answers null for a negative initial count (the system refuses such a semaphore).
Semaphore* createSemaphore(int32_t initialCount);
// Nobody may wait on it any more.
void destroySemaphore(Semaphore* semaphore);

// Takes one count. A negative time waits without limit, 0 only tries, otherwise waits at
// most that many milliseconds. True when a count was taken, false on time-out.
bool waitSemaphore(Semaphore* semaphore, int32_t milliseconds);
// Adds one count, or hands it to the longest waiting thread.
void signalSemaphore(Semaphore* semaphore);

// Diagnostics: threads waiting on the semaphore now.
int32_t semaphoreWaiterCount(Semaphore* semaphore);

// How many waits and signals have reached any semaphore in this process: the count of
// system-level semaphore operations, which lets tests and benchmarks show that a path
// makes none.
uint64_t semaphoreOperationCount();

} // namespace lumetra::posix
