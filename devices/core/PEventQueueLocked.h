#pragma once
// A time-ordered event queue whose clearing any thread may ask for: a reader (the thread
// that walks and sends the queue) marks itself busy around its pass; removeAll empties the
// queue at once when nobody is busy, and otherwise leaves a clear pending that the reader
// carries out when its pass ends.

#include <atomic>
#include <cstdint>

#include "model/playback/PEvent.h"

namespace lumetra {

class PEventQueueLocked : public PEventQueue {
    LUMETRA_DECLARE_CLASS(PEventQueueLocked, PEventQueue)
public:
    PEventQueueLocked() = default;
    PEventQueueLocked(const PEventQueueLocked& other) : PEventQueue(other) {}
    CmObject* clone() const override { return new PEventQueueLocked(*this); }

    // Events enter only through insertSorted.
    bool add(CmObject*) override { return false; }
    void removeAll() override;

    // A reader's pass over the queue. The end of a pass that is alone carries out a clear
    // asked for meanwhile (and answers true then).
    void beginPass() { busy_.fetch_add(1, std::memory_order_acq_rel); }
    bool endPass();

    int32_t getBusyCount() const { return busy_.load(std::memory_order_acquire); }
    bool isClearPending() const { return clearPending_.load(std::memory_order_acquire) != 0; }

private:
    void clearNow();

    std::atomic<int32_t> busy_{0};
    std::atomic<uint8_t> clearPending_{0};
};

void registerEventQueueLockedClasses();

} // namespace lumetra
