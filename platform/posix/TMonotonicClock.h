#pragma once
// The program's one time base: a monotonic clock in nanoseconds of CLOCK_MONOTONIC. The
// transport's timers and reference clock and the MIDI services' host time all read it, so
// a stamp taken by one means the same instant to the others. The system clock is installed
// unless a test installs a manual one; a manual clock also means that the test drives the
// ticks itself, so timers then start no thread.

#include <atomic>
#include <cstdint>
#include <ctime>

namespace lumetra {

class TMonotonicClock {
public:
    virtual ~TMonotonicClock() = default;
    virtual int64_t nanoseconds() const = 0;
    // Whether timers run threads of their own on this clock (and threads may sleep on
    // CLOCK_MONOTONIC to reach one of its times).
    virtual bool drivesTimerThreads() const { return true; }

    // The installed clock; the system clock unless another was installed.
    static TMonotonicClock& current();
    // Installs a clock (not owned; it must outlive its use); null puts the system clock
    // back.
    static void install(TMonotonicClock* clock);

    // CLOCK_MONOTONIC itself, whatever clock is installed: the system clock reads it, and
    // device threads stamp their periods with it (no system call: the kernel maps it in).
    static int64_t systemNanoseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
};

// A clock that moves only when told to (tests).
class TManualClock : public TMonotonicClock {
public:
    int64_t nanoseconds() const override { return now_.load(std::memory_order_relaxed); }
    bool drivesTimerThreads() const override { return false; }
    void setSeconds(double seconds) { now_.store(static_cast<int64_t>(seconds * 1e9), std::memory_order_relaxed); }
    void advanceSeconds(double seconds) { now_.fetch_add(static_cast<int64_t>(seconds * 1e9), std::memory_order_relaxed); }

private:
    std::atomic<int64_t> now_{0};
};

} // namespace lumetra
