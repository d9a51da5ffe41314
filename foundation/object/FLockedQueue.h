#pragma once
// A first-in first-out queue of plain pointers that several threads may push to and pop
// from. Nothing it holds is retained or released.

#include "foundation/containers/ValueLinkedList.h"
#include "foundation/threads/FLock.h"

#include <atomic>

namespace lumetra {

class FLockedQueue {
public:
    FLockedQueue();
    // Frees the nodes; the pointers are not touched.
    ~FLockedQueue() = default;
    FLockedQueue(const FLockedQueue&) = delete;
    FLockedQueue& operator=(const FLockedQueue&) = delete;

    // Appends at the tail; false only when no node can be allocated.
    bool push(void* pointer);
    // The head's pointer, which leaves the queue; null when the queue is empty.
    void* pop();
    // A hint: other threads may push or pop at any moment.
    bool isEmpty() const { return count_.load(std::memory_order_relaxed) == 0; }
    // The queue's own (recursive) lock, for owners that keep state of their own in step
    // with the queue.
    FLock& getLock() { return lock_; }

private:
    ValueDLinkedList<void*> list_;
    // Mirrors the list's count so that isEmpty needs no lock.
    std::atomic<int32_t> count_{0};
    FLock lock_{"FLock"};
};

} // namespace lumetra
