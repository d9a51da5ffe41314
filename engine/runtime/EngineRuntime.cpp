/*
 * Provides a live-record counter, a replaceable seconds clock and three ways to bound or pace a
 * wait. The deadline functions use the seconds clock and per-thread state, so startDeadline must
 * run first on the thread that polls; the two wait classes use the steady clock.
 */
#include "engine/runtime/EngineRuntime.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace lumetra {

namespace {
std::atomic<int32_t> gLiveRecords{0};
// Null selects the system's monotonic clock.
std::atomic<EngineSecondsClock> gClock{nullptr};

// Bounded waits run on one non-audio thread at a time (the disk and housekeeping waits
// are serialised by their callers), so the state is per thread.
struct DeadlineState {
    int64_t deadline = 0;
    int64_t lastSecond = 0;
    int32_t spins = 0;
};
thread_local DeadlineState tDeadline;

constexpr int32_t kSpinLimit = 1000000;
} // namespace

void recordCreated() { gLiveRecords.fetch_add(1, std::memory_order_relaxed); }
void recordDestroyed() { gLiveRecords.fetch_sub(1, std::memory_order_relaxed); }
int32_t liveRecords() { return gLiveRecords.load(std::memory_order_relaxed); }

int64_t engineHostSeconds()
{
    if (EngineSecondsClock clock = gClock.load(std::memory_order_relaxed))
        return clock();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec);
}

void setEngineSecondsClock(EngineSecondsClock clock) { gClock.store(clock, std::memory_order_relaxed); }

void startDeadline(int32_t seconds)
{
    tDeadline.lastSecond = engineHostSeconds();
    // Whole seconds: a 2-second deadline set at 100.9 ends at 102, after about 1.1 seconds.
    tDeadline.deadline = tDeadline.lastSecond + seconds;
    tDeadline.spins = 0;
}

bool deadlinePassed()
{
    const int64_t now = engineHostSeconds();
    if (now >= tDeadline.deadline)
        return true;
    // Ends the wait even if the clock stands still: a million polls within one second count as
    // passed.
    if (now == tDeadline.lastSecond)
        return ++tDeadline.spins >= kSpinLimit;
    tDeadline.lastSecond = now;
    tDeadline.spins = 0;
    return false;
}

namespace {
int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SpinBound::SpinBound(int32_t limitMs) : untilNs_(steadyNanoseconds() + int64_t(limitMs) * 1000000) {}

bool SpinBound::more()
{
    // Yields before checking, so even an expired bound gives other threads a turn.
    std::this_thread::yield();
    return steadyNanoseconds() < untilNs_;
}

OtherThreadWait::OtherThreadWait() : sinceNs_(steadyNanoseconds()) {}

void OtherThreadWait::pause()
{
    if (!sleeping_) {
        std::this_thread::yield();
        // After a millisecond of yielding, later calls sleep instead. The flag is not reset, so
        // each wait needs a new object.
        sleeping_ = steadyNanoseconds() - sinceNs_ > 1000000;
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

} // namespace lumetra
