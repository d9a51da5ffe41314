#pragma once
// The audio devices reach the engine only through this seam. One process-wide instance,
// installed by tests (fakes) or by a layer above; without one, the default forwards to the
// engine's call interface (engine/EngineCalls.h).

#include <cstdint>

struct ZovEffectRecord;

namespace lumetra {

class BusEngine;

class AEngineInterface {
public:
    virtual ~AEngineInterface() = default;

    // The installed instance, else the default forwarder; never null.
    static AEngineInterface* instance();
    // Installs `engine` (null goes back to the default); answers the previously installed
    // one (null for the default). The caller keeps ownership.
    static AEngineInterface* setInstance(AEngineInterface* engine);

    virtual int32_t engineGetBlockSize() = 0;
    // 0 when the driver reports none.
    virtual double engineGetSampleRate() = 0;
    virtual bool engineGetLatencies(int32_t& inputLatency, int32_t& outputLatency) = 0;
    // The output bus buffer of a channel (one engine block), null when it has none.
    virtual float* engineGetBusBuffer(int32_t channel) = 0;
    // Send bus `bus` (block size × slice count floats), null when it has none.
    virtual float* engineGetBusSlot(int32_t bus) = 0;
    // The function the bus engine calls once per block on its audio thread (null removes it).
    virtual bool engineSetBusProcessHook(void (*hook)(BusEngine* engine, int32_t frames)) = 0;
    // A mixer parameter of the engine (the graph sets the send busses' levels).
    virtual void engineSetChannelParameter(int32_t index, int32_t id, int32_t a, int32_t b, int32_t slot) = 0;
    // Renders the bus strips first ... last for `frames` samples before the graph's block.
    virtual void engineSetChannelRouting(int32_t first, int32_t last, int32_t frames) = 0;
    // Stops and restarts the engine's block processing around a change of the graph.
    virtual void engineHoldProcessing() = 0;
    virtual void engineReleaseProcessing() = 0;

    // Routes a channel's playback to output pair `output` (0 is the first stereo pair).
    virtual bool engineSetChannelOutputPair(int32_t channel, int32_t output) = 0;

    // Recording. `on` 1 arms or starts, 0 disarms or stops.
    virtual bool engineSetChannelRecordArmed(int32_t on, int32_t channel) = 0;
    // Above 32 inputs: the channels of `mask` (96 bits, three words) start or stop; answers
    // false when the recorder changed the set, which it writes back into `mask`.
    virtual bool engineSetRecording(int32_t on, uint32_t mask[3]) = 0;
    // Up to 32 inputs: bit c for channel c; answers the set the recorder took.
    virtual uint32_t engineSetRecordingMask(int32_t on, uint32_t word) = 0;
    // `path` is a native path, empty to take the channel's file away.
    virtual bool engineSetRecordFile(const char* path, int32_t startOffset, int32_t channel) = 0;
    virtual int32_t engineGetRecordPosition() = 0;

    // Meters: raw peak levels, 0-1 (more when clipping).
    virtual float engineGetChannelMeter(int32_t channel) = 0;
    virtual float engineGetBusStripLevel(int32_t strip) = 0;
    virtual void engineClearMeters() = 0;

    // The song position in samples at the start of the current engine block.
    virtual int64_t engineGetSongPosition() = 0;

    // What the plug-in host asks of the engine. Each has a default that forwards to the
    // engine's call interface, so engines made for other tests need not know them.
    // An insert of a playback channel (below 96) or of bus strip channel - 96; null removes.
    virtual bool engineSetChannelInsert(int32_t channel, int32_t slot, ZovEffectRecord* effect);
    // The effect of send slot `slot` (group 0) or master slot `slot` (group 1); null removes.
    virtual void engineSetSlotEffect(int32_t group, int32_t slot, ZovEffectRecord* effect);
    // The loaded driver's name into 33 bytes; false (and "") when none is loaded.
    virtual bool engineGetCurrentDriverName(char* name);
    virtual bool engineIsRunning();
    // Grows by one with every block the engine processes.
    virtual uint32_t engineGetBlockCount();
    // A mixer parameter of bus strip `strip`, now.
    virtual void engineSetBusStripParameter(int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot);
    // A mixer parameter of a playback channel or a bus strip at `time` (samples), through the
    // engine's automation queue; false when the queue refused it.
    virtual bool engineQueueChannelParameter(int32_t time, int32_t channel, int32_t id, int32_t a, int32_t b,
                                             int32_t slot);
    virtual bool engineQueueBusStripParameter(int32_t time, int32_t strip, int32_t id, int32_t a, int32_t b,
                                              int32_t slot);

    // What the host bus model asks of the engine (routes, bus strips, external busses, the
    // driver's channels, input assignment and monitoring). Defaults forward to the engine's
    // call interface. Outputs are even engine outputs (a pair's left channel); send targets
    // -1 ... -8 are send busses 0-7, from 0 on engine outputs or busses.
    virtual bool engineSetBusStripOutputPair(int32_t strip, int32_t output);
    virtual bool engineRouteChannelSend(int32_t channel, int32_t slot, int32_t target);
    virtual bool engineRouteBusStripSend(int32_t strip, int32_t slot, int32_t target);
    virtual bool engineSetBusOutput(int32_t bus, int32_t output);
    // At `index` (-1 appends); removing closes the gap.
    virtual bool engineAddBusStrip(int32_t index);
    virtual bool engineRemoveBusStrip(int32_t index);
    // Links or unlinks the pair of `strip` (its even strip and the next); linking is refused
    // while the partner does not exist.
    virtual bool engineLinkBusStripPair(int32_t strip, bool link);
    // The engine's bus index of the bus a strip feeds; -1 for none.
    virtual int32_t engineGetBusStripBusIndex(int32_t strip);
    // The engine external bus of a client (one each); answers its bus index, -1 when none
    // could be made.
    virtual int32_t engineCreateExternalBus(const void* client);
    virtual void engineDeleteExternalBus(const void* client);
    // The loaded driver's channel counts (0 and 0 without a driver).
    virtual void engineGetChannelCounts(int32_t& inputs, int32_t& outputs);
    // A driver channel's name into 33 bytes and whether the driver has it open; false (and
    // "") when the driver has no such channel.
    virtual bool engineGetChannelName(bool output, int32_t channel, char* name, bool* active);
    // The driver channels to open: `channels` lists the inputs, then the outputs. When the
    // driver refuses, the engine falls back to inputs 0-1 and outputs 0-1; false then.
    virtual bool engineSetActiveChannels(const int32_t* channels, int32_t inputs, int32_t outputs);
    // Lets an audio channel record from the active input of that ordinal.
    virtual bool engineSetChannelInput(int32_t channel, int32_t ordinal);
    virtual bool engineSetChannelMonitor(int32_t channel, bool on);

    // The metronome click (engine/EngineCalls.h). Files may be null (the built-in sounds);
    // levels are 0-32767. Sound 0 is the accent, 1 the normal click, negative clears.
    virtual bool engineSetupClick(const char* accentFile, const char* normalFile, int32_t accentLevel,
                                  int32_t normalLevel) = 0;
    virtual void engineSetClickLevel(int32_t level) = 0;
    // On the play position's schedule, in samples of the play position.
    virtual bool engineTriggerClick(int32_t sound, int32_t position) = 0;
    // On the count-in schedule, in samples of the driver's host clock.
    virtual bool engineTriggerAccentClick(int32_t sound, int32_t position) = 0;
    // The driver clock's sample position for a host time in nanoseconds; 0 while the
    // engine does not run.
    virtual double engineHostTimeToSamples(double hostNanoseconds) = 0;
};

// The forwarder to the engine's call interface.
AEngineInterface* defaultEngineInterface();

} // namespace lumetra
