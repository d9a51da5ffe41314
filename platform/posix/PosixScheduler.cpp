/*
 * Turns a policy and a priority into system scheduler settings and back, through whichever backend
 * scheduler() answers at the time. The real backend reaches a thread by its record, holding
 * liveLock while it uses the handle, and shares applyScheduling with the path on which a thread
 * changes itself. The recording backend touches no system thread: it judges a request, keeps it if
 * accepted and logs it either way. Replacing the backend swaps one atomic pointer.
 */
#include "platform/posix/PosixScheduler.h"

#include "platform/posix/PosixThreadRecord.h"

#include <sched.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace lumetra::posix {

namespace {

constexpr int32_t kDefaultPriority = 31;
constexpr int kLowestNice = 10; // what time-sharing priority 0 maps to

// Integer division drops the fraction: priority 20 gives (31 - 20) * 10 / 31 = 3. Negative
// priorities count as 0, nice 10.
int niceForPriority(int32_t priority)
{
    if (priority >= kDefaultPriority)
        return 0;
    return (kDefaultPriority - std::max(priority, 0)) * kLowestNice / kDefaultPriority;
}

// Inverse of niceForPriority only up to rounding: priority 20 became nice 3, which reads back as
// 31 - 93 / 10 = 22. Nice values past 10 stop at 0.
int32_t priorityForNice(int nice)
{
    if (nice <= 0)
        return kDefaultPriority;
    return std::max(0, kDefaultPriority - nice * kDefaultPriority / kLowestNice);
}

constexpr int32_t kTopPriority = 63;

// On a system range of 1 to 99, priority 31 lands on 1 + 98 * 31 / 63 = 49. The product comes
// first because 31 / 63 alone would truncate to 0.
int fifoForPriority(int32_t priority)
{
    const int low = sched_get_priority_min(SCHED_FIFO);
    const int high = sched_get_priority_max(SCHED_FIFO);
    return low + (high - low) * std::clamp(priority, 0, kTopPriority) / kTopPriority;
}

// Rounds down again: 49 reads back as 48 * 63 / 98 = 30, not the 31 that produced it, so don't
// expect the exact value that was set.
int32_t priorityForFifo(int value)
{
    const int low = sched_get_priority_min(SCHED_FIFO);
    const int high = sched_get_priority_max(SCHED_FIFO);
    if (high <= low)
        return kTopPriority;
    return std::clamp((value - low) * kTopPriority / (high - low), 0, kTopPriority);
}

// Takes error numbers from two sources: the pthread calls return theirs, setpriority leaves it in
// errno. Linux reports a nice value lowered without privilege as EACCES, hence both codes.
SchedulingResult resultForError(int error)
{
    return (error == EPERM || error == EACCES) ? SchedulingResult::refused
                                               : SchedulingResult::failed;
}

std::atomic<SchedulerBackend*> installed{nullptr};

} // namespace

const char* schedulingResultName(SchedulingResult result)
{
    switch (result) {
    case SchedulingResult::applied: return "applied";
    case SchedulingResult::refused: return "refused";
    case SchedulingResult::failed: return "failed";
    }
    return "unknown";
}

bool PthreadScheduler::getScheduling(ThreadHandle thread, SchedulingParameters& parameters)
{
    // Held to the end, so that the alive check and the use of the pthread handle are one step; the
    // handle of an ended thread must not reach the pthread calls.
    std::lock_guard<std::mutex> guard(thread->liveLock);
    if (!thread->alive)
        return false;
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(thread->thread, &policy, &param) != 0)
        return false;
    if (policy == SCHED_RR) {
        parameters.policy = SchedulingPolicy::roundRobin;
        parameters.priority = param.sched_priority;
        return true;
    }
    if (policy == SCHED_FIFO) {
        parameters.policy = SchedulingPolicy::fifo;
        parameters.priority = priorityForFifo(param.sched_priority);
        return true;
    }
    // -1 is also a genuine nice value, so errno is cleared first and decides whether the call
    // failed.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread->kernelId.load()));
    if (nice == -1 && errno != 0)
        return false;
    parameters.policy = SchedulingPolicy::timeSharing;
    parameters.priority = priorityForNice(nice);
    return true;
}

namespace {

// Takes no lock, so the caller must ensure that the thread lives: setScheduling holds its
// liveLock, setOwnScheduling runs on the thread itself.
SchedulingResult applyScheduling(pthread_t thread, pid_t kernelId, const SchedulingParameters& parameters)
{
    int policy = 0;
    sched_param param{};
    if (int error = pthread_getschedparam(thread, &policy, &param))
        return resultForError(error);

    if (parameters.policy == SchedulingPolicy::roundRobin) {
        // Only the priority field changes; the rest of what was read is kept.
        param.sched_priority = std::clamp(parameters.priority, sched_get_priority_min(SCHED_RR),
                                          sched_get_priority_max(SCHED_RR));
        if (int error = pthread_setschedparam(thread, SCHED_RR, &param))
            return resultForError(error);
        return SchedulingResult::applied;
    }

    if (parameters.policy == SchedulingPolicy::fifo) {
        param.sched_priority = parameters.systemScale
                                   ? std::clamp(parameters.priority, sched_get_priority_min(SCHED_FIFO),
                                                sched_get_priority_max(SCHED_FIFO))
                                   : fifoForPriority(parameters.priority);
        if (int error = pthread_setschedparam(thread, SCHED_FIFO, &param))
            return resultForError(error);
        return SchedulingResult::applied;
    }

    // Nice has effect only under time sharing, so the policy changes first, and SCHED_OTHER
    // accepts no priority but 0. If the nice value is then refused, the thread stays time-sharing.
    if (policy != SCHED_OTHER) {
        param.sched_priority = 0;
        if (int error = pthread_setschedparam(thread, SCHED_OTHER, &param))
            return resultForError(error);
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(kernelId),
                    niceForPriority(parameters.priority)) != 0)
        return resultForError(errno);
    return SchedulingResult::applied;
}

} // namespace

SchedulingResult PthreadScheduler::setScheduling(ThreadHandle thread,
                                                 const SchedulingParameters& parameters)
{
    std::lock_guard<std::mutex> guard(thread->liveLock);
    if (!thread->alive)
        return SchedulingResult::failed;
    return applyScheduling(thread->thread, static_cast<pid_t>(thread->kernelId.load()), parameters);
}

SchedulingResult PthreadScheduler::setOwnScheduling(const SchedulingParameters& parameters)
{
    // The calling thread is alive: no record to lock.
    return applyScheduling(pthread_self(), static_cast<pid_t>(gettid()), parameters);
}

// Goes through the virtual setScheduling, so the recording backend, which overrides only that,
// logs a thread's own changes too.
SchedulingResult SchedulerBackend::setOwnScheduling(const SchedulingParameters& parameters)
{
    return setScheduling(currentThread(), parameters);
}

bool RecordingScheduler::getScheduling(ThreadHandle thread, SchedulingParameters& parameters)
{
    // No lock here: parametersOf takes lock_, which is not recursive.
    parameters = parametersOf(thread);
    return true;
}

SchedulingResult RecordingScheduler::setScheduling(ThreadHandle thread,
                                                   const SchedulingParameters& parameters)
{
    std::lock_guard<std::mutex> guard(lock_);
    SchedulingResult result = SchedulingResult::applied;
    // The flag counts only with FIFO: priority 80 passes there when marked as the system's and
    // fails otherwise. Out of range is a failure here, where the real backend clamps, and it is
    // tested before refusal.
    const bool system = parameters.systemScale && parameters.policy == SchedulingPolicy::fifo;
    if (system ? parameters.priority < 1 || parameters.priority > 99
               : parameters.priority < 0 || parameters.priority > 63)
        result = SchedulingResult::failed;
    else if (refuseRealTime_ && parameters.policy != SchedulingPolicy::timeSharing)
        result = SchedulingResult::refused;
    if (result == SchedulingResult::applied)
        current_[thread] = parameters;
    // Logged whatever the outcome; a refused or failed request leaves current_ as it was.
    changes_.push_back({thread, parameters, result});
    return result;
}

void RecordingScheduler::setRefuseRealTime(bool refuse)
{
    std::lock_guard<std::mutex> guard(lock_);
    refuseRealTime_ = refuse;
}

std::vector<RecordingScheduler::Change> RecordingScheduler::changes() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return changes_;
}

SchedulingParameters RecordingScheduler::parametersOf(ThreadHandle thread) const
{
    std::lock_guard<std::mutex> guard(lock_);
    auto found = current_.find(thread);
    return found == current_.end() ? SchedulingParameters{} : found->second;
}

bool readSystemScheduling(ThreadHandle thread, int& policy, int& priority)
{
    if (!thread)
        return false;
    std::lock_guard<std::mutex> guard(thread->liveLock);
    if (!thread->alive)
        return false;
    sched_param param{};
    if (pthread_getschedparam(thread->thread, &policy, &param) != 0)
        return false;
    priority = param.sched_priority;
    return true;
}

// The real backend is made on first use and outlives static destruction, so a thread still running
// at exit can call it. A caller that keeps the reference does not follow a later setScheduler.
SchedulerBackend& scheduler()
{
    static PthreadScheduler* real = new PthreadScheduler; // never destroyed
    SchedulerBackend* backend = installed.load();
    return backend ? *backend : *real;
}

void setScheduler(SchedulerBackend* backend)
{
    installed.store(backend);
}

} // namespace lumetra::posix
