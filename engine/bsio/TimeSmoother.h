#pragma once
// Smooths the jitter of a driver's per-block system times: a straight line fitted through
// the most recent block times gives the time of the newest block. A time further from the
// line's prediction than the spread (a dropped block, a restart) starts the history anew.

#include <cstdint>

namespace lumetra {

class TimeSmoother {
public:
    static constexpr int32_t kMaxEntries = 16;

    // spread in microseconds, entries kept (at most 16), entries needed before fitting.
    void init(double spreadMicroseconds = 100.0, int32_t entries = 16, int32_t steps = 5);
    // Time in ns -> smoothed time in ns.
    double filter(double time);

private:
    double times_[kMaxEntries] = {};
    int32_t first_ = 0;
    int32_t count_ = 0;
    int32_t entries_ = kMaxEntries;
    int32_t steps_ = 5;
    double spreadNs_ = 100000.0;
    double predicted_ = 0;
};

} // namespace lumetra
