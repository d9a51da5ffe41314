#pragma once
// The deck's recorder and status hooks over the live system: recording reaches the deck's
// record channels, the record channel state, the engine, the transport and the table's
// channels; the status pass reaches the engine, the transport, the host busses and the
// deck. One of each per process, installed on the process-wide deck.

#include "zovhost/deck/ZOVDeckHooks.h"
#include "zovhost/deck/ZOVEngineStatus.h"
#include "zovhost/deck/ZOVRecording.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace lumetra {

class MAudioTrack;

// The takes' segments go to the tracks on the main thread: punches on the transport's
// thread post them. Recorded blocks reach the armed track of their channel, which the main
// thread publishes per channel when it sends "RecordEnable" (the track retained) and
// retires after "RecordDisable".
class ZOVDeckRecording final : public ZOVDeckRecorder, private ZOVRecordingHost {
public:
    explicit ZOVDeckRecording(ZOVDeck& deck);
    ~ZOVDeckRecording();
    ZOVDeckRecording(const ZOVDeckRecording&) = delete;
    ZOVDeckRecording& operator=(const ZOVDeckRecording&) = delete;

    // Makes the process-wide recorder and gives it to the deck.
    static void install(ZOVDeck& deck);
    static ZOVDeckRecording* get();
    // Tests: the recorder leaves its deck and goes.
    static void resetForTesting();
    // What a punch-out's wait for the capture does between its looks at the engine's
    // counter; null (the default) sleeps a millisecond while the device's own thread runs
    // its blocks. A device whose blocks run on the waiting thread (a test's virtual device
    // on a manual clock) runs its next block here.
    static void setCaptureWaitStep(void (*step)());

    ZOVRecording& recording() { return recording_; }
    bool setAutoMonitoring(int32_t mode) { return recording_.setAutoMonitoring(mode); }

    bool setRecording(ZOVDeck& deck, int32_t channel, bool enable) override;
    bool punchIn(ZOVDeck& deck, double seconds) override;
    bool punchOut(ZOVDeck& deck, double seconds) override;
    bool isRecording(const ZOVDeck& deck) const override;
    void recordedBlock(ZOVDeck& deck, int32_t channel, const uint8_t* data, int32_t frames) override;
    void recordFileTypeChanged(ZOVDeck& deck) override;
    void idle(ZOVDeck& deck) override;

private:
    void createRecordFile(int32_t n) override;
    std::string getRecordFilePath(int32_t n) override;
    int32_t getRecordFileDataOffset(int32_t n) override;
    void closeRecordFile(int32_t n) override;
    void beginTake(int32_t n, double seconds) override;
    void endTake(int32_t n, double lengthSeconds, double seconds) override;
    bool setEngineRecordFile(int32_t n, int32_t dataOffset, const char* path) override;
    bool applyArmed(ChannelMask& mask) override;
    int32_t getArmError() override;
    bool startRecording(ChannelMask& mask) override;
    bool stopRecording(ChannelMask& mask) override;
    bool isAnyInputRecording() override;
    int64_t getRecordedLength(int32_t n) override;
    int64_t getRecordFileStart(int32_t n) override;
    void awaitCapture(double seconds) override;
    double getSampleRate() override;
    bool isPunchedIn() override;
    bool isTransportRunning() override;
    double getPlayTime() override;
    int32_t getAutoMonitoring() override;
    void storeAutoMonitoring(int32_t mode) override;
    bool areChannelsChanged() override;
    int32_t getChannelCount() override;
    bool hasChannel(int32_t n) override;
    void setMonitor(int32_t n, bool on) override;
    void setMeterInput(int32_t n, bool on) override;
    bool getMonitorSwitch(int32_t n) override;
    void refreshChannelValues(const ChannelMask& recordEnabled) override;
    void refreshMixerMonitorValues() override;
    void sendPortMessage(int32_t n, const char* message) override;
    void announceChanged() override;
    void startTake(int32_t n, double seconds, bool posted) override;
    void stopTake(int32_t n, double fileStart, double end, bool posted) override;
    void deliverPostedTakes() override;
    bool isCreatingImages() override;
    bool hasRecordImage(int32_t n) override;
    bool startRecordImage(int32_t n, double seconds) override;
    void appendRecordImage(int32_t n, const uint8_t* data, int32_t frames) override;

    // The track "RecordEnable" reached through channel n's output, or none; the old one
    // is released once no recorded block can still use it.
    void setRecordTarget(int32_t n, MAudioTrack* track);
    MAudioTrack* recordTarget(int32_t n) const;

    struct PostedTake {
        int32_t channel;
        bool start;
        double time;      // the start, or the file's first frame
        double end;
    };
    void deliver(const PostedTake& take);

    ZOVDeck& deck_;
    ZOVRecording recording_;
    std::array<std::atomic<MAudioTrack*>, ZOVRecording::kRecordChannels> targets_{};
    std::mutex postedLock_; // the transport's thread and the main thread, never the audio thread
    std::vector<PostedTake> posted_;
};

class ZOVDeckEngineStatus final : public ZOVDeckStatus, private ZOVStatusHost {
public:
    explicit ZOVDeckEngineStatus(ZOVDeck& deck) : deck_(deck), status_(*this) {}

    static void install(ZOVDeck& deck);
    static ZOVDeckEngineStatus* get();
    static void resetForTesting();
    // Whether the multi-computer link is Active and Online, asked of the link device,
    // which lives above the deck (none: never).
    using LinkQuery = bool (*)();
    static void setLinkQuery(LinkQuery query);

    ZOVEngineStatus& status() { return status_; }
    // The window program takes the stored JACK device as soon as a server answers, when none
    // did at its start; a command line run keeps the device it was given.
    void findStoredDevice(bool on) { findsStoredDevice_ = on; }

    void idle(ZOVDeck& deck) override;
    bool handleSyncMessage(ZOVDeck& deck, FMessage* message) override;
    void followAudioClock(ZOVDeck& deck) override;
    void timecodeSyncOn(ZOVDeck& deck) override;
    void timecodeSyncOff(ZOVDeck& deck) override;
    bool isTimecodeSync() const override { return status_.isTimecodeSyncOn(); }

private:
    uint32_t takeErrorFlags(int32_t& diskCode) override;
    int32_t getTimeCodePosition() override;
    double getDriverSampleRate() override;
    double getSampleRate() override;
    double hostTimeToSamples(double nanoseconds) override;
    double getAudioClockSpeed() override;
    void setTimeCodeRead(bool on) override;
    bool isTransportRunning() override;
    void startTransport() override;
    void stopTransport() override;
    void locateTransport(double samples) override;
    void resyncTransport() override;
    void showTransportText(const char* text) override;
    double getTransportTime() override;
    TRefClock* getRefClock() override;
    void* addClockCallback() override;
    void removeClockCallback(void* handle) override;
    bool isLinkActive() override;
    bool changeSampleRate(double rate) override;
    bool reloadDriver() override;
    bool isFirstDriverInputActive() override;
    void deactivateFirstInputPair() override;
    bool isRecording() override;
    bool isPreviewRunning() override;
    void endPreview() override;
    void stopDeck() override;
    int32_t getLocatePosition() override;
    std::string lostAudioDevice() override;
    double getPlayedPosition() override;
    bool isTransportRecording() override;
    void releaseLostDevice() override;
    bool rejoinAudioDevice() override;
    bool awaitsAudioDevice() override;
    void keepUnusedDevices() override;

    ZOVDeck& deck_;
    ZOVEngineStatus status_;
    bool findsStoredDevice_ = false;
};

} // namespace lumetra
