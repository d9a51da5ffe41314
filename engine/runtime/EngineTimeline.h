#pragma once
// What the click player and the automation queue read of the engine's time: the channel
// pool's positions and state, and the driver's rate, block and output latency. The
// engine's own timeline reads the process-wide pool and driver host; tests hand in theirs.

#include <cstdint>

namespace lumetra {

class EngineTimeline {
public:
    // The pool runs (or housekeeping works over a running pool).
    virtual bool running() const = 0;
    virtual int32_t playPosition() const = 0;
    virtual int32_t cuePosition() const = 0;
    virtual int32_t renderPosition() const = 0;
    // The offline render runs.
    virtual bool offline() const = 0;
    virtual double sampleRate() const = 0;
    virtual int32_t blockSize() const = 0;
    virtual int32_t outputLatency() const = 0;

protected:
    ~EngineTimeline() = default;
};

// The process-wide channel pool and driver host (a missing pool reads as stopped at 0).
EngineTimeline& engineTimeline();

} // namespace lumetra
