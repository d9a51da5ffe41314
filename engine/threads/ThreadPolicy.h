#pragma once
// Scheduling policies of the engine's threads, over the platform scheduler.
//
// A policy record holds what a thread was given so that it can be put back later: a
// time-constraint record (real time: FIFO scheduling at the top priority, with the period,
// computation and constraint kept beside it), a precedence or extended record (the
// thread's time-sharing flag and its importance, which is its priority relative to the
// default 31), or nothing known. A time-sharing flag of 0 (a fixed priority) is
// round-robin scheduling at 31 + importance, so that a saved round-robin thread comes
// back as one; with the flag set the thread is time-sharing at that priority (a nice
// value below 31).
//
// Beside an audio server (JACK) every policy set here is mapped to FIFO one below the server's
// client priority, on the system's scale (platform/posix/PosixPriorities.h): these threads
// render audio, and the server's own threads must preempt them.
//
// Host time is nanoseconds on this platform, so periods need no conversion. A refusal by
// the system (no real-time privilege) leaves the thread as it was; the call answers 0, the
// refusal is counted and reported once on stderr, and nobody retries.

#include "platform/posix/PosixThread.h"

#include <cstdint>

namespace lumetra {

constexpr uint32_t kPolicyExtended = 1;
constexpr uint32_t kPolicyTimeConstraint = 2;
constexpr uint32_t kPolicyPrecedence = 3;
constexpr uint32_t kPolicyNothing = 0x6e6f7065; // 'nope'
constexpr int32_t kPolicyOk = 0x74706f6b;        // 'tpok'
constexpr int32_t kPolicyIsTimeConstraint = 0x74637374; // 'tcst'

// Callers provide at least 64 bytes; the first five words are used.
struct ThreadPolicyRecord {
    uint32_t kind = kPolicyNothing;
    uint32_t values[4] = {1, 1, 0, 0};
    uint32_t spare[11] = {};
};
static_assert(sizeof(ThreadPolicyRecord) == 64);

constexpr int32_t kPolicyMinPeriodNs = 100000;
constexpr int32_t kPolicyMaxPeriodNs = 8000000;

// Without a record: a time-constraint policy of that period (100000 .. 8000000 ns).
// With one: kind 2 sets its time constraint; kinds 1 and 3 set the time-sharing flag and
// importance + `period` (an importance offset here); others fail. Thread null: the
// calling thread. 'tpok' or 0.
int32_t setThreadPolicy(posix::ThreadHandle thread, const ThreadPolicyRecord* record, int32_t period);
// Fills the record: 'tcst' for a time-constraint policy, otherwise the negative encoding
// -(flag x 65536 + 0x40000000 + (importance & 0xFFFF)); 0 and nothing filled when `size`
// is below 64 or the thread cannot be read.
int32_t saveThreadPolicy(posix::ThreadHandle thread, ThreadPolicyRecord* record, int32_t size);
// The same for the calling thread; a time-constraint policy answers the audio priority
// level + 1.
int32_t saveCallingThreadPolicy(ThreadPolicyRecord* record);
// The calling thread follows the record, or without one the audio priority level:
// 0 and 1 round-robin at 40 or 47 + offset, 2 a time constraint of a quarter block
// period, 3 one of 100000/95000/95000 ns. 'tpok' or 0.
int32_t applyAudioThreadPolicy(const ThreadPolicyRecord* record, int32_t offset);
// The audio priority level's policy for `thread` (as applyAudioThreadPolicy without a record
// gives the caller). 'tpok' or 0.
int32_t applyAudioLevelPolicy(posix::ThreadHandle thread, int32_t offset);
// A policy worked out before a thread's stream starts, so that the thread can take it
// later on its block path: applying it takes no lock and allocates nothing. A time
// constraint is entered in the table of kept constraints when it is prepared.
struct PreparedPolicy {
    bool valid = false;
    int32_t policy = 0; // a posix::SchedulingPolicy
    int32_t priority = 31;
};
// As setThreadPolicy would set it for `thread` (null: the caller); invalid when the record's
// kind or the period is refused.
PreparedPolicy prepareThreadPolicy(posix::ThreadHandle thread, const ThreadPolicyRecord* record, int32_t period);
// The calling thread takes a prepared policy. 'tpok' or 0 (invalid, or refused: counted,
// not reported on stderr).
int32_t applyPreparedPolicy(const PreparedPolicy& policy);

// Gives up the processor so that another thread may run (the wait is not kept: the
// system decides).
void yieldToThread(posix::ThreadHandle thread, int32_t milliseconds);

// Refusals by the system since the start (or the last reset).
int32_t threadPolicyRefusals();
// Tests: forget the refusals and the time constraints kept for threads.
void resetThreadPolicies();
// The block period the level-2 policy takes a quarter of; 0 reads the driver's.
void setPolicyBlockPeriodNs(int32_t period);

} // namespace lumetra
