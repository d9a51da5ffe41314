/*
 * Wraps a platform semaphore and puts an atomic counter in front of it, so that the fast variant
 * touches the semaphore only when a thread must sleep or be woken.
 */
#include "foundation/threads/FSemaphore.h"

#include "platform/posix/PosixSemaphore.h"

#include <algorithm>

namespace lumetra {

FSemaphore::FSemaphore(int32_t initialCount, const char*)
    : semaphore_(posix::createSemaphore(initialCount))
{
}

FSemaphore::~FSemaphore()
{
    if (semaphore_)
        posix::destroySemaphore(semaphore_);
}

bool FSemaphore::wait(int32_t milliseconds)
{
    // Without a handle this returns false at once, whatever the timeout.
    if (!semaphore_)
        return false;
    return posix::waitSemaphore(semaphore_, milliseconds);
}

void FSemaphore::signal(int32_t n)
{
    if (!semaphore_)
        return;
    for (int32_t i = 0; i < n; ++i)
        posix::signalSemaphore(semaphore_);
}

FFastSemaphore::FFastSemaphore(const char* name) : semaphore_(0, name) {}

bool FFastSemaphore::signal(int32_t n)
{
    int32_t before = counter_.fetch_add(n);
    if (before >= 0)
        return false;
    // -before threads wait; wake as many of them as this signal covers.
    semaphore_.signal(std::min(n, -before));
    return true;
}

bool FFastSemaphore::wait(int32_t n)
{
    // From 0, wait(1) leaves -1 and blocks; signal(1) then reads -1, posts once and returns true.
    int32_t before = counter_.fetch_sub(n);
    // False means the count sufficed, not that waiting failed.
    if (before >= n)
        return false;
    semaphore_.wait(-1);
    return true;
}

} // namespace lumetra
