#pragma once
// The waveform image model of an audio stream, without drawing: AudioImage holds the peak
// data of one stream and the path of the image file they are kept in; PAudioImage is the
// image that clips hold and views follow (it announces changes to its dependents).
//
// This is the model's thin form: it does not compute peaks yet. It keeps what its callers
// decide (flags, file path, completeness, the stream it shows) and records every build
// request, so that the clip's image policy can be followed and tested; image files are
// "<audio file name>.peak" in the image folder and hold no peaks.

#include "foundation/object/FShared.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AudioStream;
class FArchive;
class FNPath;

class AudioImage : public FShared {
    LUMETRA_DECLARE_CLASS(AudioImage, FShared)
public:
    enum Flags : uint32_t {
        kInFile = 0x1,      // kept in an image file
        kFollowsName = 0x8, // the file name follows the stream's
    };
    // What the callers asked of the data, in order.
    struct Request {
        enum Kind : int32_t { kBuild, kShiftAndBuild, kDropPeaks, kSave, kUpdateFileName, kReuse, kReadCache };
        Kind kind;
        int64_t first;
        int64_t count;
        bool operator==(const Request&) const = default;
    };

    // Both retained; a file path sets kInFile.
    explicit AudioImage(AudioStream* stream = nullptr, FNPath* filePath = nullptr);
    AudioImage(const AudioImage&) = delete;
    AudioImage& operator=(const AudioImage&) = delete;
    ~AudioImage() override;

    AudioStream* getStream() const { return stream_; }
    void setStream(AudioStream* stream);
    FNPath* getFilePath() const { return filePath_; }
    // Retained; none clears kInFile.
    void setFilePath(FNPath* path);
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
    bool isIncomplete() const { return !complete_; }
    void setComplete(bool complete) { complete_ = complete; }

    // (0, 0) is the whole stream. Answers success.
    bool build(int64_t first, int64_t count, int32_t, int32_t);
    bool shiftAndBuild(int64_t first, int64_t count);
    void dropPeaks();
    // Writes the image file; false without a file path or when it cannot be written.
    bool save();
    // Renames the image file to match the stream's file name; false without one.
    bool updateFileName();
    // Takes over the peaks of [first, end) of another image (end -1: its whole length).
    void reusePeaks(const AudioImage& other, int64_t first, int64_t end);
    // The cached peaks: an int32 count (0: the model computes no peaks yet).
    bool writeCache(FArchive& archive);
    bool readCache(FArchive& archive);
    void setProgress(CmObject*) {}

    // The image file path for a stream in a folder: "<name>.peak", with the stream's
    // file name when no name is given. One reference for the caller; none without a
    // folder or a name.
    static FNPath* makeFilePath(AudioStream* stream, FNPath* folder, const char* name);

    const std::vector<Request>& getRequests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    AudioStream* stream_ = nullptr;
    FNPath* filePath_ = nullptr;
    uint32_t flags_ = 0;
    bool complete_ = false;
    std::vector<Request> requests_;
};

class PAudioImage : public FShared {
    LUMETRA_DECLARE_CLASS(PAudioImage, FShared)
public:
    enum Flags : uint32_t { kMemoryOnly = 0x1 };

    // New data over the stream when none are given (the image takes the data's reference).
    PAudioImage(AudioStream* stream = nullptr, AudioImage* data = nullptr, uint32_t flags = 0);
    // Over another stream, reusing the peaks of [first, end) of the other image (first 0
    // and end -1: the whole length).
    PAudioImage(AudioStream* stream, PAudioImage* other, int64_t first, int64_t end);
    PAudioImage(const PAudioImage&) = delete;
    PAudioImage& operator=(const PAudioImage&) = delete;
    ~PAudioImage() override;

    // The image read from the existing image file for the stream in the folder (under the
    // previous path's name when one is given); none when there is no such file.
    static PAudioImage* openStored(AudioStream* stream, FNPath* folder, FNPath* previousPath);

    AudioImage* getData() const { return data_; }
    uint32_t getFlags() const { return flags_; }
    void stop() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    bool hasRecordingBuilder() const { return recordingBuilder_; }
    void setRecordingBuilder(bool on) { recordingBuilder_ = on; }
    // Ends the build that ran while recording; true when the image is complete.
    bool finishRecordingBuilder();
    // Hands a work code to the image's worker; the model keeps them until a worker runs.
    void postWork(int32_t code) { postedWork_.push_back(code); }
    const std::vector<int32_t>& getPostedWork() const { return postedWork_; }
    // The data are complete: tells the dependents.
    void finishBuild();

private:
    AudioImage* data_ = nullptr;
    uint32_t flags_ = 0;
    bool stopped_ = false;
    bool recordingBuilder_ = false;
    std::vector<int32_t> postedWork_;
};

} // namespace lumetra
