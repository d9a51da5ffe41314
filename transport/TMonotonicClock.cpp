/*
 * Hands out the time source: the installed clock, or one over steady_clock while none is
 * installed.
 */
#include "transport/TMonotonicClock.h"

#include <chrono>

namespace lumetra {

namespace {

class SystemClock : public TMonotonicClock {
public:
    int64_t nanoseconds() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

SystemClock& systemClock()
{
    // Allocated once and never deleted, so code running during static destruction can still read
    // it.
    static SystemClock* clock = new SystemClock;
    return *clock;
}

std::atomic<TMonotonicClock*> gInstalled{nullptr};

} // namespace

TMonotonicClock& TMonotonicClock::current()
{
    TMonotonicClock* clock = gInstalled.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

// Null restores the system clock; the pointer is stored without taking ownership.
void TMonotonicClock::install(TMonotonicClock* clock) { gInstalled.store(clock, std::memory_order_release); }

} // namespace lumetra
