#pragma once
// The deck's recording: record enable per engine channel, punch in and out with the take
// bookkeeping, the renewal of record files after a take, the waveform images fed while
// recording, and the automatic switching of input monitoring around record enable, punch in
// and out and the choice of mode (the deck itself switches it at transport start and stop).
//
// Threads: record enable, the renewal and the mode change run on the main thread; punch in
// and out and the transport's start and stop on the transport's "Timer" thread; recorded
// blocks on the engine's recorder thread. The masks are atomic words. Changes of values that
// views watch (monitor, input meter, record enable) are never made on the timer thread:
// they are posted and applied by the next idle pass on the main thread.

#include "devices/audio/ChannelMask.h"
#include "zovhost/deck/ZOVDeck.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace lumetra {

// What recording needs of the deck, its audio device base, the record channel state, the
// engine, the transport and the channels.
class ZOVRecordingHost {
public:
    // --- Record channels of the audio device -------------------------------------------
    // Makes the channel's record file when it has none.
    virtual void createRecordFile(int32_t n) = 0;
    // The record file's native path; empty when the channel has none or its file has no
    // native path.
    virtual std::string getRecordFilePath(int32_t n) = 0;
    virtual int32_t getRecordFileDataOffset(int32_t n) = 0;
    virtual void closeRecordFile(int32_t n) = 0;
    virtual void beginTake(int32_t n, double seconds) = 0;
    virtual void endTake(int32_t n, double lengthSeconds, double seconds) = 0;
    // The take's segment goes to the track: at once on the main thread, or posted from the
    // transport's thread for the main thread's next idle pass. The end names the global
    // time of the record file's first frame.
    // Before a take stops: returns once the engine captured what was heard up to `seconds`
    // (its input lags the transport by the latencies), so that the take reaches its end.
    virtual void awaitCapture(double /*seconds*/) {}
    virtual void startTake(int32_t, double /*seconds*/, bool /*posted*/) {}
    virtual void stopTake(int32_t, double /*fileStart*/, double /*end*/, bool /*posted*/) {}
    // Main thread: the posted starts and ends, in the order they came.
    virtual void deliverPostedTakes() {}
    // --- The record channel state ------------------------------------------------------
    virtual bool setEngineRecordFile(int32_t n, int32_t dataOffset, const char* path) = 0;
    // Arms exactly the channels of the mask; false with the error code set.
    virtual bool applyArmed(ChannelMask& mask) = 0;
    virtual int32_t getArmError() = 0;
    virtual bool startRecording(ChannelMask& mask) = 0;
    virtual bool stopRecording(ChannelMask& mask) = 0;
    virtual bool isAnyInputRecording() = 0;
    // --- Engine and transport ----------------------------------------------------------
    virtual int64_t getRecordedLength(int32_t n) = 0; // samples
    // The project's frame that the take file's first frame belongs to: where the engine's
    // frame counter stood at the block capture began, less the latencies the device reports.
    virtual int64_t getRecordFileStart(int32_t n) = 0;
    virtual double getSampleRate() = 0;
    virtual bool isPunchedIn() = 0;
    virtual bool isTransportRunning() = 0;
    virtual double getPlayTime() = 0;
    // --- The deck's channels -----------------------------------------------------------
    virtual int32_t getAutoMonitoring() = 0;
    virtual void storeAutoMonitoring(int32_t mode) = 0;
    virtual bool areChannelsChanged() = 0;
    virtual int32_t getChannelCount() = 0;
    virtual bool hasChannel(int32_t n) = 0;
    // Monitoring and input metering together.
    virtual void setMonitor(int32_t n, bool on) = 0;
    virtual void setMeterInput(int32_t n, bool on) = 0;
    virtual bool getMonitorSwitch(int32_t n) = 0;
    // Every table channel's record-enable, monitor and input-meter values.
    virtual void refreshChannelValues(const ChannelMask& recordEnabled) = 0;
    // The mixer device refreshes its channels' monitor and input-meter values.
    virtual void refreshMixerMonitorValues() = 0;
    virtual void sendPortMessage(int32_t n, const char* message) = 0;
    virtual void announceChanged() = 0;
    // --- Waveform images while recording -----------------------------------------------
    virtual bool isCreatingImages() = 0;
    // False when the channel's output reaches no audio track input with a record image.
    virtual bool hasRecordImage(int32_t n) = 0;
    // True once the image accepts the start: `seconds`, the project time of the file's first
    // frame.
    virtual bool startRecordImage(int32_t n, double seconds) = 0;
    virtual void appendRecordImage(int32_t n, const uint8_t* data, int32_t frames) = 0;

protected:
    ~ZOVRecordingHost() = default;
};

class ZOVRecording {
public:
    static constexpr int32_t kRecordChannels = ZOVDeck::kRecordChannels;
    // The deck's auto monitoring modes.
    enum AutoMonitoring : int32_t {
        kManual = ZOVDeck::kManual,
        kWhileRecordEnabled = ZOVDeck::kWhileRecordEnabled,
        kWhileRecordRunning = ZOVDeck::kWhileRecordRunning,
        kTapemachine = ZOVDeck::kTapeMachine,
    };

    // The record-enabled and recording masks and the pending flag are the deck's, shared
    // with its own threads.
    struct Shared {
        ZOVAtomicMask& recordEnabled;
        ZOVAtomicMask& recording;
        std::atomic<bool>& filesPending;
    };

    ZOVRecording(ZOVRecordingHost& host, Shared shared) : host_(host), shared_(shared) {}

    bool setRecording(int32_t n, bool enable);
    bool punchIn(double seconds);
    bool punchOut(double seconds);
    // The idle pass: renews pending record files, runs a deferred punch-in, then applies
    // what the timer thread posted.
    void idle();
    // After the record files were renewed for another type: unless an input records, the
    // enabled channels' files go to the engine again.
    void recordFileTypeChanged();
    bool isRecording() { return host_.isAnyInputRecording(); }
    void recordedBlock(int32_t n, const uint8_t* data, int32_t frames);
    // Modes outside 0..3 are refused.
    bool setAutoMonitoring(int32_t mode);

    bool isRecordEnabled(int32_t n) const { return shared_.recordEnabled.test(n); }
    bool isInRecordingMask(int32_t n) const { return shared_.recording.test(n); }
    bool areRecordFilesPending() const { return shared_.filesPending.load(); }
    bool isPunchInDeferred() const { return deferred_.load(); }

private:
    ChannelMask enabledSnapshot() const;
    void renewPendingFiles();
    void refreshValues();
    // Monitoring requests from the timer thread, applied on the main thread.
    void postMonitor(int32_t n, bool on);
    void applyPosted();
    bool modeSwitchesOnRecord() { return host_.getAutoMonitoring() >= kWhileRecordRunning; }

    ZOVRecordingHost& host_;
    Shared shared_;
    ZOVAtomicMask postedOn_;
    ZOVAtomicMask postedOff_;
    std::atomic<bool> postedRefresh_{false};
    std::atomic<bool> postedAnnounce_{false};
    std::atomic<bool> deferred_{false};
    std::atomic<double> deferredTime_{0.0};
};

} // namespace lumetra
