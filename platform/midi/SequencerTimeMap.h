#pragma once
// The mapping between the sequencer queue's real time and host time (CLOCK_MONOTONIC
// nanoseconds, the program's one time base): an offset taken when the queue starts and
// measured again every kRemeasureInterval. Events that arrive are stamped with queue time
// + offset; a packet stamped for later leaves on the queue at stamp − offset.
//
// Measurements come from the receive thread, reads from any thread.

#include <atomic>
#include <cstdint>

namespace lumetra::midi {

class SequencerTimeMap {
public:
    static constexpr uint64_t kRemeasureInterval = 5'000'000'000; // ns

    // A measurement: host time and the queue's real time at one moment.
    void measure(uint64_t hostTime, uint64_t queueTime);
    bool isMeasured() const { return measured_.load(std::memory_order_acquire); }
    // Whether the last measurement is kRemeasureInterval old at `hostNow` (or none was made).
    bool isDue(uint64_t hostNow) const;
    // Nanoseconds from `hostNow` until the next measurement is due (0 when due now).
    uint64_t untilDue(uint64_t hostNow) const;
    int64_t offset() const { return offset_.load(std::memory_order_acquire); }

    // The host time of an event stamped with queue real time `queueTime`; 0 (no stamp)
    // before the first measurement or when it would fall before the time base began.
    uint64_t hostTimeOf(uint64_t queueTime) const;
    // Where a packet stamped `stamp` goes: false to be sent direct (stamp 0, or due by
    // `hostNow`, or before the queue began), true with the queue real time to schedule it at.
    bool queueTimeFor(uint64_t stamp, uint64_t hostNow, uint64_t& queueTime) const;

private:
    std::atomic<int64_t> offset_{0}; // host − queue
    std::atomic<uint64_t> measuredAt_{0};
    std::atomic<bool> measured_{false};
};

} // namespace lumetra::midi
