#pragma once
// What the playback channels ask of the parts around them that later parts of the engine
// provide: the rendering of their strips, the recorder, the input monitor with the driver
// host's monitor routing, and the automation queue that advances with every block.

#include <cstdint>

struct ZovEffectRecord;

namespace lumetra {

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

protected:
    ~ChannelInputMonitor() = default;
};

class AutomationSink {
public:
    // Called once per processed (or skipped) block on the audio thread.
    virtual void advance(int32_t frames) = 0;

protected:
    ~AutomationSink() = default;
};

} // namespace lumetra
