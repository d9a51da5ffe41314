/*
 * Each query returns the field behind it and computes nothing, so positions stay where the test
 * put them, even while `run` is true.
 */
#pragma once
// An engine timeline that a test sets by hand.

#include "engine/runtime/EngineTimeline.h"

#include <atomic>

namespace lumetra {

struct FakeTimeline : EngineTimeline {
    bool running() const override { return run.load(); }
    int32_t playPosition() const override { return play.load(); }
    int32_t cuePosition() const override { return cue; }
    int32_t renderPosition() const override { return render; }
    bool offline() const override { return isOffline; }
    double sampleRate() const override { return rate; }
    int32_t blockSize() const override { return block; }
    int32_t outputLatency() const override { return latency; }

    // Only these two may be written while another thread reads them; the plain fields below must
    // be set before the timeline is shared.
    std::atomic<bool> run{false};
    std::atomic<int32_t> play{0};
    int32_t cue = 0;
    int32_t render = 0;
    bool isOffline = false;
    double rate = 44100;
    int32_t block = 512;
    int32_t latency = 512;
};

} // namespace lumetra
