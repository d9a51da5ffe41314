#pragma once
// The engine's flat call interface: the rest of the program reaches the audio engine only
// through these free functions. Opening and closing with the 64-byte settings record,
// error and load reports, the transport, play requests, recording, input monitoring and
// meters, the processing options, and the mixer parameters of channels and bus strips with
// their integer and float scalings, bus strips and bus routing.
//
// Every entry does nothing and answers 0 while the engine is not open, and answers 0 for
// an out-of-range channel, strip, slot or output. The entries run on the application's
// threads (main, transport timer), never on the audio thread.

#include "engine/bsio/SkarnTap.h"
#include "engine/bus/EngineOutsideFrame.h"
#include "engine/channels/ChannelEventList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ZovEffectRecord;

namespace lumetra {

// The settings record the host keeps in its settings: 64 bytes, big-endian.
struct EngineSettings {
    static constexpr size_t kSize = 64;
    int16_t channels = 0;
    int16_t kept2 = 0;
    int16_t bufferCount = 0;
    uint32_t bufferSize = 0;
    uint32_t driverWord = 0;
    uint8_t kept14[48] = {};
    int16_t kept62 = 0;

    // What engineOpen uses of a stored record, whatever it holds: buffers of at most 1 MiB,
    // at least 6 of them, and no more buffers, nor larger ones, than the cache bound allows.
    static constexpr int32_t kMinBuffers = 6;
    static constexpr int32_t kMaxBuffers = 32767;
    static constexpr uint32_t kMaxBufferSize = 1u << 20;
    static constexpr int64_t kMaxCacheBytes = int64_t(256) << 20;
};
// False when fewer than 64 bytes are given.
bool readEngineSettings(const uint8_t* bytes, size_t size, EngineSettings& settings);
void writeEngineSettings(const EngineSettings& settings, uint8_t bytes[EngineSettings::kSize]);
// The record as engineOpen uses it and writes it back: the channel count, buffer count and
// buffer size brought within bounds, every other field as stored.
EngineSettings engineSettingsInUse(const EngineSettings& stored);
// The disk buffers the channel pool holds for that many channels and that count: a few per
// channel, however few the record asks for.
int32_t engineCacheBuffersHeld(int32_t channels, int32_t bufferCount);

// The host's position record: word 0 is the host's counter, which the engine samples; the
// engine writes words 2 (counter at a start call), 4 (counter at the start of recording),
// 5 (position where the transport started), 6 (the position a start answered) and 8 (the
// recording's start position).
struct EnginePositionRecord {
    const std::atomic<uint32_t>* counter = nullptr;
    std::atomic<int32_t> words[9] = {};
};

// The play request as the host hands it in (fields of the stored request, in memory).
struct EnginePlayRequest {
    double sampleRate = 44100.0;
    const char* file = nullptr;
    int32_t channel = 0;
    int32_t start = 0;
    int32_t offset = 0;
    int32_t length = 0;
    int32_t dataOffset = 0;
    int32_t bits = 16;
    uint16_t kind = 0;
    uint16_t littleEndian = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    uint16_t sampleType = 1;
    uint32_t sourceChannels = 1;
    int32_t fade[6] = {};
    uint8_t* memory = nullptr;
    // With memory: the word whose bit 0 the engine sets when it lets go of the memory
    // (none: no notice).
    uint32_t* memoryState = nullptr;
};

// Where parameter changes go while automation is being written: the engine's automation
// queue unless another writer is set (null restores the queue).
class EngineAutomationWriter {
public:
    // True while the writer itself applies a change (those reach the strips).
    virtual bool applying() const = 0;
    virtual void append(int32_t id, int32_t target, int32_t index, int32_t slot, int32_t a, int32_t b) = 0;
    virtual void appendFloat(int32_t id, int32_t target, int32_t index, int32_t slot, float a, float b) = 0;

protected:
    ~EngineAutomationWriter() = default;
};
void engineSetAutomationWriter(EngineAutomationWriter* writer);

// ---- engine and settings ----
// `settings` is the 64-byte record or null; the values used are written back into it.
int32_t engineOpen(uint8_t* settings);
void engineClose();
bool engineRunning();
// The driver asked to be reset since it started (a device that went away does): a wait for
// its next blocks is bounded by a few of its periods.
bool engineDriverResetAsked();
int32_t engineGetChannelCount();
int32_t engineChangeChannelCount(int32_t delta);
int32_t engineSetDiskCache(int32_t bufferCount, int32_t bufferSize);
int32_t engineSetDiskIoModes(int32_t readMode, int32_t writeMode);
void engineSetPreloadSize(int32_t samples);
void engineSetDelayCompensation(int32_t flag);
int32_t engineSetAudioPriorityLevel(int32_t level);
int32_t engineSetChannelMultiProcessing(int32_t flag);
int32_t engineSetMultiProcessing(int32_t flag);
void enginePauseProcessing(int32_t flag);
void engineIdle();
uint32_t engineTakeErrorFlags(int32_t* diskError);
// A write of the record channel's take that failed since the channel was last cleared: the
// system's error number (-1 when the disk layer gave none); 0 while every write went through.
int32_t engineRecordWriteError(int32_t channel);
void engineClearRecordWriteError(int32_t channel);
int32_t engineGetLoad(float* processing, float* diskShortfall);
int32_t engineLoadPeriod();

// ---- transport ----
int32_t engineStart();
int32_t engineStartAt(double hostTime);
// The frame on the audio device's own clock at which a start coming for `hostTime` is heard
// (an outside transport's frame line): that start lands on it exactly.
void engineSetStartFrame(double hostTime, uint64_t deviceFrame);
// While on, the playing song keeps to the audio device's own frames: periods the device ran
// without the engine are skipped (BusEngine::setFollowDeviceFrames).
void engineSetFollowDeviceFrames(bool on);
// The outside transport whose frames the playing song keeps to while it follows the device's
// (BusEngine::setOutsideFrames); null: none.
void engineSetOutsideFrames(EngineOutsideFrameSource source, void* context);
int32_t engineStop();
int32_t engineLocate(int32_t position);
int32_t engineStopChannels();
void engineRefillChannel(int32_t channel);
int32_t engineGetPlayPosition();
double engineGetHostTime();
double engineGetSamplePosition();
double engineHostTimeToSamples(double hostTime);
// The device's frame line, which runs on whether the transport plays or stands: the frame
// of the block being rendered, and the frame at which something that came in at host time
// `hostTime` (ns) is rendered, on its own place a period later than it came (the period
// under way then was rendered already). Both 0 while the engine is not running.
double engineGetBlockDeviceFrame();
// Whether the calling thread is inside a housekeeping step: a channel feeder asked from there
// answers kFeederBusy rather than wait for a lock.
bool engineInHousekeepingStep();
double engineLiveDeviceFrame(double hostTime);
// The device's frames a host second against its nominal rate, as the device measures it
// (its clock's line); 0 while stopped or when the device measures none.
double engineClockSpeed();
void engineSetPositionRecord(EnginePositionRecord* record);
EnginePositionRecord& enginePositionRecord();

// ---- channels ----
void engineSetChannelFeeder(ChannelFeeder feeder);
int32_t engineQueuePlayRequest(const EnginePlayRequest& request);
int32_t engineLinkChannelPair(int32_t channel, int32_t flag);
int32_t engineSetChannelOutputPair(int32_t channel, int32_t output);
int32_t engineGetChannelOutput(int32_t channel);
int32_t engineRouteChannelSend(int32_t channel, int32_t slot, int32_t target);

// ---- recording ----
int32_t engineSetRecordFile(const char* path, int64_t startOffset, int32_t channel);
int32_t engineSetChannelRecordArmed(int32_t flag, int32_t channel);
uint32_t engineSetRecording(int32_t flag, uint32_t mask);
int32_t engineGetRecordPosition();
int64_t engineGetChannelRecordStart(int32_t channel);
void engineSetRecordByteSwap(int32_t littleEndian);
void engineSetRecordBlockHook(void (*hook)(int32_t channel, const uint8_t* data, int32_t frames));

// ---- scrub player (while the transport is stopped) ----
// Stops all channels, pauses the housekeeping and starts scrubbing at `start`; the
// callback is asked (from, to, meter slot) for the play requests of a range, which the
// host queues with engineQueuePlayRequest. 1, or 0 when the engine is not open, a scrub
// runs already or memory ran out.
int32_t engineBeginScrub(int32_t meterSlot, double start, ChannelFeeder segmentCallback);
// Ends it and cues the channels at the last cue position again.
void engineEndScrub();
// Moves the target; answers the scrub position heard now (never negative).
int32_t engineScrubTo(double target);
double engineGetScrubDamping();
// For scrubs begun later.
void engineSetScrubDamping(double damping);

// ---- input monitoring and meters ----
int32_t engineSetChannelMonitor(int32_t flag, int32_t channel);
void engineSetInputMetering(int32_t channel, int32_t flag);
void engineClearMeters();
// A channel's level; a negative index -(k + 1) takes output k's peak since the last read.
float engineGetChannelMeter(int16_t index);

// ---- mixer parameters, bus strips, busses ----
void engineSetChannelParameter(int32_t index, int32_t id, int32_t a, int32_t b, int32_t slot);
void engineSetChannelParameterFloat(int32_t index, int32_t id, float a, float b, int32_t slot);
void engineSetBusStripParameter(int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot);
void engineSetBusStripParameterFloat(int32_t strip, int32_t id, float a, float b, int32_t slot);
void engineSetAutomationTarget(int32_t index);
int32_t engineAddBusStrip(int32_t index);
int32_t engineRemoveBusStrip(int32_t index);
float engineGetBusStripLevel(int32_t strip);
int32_t engineSetBusOutput(int32_t bus, int32_t output);
int32_t engineGetBlockSize();
// The host time (ns) of the block from which the engine renders again while it catches up
// (after being switched on, or an overload); 0 while it renders.
double engineCatchUpEnd();
void engineGetLatencies(int32_t* input, int32_t* output);
double engineGetSampleRate();

// ---- more channels, recording and driver ----
int32_t engineGetSongPosition();
// An effect must carry the plug-in magic, 0-7 inputs and 1-7 outputs; null removes.
int32_t engineSetChannelInsert(int32_t channel, int32_t slot, ZovEffectRecord* effect);
int32_t engineSetBusStripInsert(int32_t strip, int32_t slot, ZovEffectRecord* effect);
// The effect of send slot `slot` (0-7), as its input and output counts; 0 and 0 empties the
// slot. Only a slot that holds an effect is switched on by parameter 13 and takes sends.
void engineSetSendSlotEffect(int32_t slot, int32_t inputs, int32_t outputs);
// All channels, in 32-bit words; the words receive the resulting set.
void engineSetRecordingMask(int32_t flag, uint32_t* masks, int32_t words);
// Float, or 32-bit (4), 24-bit (3), 16-bit (2) integer words.
int32_t engineSetSampleFormat(int32_t resolution, int32_t floatFlag);
int32_t engineSetChannelInput(int32_t channel, int32_t input);
int32_t engineSetBusStripOutputPair(int32_t strip, int32_t output);
int32_t engineRouteBusStripSend(int32_t strip, int32_t slot, int32_t target);
void engineResetBusStripBus(int32_t strip);
int32_t engineLinkBusStripPair(int32_t strip, int32_t flag);
int32_t engineGetBusStripBusIndex(int32_t strip);
void engineRenderBusStrips(int32_t first, int32_t last, int32_t frames);
// A client called once every engine block, stopped or playing, with whether playback runs.
int32_t engineAddBusClient(void (*client)(void*, bool running), void* context);
int32_t engineRemoveBusClient(void (*client)(void*, bool running), void* context);
int32_t engineGetExternalBusIndex(const void* bus);
int32_t engineSetBufferCopyMode(int32_t flag);
void engineGetChannelCounts(int32_t* inputs, int32_t* outputs);
int32_t engineGetBlocksPerBuffer();
int32_t engineSetSampleRate(int32_t rate);
void engineGetErrorTitle(char* text, size_t size);
int32_t engineSuspendDriver();
int32_t engineResumeDriver();
int32_t engineSetDirectMonitoring(int32_t flag);
int32_t engineCanDirectMonitor();
// Installed driver names, 32 characters each (33 bytes a buffer); answers the count.
int32_t engineGetDriverNames(char (*names)[33], int32_t maximum);
// The loaded driver's name (33 bytes); 0 when none is loaded.
int32_t engineGetCurrentDriverName(char* name);
// Loads the named driver (the previous one serves as the fallback); 1 or 0.
int32_t engineLoadDriver(const char* name, uint32_t selection);
int32_t engineReloadDriver();
// The loaded driver's clock sources, 32 characters a name (33 bytes a buffer); answers the
// count. None of our drivers (virtual, ALSA, JACK) lets the host choose one: 0.
int32_t engineGetClockSources(char (*names)[33], int32_t maximum);
// With 0 asks whether the loaded driver has a control panel of its own, otherwise shows it
// (the driver's latencies are read again when it accepts); 1 when it has (showed) one.
int32_t engineOpenControlPanel(int32_t show);
// A driver's control panel lives above the engine (it is a window): the layer that draws it
// hands the engine its opener for the driver's name, or null to take it back. The opener
// answers 1 when the user accepted the panel.
using EngineControlPanel = int32_t (*)();
void engineSetControlPanel(const char* driverName, EngineControlPanel opener);
int32_t engineGetChannelName(int32_t input, int32_t index, char* name, int32_t* active);
// Time-code reading through the driver (a positive offset is subtracted from every
// position); 1, or 0 when the driver refuses. The position is the link's while it follows
// the link's sync, else the driver's time code; 0 without one.
int32_t engineSetTimeCodeRead(int32_t offset, int32_t flag);
int32_t engineGetTimeCodePosition();

// ---- the multi-computer link ----
// The callbacks run on the audio thread and may only copy what they keep.
void engineSkarnSetDataCallback(SkarnDataCallback callback, void* context);
void engineSkarnSetMidiCallback(SkarnMidiCallback callback, void* context);
int32_t engineSkarnGetStationId();
// False while the link is off or its queue is full (the packet is dropped and counted).
bool engineSkarnSendData(const uint8_t* data, int32_t length, uint32_t command, uint32_t sender, int32_t target);
bool engineSkarnSendMidi(double time, const uint8_t bytes[4], bool flag);
// A data packet queued for the link has not been sent whole yet.
bool engineSkarnDataPending();
// What the link queued and has not begun to send goes unsent: its device is gone.
void engineSkarnDiscardQueued();
void engineSkarnSetOutputChannel(int32_t index);
void engineSkarnSetInputChannel(int32_t index);
void engineSkarnEnable(bool on);
void engineSkarnSetBandwidth(int32_t bits);
void engineSkarnSetFollowSync(bool on);
void engineSkarnSetTransmitOffset(int32_t samples);
void engineSkarnSetSyncSending(bool on);
int32_t engineSetRenderMode(int32_t mode, int32_t flag);
// The external bus of a client (one each): made on first ask, one block long.
void* engineCreateExternalBus(const void* client);
void engineDeleteExternalBus(const void* client);
// A driver output's buffer (below the driver's output count) or a bus's (above).
void* engineGetBusBuffer(int32_t index);
// Send bus `index`'s channel (a ChannelBuffer), null when it has none.
void* engineGetBusSlot(int32_t index);
// The bus engine's per-block and instrument-render callbacks (null removes).
int32_t engineSetBusProcessHook(void (*hook)(class BusEngine* engine, int32_t frames));
int32_t engineSetInstrumentHook(void (*hook)(class BusEngine* engine));

// ---- automation queue ----
int32_t engineQueueChannelParameter(int32_t time, int32_t channel, int32_t id, int32_t a, int32_t b, int32_t slot);
int32_t engineQueueBusStripParameter(int32_t time, int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot);
void engineStopAutomationWrite();
void engineFlushAutomation(int32_t time);
void engineSkipQueuedParameter(int32_t id, int32_t flag, int32_t index, int32_t slot);

// ---- metronome click ----
// Null files leave their sound synthesised; the levels are 0-32767 words.
int32_t engineSetupClick(const char* accentFile, const char* normalFile, int32_t accentLevel, int32_t normalLevel);
// Sound 0 is the accent, 1 the normal click, at a sample position. engineTriggerClick
// queues on the play position's schedule, and a negative sound empties that schedule;
// engineTriggerAccentClick queues on the count-in schedule (the driver's host clock), and a
// negative sound empties both. Answers 1 when the click was queued (or the clear made).
int32_t engineTriggerClick(int32_t sound, int32_t position);
int32_t engineTriggerAccentClick(int32_t sound, int32_t position);
// The name the count-in callers use for engineTriggerAccentClick.
int32_t engineTriggerCountInClick(int32_t sound, int32_t position);
void engineSetClickLevel(int32_t level);

// ---- offline render ----
// The render's result (frames, or a negative code); 0 when the engine is not open.
int32_t engineConfigureRender(const struct OfflineRenderRequest& request);
// The file of the last channel file that could not be opened or read (what a render that
// answered kRenderReadFailed lacks), at most `size` bytes with its end, and its errno value
// (-1 when the system gave none). False, and "" in `path`, when there was none or the engine
// is not open.
bool engineLastFailedRead(char* path, size_t size, int32_t* error);
// A preview's render: the pair's material from `start` on, pulled through `feeder` (none:
// the installed one), in `format`'s sample format and rates and to its writer (its start,
// end and progress are the render's own). 1, or 0 when the engine is not open, the pair is
// out of range or a render is already begun.
int32_t engineBeginRender(int32_t pair, int32_t start, ChannelFeeder feeder, const struct OfflineRenderRequest& format);
// Renders on up to `position` (whole blocks, so it may pass it); answers the position
// reached, or a negative render code on failure. Without a begun render: 0.
int32_t engineSetRenderLength(int32_t position);
void engineEndRender();

// Tests: forgets the remembered settings and choices.
void engineCallsReset();

} // namespace lumetra
