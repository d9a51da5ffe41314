#include "platform/posix/TMonotonicClock.h"

namespace lumetra {

namespace {

// CLOCK_MONOTONIC itself, so that threads sleeping with clock_nanosleep on it wake at the
// times this clock gives.
class SystemClock : public TMonotonicClock {
public:
    int64_t nanoseconds() const override { return systemNanoseconds(); }
};

// Made before any code runs and never destroyed: the first read may come on an audio thread,
// which must not allocate or wait on a guard, and threads may still read it at exit.
union EverSystemClock {
    SystemClock clock;
    constexpr EverSystemClock() : clock() {}
    ~EverSystemClock() {}
};
constinit EverSystemClock gSystemClock;

SystemClock& systemClock() { return gSystemClock.clock; }

std::atomic<TMonotonicClock*> gInstalled{nullptr};

} // namespace

TMonotonicClock& TMonotonicClock::current()
{
    TMonotonicClock* clock = gInstalled.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void TMonotonicClock::install(TMonotonicClock* clock) { gInstalled.store(clock, std::memory_order_release); }

} // namespace lumetra
