/*
 * Wraps a track's locks in scoped holds and, in debug builds, keeps a per-thread count of open
 * playback holds that an outer hold checks before it takes its own lock.
 */
#include "midi/tracks/MidiTrackLocks.h"

#include <atomic>

namespace lumetra {

namespace {
std::atomic<int32_t> violations{0};
#ifndef NDEBUG
thread_local int32_t depth = 0;
#endif
} // namespace

int32_t MidiLockOrder::getViolations() { return violations.load(std::memory_order_relaxed); }
void MidiLockOrder::resetViolations() { violations.store(0, std::memory_order_relaxed); }

int32_t MidiLockOrder::playbackDepth()
{
#ifndef NDEBUG
    return depth;
#else
    return 0;
#endif
}

PlaybackHold::PlaybackHold(FLock& lock) : lock_(lock)
{
    lock_.lock();
#ifndef NDEBUG
    ++depth;
#endif
}

PlaybackHold::~PlaybackHold()
{
#ifndef NDEBUG
    --depth;
#endif
    lock_.unlock();
}

OuterHold::OuterHold(FLock* lock) : lock_(lock)
{
#ifndef NDEBUG
    if (depth > 0)
        violations.fetch_add(1, std::memory_order_relaxed);
#endif
    // The order check above also runs for a null lock; only the locking is skipped.
    if (lock_)
        lock_->lock();
}

OuterHold::~OuterHold()
{
    if (lock_)
        lock_->unlock();
}

} // namespace lumetra
