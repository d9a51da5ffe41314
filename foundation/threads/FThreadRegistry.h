#pragma once
// The process-wide list of running threads with each one's last measured share of one
// processor, for the threads panel. Every FThread enters it when it starts and leaves it
// before it is joined, so no clock of a finished thread is read. Created on first use and
// never destroyed; tests reset it.

#include "foundation/threads/FLock.h"
#include "platform/posix/PosixThread.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FThread;

// Where the loads come from; tests replace it.
class FThreadClock {
public:
    virtual ~FThreadClock() = default;
    // The thread's processor time so far in nanoseconds; false when it cannot be read.
    virtual bool cpuTime(posix::ThreadHandle thread, int64_t& nanoseconds) = 0;
    // A monotonic wall time in nanoseconds; false when it cannot be read.
    virtual bool wallTime(int64_t& nanoseconds) = 0;
};

class FThreadRegistry {
public:
    // The registry, made on first use.
    static FThreadRegistry& instance();
    // The registry when it was made, else null (the panel shows nothing then).
    static FThreadRegistry* find();
    // Empties the registry and puts the system clock back (tests).
    static void resetForTesting();

    // Guards the entries and their loads; recursive, so a reader may hold it across calls.
    FLock& getLock() { return lock_; }

    int32_t getCount();
    // The entry's thread, or null.
    FThread* getThread(int32_t index);
    // The entry's load (0 … 1), 0 when there is no entry.
    float getLoad(int32_t index);
    // Measures every started thread: load := Δcpu / Δwall since its last measurement,
    // clamped to 0 … 1; 0 on its first. A failing read keeps the old load.
    void updateLoads();

    // A thread enters once; a second add changes nothing. Removing an absent thread too.
    void add(FThread* thread);
    void remove(FThread* thread);

    // Not owned; null puts the system clock back.
    void setClock(FThreadClock* clock);

private:
    FThreadRegistry() = default;

    struct Entry {
        FThread* thread = nullptr;
        float load = 0.0f;
        bool measured = false;
        int64_t lastCpu = 0;
        int64_t lastWall = 0;
    };

    FLock lock_{"FThreadRegistry"};
    std::vector<Entry> entries_;
    FThreadClock* clock_ = nullptr;
};

} // namespace lumetra
