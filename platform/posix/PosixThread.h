#pragma once
// System threads for the foundation's thread class: start, join, detach, identity.
// Threads are started with default attributes; scheduling is applied afterwards through
// the scheduler (PosixScheduler.h).

#include <cstdint>

namespace lumetra::posix {

struct ThreadRecord;
// A started system thread; null for none. Valid from startThread until joinThread or
// detachThread.
using ThreadHandle = ThreadRecord*;

// The body of a system thread; its result is the thread's exit value.
using ThreadEntry = int32_t (*)(void* context);

// Starts a system thread that calls entry(context). `name` (may be null) labels the thread
// for debuggers and process listings (cut to 15 bytes). Answers null when the system
// refuses to make a thread.
ThreadHandle startThread(ThreadEntry entry, void* context, const char* name);

// Waits without limit until the thread has ended and answers the entry's result. Call it
// once per thread; the handle stays valid (for scheduler calls, which then fail) until
// releaseThread.
int32_t joinThread(ThreadHandle thread);
// Frees the handle of a joined thread.
void releaseThread(ThreadHandle thread);

// Lets the thread release its own resources when it ends; the handle is invalid after.
void detachThread(ThreadHandle thread);

// True once the thread's entry has returned (the system thread may still be finishing).
bool threadHasEnded(ThreadHandle thread);

// The processor time the thread has used so far, in nanoseconds (its CPU-time clock).
// False for a null handle, a thread that has ended, or when the system refuses.
bool threadCpuTime(ThreadHandle thread, int64_t& nanoseconds);

// The handle of the calling thread when it was started by startThread; null for any other
// thread (the main thread, threads of libraries).
ThreadHandle currentThread();

// A number that identifies the calling thread among the threads alive now; never 0.
uintptr_t currentThreadId();

} // namespace lumetra::posix
