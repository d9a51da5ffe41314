#pragma once
// AudioStream: the one abstraction through which the program reads and writes audio
// sample data. A stream has a path, a sample format, a 64-bit frame position, an open
// count and frame-wise reads and writes; files, clusters and memory streams derive from
// it. Positions, lengths and frame counts are signed 64-bit; a negative result reports
// failure. A stream that does not override a format query answers a neutral value, so
// an unopened or abstract stream can be asked without failing.
#include "foundation/object/FShared.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class AudioFile;
class FFileType;
class FPath;

// How samples are stored.
enum SampleType : int32_t {
    kSampleUnsigned = 0, // 8-bit Wave data; silence is 0x80
    kSampleSigned = 1,
    kSampleFloat = 2,
};

// The argument of openInMode.
enum AudioOpenMode : int32_t {
    kAudioOpenRead = 0,
    kAudioOpenReadAlternate = 1,
    kAudioOpenReadUpdate = 2,
    kAudioOpenReadWrite = 3,
};

// The file-system open mode an open mode asks for: 0 -> 5, 1 -> 1, 2 -> 13, 3 -> 15, any
// other -> 0.
int32_t fileSystemModeFor(int32_t openMode);

class AudioStream : public FShared {
    LUMETRA_DECLARE_CLASS(AudioStream, FShared)
public:
    enum StreamFlags : uint32_t {
        kRecording = 0x1,
        // Made by this program and not yet stored or restored.
        kFresh = 0x2,
        kReadOnly = 0x4,
        // Plays around: its frames do not end, so no editor edits it.
        kLooping = 0x8,
    };

    AudioStream() = default;
    // The path is retained.
    explicit AudioStream(FPath* path);
    // The other stream's path is cloned; the flags are not taken.
    AudioStream(const AudioStream& other);
    AudioStream& operator=(const AudioStream&) = delete;
    ~AudioStream() override;

    // The count changes atomically: accessors on worker threads (waveform images, fades)
    // retain and release the stream while the main thread does. FShared's contract
    // otherwise: a release at 0 or below destroys nothing.
    void retain() override { count_.fetch_add(1, std::memory_order_relaxed); }
    void release() override;
    int32_t getRetainCount() const override { return count_.load(std::memory_order_relaxed); }

    virtual FPath* getPath() const { return path_; }
    // Releases the old path and retains the new one; the same path changes nothing.
    virtual bool setPath(FPath* path);
    virtual bool create() = 0;
    virtual bool openInMode(int32_t openMode) = 0;
    // Undoes one successful create or openInMode.
    virtual bool close() = 0;
    // File-backed streams close completely and delete their disk files.
    virtual bool closeAndDelete() { return false; }
    virtual void setRecording(bool recording);
    virtual bool isRecording() const { return (streamFlags_ & kRecording) != 0; }
    // Move whole frames in the stream's own format at its position; answer the frames
    // moved, negative on failure.
    virtual int64_t readFrames(int64_t count, void* buffer) = 0;
    virtual int64_t writeFrames(int64_t count, const void* buffer) = 0;
    virtual int64_t setPosition(int64_t frame) = 0;
    virtual int64_t getPosition() = 0;
    virtual bool isReadOnly() const { return (streamFlags_ & kReadOnly) != 0; }
    bool isLooping() const { return (streamFlags_ & kLooping) != 0; }
    void setLooping(bool on) { streamFlags_ = on ? (streamFlags_ | kLooping) : (streamFlags_ & ~uint32_t(kLooping)); }
    virtual int32_t getFormatTag() { return 0; }
    virtual int32_t getBytesPerFrame() { return 0; }
    virtual int32_t isBigEndian() { return 1; }
    virtual int32_t getNumChannels() { return 1; }
    virtual double getSampleRate() { return 1.0; }
    virtual int64_t getLength() { return 0; }
    virtual bool setLength(int64_t frames)
    {
        (void)frames;
        return false;
    }
    virtual int32_t getSampleType() { return kSampleSigned; }
    // 0 below one channel, else bytes per frame / channels x 8.
    virtual int32_t getBitsPerSample();
    // Guards the position together with the next read or write.
    virtual void lock() {}
    virtual void unlock() {}
    // Closes whatever the stream holds open, whatever its open count; the streams that
    // hold nothing of their own answer 0 and do nothing.
    virtual int32_t forceClose() { return 0; }
    virtual AudioFile* asAudioFile() { return nullptr; }

    // The path's file type; the stream must have a path.
    const FFileType& getFileType() const;

    bool isFresh() const { return (streamFlags_ & kFresh) != 0; }
    uint32_t getStreamFlags() const { return streamFlags_; }

    // True when the other is a stream and both paths exist and are equal.
    bool isEqual(const CmObject* other) const override;
    // The path as an "FPath" object; both clear the fresh flag.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The path as the object attribute "FPath".
    bool saveAttributes(FAttributes& attributes) override;
    // The older sub-tree "Path" (a native path) before the object attribute "FPath".
    bool loadAttributes(FAttributes& attributes) override;
    bool isValid() override { return true; }

protected:
    // Replaces the path without what a kind of stream does on setPath (reading a stored
    // stream, where the kind decides afterwards).
    bool storePath(FPath* path);
    void setStreamFlag(uint32_t flag, bool on)
    {
        streamFlags_ = on ? (streamFlags_ | flag) : (streamFlags_ & ~flag);
    }

private:
    std::atomic<int32_t> count_{1};
    FPath* path_ = nullptr;
    uint32_t streamFlags_ = 0;
};

// Holds one stream locked for its lifetime: locks it when made, unlocks it when it goes.
class AudioStreamLock {
public:
    explicit AudioStreamLock(AudioStream* stream) : stream_(stream)
    {
        if (stream_)
            stream_->lock();
    }
    ~AudioStreamLock()
    {
        if (stream_)
            stream_->unlock();
    }
    AudioStreamLock(const AudioStreamLock&) = delete;
    AudioStreamLock& operator=(const AudioStreamLock&) = delete;
    AudioStream* getStream() const { return stream_; }

private:
    AudioStream* stream_;
};

} // namespace lumetra
