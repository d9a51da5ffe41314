/*
 * Keeps the newest block times in a ring and returns each one unchanged while the history is
 * short, or else as the end point of a fitted line.
 */
#include "engine/bsio/TimeSmoother.h"

#include <cmath>

namespace lumetra {

void TimeSmoother::init(double spreadMicroseconds, int32_t entries, int32_t steps)
{
    spreadNs_ = spreadMicroseconds * 1000.0;
    entries_ = entries < 2 ? 2 : (entries > kMaxEntries ? kMaxEntries : entries);
    // Two is the least a fit can work with: one point gives no slope, and the divisor of the slope
    // formula would be zero.
    steps_ = steps < 2 ? 2 : (steps > entries_ ? entries_ : steps);
    first_ = 0;
    count_ = 0;
    predicted_ = 0;
}

double TimeSmoother::filter(double time)
{
    if (count_ >= steps_ && std::fabs(time - predicted_) > spreadNs_)
        count_ = 0;
    if (count_ == 0)
        first_ = 0;
    if (count_ < entries_) {
        times_[(first_ + count_) % entries_] = time;
        ++count_;
    } else {
        // The ring is full: the new time replaces the oldest, and first_ moves on to the next
        // oldest.
        times_[first_] = time;
        first_ = (first_ + 1) % entries_;
    }
    if (count_ < steps_) {
        predicted_ = count_ >= 2 ? time + (time - times_[(first_ + count_ - 2) % entries_]) : time;
        return time;
    }
    // Least-squares line through (k, time_k), k = 0 .. n-1, relative to the oldest time
    // so that the sums keep their precision.
    const int32_t n = count_;
    const double base = times_[first_];
    double sumY = 0, sumKY = 0;
    for (int32_t k = 0; k < n; ++k) {
        const double y = times_[(first_ + k) % entries_] - base;
        sumY += y;
        sumKY += k * y;
    }
    const double sumK = n * (n - 1) / 2.0;
    const double sumKK = (n - 1) * n * (2.0 * n - 1) / 6.0;
    // Times 0, 10 and 20 give (3 * 50 - 3 * 30) / (3 * 5 - 3 * 3) = 10.
    const double slope = (n * sumKY - sumK * sumY) / (n * sumKK - sumK * sumK);
    const double intercept = (sumY - slope * sumK) / n;
    const double smoothed = base + intercept + slope * (n - 1);
    predicted_ = smoothed + slope;
    return smoothed;
}

} // namespace lumetra
