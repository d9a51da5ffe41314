#pragma once
// What the playback channels and their pool ask of the parts around them: the rendering
// of their strips, the recorder, the input monitor with the driver host's monitor routing,
// the automation queue that advances with every block, and the bus engine and link tap
// that the pool's transport drives.

#include <cstdint>

struct ZovEffectRecord;

namespace lumetra {

class EngineBitSet;
class SkarnTap;

// A channel's strip as channel processing drives it, by channel number.
class PlaybackStrip {
public:
    // A block for a playing or monitoring channel.
    virtual void render(int32_t channel, int32_t frames) = 0;
    // A block for a channel that does not play; `fade` on the first block after a stop.
    virtual void renderStopped(int32_t channel, int32_t frames, bool fade) = 0;
    virtual void setInputMode(int32_t channel, bool on) = 0;
    virtual void setPairFlag(int32_t channel, bool on) = 0;
    // True when rendering a pair master's strip renders its slave's too.
    virtual bool rendersPair(int32_t channel) const = 0;
    virtual void setBlockOffset(int32_t channel, int32_t offset) = 0;
    // Both current gains := value (a starting channel ramps in from silence).
    virtual void setCurrentGains(int32_t channel, float value) = 0;
    // Stop: the gain ramps jump to their targets.
    virtual void snapGains(int32_t channel) = 0;
    virtual void clearEqHistories(int32_t channel) = 0;
    // The sum of the inserts' initial delays.
    virtual int32_t latency(int32_t channel) const = 0;
    virtual void levels(int32_t channel, float* left, float* right) const = 0;
    virtual void outputs(int32_t channel, int32_t* left, int32_t* right) const = 0;
    // Routing and set-up of the strip, as the channel's own operations forward them.
    virtual void setOutputs(int32_t channel, int32_t left, int32_t right) = 0;
    virtual void routeSend(int32_t channel, int32_t slot, int32_t target) = 0;
    // The eight sends unrouted and the output pair back to 0-1.
    virtual void resetRouting(int32_t channel) = 0;
    // The four bands' coefficients recomputed and their histories cleared.
    virtual void resetEq(int32_t channel) = 0;
    virtual void setInsert(int32_t channel, int32_t slot, ZovEffectRecord* effect) = 0;
    // After the bus engine's buffers changed: the strip takes its buffers again.
    virtual void refresh(int32_t) {}
    // A block of bus strip `strip` (502 and up).
    virtual void renderBus(int32_t, int32_t) {}
    // Between the two, channels rendered one after the other on one thread may have their
    // strips mixed in groups; the end mixes whatever still waits. Nothing else reads or
    // adds into the outputs in between.
    virtual void beginGroups() {}
    virtual void endGroups() {}
    // Whether the channel's next block moves its gains, sends or EQ (its newest setup
    // taken), counting a strip that renders no data only when `rendersData` or it runs
    // inserts.
    virtual bool ramps(int32_t, bool) { return false; }

protected:
    ~PlaybackStrip() = default;
};

class ChannelRecorder {
public:
    virtual bool hasFile(int32_t channel) const = 0;
    virtual bool arm(int32_t channel, bool stereo) = 0;
    virtual void disarm(int32_t channel) = 0;
    // Starts recording the channel now; answers 1 on success.
    virtual int32_t start(int32_t channel) = 0;
    // Stops recording the channel, flushing and closing its file.
    virtual void stop(int32_t channel) = 0;
    // The channel count changes; grow answers false when memory ran out.
    virtual bool grow(int32_t) { return true; }
    virtual void shrink(int32_t) {}
    virtual void refresh() {}
    // A new take for the channels that record, and the stop of a set's recordings.
    virtual void startTake() {}
    virtual void stopChannels(const EngineBitSet&) {}
    // The recorder's per-block step (audio thread).
    virtual void blockStep() {}
    virtual bool recording() const { return false; }
    // Stops every recording because data was dropped (sets 0x400).
    virtual void stopDropped() {}

protected:
    ~ChannelRecorder() = default;
};

class ChannelInputMonitor {
public:
    // Sets or clears the channel's monitor bit; false when it cannot (no memory).
    virtual bool setMonitorBit(int32_t channel, bool on) = 0;
    // The driver host's routing of a monitored input.
    virtual void setMonitorRouting(int32_t channel, float left, float right, int32_t leftOutput,
                                   int32_t rightOutput) = 0;
    virtual bool grow(int32_t) { return true; }
    virtual void shrink(int32_t) {}
    virtual void refresh() {}
    // The monitor's per-block step (audio thread).
    virtual void blockStep() {}

protected:
    ~ChannelInputMonitor() = default;
};

class AutomationSink {
public:
    // Called once per processed (or skipped) block on the audio thread.
    virtual void advance(int32_t frames) = 0;
    // Held back by `frames` (the channels wait for a chased start).
    virtual void delay(int32_t) {}
    // The housekeeping step's share (every 100 ms).
    virtual void housekeeping() {}

protected:
    ~AutomationSink() = default;
};

// What the pool's transport needs of the bus engine, the driver host and the link.
class PoolEngine {
public:
    virtual bool busEngineOn() const = 0;
    virtual void setBusEngineOn(bool on) = 0;
    // The host time (ns) the next block aligns a start to; 0 clears it.
    virtual void setStartTime(double hostTime) = 0;
    // A start time is set that no block has aligned to yet.
    virtual bool startPending() const { return false; }
    // A block or a render pass is in progress (housekeeping keeps away).
    virtual bool blockInProgress() const = 0;
    // Waits for `blocks` driver blocks (bounded).
    virtual void waitBlocks(int32_t blocks) = 0;
    virtual double hostTimeNs() const = 0;
    // The link tap, or null.
    virtual SkarnTap* linkTap() = 0;

protected:
    ~PoolEngine() = default;
};

} // namespace lumetra
