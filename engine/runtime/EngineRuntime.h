#pragma once
// The engine's small runtime beside its allocator: a count of live engine records (a leak
// check) and bounded waits measured in whole seconds of host time.

#include <cstdint>

namespace lumetra {

// Every engine record's constructor and destructor report here.
void recordCreated();
void recordDestroyed();
int32_t liveRecords();

// A bounded wait: starts a deadline `seconds` whole seconds of host time ahead.
void startDeadline(int32_t seconds);
// True once the host time in whole seconds reaches the deadline, or after 1,000,000
// checks that found the second unchanged (a stopped clock cannot hold a wait forever).
bool deadlinePassed();

// A bounded spin on the steady clock (tests do not steer it): `more()` yields the processor
// and answers whether time is left. For a test's or a diagnostic's wait only: a wait for
// another thread to leave work it is inside is an OtherThreadWait.
class SpinBound {
public:
    static constexpr int32_t kDefaultMs = 3000;
    explicit SpinBound(int32_t limitMs = kDefaultMs);
    bool more();

private:
    int64_t untilNs_;
};

// A wait for another thread to leave a stretch of work it is inside (a block, a pass, a
// housekeeping step) that itself never waits for the waiter. It has no bound: going ahead
// while that thread is still inside would change what it still reads. `pause()` yields the
// processor, and once the wait has lasted a millisecond sleeps briefly between looks.
class OtherThreadWait {
public:
    OtherThreadWait();
    void pause();

private:
    int64_t sinceNs_;
    bool sleeping_ = false;
};

// The host time in whole seconds; tests replace the clock (null restores it).
using EngineSecondsClock = int64_t (*)();
int64_t engineHostSeconds();
void setEngineSecondsClock(EngineSecondsClock clock);

} // namespace lumetra
