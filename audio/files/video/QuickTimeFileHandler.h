#pragma once
// The one video file handler: every movie of the four kinds is read through the system's
// media libraries (platform/movie). QuickTimeVideoStream delivers the pictures of one video
// track, decoded from the sync frame at or before the frame asked for; QuickTimeVideoFormat
// describes that track's pictures.

#include "audio/files/video/VideoFile.h"

#include <memory>
#include <string>

namespace lumetra {

namespace movie {
class Movie;
}

class QuickTimeFileHandler : public VideoFileHandler {
    LUMETRA_DECLARE_CLASS(QuickTimeFileHandler, VideoFileHandler)
public:
    explicit QuickTimeFileHandler(VideoFile* file);
    ~QuickTimeFileHandler() override;

    bool open() override;
    // No movie writer exists: always false, with a reason in getLastError.
    bool create() override;
    bool close() override;
    int32_t getVideoTrackCount() override;
    VideoStream* createStream(int32_t index) override;
    int32_t getSoundTrackCount() override;
    // Sound track `index` into the target (made here with the track's channels) as 16-bit
    // samples, about a second of whole packets at a time. False when the track cannot be
    // read, the target cannot be made, or the export was cancelled.
    bool exportSoundTrack(int32_t index, AudioFile* target, ProgressForwarder* progress) override;
    // Replaces sound track `index` (adds one when there is none) by the samples of an AIFF
    // file, as 16-bit PCM. The new movie is written beside the old one and renamed over
    // it once complete, so a failure or a cancel leaves the movie as it was. Another kind
    // of file is refused with a note.
    bool importSoundTrack(int32_t index, AudioStream* source, ProgressForwarder* progress) override;

    // The movie while open, else null.
    movie::Movie* getMovie() const { return movie_.get(); }
    // Why the last open failed ("" after a success).
    const std::string& getLastError() const { return lastError_; }

    // Whether the handler serves movies; set by the start-up hook.
    static bool isPresent() { return present_; }
    static bool startUp();
    // Tests: what start-up would have found.
    static void setPresentForTesting(bool present) { present_ = present; }

private:
    std::unique_ptr<movie::Movie> movie_;
    // The movie of the last close, with the file it was read from: the next open of the same
    // unchanged file takes it rather than reading every packet again.
    struct FileIdentity {
        uint64_t device = 0, inode = 0;
        int64_t size = -1, changed = 0, changedNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static bool identify(const std::string& path, FileIdentity& out);
    std::unique_ptr<movie::Movie> parked_;
    FileIdentity parkedFile_;
    FileIdentity openFile_;
    std::string lastError_;
    bool created_ = false;
    static inline bool present_ = false;
};

class QuickTimeVideoStream : public VideoStream {
    LUMETRA_DECLARE_CLASS(QuickTimeVideoStream, VideoStream)
public:
    // Opens the file; the stream holds it open until it is destroyed.
    QuickTimeVideoStream(VideoFile* file, int32_t index);
    ~QuickTimeVideoStream() override;

    // Each picture is decoded for getFrameBitmap itself; no decode state is kept.
    void decodeFrame(int32_t) override {}
    UBitmap* getImage() override { return nullptr; }
    UBitmap* getFrameBitmap(int32_t frame, int32_t width, int32_t height) override;
    bool isKeyFrame(int32_t frame) override;
    int32_t getKeyFrame(int32_t frame) override;
    VideoFormat* createFormat() override;

    int32_t getFrameCount() const { return frameCount_; }
    int64_t getFrameDuration() const { return frameDuration_; }
    int64_t getDuration() const { return duration_; }
    int32_t getTimeScale() const { return timeScale_; }
    // Why the last getFrameBitmap gave no picture.
    const std::string& getLastError() const { return lastError_; }

private:
    movie::Movie* movieOf() const;

    bool opened_ = false;
    int32_t frameCount_ = 0;
    int64_t frameDuration_ = 0;
    int64_t duration_ = 0;
    int32_t timeScale_ = 0;
    std::string lastError_;
};

class QuickTimeVideoFormat : public VideoFormat {
    LUMETRA_DECLARE_CLASS(QuickTimeVideoFormat, VideoFormat)
public:
    struct Description {
        int32_t codec = 0;
        uint32_t codecTag = 0;
        int32_t pixelFormat = -1;
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const Description&) const = default;
    };
    QuickTimeVideoFormat(const Description& description, float rate) : description_(description), rate_(rate) {}

    bool isSameFormat(const VideoFormat* other) const override;
    void getSize(int32_t& width, int32_t& height) const override;
    float getRate() const { return rate_; }

private:
    Description description_;
    float rate_;
};

void registerQuickTimeFileHandlerClasses();

} // namespace lumetra
