#pragma once
// A fixed-capacity queue of plain values between exactly one producing and one consuming
// thread, without locks: the hand-over between the audio path and the other threads.
// Producers that are more than one thread serialise themselves (under a lock of their
// own); so do consumers. The storage is made once by the constructor; push and pop never
// allocate.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace lumetra {

template <class T>
class CmSpscRing {
public:
    // Room for at least `capacity` values (rounded up to a power of two, at least 2).
    explicit CmSpscRing(int32_t capacity)
    {
        uint32_t size = 2;
        while (size < uint32_t(capacity > 0 ? capacity : 1) && size < (1u << 30))
            size <<= 1;
        mask_ = size - 1;
        if constexpr (kUntouched) {
            // A slot is read only after a push wrote it: plain values need no construction,
            // and zeroed memory from the system is not touched until a push reaches it (a
            // track's automation rings, thousands of slots each, mostly stay unused).
            slots_.reset(static_cast<T*>(std::calloc(size, sizeof(T))));
            if (!slots_)
                throw std::bad_alloc();
        } else {
            slots_.reset(new T[size]());
        }
    }
    CmSpscRing(const CmSpscRing&) = delete;
    CmSpscRing& operator=(const CmSpscRing&) = delete;

    int32_t getCapacity() const { return int32_t(mask_ + 1); }

    // Producer side: false when the ring is full (nothing is stored).
    bool push(const T& value)
    {
        const uint32_t write = write_.load(std::memory_order_relaxed);
        if (write - read_.load(std::memory_order_acquire) > mask_)
            return false;
        slots_[write & mask_] = value;
        write_.store(write + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: false when there is nothing to take.
    bool pop(T& value)
    {
        const uint32_t read = read_.load(std::memory_order_relaxed);
        if (read == write_.load(std::memory_order_acquire))
            return false;
        value = slots_[read & mask_];
        read_.store(read + 1, std::memory_order_release);
        return true;
    }

    // Either side; exact only on the consumer's thread (it may grow meanwhile).
    bool isEmpty() const { return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire); }
    int32_t getCount() const
    {
        return int32_t(write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire));
    }

private:
    static constexpr bool kUntouched = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                                       alignof(T) <= alignof(std::max_align_t);
    struct Free {
        void operator()(T* slots) const
        {
            if constexpr (kUntouched)
                std::free(slots);
            else
                delete[] slots;
        }
    };
    std::unique_ptr<T[], Free> slots_;
    uint32_t mask_ = 1;
    // Free-running counters; their difference is the fill, wrapping harmlessly.
    alignas(64) std::atomic<uint32_t> write_{0};
    alignas(64) std::atomic<uint32_t> read_{0};
};

} // namespace lumetra
