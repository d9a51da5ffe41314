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

// A bounded spin for another thread to leave a block, pass or step it is inside, measured on
// the steady clock (tests do not steer it): `more()` yields the processor and answers
// whether time is left. Such a stretch ends well within the default bound.
class SpinBound {
public:
    static constexpr int32_t kDefaultMs = 3000;
    explicit SpinBound(int32_t limitMs = kDefaultMs);
    bool more();

private:
    int64_t untilNs_;
};

// The host time in whole seconds; tests replace the clock (null restores it).
using EngineSecondsClock = int64_t (*)();
int64_t engineHostSeconds();
void setEngineSecondsClock(EngineSecondsClock clock);

} // namespace lumetra
