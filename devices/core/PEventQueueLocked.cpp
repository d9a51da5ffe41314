/*
 * Clears an event queue at once, or leaves that to a reader's endPass, using a busy count and a
 * pending flag.
 */
#include "devices/core/PEventQueueLocked.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void PEventQueueLocked::clearNow()
{
    // Qualified, as the override would only find the queue busy and set the flag again.
    PEventQueue::removeAll();
    clearPending_.store(0, std::memory_order_release);
}

void PEventQueueLocked::removeAll()
{
    if (busy_.fetch_add(1, std::memory_order_acq_rel) == 0)
        clearNow();
    else
        clearPending_.store(1, std::memory_order_release);
    busy_.fetch_sub(1, std::memory_order_acq_rel);
}

bool PEventQueueLocked::endPass()
{
    bool cleared = false;
    // A count of 1 is this reader alone; with others the flag stays set.
    if (clearPending_.load(std::memory_order_acquire) && busy_.load(std::memory_order_acquire) == 1) {
        clearNow();
        cleared = true;
    }
    busy_.fetch_sub(1, std::memory_order_acq_rel);
    return cleared;
}

void registerEventQueueLockedClasses()
{
    registerClass<PEventQueueLocked>(PEventQueue::classRecord(), &createDefaultInstance<PEventQueueLocked>);
}

} // namespace lumetra
