#pragma once
// The record behind a ThreadHandle; used by the thread and scheduler units only.

#include "platform/posix/PosixThread.h"

#include <sys/types.h>
#include <pthread.h>

#include <atomic>
#include <mutex>

namespace lumetra::posix {

struct ThreadRecord {
    pthread_t thread{};
    ThreadEntry entry = nullptr;
    void* context = nullptr;
    char name[16] = {}; // the system's limit for thread names, with the terminator
    // Kernel thread id, published by the thread itself before startThread returns.
    std::atomic<pid_t> kernelId{0};
    // Held while the kernel id is used from outside; the thread clears `alive` under it
    // before it ends, so the id is never used after the kernel may have reused it.
    std::mutex liveLock;
    bool alive = true;
    // Set by detachThread: the thread then frees the record itself when it ends.
    bool detached = false;
    std::atomic<bool> ended{false};
};

} // namespace lumetra::posix
