#pragma once
// What the engine reports, at the end of the deck's idle pass (after the deck's own duties:
// record files, channel rebuilds, released buffers, plug-in idle calls): the engine's error
// word turned into transport actions and alerts. Also the two kinds of synchronisation: the
// transport's reference clock following the audio clock, and the driver's time-code
// reading.
//
// The idle pass and the sync messages run on the main thread; followAudioClock runs where
// the transport fires its timed callbacks (the "Timer" thread) and touches only the
// reference clock's atomic rate.

#include "engine/EngineStatus.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace lumetra {

class CmStr;
class TRefClock;

class ZOVStatusHost {
public:
    // --- Engine -------------------------------------------------------------------------
    // Takes and clears the error word; `diskCode` receives the disk queue's result code.
    virtual uint32_t takeErrorFlags(int32_t& diskCode) = 0;
    virtual int32_t getTimeCodePosition() = 0;
    virtual double getDriverSampleRate() = 0;
    virtual double getSampleRate() = 0;
    virtual double hostTimeToSamples(double nanoseconds) = 0;
    // The audio device's frames a clock second against its nominal rate, as the device
    // measures them; 0 when it measures none.
    virtual double getAudioClockSpeed() { return 0.0; }
    virtual void setTimeCodeRead(bool on) = 0;
    // --- Transport ----------------------------------------------------------------------
    virtual bool isTransportRunning() = 0;
    virtual void startTransport() = 0;
    virtual void stopTransport() = 0;
    virtual void locateTransport(double samples) = 0;
    // Stop, locate again to the position, start.
    virtual void resyncTransport() = 0;
    virtual void showTransportText(const char* text) = 0;
    virtual double getTransportTime() = 0;
    // Null when the transport has none.
    virtual TRefClock* getRefClock() = 0;
    // The transport's timed callback that calls followAudioClock; null when refused.
    virtual void* addClockCallback() = 0;
    virtual void removeClockCallback(void* handle) = 0;
    // The multi-computer link is online and active.
    virtual bool isLinkActive() = 0;
    // --- Deck ---------------------------------------------------------------------------
    virtual bool changeSampleRate(double rate) = 0;
    virtual bool reloadDriver() = 0;
    virtual bool isFirstDriverInputActive() = 0;
    virtual void deactivateFirstInputPair() = 0;
    virtual bool isRecording() = 0;
    virtual bool isPreviewRunning() = 0;
    virtual void endPreview() = 0;
    virtual void stopDeck() = 0;
    // Samples; negative when none is set.
    virtual int32_t getLocatePosition() = 0;
    // The name of the engine's audio device when it went away (a JACK server that stopped:
    // its driver cannot be loaded again until it returns); empty while it is there.
    virtual std::string lostAudioDevice() { return std::string(); }
    // The last frame the engine played, in samples.
    virtual double getPlayedPosition() { return 0.0; }
    // The transport records a take (of any track kind).
    virtual bool isTransportRecording() { return isRecording(); }
    // The lost device's clients closed at once (a server started again must not find them).
    virtual void releaseLostDevice() {}
    // The lost device, there again, made anew and the driver loaded on it; false while not.
    virtual bool rejoinAudioDevice() { return false; }
    // The stored device was not there when the program started (a JACK server not running
    // yet) and the engine runs on another: it is looked for as a lost one is, and taken.
    virtual bool awaitsAudioDevice() { return false; }
    // A device the engine does not run on (the JACK device listed beside the one it plays on)
    // whose server went away: its client closed, since no client of the process may open
    // while it stays (MIDI on that server could not come back), and the device listed again
    // once the server is back.
    virtual void keepUnusedDevices() {}

protected:
    ~ZOVStatusHost() = default;
};

class ZOVEngineStatus {
public:
    // The engine's error bits by what the status pass does with them.
    enum ErrorBit : uint32_t {
        kSyncStart = kEngineErrorTimeCodeLocked,
        kSyncStop = kEngineErrorTimeCodeLost,
        kTooManySegments = kEngineErrorNoEventRecord,
        kDiskError = kEngineErrorDiskRequest,
        kFileTooLong = kEngineErrorRecordingLimit,
        kSyncPosition = kEngineErrorTimeCodeMissing,
        // The two halves of the engine's driver-and-fallback bits.
        kNoInput = 0x100,
        kNoOutput = 0x200,
        kDiskTooSlow = kEngineErrorDroppedData,
        kDriverReset = kEngineErrorResetRequest,
        kOutOfSync = kEngineErrorResyncRequest,
        kNoMemory = kEngineErrorOutOfMemory,
        kRateChanged = kEngineErrorSampleRateChanged,
        kRecordWriteFailed = kEngineErrorRecordWrite,
    };
    static_assert((kNoInput | kNoOutput) == kEngineErrorDriverAndFallback);
    static constexpr int32_t kTimeCodeLead = 2000; // samples
    static constexpr double kMinClockRatio = 0.66;
    static constexpr double kMaxClockRatio = 1.33;
    // How often the transport calls followAudioClock, in seconds: what the rate makes up a
    // phase error over.
    static constexpr double kFollowInterval = 2.0;
    // How often it is called: a device that measures its rate is followed in rate at
    // once, so a rate learnt late strays the transport no longer than this. MIDI sent
    // ahead of time meanwhile was stamped by the old rate and lands on the device's line
    // by the new one: at 62.5 ppm a call every 0.25 s moved a note by a frame and kept
    // the offset, one every 50 ms keeps it within a third of one.
    static constexpr double kFollowCallInterval = 0.05;
    // How often the phase of a device that measures its rate is followed (between, only a
    // change of its rate is): what kMeasuredMakeUp is planned at.
    static constexpr double kMeasuredPhaseInterval = 0.25;
    // What the rate makes up a phase error over where the device measures its rate: its
    // readings are then free of block jitter, and a clock that moves its line (as a JACK
    // server's does while it settles) is followed within a fraction of a frame.
    static constexpr double kMeasuredMakeUp = 0.5;
    // How often a lost device is looked for, in seconds.
    static constexpr double kRejoinInterval = 0.25;

    explicit ZOVEngineStatus(ZOVStatusHost& host) : host_(host) {}

    // The idle pass's share: takes the error word and acts on it.
    void idle();
    // "ClockActivate", "ClockDeactivate", "SyncActivate", "SyncDeactivate"; false for any
    // other name.
    bool handleSyncMessage(const char* name);
    void followAudioClock();
    void timecodeSyncOn();
    void timecodeSyncOff();
    // The system's error number of the first record write that failed since the last clear
    // (-1 when the engine gave none); 0 while every write went through. A take recorded
    // meanwhile is incomplete.
    int32_t recordWriteError() const { return recordWriteError_; }
    void clearRecordWriteError() { recordWriteError_ = 0; }
    // Acts on one error word.
    void handleErrorWord(uint32_t flags, int32_t diskCode);
    // The text of a file-system result code (negative) or of a system error number (positive,
    // as the engine's disk layer answers them); any other code leaves the text as it was.
    static void diskErrorText(int32_t code, CmStr& text);

    // The engine's device went away and was said so; cleared once a reset finds it again.
    bool isDeviceLost() const { return deviceLost_; }
    // "1:02.340": minutes, seconds and milliseconds (hours before them from one hour on).
    static std::string positionText(double seconds);

    bool isClockFollowOn() const { return clockFollow_.load(); }
    bool isTimecodeSyncOn() const { return timecodeSync_.load(); }

private:
    void deviceWentAway(const std::string& name);

    ZOVStatusHost& host_;
    bool deviceLost_ = false;
    double lookedAt_ = 0.0; // when the lost device was last looked for (steady seconds)
    void* clockCallback_ = nullptr;
    int32_t recordWriteError_ = 0;
    // followAudioClock's own (the thread of the transport's timed callbacks): its last
    // reading, the origins it left and the phase of its first reading since a start.
    struct ClockReference {
        bool taken = false;
        double clockOrigin = 0;
        double timeOrigin = 0;
        double now = 0;
        double samples = 0;
        double phase = 0;  // transport time ahead of the audio's, in seconds
        double speed = 0;  // the device's measured rate the map was last made with
    } reference_;
    std::atomic<bool> clockFollow_{false};
    std::atomic<bool> timecodeSync_{false};
};

} // namespace lumetra
