#pragma once
// Scheduling of system threads: a policy and a priority per thread, read and applied
// through a replaceable backend. The real backend uses the POSIX scheduling interface;
// the recording backend keeps each thread's scheduling in memory and logs every change,
// so tests can check what a thread was given without privileges.

#include "platform/posix/PosixThread.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace lumetra::posix {

enum class SchedulingPolicy : int32_t {
    timeSharing, // SCHED_OTHER
    roundRobin,  // SCHED_RR
    fifo,        // SCHED_FIFO: real time without a time slice, for time-constrained threads
};

// Priorities are on the scale of the foundation's priority classes: 0 .. 63, 31 being
// the time-sharing default of a new thread.
struct SchedulingParameters {
    SchedulingPolicy policy = SchedulingPolicy::timeSharing;
    int32_t priority = 31;
    // FIFO only: `priority` is the system's own (1 .. 99 on Linux), used as it is, so that a
    // thread can sit exactly at another program's priority (PosixPriorities.h). Round-robin
    // priorities always are the system's.
    bool systemScale = false;

    bool operator==(const SchedulingParameters&) const = default;
};

enum class SchedulingResult : int32_t {
    applied,
    refused, // the system does not allow it to this process (no privilege for real time)
    failed,  // the thread is gone or the parameters are invalid
};

const char* schedulingResultName(SchedulingResult result);

class SchedulerBackend {
public:
    virtual ~SchedulerBackend() = default;
    // The thread's current scheduling; false when it cannot be read.
    virtual bool getScheduling(ThreadHandle thread, SchedulingParameters& parameters) = 0;
    virtual SchedulingResult setScheduling(ThreadHandle thread,
                                           const SchedulingParameters& parameters) = 0;
    // The calling thread's own scheduling. The real backend takes no lock here, so that an
    // audio thread may change its own policy; by default it is setScheduling on itself.
    virtual SchedulingResult setOwnScheduling(const SchedulingParameters& parameters);
};

// Through pthread_getschedparam/pthread_setschedparam. Round-robin priorities are used as
// they are (clamped to the system's range); FIFO priorities 0 .. 63 are spread over the
// system's FIFO range, 63 being its top, unless they are on the system's scale (clamped);
// a FIFO thread reads back on the 0 .. 63 scale; Linux gives time-sharing threads no priority,
// so a time-sharing priority below 31 becomes a nice value (0 -> 10), 31 and above nice 0.
// Raising a thread back to nice 0 may be refused to an unprivileged process, like real time.
class PthreadScheduler final : public SchedulerBackend {
public:
    bool getScheduling(ThreadHandle thread, SchedulingParameters& parameters) override;
    SchedulingResult setScheduling(ThreadHandle thread,
                                   const SchedulingParameters& parameters) override;
    SchedulingResult setOwnScheduling(const SchedulingParameters& parameters) override;
};

// Headless: every thread starts with the default parameters; changes are kept and logged.
class RecordingScheduler final : public SchedulerBackend {
public:
    struct Change {
        ThreadHandle thread;
        SchedulingParameters parameters;
        SchedulingResult result;
    };

    bool getScheduling(ThreadHandle thread, SchedulingParameters& parameters) override;
    SchedulingResult setScheduling(ThreadHandle thread,
                                   const SchedulingParameters& parameters) override;

    // Behave like an unprivileged process: round-robin and FIFO requests are refused.
    void setRefuseRealTime(bool refuse);

    std::vector<Change> changes() const;
    // The thread's parameters as this backend holds them (the default when never set).
    SchedulingParameters parametersOf(ThreadHandle thread) const;

private:
    mutable std::mutex lock_;
    std::map<ThreadHandle, SchedulingParameters> current_;
    std::vector<Change> changes_;
    bool refuseRealTime_ = false;
};

// The system's own view of a live thread, whatever backend is installed: its policy
// (SCHED_OTHER, SCHED_FIFO, SCHED_RR) and its priority on the system's scale (0 for
// time-sharing). False when the thread has ended. For diagnostics and tests.
bool readSystemScheduling(ThreadHandle thread, int& policy, int& priority);

// The process-wide backend: the real one unless a test installed another.
SchedulerBackend& scheduler();
// Installs a backend (null restores the real one). The caller keeps ownership and must
// restore the real backend before destroying its own.
void setScheduler(SchedulerBackend* backend);

} // namespace lumetra::posix
