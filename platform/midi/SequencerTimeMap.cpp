/*
 * Converts between queue time and host time with one atomically stored offset, and reports when
 * that offset needs measuring again.
 */
#include "platform/midi/SequencerTimeMap.h"

namespace lumetra::midi {

void SequencerTimeMap::measure(uint64_t hostTime, uint64_t queueTime)
{
    offset_.store(int64_t(hostTime) - int64_t(queueTime), std::memory_order_release);
    measuredAt_.store(hostTime, std::memory_order_release);
    // Stored last, so a reader that sees measured_ set also sees an offset and a measuring time.
    measured_.store(true, std::memory_order_release);
}

bool SequencerTimeMap::isDue(uint64_t hostNow) const { return untilDue(hostNow) == 0; }

uint64_t SequencerTimeMap::untilDue(uint64_t hostNow) const
{
    if (!isMeasured())
        return 0;
    // Measured at 10 s and asked at 12 s, this gives 3 s; from 15 s on it gives 0.
    const uint64_t due = measuredAt_.load(std::memory_order_acquire) + kRemeasureInterval;
    return hostNow >= due ? 0 : due - hostNow;
}

uint64_t SequencerTimeMap::hostTimeOf(uint64_t queueTime) const
{
    if (!isMeasured())
        return 0;
    const int64_t host = int64_t(queueTime) + offset();
    return host > 0 ? uint64_t(host) : 0;
}

bool SequencerTimeMap::queueTimeFor(uint64_t stamp, uint64_t hostNow, uint64_t& queueTime) const
{
    if (stamp == 0 || stamp <= hostNow || !isMeasured())
        return false;
    const int64_t at = int64_t(stamp) - offset();
    if (at <= 0)
        return false;
    queueTime = uint64_t(at);
    return true;
}

} // namespace lumetra::midi
