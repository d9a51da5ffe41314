#pragma once
// The transport's sync point: the host time, device position and song position of one
// moment, shared between the application and the driver's real-time thread. The three
// words travel as one record through a sequence lock, so a reader never mixes two
// updates. Either side may write; a writer claims the record by making the sequence odd.

#include <atomic>
#include <cstdint>

namespace lumetra {

struct SyncPoint {
    double time = 0;
    double devicePosition = 0;
    double songPosition = 0;
};

class SharedSyncPoint {
public:
    SyncPoint read() const
    {
        for (;;) {
            const uint32_t s1 = sequence_.load(std::memory_order_acquire);
            if (s1 & 1)
                continue;
            SyncPoint p;
            p.time = time_.load(std::memory_order_relaxed);
            p.devicePosition = devicePosition_.load(std::memory_order_relaxed);
            p.songPosition = songPosition_.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence_.load(std::memory_order_relaxed) == s1)
                return p;
        }
    }

    // Applies change(SyncPoint&) to the current record and publishes the result. Returns
    // false, changing nothing, while another writer holds the record: the real-time side
    // never waits for it.
    template <class Change>
    bool tryUpdate(Change&& change)
    {
        uint32_t s = sequence_.load(std::memory_order_relaxed);
        if ((s & 1) || !sequence_.compare_exchange_strong(s, s + 1, std::memory_order_acquire,
                                                          std::memory_order_relaxed))
            return false;
        std::atomic_thread_fence(std::memory_order_release);
        SyncPoint p;
        p.time = time_.load(std::memory_order_relaxed);
        p.devicePosition = devicePosition_.load(std::memory_order_relaxed);
        p.songPosition = songPosition_.load(std::memory_order_relaxed);
        change(p);
        time_.store(p.time, std::memory_order_relaxed);
        devicePosition_.store(p.devicePosition, std::memory_order_relaxed);
        songPosition_.store(p.songPosition, std::memory_order_relaxed);
        sequence_.store(s + 2, std::memory_order_release);
        return true;
    }

    // For the application's threads: the real-time writer holds the record only for a
    // few stores, so this retries until it is free.
    template <class Change>
    void update(Change&& change)
    {
        while (!tryUpdate(change)) {
        }
    }

private:
    std::atomic<uint32_t> sequence_{0}; // odd while a writer changes the record
    std::atomic<double> time_{0};
    std::atomic<double> devicePosition_{0};
    std::atomic<double> songPosition_{0};
};

} // namespace lumetra
