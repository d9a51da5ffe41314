#pragma once
// Where the host's monotonic clock stands to JACK's, for the audio and MIDI layers that
// stamp in host time what JACK times in its own clock. Header only: its users link JACK.

#include "platform/posix/TMonotonicClock.h"

#include <jack/jack.h>

#include <cstdint>

namespace lumetra {

// Host time minus JACK's clock, in nanoseconds: both read back to back, the midpoint of the
// host reads standing for JACK's. Of a few tries the tightest counts: a thread preempted
// between the reads would move the mapping by as long as it waited. Safe in a process
// callback (clock reads only).
inline int64_t hostMinusJackNanos()
{
    int64_t best = 0;
    uint64_t tightest = UINT64_MAX;
    for (int i = 0; i < 4; ++i) {
        const auto before = uint64_t(TMonotonicClock::systemNanoseconds());
        const jack_time_t jack = jack_get_time();
        const auto after = uint64_t(TMonotonicClock::systemNanoseconds());
        if (after - before < tightest) {
            tightest = after - before;
            best = int64_t(before + (after - before) / 2) - int64_t(jack) * 1000;
        }
    }
    return best;
}

} // namespace lumetra
