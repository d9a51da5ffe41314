#pragma once
// A fixed-capacity queue of plain values that any number of threads push to and exactly
// one thread pops from, without locks: the hand-over from the MIDI input threads (one per
// driver) to the main thread. Each slot carries a sequence number, so a producer claims a
// slot with one compare-and-swap and the consumer sees it only once its value is stored.
// The storage is made once by the constructor; push and pop never allocate or wait.

#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

template <class T>
class CmMpscRing {
public:
    // Room for at least `capacity` values (rounded up to a power of two, at least 2).
    explicit CmMpscRing(int32_t capacity)
    {
        uint32_t size = 2;
        while (size < uint32_t(capacity > 0 ? capacity : 1) && size < (1u << 30))
            size <<= 1;
        mask_ = size - 1;
        slots_ = std::make_unique<Slot[]>(size);
        for (uint32_t i = 0; i < size; ++i)
            slots_[i].sequence.store(i, std::memory_order_relaxed);
    }
    CmMpscRing(const CmMpscRing&) = delete;
    CmMpscRing& operator=(const CmMpscRing&) = delete;

    int32_t getCapacity() const { return int32_t(mask_ + 1); }

    // Any producer: false when the ring is full (nothing is stored).
    bool push(const T& value)
    {
        uint32_t position = write_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[position & mask_];
            const auto lead = int32_t(slot.sequence.load(std::memory_order_acquire) - position);
            if (lead == 0) {
                if (write_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    slot.value = value;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                // The consumer has not yet taken this slot's value of the last round.
                return false;
            } else {
                position = write_.load(std::memory_order_relaxed);
            }
        }
    }

    // The one consumer: false when there is nothing (yet) to take. A value a producer has
    // claimed but not stored holds back those behind it until it is stored.
    bool pop(T& value)
    {
        const uint32_t position = read_.load(std::memory_order_relaxed);
        Slot& slot = slots_[position & mask_];
        if (slot.sequence.load(std::memory_order_acquire) != position + 1)
            return false;
        value = slot.value;
        slot.sequence.store(position + mask_ + 1, std::memory_order_release);
        read_.store(position + 1, std::memory_order_release);
        return true;
    }

    // A hint on any thread but the consumer's (producers may be storing meanwhile).
    int32_t getCount() const
    {
        return int32_t(write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire));
    }
    bool isEmpty() const { return getCount() == 0; }

private:
    struct Slot {
        std::atomic<uint32_t> sequence{0};
        T value{};
    };

    std::unique_ptr<Slot[]> slots_;
    uint32_t mask_ = 1;
    // Free-running counters; their difference is the fill, wrapping harmlessly.
    alignas(64) std::atomic<uint32_t> write_{0};
    alignas(64) std::atomic<uint32_t> read_{0};
};

} // namespace lumetra
