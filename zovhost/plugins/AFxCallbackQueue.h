#pragma once
// Host calls that plug-ins make on other threads (the audio thread among them) and that
// must act on the main thread: a bounded queue that any number of threads fill without a
// lock or an allocation, and that the main thread's idle pass empties. A full queue drops
// the call (the caller is told).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

struct ZovEffectRecord;

namespace lumetra {

struct AFxQueuedCall {
    const ZovEffectRecord* record = nullptr;
    int32_t opcode = 0;
    int32_t index = 0;
    float option = 0.0f;
};

class AFxCallbackQueue {
public:
    static constexpr size_t kCapacity = 1024;

    AFxCallbackQueue();
    // Any thread; false when the queue is full.
    bool push(const AFxQueuedCall& call);
    // The one consumer (the main thread); false when empty.
    bool pop(AFxQueuedCall& call);

private:
    struct Cell {
        std::atomic<size_t> sequence{0};
        AFxQueuedCall call;
    };
    std::array<Cell, kCapacity> cells_;
    alignas(64) std::atomic<size_t> head_{0}; // next to fill
    alignas(64) std::atomic<size_t> tail_{0}; // next to take
};

} // namespace lumetra
