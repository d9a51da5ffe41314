#include "zovhost/plugins/AFxCallbackQueue.h"

namespace lumetra {

// Each cell's sequence says whose turn it is: equal to a position, the cell is free for the
// producer that claims that position; one more, it holds the call for the consumer.
AFxCallbackQueue::AFxCallbackQueue()
{
    for (size_t i = 0; i < kCapacity; ++i)
        cells_[i].sequence.store(i, std::memory_order_relaxed);
}

bool AFxCallbackQueue::push(const AFxQueuedCall& call)
{
    size_t position = head_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position % kCapacity];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const intptr_t difference = intptr_t(sequence) - intptr_t(position);
        if (difference == 0) {
            if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.call = call;
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            return false;
        } else {
            position = head_.load(std::memory_order_relaxed);
        }
    }
}

bool AFxCallbackQueue::pop(AFxQueuedCall& call)
{
    const size_t position = tail_.load(std::memory_order_relaxed);
    Cell& cell = cells_[position % kCapacity];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    if (intptr_t(sequence) - intptr_t(position + 1) < 0)
        return false;
    call = cell.call;
    cell.sequence.store(position + kCapacity, std::memory_order_release);
    tail_.store(position + 1, std::memory_order_relaxed);
    return true;
}

} // namespace lumetra
