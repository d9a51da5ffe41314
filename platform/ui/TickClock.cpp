/*
 * Counts time in sixtieths of a second and waits on that count, through whichever clock is
 * installed. The free functions reach it by tickClock(), which loads an atomic pointer and falls
 * back to the host clock when it is null. The pointer is not owned, so an installed clock must
 * outlive its use.
 */
#include "platform/ui/TickClock.h"

#include <chrono>
#include <thread>

namespace lumetra::ui {

namespace {

int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<TickClock*> installed{nullptr};

} // namespace

HostTickClock::HostTickClock() : startNs_(steadyNs()) {}

uint32_t HostTickClock::ticks() const { return uint32_t((steadyNs() - startNs_) * 60 / 1'000'000'000); }

void HostTickClock::sleepUntil(uint32_t tick)
{
    for (;;) {
        const int32_t left = int32_t(tick - ticks()); // wraps like the counter
        if (left <= 0)
            return;
        // Rounded down to whole microseconds (one tick gives 16666), so a sleep can end just
        // short; the loop then checks again.
        std::this_thread::sleep_for(std::chrono::microseconds(int64_t(left) * 1'000'000 / 60));
    }
}

void VirtualTickClock::sleepUntil(uint32_t tick)
{
    uint32_t now = ticks_.load(std::memory_order_acquire);
    // A failed exchange reloads `now`, so if another thread has already passed `tick` the loop
    // ends without turning the clock back.
    while (int32_t(tick - now) > 0 && !ticks_.compare_exchange_weak(now, tick, std::memory_order_acq_rel)) {
    }
}

HostTickClock& hostTickClock()
{
    static HostTickClock* host = new HostTickClock; // never destroyed: other threads may still read it at exit
    return *host;
}

TickClock& tickClock()
{
    TickClock* set = installed.load(std::memory_order_acquire);
    return set ? *set : hostTickClock();
}

void setTickClock(TickClock* clock) { installed.store(clock, std::memory_order_release); }

uint32_t TickCount() { return tickClock().ticks(); }

int32_t getMilliseconds() { return ticksToMilliseconds(TickCount()); }

void Delay(uint32_t ticks, uint32_t* finalTicks)
{
    TickClock& clock = tickClock();
    clock.sleepUntil(clock.ticks() + ticks);
    if (finalTicks)
        *finalTicks = clock.ticks();
}

} // namespace lumetra::ui
