#pragma once
// AudioGrabStream: one track of the disc as a live audio stream. Opening it makes it the
// current grabber's sink and has the grabber grab the track, so that the worker writes the
// disc's audio into the stream's ring (16-bit stereo at 44100 Hz, 524288 bytes, padded with
// silence when a read finds too little) while a reader plays it. A seek restarts the run at
// the new frame; restarts come at most once a second.
#include "audio/files/streams/AudioRingStream.h"
#include "foundation/text/CmStr.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

class AudioCDGrabber;
class FMessage;

class AudioGrabStream : public AudioRingStream {
    LUMETRA_DECLARE_CLASS(AudioGrabStream, AudioRingStream)
public:
    static constexpr int32_t kRingBytes = 524288;
    static constexpr int32_t kRestartMilliseconds = 1000;
    static constexpr int32_t kStopWaitMilliseconds = 5000;

    // Milliseconds of a steady clock; tests give their own.
    using Clock = int64_t (*)();

    AudioGrabStream();
    // Cancels the run and closes the grabber it opened.
    ~AudioGrabStream() override;

    // The drive as text (its number) and the track to play.
    void setDriveName(const char* name) { driveName_ = name ? name : ""; driveIndex_ = -1; }
    void setTrackIndex(int32_t track) { trackIndex_ = track; }
    int32_t getTrackIndex() const { return trackIndex_; }
    int32_t getDriveIndex() const { return driveIndex_; }

    // Starts a run at frame 0; false when the drive or track cannot be had.
    bool openInMode(int32_t openMode) override;
    bool close() override;
    // The track's length in frames.
    int64_t getLength() override { return trackLength_; }
    // A seek: the run starts again at the frame.
    int64_t setPosition(int64_t frame) override;
    bool handleMessage(FMessage* message) override;

    bool isFinished() const { return shared_->finished.load(std::memory_order_acquire); }
    static void setClock(Clock clock);

    // What the stream's sink and listener share with it: they live inside the grabber and
    // may outlive the stream.
    struct Shared {
        std::atomic<AudioGrabStream*> stream{nullptr};
        std::atomic<bool> finished{false};
    };

private:
    // The "restart" steps; answers 1, or -1 when the drive or track cannot be had.
    int32_t restart(bool newTrack, int64_t frame);
    void cancel();

    AudioCDGrabber* grabber_;
    std::shared_ptr<Shared> shared_;
    bool handedOver_ = false;
    CmStr driveName_;
    int32_t driveIndex_ = -1;
    int32_t trackIndex_ = -1;
    int64_t trackLength_ = 0;
    int64_t nextRestart_;
};

void registerAudioGrabStreamClasses();

} // namespace lumetra
