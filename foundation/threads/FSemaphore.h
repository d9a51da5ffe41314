#pragma once
// Counting semaphores. FSemaphore hands counts to waiting threads first in, first out.
// FFastSemaphore keeps an atomic counter in front of one and touches it only when a
// thread has to block or be woken, so hand-offs without blocking make no system call.

#include <atomic>
#include <cstdint>

namespace lumetra {

namespace posix {
class Semaphore;
}

class FSemaphore {
public:
    // A negative initial count is refused: the semaphore is then inert (waits answer
    // false, signals do nothing). The name is a label; it is not kept.
    explicit FSemaphore(int32_t initialCount = 0, const char* name = "FSemaphore");
    ~FSemaphore();
    FSemaphore(const FSemaphore&) = delete;
    FSemaphore& operator=(const FSemaphore&) = delete;

    // Takes one count: a negative time waits without limit, otherwise at most that many
    // milliseconds (0 only tries). False on time-out and when inert.
    bool wait(int32_t milliseconds = -1);
    // Adds n counts, waking up to n waiting threads.
    void signal(int32_t n = 1);

private:
    posix::Semaphore* semaphore_;
};

class FFastSemaphore {
public:
    explicit FFastSemaphore(const char* name = "FFastSemaphore");

    // Adds n to the counter. False when nobody waited; otherwise wakes the waiting threads
    // (up to n of them) and answers true.
    bool signal(int32_t n = 1);
    // Takes n from the counter. False when it held at least n (no blocking); otherwise
    // blocks until signalled and answers true.
    bool wait(int32_t n = 1);

private:
    std::atomic<int32_t> counter_{0};
    FSemaphore semaphore_;
};

} // namespace lumetra
