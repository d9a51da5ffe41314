#pragma once
// Marks the code that runs on an audio thread's block path, where nothing may allocate,
// lock, log or wait. Allocators and locks call `realTimeViolation` when they are entered
// inside a marked section; the handler (by default an abort in debug builds, a count in
// release builds) lets test binaries count instead.

#include <cstdint>

namespace lumetra {

// True while the calling thread is inside a RealTimeSection.
bool inRealTimeSection();

// Entered on the first line of a block callback; sections nest.
class RealTimeSection {
public:
    RealTimeSection();
    ~RealTimeSection();
    RealTimeSection(const RealTimeSection&) = delete;
    RealTimeSection& operator=(const RealTimeSection&) = delete;
};

// Leaves the real-time state for a stretch that may block by design (a test's own
// bookkeeping, a hand-over that is allowed to wait); restores it afterwards.
class RealTimeExemption {
public:
    RealTimeExemption();
    ~RealTimeExemption();
    RealTimeExemption(const RealTimeExemption&) = delete;
    RealTimeExemption& operator=(const RealTimeExemption&) = delete;

private:
    int32_t saved_;
};

using RealTimeViolationHandler = void (*)(const char* what);
// Reports that `what` (an allocation, a lock) happened inside a real-time section, when
// the caller is inside one; a no-op otherwise.
void realTimeCheck(const char* what);
// Installs a handler (null restores the default); answers the previous one.
RealTimeViolationHandler setRealTimeViolationHandler(RealTimeViolationHandler handler);
// Violations reported since the process started (or the last reset).
uint64_t realTimeViolationCount();
void resetRealTimeViolationCount();

} // namespace lumetra
