#pragma once
// The one audio device of the system, "DOR Uvevuviviz": it owns the life of the real-time
// engine (driver settings, driver, open and close, expert options), maps the mixer's
// channels onto the engine's playback channels (0-95) and bus strips (96-351), is the
// transport's audio client (start, stop, locate, latency) and the engine's channel feeder.
// Recording, the engine status and previews plug in through the hooks of ZOVDeckHooks.h.
//
// Threads: the main thread opens, closes, rebuilds and changes drivers and rates; the
// transport's "Timer" thread calls the client operations; the engine's housekeeping thread
// (and whatever thread cues the channels) calls the feeder. The table lock keeps the
// channel table whole for the feeder. Changes that views watch are posted to the main
// thread from the "Timer" thread.

#include "foundation/threads/FLock.h"
#include "transport/TTransport.h"
#include "zovhost/deck/PAudioDevice.h"
#include "zovhost/deck/ZOVDeckHooks.h"
#include "zovhost/mixer/ZOVDeckInterface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace lumetra {

class AudioStream;
class PAudioSegment;
struct TTimedCallback;
class ZOVPreviewer;
struct EnginePlayRequest;

// A set of 2048 channel numbers shared between threads: every bit change is one atomic
// operation on its word.
class ZOVAtomicMask {
public:
    static constexpr int32_t kCapacity = 2048;
    void set(int32_t i) { change(i, true); }
    void clear(int32_t i) { change(i, false); }
    void assign(int32_t i, bool on) { change(i, on); }
    bool test(int32_t i) const
    {
        return inRange(i) && (words_[size_t(i) >> 6].load(std::memory_order_acquire) >> (i & 63) & 1u) != 0;
    }
    bool any() const;
    void clearAll();
    // Bits 0..count-1 as a plain mask copy, and back.
    void copyTo(class ChannelMask& mask) const;
    void assignFrom(const class ChannelMask& mask);

private:
    static bool inRange(int32_t i) { return i >= 0 && i < kCapacity; }
    void change(int32_t i, bool on);
    std::array<std::atomic<uint64_t>, kCapacity / 64> words_{};
};

class ZOVDeck : public PAudioDevice,
                public ZOVDeckInterface,
                public TTransportClient,
                public TPunchListener,
                public TEventReceiver {
    LUMETRA_DECLARE_CLASS(ZOVDeck, PAudioDevice)
public:
    static constexpr const char* kDeviceName = "DOR Uvevuviviz";
    static constexpr const char* kPreferenceSection = "ZOVDeck";
    static constexpr int32_t kPlaybackChannels = 96;
    static constexpr int32_t kBusStrips = 256;
    static constexpr int32_t kIdleMessage = 1000;
    // Transport states.
    enum : int32_t { kStateNormal = 0, kStateExternal = 1, kStateOffline = 2 };
    // Preview states.
    enum : int32_t { kPreviewNone = 0, kPreviewExhausted = 1, kPreviewRunning = 2, kPreviewOffline = 3, kPreviewScrub = 4 };
    // Auto monitoring modes.
    enum : int32_t { kManual = 0, kWhileRecordEnabled = 1, kWhileRecordRunning = 2, kTapeMachine = 3 };

    // The driver and disk settings as read with their clamps.
    struct DiskSettings {
        int32_t channelMemory = 4;   // 3..8 disk buffers per playback channel
        int32_t bufferSize = 131072; // 32768..262144 bytes per disk buffer
    };
    struct ExpertOptions {
        int32_t releaseHardware = 0;
        int32_t audioPriority = 2;
        int32_t preloadAmount = 0;
        int32_t noneBufferedWrite = 0;
        int32_t noneBufferedRead = 1;
        int32_t lowerLatency = 1;
        int32_t multiProcessing = 1;
        int32_t directMonitor = 1;
        int32_t oldStyle = 1;
        // Engine values derived from them.
        int32_t readMode() const { return noneBufferedRead == 0 ? 1 : 0; }
        int32_t writeMode() const { return noneBufferedWrite == 0 ? 1 : 0; }
        int32_t busMode() const { return oldStyle != 0 ? -2 : -3; }
        int32_t preloadSamples(double rate) const { return int32_t((preloadAmount + 2) * rate); }
    };

    // The deck made by class name (no process-wide role).
    ZOVDeck();
    ~ZOVDeck() override;
    // The one deck owns the engine's channels, takes and transport links: none to copy (a
    // device copy would answer a plain device under the deck's name).
    CmObject* clone() const override { return nullptr; }

    // The process-wide deck: made by the start-up hook, never destroyed at exit. It is
    // also the mixer's deck interface.
    static ZOVDeck* get() { return deck_.load(std::memory_order_acquire); }
    // Start-up hook "ZOVDeck": makes the deck, adds it to the program's studio, registers
    // the preferences. 1.
    static int32_t deckStartup();
    // Its shut-down hook: the program's deck loses its process-wide role (the program's
    // studio let it go before), so that the next program's start makes its own. The
    // neighbours the libraries set stay. 1.
    static int32_t deckShutdown();
    // Tests: the process-wide deck goes (taken out of the studio first when it is there),
    // and so do the neighbours.
    static void resetForTesting();

    // --- Neighbours ----------------------------------------------------------------------
    // None: the process-wide ZOV mixer device.
    void setMixer(ZOVDeckMixer* mixer);
    ZOVDeckMixer* getMixer() const { return mixer_; }
    void setRecorder(ZOVDeckRecorder* recorder) { recorder_ = recorder; }
    ZOVDeckRecorder* getRecorder() const { return recorder_; }
    void setStatus(ZOVDeckStatus* status) { status_ = status; }
    ZOVDeckStatus* getStatus() const { return status_; }
    // The deck makes its own previewer; tests put theirs in its place.
    void setPreviewer(ZOVDeckPreviewer* previewer) { previewer_ = previewer; }
    ZOVPreviewer* getOwnPreviewer() const { return ownPreviewer_; }
    // Held while the feeder walks a preview's material.
    FRecursiveLock& getTableLock() const { return tableLock_; }
    ZOVDeckPreviewer* getPreviewer() const { return previewer_; }
    void setTransportDevice(ZOVDeckTransportDevice* device) { transportDevice_ = device; }
    ZOVDeckTransportDevice* getTransportDevice() const { return transportDevice_; }
    static ZOVDeckNeighbours& neighbours();

    // --- Device --------------------------------------------------------------------------
    // Opens the audio system; answers whether the engine is open.
    bool activatePorts() override;
    // Closes it; false when the engine was not open.
    bool deactivatePorts(bool flag) override;
    // Reloads the stored driver.
    bool reset(bool flag) override;
    // The application's suspend releases the hardware when the settings ask for it. Any
    // other (the pool's and the editing's file replacements) halts playback; nested pauses
    // end with the outermost resume, which plays on from the position when it was playing.
    bool suspend(bool application) override;
    bool resume(bool application) override;
    // The mixer device's channel count.
    int32_t getChannelCount() const override;
    // A group channel track's connection index.
    static constexpr int32_t kGroupTrackIndex = 4;
    // A track's channel: for a group channel track (index 4) a new stereo group channel,
    // else a new audio track channel of the mixer (its channel id the index); none without
    // a mixer.
    PDeviceNode* getChannelForTrack(int32_t index, int32_t trackNumber) override;
    void returnChannel(PDeviceNode* channel) override;
    ZOVChannel* createChannel(int32_t kind, uint32_t channelId);
    bool removeChannel(ZOVChannel* channel);
    using PDevice::removeChannel;
    // Kind 1: 96 minus the track channels in use (the preview pair is not one of them);
    // kind 4: (256 - bus strips) / 2.
    int32_t getFreeChannelCount(int32_t kind) const override;
    double getSampleRate() const override { return PAudioDevice::getSampleRate(); }
    // The record channel of that number takes the mixer channel's name.
    void renameChannel(int32_t channel, const char* name) override { setChannelName(channel, name); }
    PPort* getInputPort(int32_t number) override { return getInput(number); }
    UValue* queryParameterKind5(int32_t tag) override;
    UView* createSetupView(int32_t kind);
    UView* createView(int32_t kind) override { return createSetupView(kind); }
    bool handleMessage(FMessage* message) override;
    static bool isEngineOpen() { return engineOpen_.load(std::memory_order_acquire); }

    // --- Settings ------------------------------------------------------------------------
    static DiskSettings readDiskSettings();
    // "BSIOBufferSize" clamped to 32..2048.
    static int32_t readDriverBufferSize();
    static ExpertOptions readExpertOptions();

    // --- Rates and formats ---------------------------------------------------------------
    bool setSampleRate(float rate);
    // Also tells every loaded plug-in.
    bool changeSampleRate(float rate);
    int32_t getSampleRateCount() const;
    int32_t countSampleRates() const override { return getSampleRateCount(); }
    // The n-th supported standard rate; 8192.0 past the last.
    float getSampleRateAt(int32_t n) const override;
    static float sampleRateAt(uint32_t mask, int32_t n);
    void setResolution(int32_t bits);
    int32_t getSampleFormatCode() const { return formatCode_; }
    void recordFileTypeChanged() override;
    void renewRecordFile(int32_t channel) override;

    // --- Recording (the recorder hook does the work) -------------------------------------
    bool setRecording(int32_t channel, bool enable) override;
    bool isRecording() const override;
    // The engine's: a failed write of the channel's take.
    int32_t recordWriteError(int32_t channel) const override;
    void clearRecordWriteError(int32_t channel) override;
    // Every record-enabled channel disarmed in the engine; the record-enabled mask stays.
    void disarmRecording();
    // Exactly the record-enabled channels armed again.
    bool rearmRecording();
    int32_t countRecordEnabledInputs() const;
    int32_t getAutoMonitoring() const { return autoMonitoring_.load(std::memory_order_relaxed); }
    void setAutoMonitoring(int32_t mode);
    // A table channel's input monitoring: its value and the activation of the channel and
    // its stereo partner, then its input meter as below. Main thread; nothing without a
    // channel of that number.
    void setChannelMonitor(int32_t n, bool on);
    // A table channel's input meter: its value and the engine's metering of the channel and
    // its stereo partner.
    void setChannelMeterInput(int32_t n, bool on);
    static ZOVAtomicMask& recordEnabledMask();
    static ZOVAtomicMask& recordingMask();
    static std::atomic<bool>& recordFilesPending();

    // --- Channel table -------------------------------------------------------------------
    void setChannelsChanged() override { channelsChanged_.store(true, std::memory_order_release); }
    static bool channelsChanged() { return channelsChanged_.load(std::memory_order_acquire); }
    // True while the numbers are not settled: a rebuild runs or waits (the channel model
    // defers record enables then).
    bool isRebuilding() const override { return rebuilding_ || channelsChanged(); }
    void rebuildChannels(bool stopRecording) override;
    // None from 352 on.
    ZOVChannel* getChannelForIndex(int32_t index) const;
    ZOVChannel* getChannelForIndex(int32_t index) override { return std::as_const(*this).getChannelForIndex(index); }
    int32_t getTableChannelCount() const { return channelCount_; }
    int32_t getBusStripCount() const { return busStripCount_; }
    int32_t getReservedPair() const { return reservedPair_; }
    void setPortCount(int32_t count);
    int32_t getPortCount() const { return settingsChannels_; }

    // --- Driver --------------------------------------------------------------------------
    // No name reloads the stored driver. A failed load puts everything back as it was.
    bool changeDriver(const char* name);
    bool reloadDriver() { return changeDriver(nullptr); }
    // The driver the setup names ("BsioDriver"); empty when it names none.
    static std::string storedDriverName();
    void haltPlayback();
    void resumePlayback();
    // A change of the driver's channels makes the engine's channels anew, cued nowhere: the
    // transport is stopped for it (answers whether it ran), then located again where it stands,
    // so that the new channels are cued before any later start, and started again if it ran.
    static bool stopForChannelChange();
    static void cueAgainAfterChannelChange(bool wasRunning);

    // --- Transport client ----------------------------------------------------------------
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime&, const TTime&) override {}
    double getLatency() override;
    double playableFrom() override;
    // The frames the master inserts delay what the outputs play: reported to the JACK server
    // as the outputs' own latency (kept for a JACK device installed later). `getLatency`, the
    // device's, does not include it.
    static void reportOutputDelay(int32_t frames);
    void setState(int32_t state) override;
    int32_t getTransportState() const { return transportState_.load(std::memory_order_acquire); }
    // The preference "Create Images During Record".
    static bool isCreatingImagesDuringRecord();
    // The transport's own play state is running (not the engine's).
    static bool isTransportRunning();
    void punchIn(double seconds) override;
    void punchOut(double seconds) override;
    // The timed callback of the clock follow.
    void onEvent(int32_t id, double seconds) override;
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    int32_t getLocatePosition() const { return locatePosition_.load(std::memory_order_acquire); }
    int32_t getStopPosition() const { return stopPosition_.load(std::memory_order_acquire); }
    void setStopPosition(int32_t samples) { stopPosition_.store(samples, std::memory_order_release); }
    // The end of a range being played (-1: none): the channels are fed nothing past it,
    // however late the stop that ends the range comes. Locates keep it.
    int32_t getPlayEnd() const { return playEnd_.load(std::memory_order_acquire); }
    void setPlayEnd(int32_t samples) { playEnd_.store(samples, std::memory_order_release); }

    // --- Previews ------------------------------------------------------------------------
    void startPreview();
    void finishPreview();
    // An offline render of the preview pair from `start` (preview state 3); false when the
    // engine refuses it.
    bool beginPreviewRender(int32_t start, const struct OfflineRenderRequest& format);
    // A scrub of the preview pair from `start` (samples into the material) on the engine's
    // scrub player (preview state 4); its window asks the previewer for its ranges in any
    // order. False when the engine refuses.
    bool beginPreviewScrub(int32_t start);
    int32_t getPreviewState() const { return previewState_.load(std::memory_order_acquire); }
    void setPreviewState(int32_t state) { previewState_.store(state, std::memory_order_release); }
    // A mono preview plays on the pair's first channel alone: its partner is fed silence.
    void setPreviewStereo(bool stereo) { previewStereo_.store(stereo, std::memory_order_release); }
    int32_t getPreviewEnd() const { return previewEnd_.load(std::memory_order_acquire); }
    void setPreviewEnd(int32_t samples) { previewEnd_.store(samples, std::memory_order_release); }
    // When the preview's engine start lies after the last block (ns from it).
    static double previewStartDelay(int32_t outputLatency, int32_t blockSize, int32_t latencyWord, double rate);

    // --- Channel feeder ------------------------------------------------------------------
    // The engine's feeder entry (installed when the engine opens).
    static int32_t feedChannelCallback(int32_t from, int32_t to, uint32_t channel);
    int32_t feedChannel(int32_t from, int32_t to, int32_t channel);
    // A memory stream's block the engine may still read: kept until its status word says
    // the engine let go. Any thread; lock-free.
    static void memoryStreamReleased(uint8_t* block);
    void keepBuffer(uint8_t* block);
    // Frees the kept blocks the engine let go (all with force). Main thread.
    void freeReleasedBuffers(bool force);
    int32_t countKeptBuffers() const;
    // The idle pass's own duties (also run without a status hook).
    void idle();

protected:
    bool openEngine();
    void closeEngine();
    void applyExpertOptions();

private:
    // A table channel's plain input port as the feeder reads it: it asks the output
    // connected to it (a track's) for segments and seeks.
    class PortFeed final : public ZOVFeedInput {
    public:
        PAudioSegment* nextSegment(double toSeconds) override;
        void seek(int32_t samples, double seconds) override;
        PPort* port = nullptr;
    };
    // One released block on the lock-free list.
    struct KeptBuffer {
        uint8_t* block;
        KeptBuffer* next;
    };
    // Builds the request of one segment into `request`; false when it queues nothing.
    bool buildRequest(PAudioSegment& segment, AudioStream& stream, EnginePlayRequest& request);
    void queueSilence(int32_t channel, int32_t from, int32_t length);
    ZOVFeedInput* feedInputOf(int32_t channel) const;
    // A time as a sample position at the device's rate, truncated.
    int32_t samplesOf(const TTime& time) const;
    // The start and stop of the "Timer" thread hand the switch to the main thread.
    void postTapeMonitoring(bool on);
    void switchTapeMonitoring(bool on);
    void registerPreferences();

    void registerWithTransport();
    void unregisterFromTransport();

    static std::atomic<ZOVDeck*> deck_;
    static std::atomic<bool> engineOpen_;
    static std::atomic<bool> channelsChanged_;

    std::atomic<int32_t> transportState_{kStateNormal};
    mutable FRecursiveLock tableLock_{"FLock"};
    std::atomic<bool> running_{false};
    bool driverWasRunning_ = false;
    int32_t playbackPauses_ = 0;  // the file replacements' nested suspends
    bool playbackHalted_ = false; // the outermost of them halted playback
    std::atomic<int32_t> locatePosition_{-1};
    std::atomic<int32_t> stopPosition_{-1};
    std::atomic<int32_t> playEnd_{-1};
    bool floatSamples_ = false;
    int32_t formatCode_ = 2;
    int32_t releaseHardware_ = 0;
    std::atomic<int32_t> autoMonitoring_{kManual};
    std::array<ZOVChannel*, kTableSize> table_{};
    mutable std::array<PortFeed, kPlaybackChannels> portFeeds_{};
    int32_t channelCount_ = 0;
    int32_t busStripCount_ = 0;
    std::atomic<int32_t> previewEnd_{0};
    std::atomic<int32_t> previewState_{kPreviewNone};
    std::atomic<bool> previewStereo_{true};
    int32_t reservedPair_ = 0;
    std::atomic<KeptBuffer*> released_{nullptr};
    // Kept buffers the main thread took off the lock-free list, newest first.
    KeptBuffer* kept_ = nullptr;
    int32_t settingsChannels_ = 0; // the engine settings record's playback channel count
    int32_t settingsBufferCount_ = 0;
    int32_t settingsBufferSize_ = 0;
    bool rebuilding_ = false;
    bool registered_ = false;

    ZOVDeckMixer* mixer_ = nullptr;
    ZOVDeckRecorder* recorder_ = nullptr;
    ZOVDeckStatus* status_ = nullptr;
    ZOVDeckPreviewer* previewer_ = nullptr;
    ZOVPreviewer* ownPreviewer_ = nullptr;
    ZOVDeckTransportDevice* transportDevice_ = nullptr;
};

void registerZovDeckClasses();

} // namespace lumetra
