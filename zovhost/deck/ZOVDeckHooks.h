#pragma once
// What the deck asks of its neighbours, as thin interfaces that the neighbours implement
// (or tests fake). Each one is optional: the deck runs without it and says so where it
// matters.

#include <atomic>
#include <cstdint>

namespace lumetra {

class FMessage;
class PAudioSegment;
class UValue;
class UView;
class ZOVChannel;
class ZOVDeck;

// The ZOV mixer device as the deck uses it: its channels in mixer order, channel making
// and deleting, and the state it sends to the engine.
class ZOVDeckMixer {
public:
    virtual int32_t getChannelCount() const = 0;
    virtual ZOVChannel* getChannel(int32_t index) const = 0;
    // An audio track channel (group false) or a stereo group channel; none when refused.
    virtual ZOVChannel* createChannel(uint32_t id, bool group, bool stereo) = 0;
    virtual void deleteChannel(ZOVChannel* channel) = 0;
    // The whole mixer state to the engine again.
    virtual void resync() {}
    virtual void setPreroll(bool) {}
    virtual void setMultiProcessing(bool) {}
    // The channels' record, monitor and input-meter values from the activation state.
    virtual void refreshChannelValues() {}
    // Window kinds 1003 (outputs) and 1006 (inputs).
    virtual void openWindow(int32_t) {}
    virtual int32_t getPeakHoldTime() const { return 0; }
    // Also restarts the hold count.
    virtual void setPeakHoldTime(int32_t) {}
    // Parameter lookups on the deck are the mixer's.
    virtual UValue* queryParameterKind5(int32_t) { return nullptr; }

protected:
    ~ZOVDeckMixer() = default;
};

// Recording and automatic monitoring. Without it the deck records nothing: record enable
// is refused.
class ZOVDeckRecorder {
public:
    virtual bool setRecording(ZOVDeck& deck, int32_t channel, bool enable) = 0;
    virtual bool punchIn(ZOVDeck& deck, double seconds) = 0;
    virtual bool punchOut(ZOVDeck& deck, double seconds) = 0;
    // Any input channel records.
    virtual bool isRecording(const ZOVDeck& deck) const = 0;
    // The engine recorder's thread.
    virtual void recordedBlock(ZOVDeck& deck, int32_t channel, const uint8_t* data, int32_t frames) = 0;
    // After the record file type changed (the files were renewed).
    virtual void recordFileTypeChanged(ZOVDeck&) {}
    // At the start of the idle pass: pending record files, then a deferred punch-in.
    virtual void idle(ZOVDeck&) {}

protected:
    ~ZOVDeckRecorder() = default;
};

// The rest of the idle pass (the engine's error word and load, synchronisation) and the
// sync messages.
class ZOVDeckStatus {
public:
    // After the deck's own duties of the pass.
    virtual void idle(ZOVDeck& deck) = 0;
    // "ClockActivate", "ClockDeactivate", "SyncActivate", "SyncDeactivate"; true when handled.
    virtual bool handleSyncMessage(ZOVDeck& deck, FMessage* message) = 0;
    // The transport's timed callback while clock follow is on.
    virtual void followAudioClock(ZOVDeck&) {}
    virtual void timecodeSyncOn(ZOVDeck&) {}
    virtual void timecodeSyncOff(ZOVDeck&) {}
    // Whether the deck is the running timecode source ("SyncActivate" came last).
    virtual bool isTimecodeSync() const { return false; }

protected:
    ~ZOVDeckStatus() = default;
};

// The previewer's side of a preview. A deck without one previews nothing.
class ZOVDeckPreviewer {
public:
    // The next segment to play (one reference for the caller), or none.
    virtual PAudioSegment* nextSegment() = 0;
    // How far the preview pair has been handed to the engine (samples).
    virtual int32_t getFedPosition() const = 0;
    virtual void setFedPosition(int32_t samples) = 0;
    // An offline-render preview back to a position.
    virtual void rewind(int32_t samples) = 0;
    virtual void stop() = 0;

protected:
    ~ZOVDeckPreviewer() = default;
};

// The transport device (clock client, sync source, display) and the windows.
class ZOVDeckTransportDevice {
public:
    // Sends "ClockDeactivate" to the previous client and "ClockActivate" to the new one.
    virtual void setClockClient(ZOVDeck* deck) = 0;
    virtual bool isSyncSource(const ZOVDeck* deck) const = 0;
    virtual void displayMessage(const char* text) = 0;

protected:
    ~ZOVDeckTransportDevice() = default;
};

// The other neighbours, each optional.
struct ZOVDeckNeighbours {
    // Closes the windows of a class; true when one was open.
    bool (*closeWindowsOfClass)(const char* className) = nullptr;
    // ReWire devices to the engine's block size and rate.
    void (*updateRewireSettings)() = nullptr;
    // The instrument rack prepares its instruments again.
    void (*prepareInstruments)() = nullptr;
    // The track mixer gains or loses a channel.
    void (*addToTrackMixer)(ZOVChannel* channel) = nullptr;
    void (*removeFromTrackMixer)(ZOVChannel* channel) = nullptr;
    // The setup page of the deck (kind 101).
    UView* (*createSetupView)(ZOVDeck& deck) = nullptr;
    // The link device's audio exchange stops.
    void (*shutdownLink)() = nullptr;
};

// A channel's input port as the feeder reads it: segments up to a time, a seek, and the
// fed position (how far the timeline has been handed to the engine, in samples).
class ZOVFeedInput {
public:
    // The next segment that starts before the time (seconds), one reference for the
    // caller; none when there is no more.
    virtual PAudioSegment* nextSegment(double toSeconds) = 0;
    // Moves the port's source to the time.
    virtual void seek(int32_t samples, double seconds) = 0;
    int32_t getFedPosition() const { return fed_.load(std::memory_order_acquire); }
    void setFedPosition(int32_t samples) { fed_.store(samples, std::memory_order_release); }

protected:
    ~ZOVFeedInput() = default;

private:
    std::atomic<int32_t> fed_{0};
};

} // namespace lumetra
