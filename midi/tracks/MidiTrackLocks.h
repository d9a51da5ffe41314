#pragma once
// The holds a MIDI track takes its locks through. The order is fixed: the MIDI player's
// lock and a track's record lock come before its playback lock, never inside it. Debug
// builds count every hold that breaks the order, per thread, so tests can show that no
// path does.

#include "foundation/threads/FLock.h"

#include <cstdint>

namespace lumetra {

class MidiLockOrder {
public:
    // Violations seen so far (0 in release builds).
    static int32_t getViolations();
    static void resetViolations();
    // Playback holds this thread has open (0 in release builds).
    static int32_t playbackDepth();
};

// A track's playback lock.
class PlaybackHold {
public:
    explicit PlaybackHold(FLock& lock);
    ~PlaybackHold();
    PlaybackHold(const PlaybackHold&) = delete;
    PlaybackHold& operator=(const PlaybackHold&) = delete;

private:
    FLock& lock_;
};

// The player's lock or a record lock (none: nothing to take).
class OuterHold {
public:
    explicit OuterHold(FLock* lock);
    ~OuterHold();
    OuterHold(const OuterHold&) = delete;
    OuterHold& operator=(const OuterHold&) = delete;

private:
    FLock* lock_;
};

} // namespace lumetra
