/*
 * Push and pop each change the list and its mirrored count under one lock.
 */
#include "foundation/object/FLockedQueue.h"

#include <mutex>

namespace lumetra {

FLockedQueue::FLockedQueue()
{
    // The empty-queue answer is the list's placeholder: null.
    list_.first() = nullptr;
}

bool FLockedQueue::push(void* pointer)
{
    std::lock_guard<FLock> guard(lock_);
    if (!list_.add(pointer))
        return false;
    count_.store(list_.getCount(), std::memory_order_relaxed);
    return true;
}

void* FLockedQueue::pop()
{
    std::lock_guard<FLock> guard(lock_);
    // A pushed null comes out as null too, so that answer alone does not prove the queue empty.
    void* pointer = list_.removeFirst();
    count_.store(list_.getCount(), std::memory_order_relaxed);
    return pointer;
}

} // namespace lumetra
