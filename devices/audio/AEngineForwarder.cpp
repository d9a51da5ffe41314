/*
 * Passes the devices' requests on to the engine's free functions, turning integer results into
 * bools and engine records into sample pointers. The first part holds the default bodies of
 * AEngineInterface; AEngineForwarder adds the calls that the interface leaves pure, and
 * defaultEngineInterface hands out the one instance. An engine that overrides only the pure calls
 * therefore still reaches the real engine through the defaults. Many methods share their name with
 * the free function they call, so the ::lumetra:: prefix is required: without it the name would
 * resolve to the member itself.
 */
#include "devices/audio/AEngineInterface.h"

#include "engine/EngineCalls.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/mixing/BufferSet.h"
#include "include/zov2/zov2.h"

#include <cstring>

namespace lumetra {

// Channels 0 to 95 are playback channels and the bus strips follow them, so 95 goes to a channel's
// insert, while 96 becomes strip 0 and 98 strip 2.
bool AEngineInterface::engineSetChannelInsert(int32_t channel, int32_t slot, ZovEffectRecord* effect) {
    if (channel < 96)
        return ::lumetra::engineSetChannelInsert(channel, slot, effect) != 0;
    return ::lumetra::engineSetBusStripInsert(channel - 96, slot, effect) != 0;
}

// The operator graph runs the send and master effects; the engine's send mixer keeps which
// send slots hold one, so that the channels' sends reach those busses only.
void AEngineInterface::engineSetSlotEffect(int32_t group, int32_t slot, ZovEffectRecord* effect) {
    // A null effect is reported as 0 inputs and 0 outputs, which marks the slot as empty. Other
    // groups change nothing here.
    if (group == 0)
        ::lumetra::engineSetSendSlotEffect(slot, effect != nullptr ? effect->numInputs : 0,
                                           effect != nullptr ? effect->numOutputs : 0);
}

// `name` must not be null and needs room for 33 bytes, because a loaded driver copies the whole
// buffer, whatever the length of its name. Without a driver a single byte is written.
bool AEngineInterface::engineGetCurrentDriverName(char* name) {
    char buffer[33] = {};
    const bool loaded = ::lumetra::engineGetCurrentDriverName(buffer) != 0;
    // Ends the string even if the engine filled all 33 bytes.
    buffer[32] = 0;
    std::memcpy(name, loaded ? buffer : "", loaded ? sizeof buffer : 1);
    return loaded;
}

bool AEngineInterface::engineIsRunning() { return ::lumetra::engineRunning(); }

// Answers 0 while the engine is stopped as well as before its first block, so a caller that waits
// for the count to grow needs engineIsRunning to tell the two apart.
uint32_t AEngineInterface::engineGetBlockCount() {
    BusEngine* engine = ::lumetra::engineRunning() ? busEngine() : nullptr;
    return engine != nullptr ? engine->blockCounter() : 0;
}

bool AEngineInterface::engineSetBusStripOutputPair(int32_t strip, int32_t output) {
    return ::lumetra::engineSetBusStripOutputPair(strip, output) != 0;
}

bool AEngineInterface::engineRouteChannelSend(int32_t channel, int32_t slot, int32_t target) {
    return ::lumetra::engineRouteChannelSend(channel, slot, target) != 0;
}

bool AEngineInterface::engineRouteBusStripSend(int32_t strip, int32_t slot, int32_t target) {
    return ::lumetra::engineRouteBusStripSend(strip, slot, target) != 0;
}

bool AEngineInterface::engineSetBusOutput(int32_t bus, int32_t output) {
    return ::lumetra::engineSetBusOutput(bus, output) != 0;
}

bool AEngineInterface::engineAddBusStrip(int32_t index) { return ::lumetra::engineAddBusStrip(index) != 0; }

bool AEngineInterface::engineRemoveBusStrip(int32_t index) { return ::lumetra::engineRemoveBusStrip(index) != 0; }

void AEngineInterface::engineSkipQueuedParameter(int32_t id, int32_t flag, int32_t target, int32_t slot) {
    ::lumetra::engineSkipQueuedParameter(id, flag, target, slot);
}

bool AEngineInterface::engineLinkChannelPair(int32_t channel, bool link) {
    return ::lumetra::engineLinkChannelPair(channel, link ? 1 : 0) != 0;
}

bool AEngineInterface::engineLinkBusStripPair(int32_t strip, bool link) {
    return ::lumetra::engineLinkBusStripPair(strip, link ? 1 : 0) != 0;
}

int32_t AEngineInterface::engineGetBusStripBusIndex(int32_t strip) {
    return ::lumetra::engineGetBusStripBusIndex(strip);
}

// The engine call answers a bus object, while callers of the seam work with indices, so the object
// is turned into its index here and a failed creation into -1.
int32_t AEngineInterface::engineCreateExternalBus(const void* client) {
    void* bus = ::lumetra::engineCreateExternalBus(client);
    return bus != nullptr ? ::lumetra::engineGetExternalBusIndex(bus) : -1;
}

void AEngineInterface::engineDeleteExternalBus(const void* client) { ::lumetra::engineDeleteExternalBus(client); }

void AEngineInterface::engineGetChannelCounts(int32_t& inputs, int32_t& outputs) {
    // Both are cleared first, so the caller gets 0 and 0 when the engine call leaves them as they
    // are.
    inputs = outputs = 0;
    ::lumetra::engineGetChannelCounts(&inputs, &outputs);
}

// `name` and `active` may each be null when the caller does not want them. A `name` that is given
// needs 33 bytes, as for the driver name.
bool AEngineInterface::engineGetChannelName(bool output, int32_t channel, char* name, bool* active) {
    char buffer[33] = {};
    int32_t open = 0;
    // The engine call counts directions the other way round from the bool: 0 asks for an output, 1
    // for an input.
    const bool found = ::lumetra::engineGetChannelName(output ? 0 : 1, channel, buffer, &open) != 0;
    buffer[32] = 0;
    if (name != nullptr)
        std::memcpy(name, found ? buffer : "", found ? sizeof buffer : 1);
    // A channel that was not found is reported as not active, whatever `open` holds.
    if (active != nullptr)
        *active = found && open != 0;
    return found;
}

bool AEngineInterface::engineSetActiveChannels(const int32_t* channels, int32_t inputs, int32_t outputs) {
    // A host not made yet has no driver loaded, which refuses every choice: none is made for it.
    BsioHost* host = bsioHostIfMade();
    return host && host->setActiveChannels(channels, inputs, outputs);
}

bool AEngineInterface::engineSetChannelInput(int32_t channel, int32_t ordinal) {
    return ::lumetra::engineSetChannelInput(channel, ordinal) != 0;
}

// The engine function takes the switch first and the channel second, the reverse of this method.
// Both are integers there, so a swap would compile without an error.
bool AEngineInterface::engineSetChannelMonitor(int32_t channel, bool on) {
    return ::lumetra::engineSetChannelMonitor(on ? 1 : 0, channel) != 0;
}

// Takes effect without a time and reports nothing, unlike the queued variants below, which carry a
// time and can be refused.
void AEngineInterface::engineSetBusStripParameter(int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot) {
    ::lumetra::engineSetBusStripParameter(strip, id, a, b, slot);
}

bool AEngineInterface::engineQueueChannelParameter(int32_t time, int32_t channel, int32_t id, int32_t a, int32_t b,
                                                   int32_t slot) {
    return ::lumetra::engineQueueChannelParameter(time, channel, id, a, b, slot) != 0;
}

bool AEngineInterface::engineQueueBusStripParameter(int32_t time, int32_t strip, int32_t id, int32_t a, int32_t b,
                                                    int32_t slot) {
    return ::lumetra::engineQueueBusStripParameter(time, strip, id, a, b, slot) != 0;
}

namespace {

// The engine's call interface behind the seam: what the devices see when no other engine
// is installed.
class AEngineForwarder : public AEngineInterface {
public:
    int32_t engineGetBlockSize() override { return ::lumetra::engineGetBlockSize(); }
    double engineGetSampleRate() override { return ::lumetra::engineGetSampleRate(); }
    // Answers true in every case; latencies that the engine call does not set read as 0.
    bool engineGetLatencies(int32_t& inputLatency, int32_t& outputLatency) override {
        inputLatency = outputLatency = 0;
        ::lumetra::engineGetLatencies(&inputLatency, &outputLatency);
        return true;
    }
    // The engine answers its channel records; the graph works on their samples.
    float* engineGetBusBuffer(int32_t channel) override {
        // The record is tested before its samples are reached, so a channel without a buffer gives
        // null and not a read through a null pointer.
        auto* buffer = static_cast<ChannelBuffer*>(::lumetra::engineGetBusBuffer(channel));
        return buffer != nullptr ? buffer->data : nullptr;
    }
    float* engineGetBusSlot(int32_t bus) override {
        auto* buffer = static_cast<ChannelBuffer*>(::lumetra::engineGetBusSlot(bus));
        return buffer != nullptr ? buffer->data : nullptr;
    }
    bool engineSetBusProcessHook(void (*hook)(BusEngine*, int32_t)) override {
        return ::lumetra::engineSetBusProcessHook(hook) != 0;
    }
    void engineSetChannelParameter(int32_t index, int32_t id, int32_t a, int32_t b, int32_t slot) override {
        ::lumetra::engineSetChannelParameter(index, id, a, b, slot);
    }
    // What is called here renders strips `first` to `last` at once; despite the method's name, no
    // route is set.
    void engineSetChannelRouting(int32_t first, int32_t last, int32_t frames) override {
        ::lumetra::engineRenderBusStrips(first, last, frames);
    }
    // Hold and release are the same engine call with 1 and 0, so each hold needs its release for
    // processing to go on.
    void engineHoldProcessing() override { ::lumetra::enginePauseProcessing(1); }
    void engineReleaseProcessing() override { ::lumetra::enginePauseProcessing(0); }
    bool engineSetChannelOutputPair(int32_t channel, int32_t output) override {
        return ::lumetra::engineSetChannelOutputPair(channel, output) != 0;
    }
    bool engineSetChannelRecordArmed(int32_t on, int32_t channel) override {
        return ::lumetra::engineSetChannelRecordArmed(on, channel) != 0;
    }
    // The names cross between seam and engine: this three-word form calls the engine's
    // engineSetRecordingMask, and the one-word form below calls its engineSetRecording.
    bool engineSetRecording(int32_t on, uint32_t mask[3]) override {
        // The engine call may rewrite `mask`, so the request is copied first for the comparison.
        // Asking for {5, 0, 0} and getting {1, 0, 0} back answers false and leaves {1, 0, 0} with
        // the caller.
        const uint32_t wanted[3] = {mask[0], mask[1], mask[2]};
        ::lumetra::engineSetRecordingMask(on, mask, 3);
        return mask[0] == wanted[0] && mask[1] == wanted[1] && mask[2] == wanted[2];
    }
    uint32_t engineSetRecordingMask(int32_t on, uint32_t word) override {
        return ::lumetra::engineSetRecording(on, word);
    }
    bool engineSetRecordFile(const char* path, int32_t startOffset, int32_t channel) override {
        return ::lumetra::engineSetRecordFile(path, startOffset, channel) != 0;
    }
    int32_t engineGetRecordPosition() override { return ::lumetra::engineGetRecordPosition(); }
    // The engine takes a 16-bit channel number, so `channel` has to fit in 16 bits to arrive
    // unchanged.
    float engineGetChannelMeter(int32_t channel) override {
        return ::lumetra::engineGetChannelMeter(static_cast<int16_t>(channel));
    }
    float engineGetBusStripLevel(int32_t strip) override { return ::lumetra::engineGetBusStripLevel(strip); }
    void engineClearMeters() override { ::lumetra::engineClearMeters(); }
    int64_t engineGetSongPosition() override { return ::lumetra::engineGetSongPosition(); }
    bool engineSetupClick(const char* accentFile, const char* normalFile, int32_t accentLevel,
                          int32_t normalLevel) override {
        return ::lumetra::engineSetupClick(accentFile, normalFile, accentLevel, normalLevel) != 0;
    }
    void engineSetClickLevel(int32_t level) override { ::lumetra::engineSetClickLevel(level); }
    bool engineTriggerClick(int32_t sound, int32_t position) override {
        return ::lumetra::engineTriggerClick(sound, position) != 0;
    }
    bool engineTriggerAccentClick(int32_t sound, int32_t position) override {
        return ::lumetra::engineTriggerAccentClick(sound, position) != 0;
    }
    double engineHostTimeToSamples(double hostNanoseconds) override {
        return ::lumetra::engineHostTimeToSamples(hostNanoseconds);
    }
};

} // namespace

AEngineInterface* defaultEngineInterface() {
    // Made on the first call, which the language guards against two threads arriving together. It
    // is never deleted, so the pointer stays valid even while other static objects are destroyed
    // at exit.
    static AEngineForwarder* forwarder = new AEngineForwarder;
    return forwarder;
}

} // namespace lumetra
