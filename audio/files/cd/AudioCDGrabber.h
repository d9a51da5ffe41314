#pragma once
// AudioCDGrabber: what every client of audio CD access sees, whatever reads the discs. It
// keeps the current drive and read speed, a record per track of the disc (selected, the
// range to grab, a name of its own), the destination of grabbed files, and the listener
// and sink a grab run reports to. One grabber is current at a time: each new one takes the
// process-wide place, its destruction clears it; without one there is no CD support.
//
// Audio is counted in CD sectors of 1/75 second: 2352 bytes, 588 frames of 16-bit stereo
// at 44100 Hz. A grab range is taken in whole seconds (sectors / 75 × 176400 bytes).
//
// The flags word is shared with the subclass's worker thread: an atomic word.
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumetra {

class FNPath;

// Told about a grab run. fileStarted and fileGrabbed come on the worker thread, the rest on
// the main thread (progress is posted to the grabber, which passes it on).
class AudioCDGrabListener {
public:
    virtual ~AudioCDGrabListener() = default;
    virtual void grabbingFinished() = 0;
    // 0 to 100.
    virtual void progressChanged(double percent) = 0;
    virtual void fileStarted(FNPath* path, int32_t track) = 0;
    virtual void fileGrabbed(FNPath* path) = 0;
    // The disc stopped reading inside the track (a damaged disc or a cut image): no file of
    // it is kept. On the worker thread.
    virtual void trackFailed(int32_t track) { (void)track; }
};

// Takes grabbed audio instead of files, on the worker thread: 16-bit stereo frames of 4
// bytes, little-endian as on the disc. A false writeFrames ends the run.
class AudioCDGrabSink {
public:
    virtual ~AudioCDGrabSink() = default;
    virtual bool beginTrack(FNPath* path, int32_t track) = 0;
    virtual bool writeFrames(int64_t frameCount, const void* buffer) = 0;
    virtual void endTrack(FNPath* path, int32_t track) = 0;
};

class AudioCDGrabber : public CmObject {
    LUMETRA_DECLARE_CLASS(AudioCDGrabber, CmObject)
public:
    enum Flags : uint16_t {
        kBusy = 0x01,
        kPlaying = 0x02,
        kStopRequested = 0x08,
        kCanPlay = 0x10,
        kStartsAtOnce = 0x20,
        kOnePlayer = 0x40,
        kNoSpeedChoice = 0x80,
    };

    static constexpr int32_t kSectorBytes = 2352;
    static constexpr int32_t kSectorFrames = 588;
    static constexpr int32_t kSectorsPerSecond = 75;
    static constexpr int32_t kBytesPerSecond = 176400;
    static constexpr int32_t kFrameBytes = 4;
    static constexpr double kSampleRate = 44100.0;

    // Sectors and frames: × 44100 / 75 and back, truncated.
    static int64_t sectorsToFrames(int64_t sectors) { return sectors * 44100 / 75; }
    static int64_t framesToSectors(int64_t frames) { return frames * 75 / 44100; }

    // Becomes the current grabber.
    AudioCDGrabber();
    AudioCDGrabber(const AudioCDGrabber&) = delete;
    AudioCDGrabber& operator=(const AudioCDGrabber&) = delete;
    // Clears the current place when it holds this one; destroys listener and sink.
    ~AudioCDGrabber() override;

    static AudioCDGrabber* current();

    // Opening: drive -1, then the stored drive; the stored speed when it is one of the
    // offered ones, else the fastest. Always succeeds.
    bool initDefaults() override;

    // Writes "Drive" and "Speed" and closes.
    virtual void saveSettings();
    virtual bool isOpen() const { return open_; }
    virtual int32_t getDriveCount() { return 1; }
    virtual bool selectDrive(int32_t index);
    virtual int32_t getDrive() const { return drive_; }
    virtual bool getDriveName(int32_t index, CmStr& name);
    // The decimal number the text starts with, -1 without one.
    virtual int32_t findDrive(const char* text);
    virtual int32_t getSpeedCount() { return 1; }
    // Bytes a second of the speed.
    virtual int32_t getSpeedRate(int32_t index);
    virtual int32_t getSpeed() { return 1; }
    virtual void setSpeed(int32_t index);
    virtual int32_t getTrackCount() { return 0; }
    // In sectors.
    virtual int32_t getTrackLength(int32_t track);
    // The first sector of the track on the disc.
    virtual int32_t getTrackAddress(int32_t track);
    virtual void setGrabStart(int32_t track, int32_t sector);
    virtual void setGrabLength(int32_t track, int32_t sectors);
    virtual void resetGrabRange(int32_t track);
    virtual int32_t getGrabStart(int32_t track);
    // The record's length; -1 (to the end) gives the track's length.
    virtual int32_t getGrabLength(int32_t track);
    virtual void setTrackName(int32_t track, const char* name);
    // The record's name, or the destination's base name and " %02d" of track + 1.
    virtual bool getTrackName(int32_t track, CmStr& name);
    virtual bool isAudioTrack(int32_t track);
    virtual void setTrackSelected(int32_t track, bool selected);
    // Answers the record count.
    virtual int32_t selectAllTracks(bool selected);
    virtual bool isTrackSelected(int32_t track);
    virtual bool hasSelectedTracks();
    virtual int32_t countSelectedTracks();
    virtual void setDestination(const FNPath& path);
    virtual FNPath* getDestination() const { return destination_; }
    virtual bool startGrabbing() { return false; }
    virtual bool startPlaying() { return false; }
    // Asks a run to stop.
    virtual void stop();
    virtual int32_t getCurrentTrack() const { return currentTrack_.load(std::memory_order_acquire); }
    virtual bool eject() { return false; }
    virtual bool loadDisc() { return false; }
    virtual bool isDriveEmpty() { return false; }
    // In sectors from the start of the track played; -1 when not playing.
    virtual int32_t getPlayPosition() { return -1; }

    // Each destroys the object it holds unless it is the same one, then keeps the new one;
    // none detaches. Subclasses wait for a running worker first.
    virtual void setListener(AudioCDGrabListener* listener);
    virtual void setSink(AudioCDGrabSink* sink);
    AudioCDGrabListener* getListener() const { return listener_; }
    AudioCDGrabSink* getSink() const { return sink_; }

    uint16_t getFlags() const { return flags_.load(std::memory_order_acquire); }
    bool hasFlag(uint16_t flag) const { return (getFlags() & flag) != 0; }
    void setFlag(uint16_t flag, bool on)
    {
        if (on)
            flags_.fetch_or(flag, std::memory_order_acq_rel);
        else
            flags_.fetch_and(uint16_t(~flag), std::memory_order_acq_rel);
    }
    bool isBusy() const { return hasFlag(kBusy); }

    int32_t getRecordCount() const { return int32_t(tracks_.size()); }

protected:
    struct TrackRecord {
        bool selected = false;
        int32_t grabStart = 0;
        int32_t grabLength = -1;
        CmStr name;
    };
    // Grows the records to hold the index; a negative index is 0.
    TrackRecord& record(int32_t track);
    void clearRecords() { tracks_.clear(); }
    void setDriveIndex(int32_t drive) { drive_ = drive; }
    void setCurrentTrack(int32_t track) { currentTrack_.store(track, std::memory_order_release); }

private:
    AudioCDGrabListener* listener_ = nullptr;
    AudioCDGrabSink* sink_ = nullptr;
    int32_t drive_ = 0;
    std::atomic<uint16_t> flags_{0};
    std::atomic<int32_t> currentTrack_{0};
    FNPath* destination_ = nullptr;
    std::vector<TrackRecord> tracks_;
    bool open_ = false;
};

} // namespace lumetra
