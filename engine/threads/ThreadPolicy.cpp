/*
 * Turns policy records, block periods and the engine's audio priority level into scheduling
 * parameters and hands them to the platform scheduler. Setting runs from a public call through
 * setFromRecord or applyAudioLevelPolicy down to apply; saving runs the other way, from the
 * scheduler's answer to a record. Both directions share a table of time constraints, keyed by
 * thread handle and guarded by its own mutex. A policy can also be prepared ahead and taken later
 * by the thread it is for, in which case its table entry is made at preparation.
 */
#include "engine/threads/ThreadPolicy.h"

#include "engine/bsio/BsioHost.h"
#include "engine/threads/EngineThreads.h"
#include "platform/posix/PosixPriorities.h"
#include "platform/posix/PosixScheduler.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

namespace lumetra {

namespace {

constexpr int32_t kDefaultPriority = 31;
constexpr int32_t kTopPriority = 63;

struct TimeConstraint {
    uint32_t values[4];
};

// The time constraints given to threads, which the scheduler itself cannot hold. Touched
// only when a policy is set or saved, never per block.
std::mutex gConstraintLock;
// Callers hold gConstraintLock for as long as they use the returned reference; the map has no
// protection of its own.
std::map<posix::ThreadHandle, TimeConstraint>& constraints()
{
    // Left undestroyed, the table stays valid for a thread that still runs while the process's
    // static objects are torn down.
    static auto* table = new std::map<posix::ThreadHandle, TimeConstraint>; // never destroyed
    return *table;
}

std::atomic<int32_t> gRefusals{0};
std::atomic<bool> gRefusalReported{false};
std::atomic<int32_t> gBlockPeriod{0};

posix::ThreadHandle threadOrCaller(posix::ThreadHandle thread)
{
    return thread ? thread : posix::currentThread();
}

// Only a refused result is counted, and only an applied one answers true.
bool counted(posix::SchedulingResult result)
{
    if (result == posix::SchedulingResult::refused) {
        gRefusals.fetch_add(1, std::memory_order_relaxed);
        // exchange returns the old value, so when two threads are refused at the same moment just
        // one of them finds false and prints. resetThreadPolicies leaves this flag up.
        if (!gRefusalReported.exchange(true))
            std::fprintf(stderr, "Lumetra: real-time scheduling was refused (no rtprio permission); "
                                 "engine threads keep time-sharing\n");
    }
    return result == posix::SchedulingResult::applied;
}

// Every policy here is one of a thread that renders audio: beside an audio server it takes
// the place just below the server's client priority instead (PosixPriorities.h).
posix::SchedulingParameters besideServer(const posix::SchedulingParameters& parameters)
{
    return posix::scheduleFor(posix::ThreadRole::audio, parameters);
}

// The server mapping and the refusal count both happen here, so a setter that called the scheduler
// directly would lose them.
bool apply(posix::ThreadHandle thread, const posix::SchedulingParameters& parameters)
{
    if (!thread)
        return false;
    return counted(posix::scheduler().setScheduling(thread, besideServer(parameters)));
}

posix::SchedulingParameters sharedParameters(uint32_t timeSharing, int32_t importance)
{
    // An importance of 9 gives 31 + 9 = 40; an importance of 40 would give 71 and is held to 63,
    // and -40 would give -9 and is held to 0.
    const int32_t priority = std::clamp(kDefaultPriority + importance, 0, kTopPriority);
    return {timeSharing ? posix::SchedulingPolicy::timeSharing : posix::SchedulingPolicy::roundRobin, priority};
}

bool setTimeConstraint(posix::ThreadHandle thread, uint32_t period, uint32_t computation, uint32_t constraint,
                       uint32_t preemptible)
{
    // The table is written after the scheduler has accepted, so a refusal leaves the thread's
    // earlier entry as it was. The lock is not held during the scheduler call.
    if (!apply(thread, {posix::SchedulingPolicy::fifo, kTopPriority}))
        return false;
    std::lock_guard<std::mutex> guard(gConstraintLock);
    constraints()[thread] = {{period, computation, constraint, preemptible}};
    return true;
}

// Setters of other policies call this once they have succeeded. An entry left behind would be
// reported by save if the thread were later found under FIFO. Erasing a thread without an entry
// does nothing.
void forgetTimeConstraint(posix::ThreadHandle thread)
{
    std::lock_guard<std::mutex> guard(gConstraintLock);
    constraints().erase(thread);
}

// Kinds 1 and 3: a fixed priority is round-robin, a time-shared one is time-sharing.
bool setShared(posix::ThreadHandle thread, uint32_t timeSharing, int32_t importance)
{
    if (!apply(thread, sharedParameters(timeSharing, importance)))
        return false;
    forgetTimeConstraint(thread);
    return true;
}

bool setRoundRobin(posix::ThreadHandle thread, int32_t priority)
{
    // The caller passes an absolute priority here, not an importance: 47 with an offset of 20
    // would be 67 and is held to 63.
    if (!apply(thread, {posix::SchedulingPolicy::roundRobin, std::clamp(priority, 0, kTopPriority)}))
        return false;
    forgetTimeConstraint(thread);
    return true;
}

bool setFromRecord(posix::ThreadHandle thread, const ThreadPolicyRecord& record, int32_t offset)
{
    // The offset shifts kinds 1 and 3; a time constraint ignores it. A kPolicyNothing record ends
    // in the default case, so the thread keeps the policy it has.
    switch (record.kind) {
    case kPolicyTimeConstraint:
        return setTimeConstraint(thread, record.values[0], record.values[1], record.values[2], record.values[3]);
    case kPolicyExtended:
    case kPolicyPrecedence:
        return setShared(thread, record.values[0], int32_t(record.values[1]) + offset);
    default:
        return false;
    }
}

int32_t blockPeriodNs()
{
    // A nonzero period from setPolicyBlockPeriodNs wins over the driver's values.
    if (int32_t period = gBlockPeriod.load(std::memory_order_relaxed))
        return period;
    const BsioHost& host = bsioHost();
    const double rate = host.sampleRate();
    if (rate <= 0 || host.blockSize() <= 0)
        return 0;
    // 256 frames at 48000 Hz give 5333333 ns, the fraction being cut off. The checks above keep a
    // zero rate out of the division.
    return int32_t(1e9 * host.blockSize() / rate);
}

int32_t save(posix::ThreadHandle thread, ThreadPolicyRecord* record, int32_t size, bool* timeConstraint)
{
    *timeConstraint = false;
    if (!record || size < int32_t(sizeof(ThreadPolicyRecord)) || !thread)
        return 0;
    posix::SchedulingParameters current;
    if (!posix::scheduler().getScheduling(thread, current))
        return 0;
    *record = ThreadPolicyRecord{};
    if (current.policy == posix::SchedulingPolicy::fifo) {
        record->kind = kPolicyTimeConstraint;
        std::lock_guard<std::mutex> guard(gConstraintLock);
        auto found = constraints().find(thread);
        // A FIFO thread that has no table entry still answers as a time constraint, with zero
        // times and the preemptible word set to 1. The values are copied out under the lock.
        const TimeConstraint kept = found != constraints().end() ? found->second : TimeConstraint{{0, 0, 0, 1}};
        std::copy(std::begin(kept.values), std::end(kept.values), record->values);
        *timeConstraint = true;
        return kPolicyIsTimeConstraint;
    }
    // A time-sharing thread at exactly 31 matches neither branch below and keeps these two values
    // with kind kPolicyNothing.
    uint32_t timeSharing = 1;
    uint32_t importance = 1;
    record->kind = kPolicyNothing;
    if (current.policy == posix::SchedulingPolicy::roundRobin) {
        timeSharing = 0;
        // A priority below 31 wraps in the unsigned word: 26 is stored as 0xFFFFFFFB, which
        // setFromRecord casts back to -5.
        importance = uint32_t(current.priority - kDefaultPriority);
        record->kind = kPolicyExtended;
    } else if (current.priority != kDefaultPriority) {
        importance = uint32_t(current.priority - kDefaultPriority);
        record->kind = kPolicyPrecedence;
    }
    record->values[0] = timeSharing;
    record->values[1] = importance;
    // The mask keeps a negative importance from spilling into the flag's bit. Round-robin at 40
    // has flag 0 and importance 9, so the answer is -(0x40000000 + 9) = -1073741833. The result is
    // below zero for either flag, which sets it apart from 0 for failure.
    return -int32_t(timeSharing * 65536u + 0x40000000u + (importance & 0xFFFFu));
}

} // namespace

int32_t setThreadPolicy(posix::ThreadHandle thread, const ThreadPolicyRecord* record, int32_t period)
{
    thread = threadOrCaller(thread);
    if (record)
        return setFromRecord(thread, *record, period) ? kPolicyOk : 0;
    // The range applies without a record only, since with one this argument is an offset and may
    // be negative or zero. It also keeps negative values away from the unsigned cast below.
    if (period < kPolicyMinPeriodNs || period > kPolicyMaxPeriodNs)
        return 0;
    const uint32_t h = uint32_t(period);
    return setTimeConstraint(thread, h, h, h, 1) ? kPolicyOk : 0;
}

// Follows the same choices as setThreadPolicy but changes no scheduling: the parameters come back
// in the result, which stays invalid if no case below calls take.
PreparedPolicy prepareThreadPolicy(posix::ThreadHandle thread, const ThreadPolicyRecord* record, int32_t period)
{
    thread = threadOrCaller(thread);
    PreparedPolicy prepared;
    auto take = [&](const posix::SchedulingParameters& parameters) {
        prepared.policy = int32_t(parameters.policy);
        prepared.priority = parameters.priority;
        prepared.valid = true;
    };
    // Map insertion may allocate and needs the lock, so it is done here and not in
    // applyPreparedPolicy. A null thread has already been replaced by the caller's handle, so the
    // key names a real thread.
    auto constraint = [&](const uint32_t (&values)[4]) {
        take({posix::SchedulingPolicy::fifo, kTopPriority});
        std::lock_guard<std::mutex> guard(gConstraintLock);
        constraints()[thread] = {{values[0], values[1], values[2], values[3]}};
    };
    if (!record) {
        if (period >= kPolicyMinPeriodNs && period <= kPolicyMaxPeriodNs) {
            const uint32_t h = uint32_t(period);
            constraint({h, h, h, 1});
        }
        return prepared;
    }
    switch (record->kind) {
    case kPolicyTimeConstraint:
        constraint(record->values);
        break;
    case kPolicyExtended:
    case kPolicyPrecedence:
        take(sharedParameters(record->values[0], int32_t(record->values[1]) + period));
        break;
    default:
        break;
    }
    return prepared;
}

// Acts on the calling thread, so a time constraint has to be prepared for that same thread, or its
// table entry belongs to another handle.
int32_t applyPreparedPolicy(const PreparedPolicy& policy)
{
    if (!policy.valid)
        return 0;
    // A refusal is counted but not reported here: the report writes to stderr, which the
    // block path must not.
    // Mapped now rather than when prepared: the server may have come since (the mapping takes
    // no lock).
    const posix::SchedulingResult result =
        posix::scheduler().setOwnScheduling(besideServer({posix::SchedulingPolicy(policy.policy), policy.priority}));
    if (result == posix::SchedulingResult::refused)
        gRefusals.fetch_add(1, std::memory_order_relaxed);
    return result == posix::SchedulingResult::applied ? kPolicyOk : 0;
}

int32_t saveThreadPolicy(posix::ThreadHandle thread, ThreadPolicyRecord* record, int32_t size)
{
    bool timeConstraint = false;
    return save(threadOrCaller(thread), record, size, &timeConstraint);
}

int32_t saveCallingThreadPolicy(ThreadPolicyRecord* record)
{
    bool timeConstraint = false;
    const int32_t result = save(posix::currentThread(), record, int32_t(sizeof(ThreadPolicyRecord)), &timeConstraint);
    // The added 1 keeps level 0 apart from the 0 that means failure: levels 0 to 3 answer 1 to 4.
    // Other policies give a negative number.
    return timeConstraint ? engineThreads().audioPriority() + 1 : result;
}

int32_t applyAudioThreadPolicy(const ThreadPolicyRecord* record, int32_t offset)
{
    posix::ThreadHandle self = posix::currentThread();
    if (record)
        return setFromRecord(self, *record, offset) ? kPolicyOk : 0;
    return applyAudioLevelPolicy(self, offset);
}

// The offset moves levels 0 and 1 only, so level 0 with an offset of 5 asks for 45. A level
// outside 0 to 3 leaves the thread alone and answers 0.
int32_t applyAudioLevelPolicy(posix::ThreadHandle thread, int32_t offset)
{
    if (!thread)
        return 0;
    switch (engineThreads().audioPriority()) {
    case 0:
        // The extended policy's default is time-sharing: round-robin replaces it at once.
        return setRoundRobin(thread, 40 + offset) ? kPolicyOk : 0;
    case 1:
        return setRoundRobin(thread, 47 + offset) ? kPolicyOk : 0;
    case 2: {
        // With 256 frames at 48000 Hz this is 5333333 / 4 = 1333333 ns, used for period,
        // computation and constraint alike.
        const uint32_t quarter = uint32_t(blockPeriodNs() / 4);
        return setTimeConstraint(thread, quarter, quarter, quarter, 1) ? kPolicyOk : 0;
    }
    case 3:
        return setTimeConstraint(thread, 100000, 95000, 95000, 1) ? kPolicyOk : 0;
    default:
        return 0;
    }
}

// Both arguments go unused, because sched_yield takes neither a target thread nor a duration.
void yieldToThread(posix::ThreadHandle, int32_t)
{
    sched_yield();
}

int32_t threadPolicyRefusals() { return gRefusals.load(std::memory_order_relaxed); }

// Also drops a forced block period, so level 2 reads the driver's again. Threads keep the
// scheduling they have; only the records about them go.
void resetThreadPolicies()
{
    gRefusals.store(0, std::memory_order_relaxed);
    gBlockPeriod.store(0, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(gConstraintLock);
    constraints().clear();
}

void setPolicyBlockPeriodNs(int32_t period) { gBlockPeriod.store(period, std::memory_order_relaxed); }

} // namespace lumetra
