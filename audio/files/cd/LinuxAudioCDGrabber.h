#pragma once
// LinuxAudioCDGrabber: the program's grabber. Drives are the system's CD devices (at most
// eight) and the image LUMETRA_CD_IMAGE names; a drive's table of contents and its audio
// come through AudioCDDisc. A run (grab or play) is a worker thread that visits the selected
// tracks in order and reads each one's range in blocks of 8192 bytes: into a new Wave file
// in the destination's folder, to the sink, or to the preview player.
#include "audio/files/cd/AudioCDDisc.h"
#include "audio/files/cd/AudioCDGrabber.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumetra {

class FMessage;
class FNPath;
class FThread;

// Where play mode's blocks go: the program installs a maker of players (the engine's
// stream player), called on the main thread when playing starts; without one the grabber
// cannot play. One player serves a run's tracks and goes on the main thread at its end.
class AudioCDPreviewPlayer {
public:
    virtual ~AudioCDPreviewPlayer() = default;
    // 16-bit stereo big-endian frames at 44100 Hz; waits while the player is full. False
    // when the player is gone.
    virtual bool play(int64_t frames, const void* buffer) = 0;
    // Frames played so far, less the output's latency (not below 0).
    virtual int64_t playedFrames() = 0;
    // At once, or after what it holds has played out.
    virtual void stop(bool immediately) = 0;
};
using AudioCDPlayerMaker = std::unique_ptr<AudioCDPreviewPlayer> (*)();

class LinuxAudioCDGrabber : public AudioCDGrabber {
    LUMETRA_DECLARE_CLASS(LinuxAudioCDGrabber, AudioCDGrabber)
public:
    static constexpr size_t kMaxDrives = 8;
    static constexpr int32_t kBlockBytes = 8192;
    static constexpr int32_t kSpeedCount = 5; // 1×, 2×, 4×, 8×, the fastest

    // Discs through libcdio.
    LinuxAudioCDGrabber();
    // Discs from the opener, over the drives named (tests).
    LinuxAudioCDGrabber(AudioCDDiscOpener opener, std::vector<std::string> drives);
    // Stops a run and waits for its end.
    ~LinuxAudioCDGrabber() override;

    static void setPlayerMaker(AudioCDPlayerMaker maker);

    // Finds the drives, then opens as the base does.
    bool initDefaults() override;
    // "ProgressUpdate" to the listener, "StopPlayer".
    bool handleMessage(FMessage* message) override;

    void saveSettings() override;
    int32_t getDriveCount() override { return int32_t(drives_.size()); }
    // Refused while busy; reads the new drive's table of contents.
    bool selectDrive(int32_t index) override;
    // The device path (or image file).
    bool getDriveName(int32_t index, CmStr& name) override;
    int32_t getSpeedCount() override { return kSpeedCount; }
    // 176400 × n; the fastest answers 0 (whatever the drive reads).
    int32_t getSpeedRate(int32_t index) override;
    int32_t getSpeed() override { return speed_; }
    void setSpeed(int32_t index) override;
    int32_t getTrackCount() override { return int32_t(toc_.size()); }
    // The next track's start − 1 − its own start; the last ends at the lead-out.
    int32_t getTrackLength(int32_t track) override;
    // The track's first sector; the track count gives the lead-out.
    int32_t getTrackAddress(int32_t track) override;
    bool isAudioTrack(int32_t track) override;
    bool startGrabbing() override;
    bool startPlaying() override;
    // Sets the stop bit and waits for the worker's end.
    void stop() override;
    bool eject() override;
    bool loadDisc() override;
    bool isDriveEmpty() override { return toc_.empty(); }
    int32_t getPlayPosition() override;
    // Each waits for a running worker first.
    void setListener(AudioCDGrabListener* listener) override;
    void setSink(AudioCDGrabSink* sink) override;

    // The table of contents of the current drive, read again.
    bool readToc();
    const std::vector<AudioCDTocEntry>& getToc() const { return toc_; }
    // Whether a run's worker is still going (busy or finishing).
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    // Waits for the worker's end (it ends by itself at the last track).
    void waitForRun();

    // A user's track name as a file name: separators and control characters become "_",
    // leading dots are dropped, and an empty result is "Track".
    static std::string safeFileName(const char* name);

private:
    struct RunTrack {
        int32_t index;
        int32_t first; // sectors on the disc
        int32_t end;
        std::string name;
    };
    bool startRun(bool playing);
    void run(std::vector<RunTrack> tracks, std::string drive, std::string folder, bool playing);
    // False when the run is to end.
    // How a track's read ended: every sector handed on, stopped (a stop, or a block that
    // could not be handed on), or the disc read no further.
    enum class ReadEnd { whole, stopped, unreadable };
    ReadEnd readTrack(AudioCDDisc& disc, const RunTrack& track, class AudioAccessor* writer,
                      AudioCDPreviewPlayer* player);
    void joinWorker();
    void postProgress(double percent);
    // To this grabber, on the main thread.
    void post(FMessage* message);

    AudioCDDiscOpener opener_;
    bool findsDrives_;
    std::vector<std::string> drives_;
    std::vector<AudioCDTocEntry> toc_;
    int32_t speed_ = kSpeedCount - 1;
    std::unique_ptr<FThread> worker_;
    std::atomic<bool> running_{false};
    std::mutex playerLock_;
    std::unique_ptr<AudioCDPreviewPlayer> player_;
    std::atomic<int32_t> playStart_{0};
    // Frames handed to the player in this run, and those of the tracks before the current.
    std::atomic<int64_t> handedOn_{0};
    std::atomic<int64_t> playedBefore_{0};
};

void registerLinuxAudioCDGrabberClasses();

} // namespace lumetra
