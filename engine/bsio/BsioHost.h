#pragma once
// The engine's side of the BSIO driver interface: the one record through which the engine
// loads, configures, starts and stops a driver, answers its callbacks, keeps block time
// and position, hands out converted inputs and the output buffers, and drives direct
// (hardware) input monitoring.
//
// Threads: the callbacks (bufferSwitch, bufferSwitchTimeInfo, sampleRateDidChange,
// bsioMessage) arrive on the driver's real-time thread; everything else runs on the
// application's threads, one at a time, and reconfigures only with the driver stopped.
// Words both sides touch are atomics; block time and position travel as one pair
// through a sequence lock.

#include "engine/bsio/BsioEngineLinks.h"
#include "engine/bsio/SkarnTap.h"
#include "engine/bsio/SyncPoint.h"
#include "engine/bsio/bsio.h"
#include "engine/output/OutputConversion.h"
#include "engine/runtime/PeriodTracker.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

constexpr int32_t kBsioMaxChannels = 128;
// The largest block the link codes on a float channel.
constexpr int32_t kSkarnMaxBlock = 8192;
constexpr int32_t kBsioPlaybackChannels = 502;
constexpr int32_t kBsioMonitorGainUnity = 0x20000000;
constexpr int32_t kBsioMonitorPanCentre = 0x40000000;

// One active driver channel, input or output.
struct BsioChannelRecord {
    void* driverBuffers[2] = {nullptr, nullptr};
    uint8_t* inputCopies[2] = {nullptr, nullptr}; // inputs: private copies, converted on demand
    uint8_t* outputBuffer = nullptr;              // outputs: render target in buffer copy mode
    uint8_t converted[2] = {0, 0};
    int16_t containerBits = 0;
    int16_t sampleBits = 0; // 16, 24, 32, or 33 for float
    int16_t shift = 0;
    int16_t channel = 0;
    int32_t monitorChannel = -1;
    int32_t monitorOutput = -1;
    int32_t monitorGain = kBsioMonitorGainUnity;
    int32_t monitorPan = kBsioMonitorPanCentre;
    int32_t listIndex = 0;
    int32_t formatCode = 0;
    uint8_t littleEndian = 0;
    uint8_t native = 0; // host byte order and no shift: used without rearranging
    uint8_t monitoring = 0;

    int32_t containerBytes() const { return containerBits / 8; }
    void resetMonitor();
};

// Fills a record's layout fields from a driver sample type; false for a type the engine
// does not take.
bool bsioFillRecordFromSampleType(BsioChannelRecord& record, BsioSampleType type);

class BsioHost {
public:
    BsioHost();
    ~BsioHost();
    BsioHost(const BsioHost&) = delete;
    BsioHost& operator=(const BsioHost&) = delete;

    // --- Wiring (set while nothing runs) ---
    void setDriver(const BsioDriverOps* driver, const BsioDriverList* list);
    void setBusEngine(BsioBusEngine* engine) { busEngine_ = engine; }
    void setChannelPool(BsioChannelPool* pool) { channelPool_ = pool; }
    // Read by the audio thread at every block.
    void setTimeCodeReader(BsioTimeCodeReader* reader) { timeCodeReader_.store(reader, std::memory_order_release); }
    void setSystemReference(uintptr_t reference) { systemReference_ = reference; }
    void setCallbacksProvidedElsewhere(bool flag) { callbacksElsewhere_ = flag; }
    BsioCallbacks& callbacks() { return callbacks_; }

    // --- Loading and lifecycle ---
    bool loadDriver(const char* name, const char* fallbackName, bool restart);
    bool loadDriverByName(const char* name, const char* fallbackName);
    bool init();
    int32_t initBlockSize();
    bool initAndStart();
    void exit();
    bool start();
    bool stop();
    bool suspend();
    bool resume();
    bool createBuffers();
    void disposeBuffers();

    // --- Configuration ---
    void readLatencies();
    void setBufferCopyMode(bool flag);
    bool setSampleFormat(int32_t code);
    bool setActiveChannels(const int32_t* channels, int32_t inputCount, int32_t outputCount);
    // The active inputs reach the driver only while the engine wants them (a channel records,
    // is armed, monitors or meters its input): a playback-only device is never opened for
    // capture. A change while the driver runs stops it for the moment its buffers are made
    // again; the channels play on. False when the inputs could not be opened: the host then
    // runs without them, as before the call.
    bool setInputsWanted(bool wanted);
    bool inputsWanted() const { return inputsWanted_; }
    bool inputsOpen() const { return inputsOpen_.load(std::memory_order_relaxed); }
    bool getChannelName(int32_t output, int32_t channel, char* name, bool* active);
    void getErrorMessage(char* buffer) const; // 124 bytes
    // The driver's future call; ASE_NotPresent without a driver or without the entry.
    BsioError driverFuture(int32_t selector, void* parameter);
    void setSampleRate(double rate);
    bool changeSampleRate(int32_t rate);
    uint32_t checkSampleRate(int32_t* rate, bool adopt);
    void waitOneBlock();
    bool waitBlock();

    // --- Buffers for the render pass ---
    uint8_t* inputBuffer(int32_t playbackChannel);
    uint8_t* inputBufferByIndex(int32_t input);
    uint8_t* outputBuffer(int32_t output) const;
    int32_t outputBlockBytes(int32_t output) const;
    int32_t outputChannel(int32_t output) const;
    int32_t outputShift(int32_t output) const;
    int32_t outputContainerBits(int32_t output) const;
    bool outputLittleEndian(int32_t output) const;
    int32_t outputFormatCode(int32_t output) const;
    // The pair starting at `output` for the output conversion.
    OutputPairTarget outputPairTarget(int32_t output) const;
    int32_t subBlocks() const { return subBlocks_; }

    using OutputHook = int32_t (*)(uint8_t* left, uint8_t* right, void* context, int32_t frames,
                                   int32_t containerBits);
    void runOutputHook(OutputHook hook, void* context, int32_t output);

    // --- Time ---
    double blockHostTime() const;
    // Block time and position of one block, read together.
    void blockTimeAndPosition(double* time, double* position) const { readBlockTime(time, position); }
    void setSyncPoint(double hostTime, double songPosition);
    // Moves the song position of the sync point on by `frames` (the audio thread, after its
    // channels skipped them); false, changing nothing, while another writer holds it.
    bool tryMoveSyncSong(double frames)
    {
        return syncPoint_.tryUpdate([&](SyncPoint& point) { point.songPosition += frames; });
    }
    double hostTimeToSamples(double hostTime) const;
    // The driver's own frame time of the block being rendered; false when it tells none.
    bool blockDeviceFrame(uint64_t* frame);
    // The device's frames a host second against its nominal rate, as the last block's time
    // info measured it; 0 when the device measures none.
    double clockSpeed() const { return clockSpeed_.load(std::memory_order_relaxed); }

    // --- Direct monitoring ---
    bool canDirectMonitor();
    bool setDirectMonitoring(bool on, bool force);
    void setChannelDirectMonitor(int32_t channel, float left, int32_t leftOutput, int32_t rightOutput, float right);
    bool setChannelInput(int32_t channel, int32_t input);
    // The delay of a plug-in inserted on the first driver input, which recording takes off
    // a take's start.
    int32_t inputPluginDelay() const { return inputPluginDelay_.load(std::memory_order_relaxed); }
    void setInputPluginDelay(int32_t frames) { inputPluginDelay_.store(frames, std::memory_order_relaxed); }
    int32_t channelInput(int32_t channel) const;

    // --- The link ---
    // The one data channel and its tap; the audio thread runs them once per block on the
    // driver channels chosen here (indexes of the driver's channels; -1: none).
    SkarnChannel& skarnChannel() { return skarnChannel_; }
    SkarnTap* skarnTap() { return &skarnTap_; }
    const SkarnTap* skarnTap() const { return &skarnTap_; }
    void skarnSetInputChannel(int32_t channel) { skarnInput_.store(channel, std::memory_order_relaxed); }
    void skarnSetOutputChannel(int32_t channel) { skarnOutput_.store(channel, std::memory_order_relaxed); }
    int32_t skarnInputChannel() const { return skarnInput_.load(std::memory_order_relaxed); }
    int32_t skarnOutputChannel() const { return skarnOutput_.load(std::memory_order_relaxed); }
    void skarnEnable(bool on) { skarnChannel_.setActive(on); }
    // BandwidthBits 1..24: lane 2 takes BandwidthBits - 1 bits.
    void skarnSetBandwidth(int32_t bandwidthBits) { skarnChannel_.setBandwidthBits(bandwidthBits - 1); }
    void skarnSetSync(bool follow) { skarnChannel_.setFollowSync(follow); }
    void skarnSetTransmitOffset(int32_t samples) { skarnTap_.setTransmitOffset(samples); }
    void skarnSetSyncSending(bool on) { skarnTap_.setSyncSending(on); }

    // --- Block path (driver thread) ---
    void bufferSwitch(int32_t half, int32_t directProcess);
    BsioTime* bufferSwitchTimeInfo(BsioTime* time, int32_t half, int32_t directProcess);
    void updateTimeInfo();
    void processBlock(int32_t half, int32_t directProcess);
    void clearOutputs();
    // Silences the outputs from another thread: while the driver runs, its audio thread does
    // it at the start of its next block, as it alone writes the buffers then.
    void requestClearOutputs();
    void copyInputs();
    void renderWithoutEngine();
    // The link tap on its channels: decode before the block is rendered, encode after.
    void runSkarnInput();
    void runSkarnOutput();
    int32_t message(int32_t selector, int32_t value, void* message, double* opt);
    void sampleRateDidChange(double rate);

    // --- State, for the call interface and tests ---
    bool loaded() const { return loaded_; }
    bool started() const { return started_.load(std::memory_order_acquire); }
    // The driver asked to be reset (a device that went away does) since it last started:
    // its blocks may have ended.
    bool resetAsked() const { return resetAsked_.load(std::memory_order_acquire); }
    bool outputReadySupported() const { return outputReadySupported_; }
    // Read on other threads too (the split workers' thread policy): from the published copy.
    int32_t blockSize() const { return blockSizeShown_.load(std::memory_order_relaxed); }
    uint32_t blockFrames() const { return blockFrames_; }
    uint32_t currentHalf() const { return currentHalf_; }
    uint32_t blockCounter() const { return blockCounter_.load(std::memory_order_relaxed); }
    uint32_t samplesSinceStart() const { return samplesSinceStart_.load(std::memory_order_acquire); }
    double blockPosition() const;
    double previousPosition() const { return previousPosition_; }
    double syncDevicePosition() const { return syncPoint_.read().devicePosition; }
    SyncPoint syncPoint() const { return syncPoint_.read(); }
    double blockDuration() const { return blockDuration_.load(std::memory_order_relaxed); }
    // The rate a host starts at, before a driver says its own.
    static constexpr double kStartRate = 44100.0;
    double sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    float sampleRateFloat() const { return sampleRateFloat_.load(std::memory_order_relaxed); }
    int32_t wholeSampleRate() const { return wholeSampleRate_.load(std::memory_order_relaxed); }
    uint32_t supportedRates() const { return supportedRates_; }
    int32_t inputLatency() const { return inputLatency_.load(std::memory_order_relaxed); }
    int32_t outputLatency() const { return outputLatency_.load(std::memory_order_relaxed); }
    uint32_t reportedOutputLatency() const { return reportedOutputLatency_.load(std::memory_order_relaxed); }
    int32_t driverInputs() const { return driverInputs_; }
    int32_t driverOutputs() const { return driverOutputs_; }
    int32_t activeInputs() const { return activeInputs_; }
    int32_t activeOutputs() const { return activeOutputs_; }
    const BsioChannelRecord& inputRecord(int32_t i) const { return inputs_[i]; }
    const BsioChannelRecord& outputRecord(int32_t i) const { return outputs_[i]; }
    int32_t engineSampleFormat() const { return engineSampleFormat_.load(std::memory_order_relaxed); }
    uint32_t formatBits() const { return formatBits_.load(std::memory_order_relaxed); }
    const BsioDriverInfo& driverInfo() const { return driverInfo_; }
    const BsioDriverList* driverList() const { return driverList_; }
    bool bufferCopyMode() const { return bufferCopyMode_.load(std::memory_order_relaxed); }
    bool outputsCopied() const { return outputsCopied_; }
    bool directProcess() const { return directProcess_; }
    bool directMonitoring() const { return directMonitoring_; }
    int32_t directMonitorSupport() const { return directMonitorSupport_; }
    bool channelDirectMonitor(int32_t channel) const { return channelDirectMonitor_[channel] != 0; }
    void setTimeSmoothing(bool on) { timeSmoothing_.store(on, std::memory_order_relaxed); }
    // Input blocks converted into the engine format since the host was made.
    uint64_t inputConversions() const { return inputConversions_; }

private:
    bool callDriver(BsioError (*entry)(void*)) const;
    bool makeDriverBuffers();
    bool reopenBuffers(bool restart);
    bool sameOutputLayout(int32_t output) const;
    void publishBlockTime(double time, double position);
    void readBlockTime(double* time, double* position) const;
    void setErrorMessage(const char* text);
    void freeInputCopies();
    void freeOutputBuffers();
    void resetChannelMonitors();
    void switchMonitorsOff();
    bool sendMonitor(int32_t input, int32_t output, int32_t gain, int32_t state, int32_t pan);
    bool rebuildDirectMonitors();
    static void monitorWords(float left, float right, int32_t* gain, int32_t* pan);

    // Wiring.
    const BsioDriverOps* driver_ = nullptr;
    const BsioDriverList* driverList_ = nullptr;
    BsioBusEngine* busEngine_ = nullptr;
    BsioChannelPool* channelPool_ = nullptr;
    std::atomic<BsioTimeCodeReader*> timeCodeReader_{nullptr};
    std::atomic<bool> clearRequested_{false};
    SkarnChannel skarnChannel_;
    uintptr_t systemReference_ = 0;

    // The host record.
    SkarnTap skarnTap_;
    std::atomic<int32_t> skarnInput_{-1};
    std::atomic<int32_t> skarnOutput_{-1};
    // Float link channels are coded as 32-bit integers here.
    std::unique_ptr<int32_t[]> skarnWords_;
    PeriodTracker timeSmoother_; // real-time side only
    SharedSyncPoint syncPoint_;
    bool resyncPending_ = false; // real-time side: a jump's correction still to publish
    std::atomic<double> blockDuration_{0};
    std::atomic<uint32_t> blockSequence_{0}; // odd while block time and position change
    std::atomic<double> blockTime_{0};
    std::atomic<double> blockPosition_{0};
    std::atomic<double> clockSpeed_{0};
    bool timeOnLine_ = false; // the block's time came on the device's clock line (real-time side)
    double nextRateCheck_ = 0;
    double previousPosition_ = 0;
    uint32_t blockFrames_ = 0;
    uint32_t currentHalf_ = 0;
    std::atomic<uint32_t> blockCounter_{0};
    std::atomic<uint32_t> samplesSinceStart_{0};
    int32_t subBlocks_ = 1;
    uint32_t supportedRates_ = 0;
    // Set from the main thread while the block path reads them.
    std::atomic<uint32_t> formatBits_{16};
    std::atomic<uint32_t> reportedOutputLatency_{0};
    int32_t directMonitorSupport_ = 0; // 0 not asked, 1 not available, 2 available
    std::atomic<int32_t> engineSampleFormat_{3};
    bool loaded_ = false;
    std::atomic<bool> started_{false};
    std::atomic<bool> resetAsked_{false};
    bool outputReadySupported_ = false;
    std::atomic<bool> firstBlock_{false};
    bool directProcess_ = false;
    std::atomic<bool> bufferCopyMode_{false};
    std::atomic<bool> latencyUpdatePending_{false};
    std::atomic<bool> latencyRereadPending_{false}; // a rate change waits for its next block
    std::atomic<bool> timeSmoothing_{true};
    bool resumeAfterSuspend_ = false;
    bool outputsCopied_ = false;

    // Driver variables.
    BsioDriverInfo driverInfo_;
    bool rebuildBusBuffers_ = true;
    // Rate changes while the driver runs (its next block rereads the latencies), so these are atomic.
    std::atomic<double> sampleRate_{kStartRate};
    std::atomic<float> sampleRateFloat_{44100.0f};
    std::atomic<int32_t> wholeSampleRate_{44100};
    BsioCallbacks callbacks_;
    bool callbacksElsewhere_ = false;
    std::atomic<int32_t> inputLatency_{0};
    std::atomic<int32_t> outputLatency_{0};
    int32_t subBlockIndex_ = 0;
    int32_t blockSize_ = 0;
    std::atomic<int32_t> blockSizeShown_{0}; // blockSize_ for readers on other threads
    void setBlockSize(int32_t size)
    {
        blockSize_ = size;
        blockSizeShown_.store(size, std::memory_order_relaxed);
    }
    int32_t driverInputs_ = 0;
    int32_t driverOutputs_ = 0;
    int32_t activeOutputs_ = 0;
    int32_t activeInputs_ = 0; // the chosen inputs, handed to the driver only while wanted
    bool inputsWanted_ = false;
    std::atomic<bool> inputsOpen_{false};
    bool resyncAtStart_ = false; // a reopen while channels play: the first block resyncs
    BsioChannelRecord outputs_[kBsioMaxChannels];
    BsioChannelRecord inputs_[kBsioMaxChannels];
    bool directMonitoring_ = false;
    std::atomic<int32_t> inputPluginDelay_{0};
    uint8_t channelDirectMonitor_[kBsioPlaybackChannels] = {};
    uint32_t channelInput_[kBsioPlaybackChannels] = {};

    // Load bookkeeping.
    bool restartAsked_ = false;
    bool busWasOn_ = false;
    uint64_t inputConversions_ = 0;
};

// The process-wide host: made on first use, never destroyed; the driver callbacks reach it.
BsioHost& bsioHost();
// The host when something made it already; none otherwise (asking makes none).
BsioHost* bsioHostIfMade();
// For tests: replaces the process-wide host with a fresh one.
void bsioHostReset();
// The driver table and list a fresh host starts with (the built-in driver registers
// itself); a host that has none yet takes them at once.
void bsioSetDefaultDriver(const BsioDriverOps* driver, const BsioDriverList* list);

// The callbacks handed to the driver.
void bsioBufferSwitch(int32_t half, int32_t directProcess);
BsioTime* bsioBufferSwitchTimeInfo(BsioTime* time, int32_t half, int32_t directProcess);
void bsioSampleRateDidChange(double rate);
int32_t bsioMessage(int32_t selector, int32_t value, void* message, double* opt);

} // namespace lumetra
