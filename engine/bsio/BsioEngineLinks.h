#pragma once
// What the driver host needs of the engine parts around it. The host reaches each through
// a pointer that is null while that part does not exist ("without engine").

#include "engine/bsio/bsio.h"

#include <cstdint>

namespace lumetra {

// The render engine as the block path and the reconfiguring operations see it.
class BsioBusEngine {
public:
    // Renders one driver block; `direct` when the driver asked for direct processing.
    virtual void renderBlock(bool direct) = 0;
    virtual bool isOn() const = 0;
    virtual void setOn(bool on) = 0;
    virtual void clearOutputSets() = 0;
    // After the block size or the active outputs changed; false when memory ran out.
    virtual bool rebuildBuffers() = 0;
    // After the driver made new buffers of the same block size and outputs (its inputs
    // opened or closed): the parts that read the driver's buffers take them up again, and
    // the engine's own buffers, which the operator graph holds, stay.
    virtual bool driverBuffersRemade() { return rebuildBuffers(); }
    // True with the host time a pending start is to be aligned to.
    virtual bool pendingStart(double* startTime) const = 0;

protected:
    ~BsioBusEngine() = default;
};

// The channel pool, its playback channels and what hangs off a rate change.
class BsioChannelPool {
public:
    virtual bool running() const = 0;
    virtual double position() const = 0;
    // Where the engine stands as the outputs will play it: once located, the cue position.
    virtual double heardPosition() const { return position(); }
    virtual void stopAllChannels() = 0;
    // Every playback channel and the metronome click are told the rate changed.
    virtual void sampleRateChanged(double rate) = 0;

    // Direct monitoring: the channel's record state (1 and 3 monitor the input), its
    // strip's left and right levels, whether it is the first of a linked pair, the
    // output record index its strip plays to, and re-arming it for recording.
    virtual int32_t monitorState(int32_t channel) const = 0;
    virtual void channelLevels(int32_t channel, float* left, float* right) const = 0;
    virtual bool firstOfLinkedPair(int32_t channel) const = 0;
    virtual int32_t outputIndex(int32_t channel) const = 0;
    virtual void rearmRecording(int32_t channel) = 0;

protected:
    ~BsioChannelPool() = default;
};

// The reader of the driver's time code.
class BsioTimeCodeReader {
public:
    virtual bool reading() const = 0;
    // Time-code reading off (the reader forgets its lock).
    virtual void stopReading() = 0;
    // Called on the driver thread once per block while reading.
    virtual void takeTimeCode(const BsioTimeCode* timeCode) = 0;

protected:
    ~BsioTimeCodeReader() = default;
};

} // namespace lumetra
