#include "transport/TRefClock.h"

#include "foundation/object/FClass.h"

#include <cmath>

namespace lumetra {

namespace {

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

TRefClock::TRefClock(double clockOrigin, double timeOrigin, double rate)
    : clockOrigin_(clockOrigin), timeOrigin_(timeOrigin), rate_(isValidRate(rate) ? rate : 1.0)
{
}

TRefClock::TRefClock(const TRefClock& other) : FThreadShared(other)
{
    const Snapshot values = other.getSnapshot();
    clockOrigin_.store(values.clockOrigin, std::memory_order_relaxed);
    timeOrigin_.store(values.timeOrigin, std::memory_order_relaxed);
    rate_.store(values.rate, std::memory_order_relaxed);
}

bool TRefClock::isValidRate(double rate) { return rate > 0.0 && std::isfinite(rate); }

// The loads of the values are acquires so that the second load of the count cannot move
// before them; a value stored by a writer (a release, after its odd count) thus makes the
// second load see that count or a later one. No fences: the sanitizer does not model them.
TRefClock::Snapshot TRefClock::getSnapshot() const
{
    for (;;) {
        const uint32_t before = sequence_.load(std::memory_order_acquire);
        if ((before & 1u) == 0) {
            Snapshot values;
            values.clockOrigin = clockOrigin_.load(std::memory_order_acquire);
            values.timeOrigin = timeOrigin_.load(std::memory_order_acquire);
            values.rate = rate_.load(std::memory_order_acquire);
            const LineMoves line = line_.load(std::memory_order_acquire);
            const double base = lineBase_.load(std::memory_order_acquire);
            if (sequence_.load(std::memory_order_relaxed) == before) {
                if (line)
                    values.clockOrigin += line() - base;
                return values;
            }
        }
        relax();
    }
}

template <typename Fn> void TRefClock::publish(Fn&& fn)
{
    uint32_t count = sequence_.load(std::memory_order_relaxed);
    for (;;) {
        if ((count & 1u) == 0
            && sequence_.compare_exchange_weak(count, count + 1, std::memory_order_acquire, std::memory_order_relaxed))
            break;
        relax();
        count = sequence_.load(std::memory_order_relaxed);
    }
    // The count is ours: nobody else stores the values now. The origin is written as it
    // stands with the line where it is now.
    const LineMoves line = line_.load(std::memory_order_relaxed);
    const double moves = line ? line() : 0.0;
    Snapshot values{clockOrigin_.load(std::memory_order_relaxed) + (line ? moves - lineBase_.load(std::memory_order_relaxed) : 0.0),
                    timeOrigin_.load(std::memory_order_relaxed), rate_.load(std::memory_order_relaxed)};
    fn(values);
    lineBase_.store(moves, std::memory_order_release);
    clockOrigin_.store(values.clockOrigin, std::memory_order_release);
    timeOrigin_.store(values.timeOrigin, std::memory_order_release);
    rate_.store(values.rate, std::memory_order_release);
    sequence_.store(count + 2, std::memory_order_release);
}

void TRefClock::setClockOrigin(double seconds)
{
    publish([seconds](Snapshot& values) { values.clockOrigin = seconds; });
}

void TRefClock::setTimeOrigin(double seconds)
{
    publish([seconds](Snapshot& values) { values.timeOrigin = seconds; });
}

void TRefClock::setOrigins(double clockOrigin, double timeOrigin)
{
    publish([clockOrigin, timeOrigin](Snapshot& values) {
        values.clockOrigin = clockOrigin;
        values.timeOrigin = timeOrigin;
    });
}

void TRefClock::followLine(LineMoves moves)
{
    publish([](Snapshot&) {});
    // Within the count, so no reader pairs the new line with the old base.
    uint32_t count = sequence_.load(std::memory_order_relaxed);
    for (;;) {
        if ((count & 1u) == 0
            && sequence_.compare_exchange_weak(count, count + 1, std::memory_order_acquire, std::memory_order_relaxed))
            break;
        relax();
        count = sequence_.load(std::memory_order_relaxed);
    }
    line_.store(moves, std::memory_order_release);
    lineBase_.store(moves ? moves() : 0.0, std::memory_order_release);
    sequence_.store(count + 2, std::memory_order_release);
}

bool TRefClock::setRate(double rate)
{
    if (!isValidRate(rate))
        return false;
    publish([rate](Snapshot& values) { values.rate = rate; });
    return true;
}

bool TRefClock::rebase(double clockTime, double rate, const Snapshot& seen)
{
    if (!isValidRate(rate) || !std::isfinite(clockTime))
        return false;
    bool done = false;
    publish([&](Snapshot& values) {
        if (values.clockOrigin != seen.clockOrigin || values.timeOrigin != seen.timeOrigin || values.rate != seen.rate)
            return;
        const double time = values.toTransportTime(clockTime);
        if (!std::isfinite(time))
            return;
        values = {clockTime, time, rate};
        done = true;
    });
    return done;
}

void registerRefClockClasses()
{
    registerClass<TRefClock>(FThreadShared::classRecord(), &createDefaultInstance<TRefClock>);
}

} // namespace lumetra
