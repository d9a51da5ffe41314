/*
 * Keeps one entry per registered thread and turns two successive clock readings into a load.
 * updateLoads compares each thread's processor time and the wall time with the baseline stored in
 * its entry, then moves that baseline forward. One lock guards the entries and the choice of
 * clock, and it is taken before a thread's own lock, which getHandle needs.
 */
#include "foundation/threads/FThreadRegistry.h"

#include "foundation/threads/FThread.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>

namespace lumetra {

namespace {

class SystemThreadClock final : public FThreadClock {
public:
    bool cpuTime(posix::ThreadHandle thread, int64_t& nanoseconds) override
    {
        return posix::threadCpuTime(thread, nanoseconds);
    }
    bool wallTime(int64_t& nanoseconds) override
    {
        timespec now{};
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
            return false;
        // Widened before multiplying, so the product is computed in 64 bits; 2 s and 5 ns give
        // 2000000005.
        nanoseconds = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
        return true;
    }
};

SystemThreadClock gSystemClock;
// Published separately from the static in instance, so that find can look without creating the
// registry.
std::atomic<FThreadRegistry*> gRegistry{nullptr};

} // namespace

FThreadRegistry& FThreadRegistry::instance()
{
    // Never destroyed: threads may still leave it while the process ends.
    static FThreadRegistry* const registry = [] {
        auto* made = new FThreadRegistry;
        gRegistry.store(made, std::memory_order_release);
        return made;
    }();
    return *registry;
}

FThreadRegistry* FThreadRegistry::find() { return gRegistry.load(std::memory_order_acquire); }

// Threads still running are forgotten as well; when they leave later, remove simply finds nothing.
void FThreadRegistry::resetForTesting()
{
    FThreadRegistry& registry = instance();
    std::lock_guard<FLock> guard(registry.lock_);
    registry.entries_.clear();
    registry.clock_ = nullptr;
}

int32_t FThreadRegistry::getCount()
{
    std::lock_guard<FLock> guard(lock_);
    return int32_t(entries_.size());
}

FThread* FThreadRegistry::getThread(int32_t index)
{
    std::lock_guard<FLock> guard(lock_);
    // Entries move up when a thread leaves, so an index from an earlier getCount may be past the
    // end by now, unless the caller held getLock across both calls.
    if (index < 0 || index >= int32_t(entries_.size()))
        return nullptr;
    return entries_[size_t(index)].thread;
}

float FThreadRegistry::getLoad(int32_t index)
{
    std::lock_guard<FLock> guard(lock_);
    if (index < 0 || index >= int32_t(entries_.size()))
        return 0.0f;
    return entries_[size_t(index)].load;
}

void FThreadRegistry::updateLoads()
{
    std::lock_guard<FLock> guard(lock_);
    FThreadClock& clock = clock_ ? *clock_ : gSystemClock;
    for (Entry& entry : entries_) {
        const posix::ThreadHandle handle = entry.thread->getHandle();
        if (!handle)
            continue;
        int64_t cpu = 0;
        int64_t wall = 0;
        // A failed read also leaves the baseline alone, so the next good measurement covers the
        // whole longer interval.
        if (!clock.cpuTime(handle, cpu) || !clock.wallTime(wall))
            continue;
        if (entry.measured) {
            const int64_t elapsed = wall - entry.lastWall;
            // Two reads within one clock tick tell nothing: the old load stays.
            if (elapsed <= 0)
                continue;
            // For example, 5 ms of processor time within 20 ms of wall time is a load of 0.25. The
            // two clocks are read one after the other, so the quotient may stray slightly outside
            // the range and is clamped.
            const double share = double(cpu - entry.lastCpu) / double(elapsed);
            entry.load = float(std::clamp(share, 0.0, 1.0));
        } else {
            entry.load = 0.0f;
            // The first reading has nothing to be compared with and only sets the baseline.
            entry.measured = true;
        }
        entry.lastCpu = cpu;
        entry.lastWall = wall;
    }
}

void FThreadRegistry::add(FThread* thread)
{
    if (!thread)
        return;
    std::lock_guard<FLock> guard(lock_);
    for (const Entry& entry : entries_)
        if (entry.thread == thread)
            return;
    // The new entry starts unmeasured, so its load stays 0 until the second successful
    // measurement.
    entries_.push_back(Entry{thread});
}

void FThreadRegistry::remove(FThread* thread)
{
    std::lock_guard<FLock> guard(lock_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [thread](const Entry& entry) { return entry.thread == thread; }),
                   entries_.end());
}

void FThreadRegistry::setClock(FThreadClock* clock)
{
    std::lock_guard<FLock> guard(lock_);
    clock_ = clock;
}

} // namespace lumetra
