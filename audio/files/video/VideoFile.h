#pragma once
// The format-neutral model of a video file: its path and kind, frame count, rate and
// picture size, a nested open count over the one format handler that reads it, and the
// frames whose cached pictures changed since the last change notification.
//
// VideoFileHandler reads one kind of file, VideoStream delivers the pictures of one video
// track of an open file, VideoFormat describes a stream's pictures.

#include "foundation/object/FShared.h"
#include "foundation/threads/FLock.h"

#include <cstdint>
#include <set>

namespace lumetra {

class AudioFile;
class AudioStream;
class FFileType;
class FPath;
class ProgressForwarder;
class UBitmap;
class VideoFile;
class VideoFormat;
class VideoStream;

// A picture's rectangle (left, top inclusive; right, bottom exclusive). The video layer
// sits below the drawing layer and its rectangle class.
struct VideoRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t getWidth() const { return right - left; }
    int32_t getHeight() const { return bottom - top; }
    bool operator==(const VideoRect&) const = default;
};

// Frame pictures are bitmaps of the drawing layer, which the video layer does not link:
// the drawing side installs how decoded RGBA rows become one and how a picture is scaled
// into a new one. Without them there are no pictures (the command-line tools).
struct VideoPictureMaker {
    // A new bitmap (one reference for the caller) of the RGBA rows, or null.
    UBitmap* (*fromRgba)(const uint8_t* rgba, int32_t width, int32_t height) = nullptr;
    // A new bitmap (one reference for the caller) of the picture scaled, or null.
    UBitmap* (*scaled)(UBitmap* picture, int32_t width, int32_t height) = nullptr;
};
void setVideoPictureMaker(const VideoPictureMaker& maker);
const VideoPictureMaker& videoPictureMaker();

// The frame cache above this layer drops a file's cached pictures when the file goes or
// its clip lets go of it; none installed, nothing is cached.
using VideoFramesDropper = void (*)(VideoFile* file);
void setVideoFileFramesDropper(VideoFramesDropper dropper);
void dropCachedVideoFrames(VideoFile* file);

class VideoFileHandler : public FShared {
    LUMETRA_DECLARE_CLASS(VideoFileHandler, FShared)
public:
    explicit VideoFileHandler(VideoFile* file) : file_(file) {}

    // Opens the file for reading; unless the file's information is known, reports frame
    // count, rate and size to it.
    virtual bool open() = 0;
    // Makes a new empty file at the path.
    virtual bool create() = 0;
    virtual bool close() = 0;
    virtual VideoFile* getFile() { return file_; }
    virtual int32_t getVideoTrackCount() { return 1; }
    // A new stream (one reference for the caller) or null.
    virtual VideoStream* createStream(int32_t index) = 0;
    virtual int32_t getSoundTrackCount() { return 0; }
    virtual bool exportSoundTrack(int32_t, AudioFile*, ProgressForwarder*) { return false; }
    virtual bool importSoundTrack(int32_t, AudioStream*, ProgressForwarder*) { return false; }

protected:
    VideoFile* file_; // not retained: the file owns the handler
};

class VideoStream : public FShared {
    LUMETRA_DECLARE_CLASS(VideoStream, FShared)
public:
    VideoStream(VideoFile* file, int32_t index) : index_(index), file_(file) {}

    virtual void decodeFrame(int32_t frame) = 0;
    // The picture of the last decodeFrame, lent; null when there is none.
    virtual UBitmap* getImage() = 0;
    // The frame's picture at width × height (one reference for the caller), or null.
    virtual UBitmap* getFrameBitmap(int32_t frame, int32_t width, int32_t height);
    virtual bool isKeyFrame(int32_t) { return true; }
    // The key frame at or before a frame.
    virtual int32_t getKeyFrame(int32_t) { return 0; }
    // One reference for the caller, or null.
    virtual VideoFormat* createFormat() { return nullptr; }

    int32_t getIndex() const { return index_; }
    VideoFile* getFile() const { return file_; }
    float getRate() const { return rate_; }
    const VideoRect& getSize() const { return size_; }

protected:
    int32_t index_;
    VideoFile* file_; // not retained
    float rate_ = 30.0f;
    VideoRect size_;
    int32_t reserved0_ = 0;
    int32_t reserved1_ = -1;
};

class VideoFormat : public CmObject {
    LUMETRA_DECLARE_CLASS(VideoFormat, CmObject)
public:
    virtual bool isSameFormat(const VideoFormat*) const { return false; }
    virtual void getSize(int32_t& width, int32_t& height) const = 0;
};

class VideoFile : public FShared {
    LUMETRA_DECLARE_CLASS(VideoFile, FShared)
public:
    // The kinds, in the order paths are matched against them; kNoHandler when none fits.
    enum Kind : int32_t { kQuickTime = 0, kDV = 1, kAVI = 2, kMPEG = 3, kNoHandler = 4 };
    static constexpr int32_t kInfoKnown = 0x01;

    // No path, no handler (the class factory's file).
    VideoFile();
    // Retains the path and chooses a handler for it.
    explicit VideoFile(FPath* path);
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;
    ~VideoFile() override;

    // Chooses the handler from the path's file type.
    bool initDefaults() override;
    // Nested: the handler opens on the first open and closes on the matching close.
    bool open();
    void close();
    // Only while open; one reference for the caller, or null.
    VideoStream* createStream(int32_t index);

    // Read from the file once (the first query opens it); 0, 0.0 and an unchanged
    // rectangle without a handler.
    int32_t getFrameCount();
    float getRate();
    void getSize(VideoRect& out);
    // Stored as they are; the handler reports through them while it opens the file.
    void setFrameCount(int32_t count) { frameCount_ = count; }
    void setRate(float rate) { rate_ = rate; }
    void setSize(const VideoRect& size) { size_ = size; }

    FPath* getPath() const { return path_; }
    // Refused while open. A path of another file type drops the handler.
    bool setPath(FPath* path);
    VideoFileHandler* getHandler() const { return handler_; }
    int32_t getKind() const { return kind_; }
    int32_t getOpenCount() const { return openCount_; }
    bool isInfoKnown() const { return (flags_ & kInfoKnown) != 0; }
    // True with a handler.
    bool isValid() override { return handler_ != nullptr; }

    // The registered type of kind 0 to 3; null for any other kind.
    static const FFileType* getVideoFileType(int32_t kind);
    // Whether a path of the type is read as a movie: one of the four kinds, or a further
    // container the movie libraries read (MPEG-4, Matroska), of the QuickTime kind.
    static bool isMovieType(const FFileType& type);
    // The start-up hook: the four types, translated, enter the registry in kind order.
    static bool startUp();

    // False when no frame changed; else the smallest and the largest changed frame.
    bool getChangedFrames(int32_t& first, int32_t& last) const;

    bool isEqual(const CmObject* other) const override;
    void didChange() override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // "ImageChanged" with the integer "Frame": remembered, and a change announced later
    // with hint 1.
    bool handleMessage(FMessage* message) override;

protected:
    // Takes over the handler (one reference) in place of the one the path chose; refused
    // while open. For readers of other kinds than the path types name.
    bool setHandler(VideoFileHandler* handler);

private:
    void ensureInfo();
    void releaseHandler();

    FLock lock_{"FLock"};
    FPath* path_ = nullptr;
    int32_t kind_ = kNoHandler;
    float rate_ = 30.0f;
    int32_t frameCount_ = 0;
    VideoRect size_;
    int32_t flags_ = 0;
    int32_t openCount_ = 0;
    VideoFileHandler* handler_ = nullptr;
    std::set<int32_t> changedFrames_;
};

void registerVideoFileClasses();

} // namespace lumetra
