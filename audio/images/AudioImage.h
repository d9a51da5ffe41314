#pragma once
// The waveform image of an audio stream: AudioImage holds, for every block of frames and
// every channel, the largest positive and negative sample reduced to 8 bits, and keeps them
// in an image file (a 96-byte big-endian header, then the values), so that a project opened
// again draws its waveforms without reading the audio. PAudioImage is the image that clips
// hold and views follow (it announces changes to its dependents).
//
// The clip's image policy speaks to the image through the operations under "Clip policy"
// below, which also record what they are asked in a log that the clip's tests read. A clip
// with an owner hands its edits to the owner (PAudioImage::requestBuild), whose worker
// applies them; the image's own forms do the work at once, on the calling thread.

#include "foundation/object/FShared.h"
#include "foundation/threads/FLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class AudioImageWriter;
class AudioStream;
class CmStr;
class FArchive;
class FMessage;
class FFileType;
class FNPath;
class FPath;
class FStream;
class MInterpolator;
class ProgressForwarder;
class UDrawDevice;
class URect;
class UValue;
struct PAudioImageLanes;
struct PAudioImageStyle;

// The image file's header: 96 bytes, every integer 32-bit big-endian.
struct AudioImageHeader {
    static constexpr int32_t kSize = 96;
    static constexpr int32_t kPathTextSize = 64;
    static constexpr uint32_t kTag = 0x50494646; // 'PIFF'
    static constexpr int32_t kVersion = 100;

    uint32_t tag = kTag;
    int32_t version = kVersion;
    int32_t headerSize = kSize;
    int32_t channels = 0;
    uint32_t frames = 0; // the low 32 bits of the length
    int32_t framesPerValue = 0;
    int32_t reserved = -1;
    uint32_t pathHash = 0;
    char pathText[kPathTextSize] = {};

    void toBytes(uint8_t* out) const;
    static AudioImageHeader fromBytes(const uint8_t* in);
};

class AudioImage : public FShared {
    LUMETRA_DECLARE_CLASS(AudioImage, FShared)
public:
    enum Flags : uint32_t {
        kInFile = 0x01,       // file-backed: the values are (to be) those of the image file
        kTestingFreshness = 0x02, // stays set when the audio file is newer than the image file
        kChanged = 0x04,      // the values changed since they were last written
        kFromRecord = 0x08,   // restored from a value record
        kFollowsName = kFromRecord, // the clip policy's name for the same bit
        kBuildFailed = 0x10,
        kBuilding = 0x20,
    };
    static constexpr int32_t kFramesPerValue = 256;
    static constexpr int32_t kBlockBytes = 65536;
    static constexpr int32_t kReadFrames = 16384;
    // Building shows a dialog only above this many bytes of audio.
    static constexpr int64_t kDialogBytes = 2000000;

    // What the clip policy asked of the image, in order.
    struct Request {
        enum Kind : int32_t { kBuild, kShiftAndBuild, kDropPeaks, kSave, kUpdateFileName, kReuse, kReadCache };
        Kind kind;
        int64_t first;
        int64_t count;
        bool operator==(const Request&) const = default;
    };

    // Stream and path retained (either may be null); with load and both given, kInFile is
    // set and the values are loaded at once.
    AudioImage(AudioStream* stream, FNPath* imagePath, bool load);
    // The range copy: the values of [start, start + count) of the source's audio, as the
    // image of `stream` (no path; kChanged).
    AudioImage(AudioStream* stream, const AudioImage& source, int64_t start, int64_t count);
    // Without arguments: no stream, no path, no values, no flags (the class factory). The
    // clip policy's form: a path sets kInFile, nothing is loaded.
    explicit AudioImage(AudioStream* stream = nullptr, FNPath* filePath = nullptr);
    AudioImage(const AudioImage&) = delete;
    AudioImage& operator=(const AudioImage&) = delete;
    ~AudioImage() override;

    AudioStream* getStream() const { return stream_; }
    void setStream(AudioStream* stream);
    FNPath* getImagePath() const { return imagePath_; }
    void setImagePath(FNPath* path);
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
    int32_t getFramesPerValue() const { return framesPerValue_; }

    // --- Values. Value b * n + c holds block b's peaks of channel c: byte 0 the positive
    // peak, byte 1 the negative peak's magnitude.
    int32_t getValueCount() const { return valueCount_; }
    uint8_t* valueAt(int64_t index);
    // ceil(frames / frames per value) * channels * 2; -1 for the stream's whole length.
    // -1 when there is no stream or the result does not fit 32 bits.
    int32_t bytesForFrames(int64_t frames) const;
    // The blocks hold exactly bytesForFrames(frames) bytes; 0 (and no blocks) when they
    // cannot be had or the size does not fit.
    int32_t allocateValues(int64_t frames);
    // Value count * 2 is below what the stream's length needs.
    bool isIncomplete() const;
    // Frees every block.
    void clearValues();
    // Grows the blocks, zero-filled, to hold the values of `frames` frames rounded to
    // steps of `step` frames per channel plus one step; true.
    bool reserveForGrowth(int64_t frames, int64_t step);
    // Values appended as they stand (two bytes each) from the value count on; false, with
    // nothing appended, when the blocks cannot hold them.
    bool appendValues(const uint8_t* values, uint32_t bytes);
    void setValueCount(int32_t count) { valueCount_ = count; }
    int32_t getBlockCount() const { return int32_t(blocks_.size()); }
    int32_t getBlockSize(int32_t index) const { return blocks_[size_t(index)].size; }

    // --- Building (the audio is read as 16-bit frames). (0, 0) is the whole stream.
    // The peaks of interleaved frames, two bytes per channel into out: the largest positive
    // sample and the largest negative magnitude (-32768 counts as 32767), each shifted right
    // by 7. At most kMaxPeakChannels channels.
    static constexpr int32_t kMaxPeakChannels = 256;
    static void peaksOf(const int16_t* samples, int64_t frames, int32_t channels, uint8_t* out);
    bool build(int64_t start, int64_t count, bool noDialog = false);
    // Loads the file, or builds and saves; false while the stream is being recorded.
    bool ensureComplete(bool noDialog = false);
    // Frames were inserted at the position (delta > 0) or removed there (delta < 0).
    bool updateForEdit(int64_t position, int64_t delta, bool noDialog = false);
    // Between building's reads: the build stops and fails (set from any thread).
    void requestCancel(bool on);
    bool isCancelRequested() const { return cancel_.load(std::memory_order_relaxed); }
    // Every build reports to it instead of opening a dialog (null: none).
    static void setProgressReceiver(ProgressForwarder* receiver);
    // Whether a long foreground build may show a progress dialog (off at start).
    static void setProgressDialogsAllowed(bool allowed);
    static bool areProgressDialogsAllowed();

    // --- Files.
    static const FFileType& getFileType();
    // The image file of the stream in the folder (the audio path's, else the stream's):
    // the base name, the path hash's digits when stored apart, ".peak". One reference.
    static FNPath* makeImagePath(AudioStream* stream, FNPath* imageFolder, FPath* audioPath);
    static bool isStoredApart(FNPath* imageFolder, FPath* audioPath);
    static void fillHeader(AudioStream* stream, AudioImageHeader& header, FPath* audioPath);
    // Reads the header at 0; also refuses a header size below 96 or past the file's end
    // and a path text without its terminator.
    static bool readHeader(FStream& file, AudioImageHeader& header);
    static bool readFileHeader(FNPath* imagePath, AudioImageHeader& header);
    static bool compareHeaders(const AudioImageHeader& a, const AudioImageHeader& b, bool full);
    static bool isImageFileValid(FNPath* imagePath, AudioStream* stream, FPath* formerAudioPath);
    // The image whose file is valid for the stream (under the former audio path's name,
    // then moved to the current one); null when there is none. One reference.
    static AudioImage* createForStream(AudioStream* stream, FNPath* imageFolder, FPath* formerAudioPath);
    // The path hash: parts between '/' summed, each part h = 2h + lower(byte).
    static uint32_t pathHash(const char* text);
    // What a name stored apart gains: |hash| as a signed number, at least two digits.
    static std::string imageNameSuffix(uint32_t hash);
    bool isImageFileCurrent();
    bool loadImageFile();
    // A full write goes to a temporary sibling renamed over the file; a header-only write
    // rewrites the header in place.
    bool writeImageFile(bool full);
    bool saveImageFile() { return writeImageFile(true); }
    bool saveImageHeader() { return writeImageFile(false); }
    bool followAudioRename();
    bool moveImageFile(FNPath* newPath);

    // --- Persistence: the path object; the value record.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool writeValues(FArchive& archive);
    bool readValues(FArchive& archive);

    // --- Clip policy (also recorded in the request log).
    FNPath* getFilePath() const { return imagePath_; }
    // Retained; none clears kInFile.
    void setFilePath(FNPath* path);
    // Marks the image complete before it holds its values (its file was taken over).
    void setComplete(bool complete) { markedComplete_ = complete; }
    // The peaks of the frames [first, first + count) computed again, at once (0, 0: the
    // whole stream).
    bool build(int64_t first, int64_t count, int32_t, int32_t);
    // The peaks before the first frame kept, the rest moved by the length change (count
    // frames inserted there when positive, removed when negative) and the inserted ones
    // computed, at once.
    bool shiftAndBuild(int64_t first, int64_t count);
    void dropPeaks();
    bool save();
    bool updateFileName();
    void reusePeaks(const AudioImage& other, int64_t first, int64_t end);
    bool writeCache(FArchive& archive);
    bool readCache(FArchive& archive);
    void setProgress(CmObject*) {}
    // makeImagePath's name in the folder: of the stream's file, or, when a name is given,
    // of the file of that name beside it (the audio's former name).
    static FNPath* makeFilePath(AudioStream* stream, FNPath* folder, const char* name);
    const std::vector<Request>& getRequests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    friend class AudioImageCursor;
    friend class PAudioImage; // logs the requests it hands to its worker
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        int32_t size = 0;
    };
    int64_t streamLength() const;
    int32_t streamChannels() const;
    bool loadValues(FStream& file, const AudioImageHeader& header);
    bool writeValueBytes(FStream& file);
    // Header and the values present, through a temporary sibling renamed over the file.
    bool writeWholeFile();

    AudioStream* stream_ = nullptr;
    std::vector<Block> blocks_;
    int32_t valueCount_ = 0;
    FNPath* imagePath_ = nullptr;
    int32_t framesPerValue_ = kFramesPerValue;
    uint32_t flags_ = 0;
    bool markedComplete_ = false;
    std::atomic<bool> cancel_{false};
    std::vector<Request> requests_;
};

// Sequential access to an image's values: remembers the block of the last index asked for.
class AudioImageCursor {
public:
    explicit AudioImageCursor(AudioImage& image) : image_(image) {}
    // Null beyond the last block.
    uint8_t* valuePtr(int64_t index);
    // The value at index and how many values from it on lie in the same block (contiguous,
    // two bytes each); null and 0 beyond the last block.
    const uint8_t* run(int64_t index, int64_t& count);
    void setValue(int64_t index, uint8_t positive, uint8_t negative);

private:
    AudioImage& image_;
    size_t block_ = 0;
    int64_t first_ = -1; // the remembered block's first value index; -1: none
    int64_t end_ = -1;
};

// The image a clip holds: it owns the clip's AudioImage and has its slow work (loading,
// building, saving) done by the one image worker thread, then tells its dependents.
// Its count changes on the worker too, so it is counted atomically.
class PAudioImage : public FThreadShared {
    LUMETRA_DECLARE_CLASS(PAudioImage, FThreadShared)
public:
    enum Flags : uint32_t { kMemoryOnly = 0x1 };
    // The jobs' kinds.
    // kApplyEdits: the clip's requested range builds and shifts, in the order asked.
    enum Work : int32_t { kEnsureComplete = 0, kBuild = 1, kBuildAndSave = 2, kSave = 3, kApplyEdits = 4 };

    // New data over the stream when none are given (the image takes the data's reference).
    PAudioImage(AudioStream* stream = nullptr, AudioImage* data = nullptr, uint32_t flags = 0);
    // Over another stream, with the values of [first, end) of the other image's audio
    // (first 0 and end -1: the whole length).
    PAudioImage(AudioStream* stream, PAudioImage* other, int64_t first, int64_t end);
    PAudioImage(const PAudioImage&) = delete;
    PAudioImage& operator=(const PAudioImage&) = delete;
    // Drops the messages still posted to it.
    ~PAudioImage() override;

    // The owner of the image whose file is valid for the stream; null when there is none.
    static PAudioImage* create(AudioStream* stream, FNPath* imageFolder, FPath* formerAudioPath);
    // The clip policy's form of create: the previous path is the audio's former one.
    static PAudioImage* openStored(AudioStream* stream, FNPath* folder, FNPath* previousPath);

    AudioImage* getData() const { return data_; }
    AudioImage* getImage() const { return data_; }
    uint32_t getFlags() const { return flags_; }
    // An image, not busy, complete and not being built.
    bool isValid() override;

    // Busy: work was asked for (set on the main thread, cleared by the worker) or a job for
    // it is queued or running. While it is busy, the main thread leaves the values alone.
    bool isBusy() const { return busy_.load(std::memory_order_acquire) || jobs_.load(std::memory_order_acquire) > 0; }
    void setBusy(bool busy) { busy_.store(busy, std::memory_order_release); }
    // The jobs queued for it and not yet released (the worker's jobs count themselves): one
    // job's end leaves the owner busy while another waits.
    void countJob(int32_t delta) { jobs_.fetch_add(delta, std::memory_order_acq_rel); }
    // The clip let go of it: queued jobs leave it alone.
    void abandon() { abandoned_.store(true, std::memory_order_release); }
    bool isAbandoned() const { return abandoned_.load(std::memory_order_acquire); }
    void stop() { abandon(); }
    bool isStopped() const { return isAbandoned(); }
    // After a failed build: clears the failure and asks for kEnsureComplete again.
    bool retryAfterError();
    // What drawing does when it finds the values missing: marks the owner busy and posts
    // kEnsureComplete; nothing while it is busy already (one job at a time). True when posted.
    bool requestCompletion();
    // The clip's edits of the audio, kept in the image by the worker (kApplyEdits) in the
    // order asked: the peaks of [first, first + count) computed again, or those from the
    // first frame on moved by the length change and the inserted ones computed. Logged in
    // the image's request log; the owner is busy until they were applied. True: accepted
    // (a failure shows in the image's failure flag, announced like a build's).
    bool requestBuild(int64_t first, int64_t count);
    bool requestShiftAndBuild(int64_t first, int64_t delta);
    // The worker's part: the edits asked for so far. One is applied as asked; several at
    // once become one build of the whole stream, since the later edits moved the audio
    // under the earlier ranges. Worker thread (or main thread while no job runs).
    bool applyEdits(bool noDialog);
    bool hasPendingEdits();
    // Posts "ThreadWork" with "Work" = kind to itself; the main loop's dispatch queues it.
    void postWork(int32_t kind);
    // "ThreadWork" queues its job; the worker's "ImageJobDone" lets go of a job's reference.
    bool handleMessage(FMessage* message) override;
    // Adds a job of the kind to the image worker (made when there is none).
    void queueJob(int32_t kind);
    // The kinds posted, in order.
    const std::vector<int32_t>& getPostedWork() const { return postedWork_; }

    // --- Column values for drawing: per pixel column, one value per channel (at most
    // kMaxColumnChannels), in channel order. Main thread only.
    static constexpr int32_t kMaxColumnChannels = 8;
    // Images at this zoom and coarser never touch the audio.
    static constexpr double kImageFramesPerPixel = 256.0;
    int32_t getColumnBytes() const;
    // Whether the values may be read now; when they are missing and can be made, a job is
    // asked for (and the answer is false until it ran).
    bool prepareValues();
    // From the image, point-sampled (nearest) or the largest values under each column.
    void sampleColumns(uint8_t* columns, double startPixel, int32_t count, double framesPerPixel, bool nearest);
    // From the audio, for zooms finer than the image's.
    bool readColumnsFromAudio(uint8_t* columns, double startPixel, int32_t count, double framesPerPixel);
    // The largest values under each column, from the image or below 256 frames per pixel
    // from the audio; false below one frame per pixel and while the values are not ready.
    bool getColumnValues(uint8_t* columns, double startPixel, int32_t count, double framesPerPixel);
    bool getColumnValuesForFrames(uint8_t* columns, int64_t startFrame, int64_t frameCount, int32_t count);

    // --- Drawing: built by the waveform library (project/tracks/waveform), which views
    // link; this layer declares it only. Main thread only. The start pixel is the
    // rectangle's left edge counted from the audio's start at the zoom.
    // One point-sampled image value per column (below one frame per pixel: the samples).
    bool draw(UDrawDevice& device, const URect& rect, double startPixel, double framesPerPixel,
              const PAudioImageStyle& style);
    // The largest values under each column, from the audio below 256 frames per pixel.
    bool drawPeaks(UDrawDevice& device, const URect& rect, double startPixel, double framesPerPixel,
                   const PAudioImageStyle& style);
    // Lanes, grid and the columns of the buffer (the start index's column at the left
    // edge; the outline styles also read the columns beside the drawn ones). True.
    bool renderColumns(UDrawDevice& device, const URect& rect, const uint8_t* columns, int32_t startIndex,
                       const PAudioImageStyle& style);
    // renderColumns with the device's current pen and its colour for the zero lines.
    bool renderWithPen(UDrawDevice& device, const URect& rect, const uint8_t* columns, int32_t startIndex,
                       double verticalScale, int32_t styleFlags);
    void drawGrid(UDrawDevice& device, const URect& rect, const PAudioImageStyle& style,
                  const PAudioImageLanes& lanes);
    // Kind 0 "Image under construction...", 1 "Image construction error", repeated along
    // the waveform and scrolling with it. True.
    bool drawConstructionText(UDrawDevice& device, const URect& rect, double startPixel, int32_t kind);
    // Below one frame per pixel: the samples as lines or curves, or as steps.
    bool drawSamples(UDrawDevice& device, const URect& rect, double startPixel, double framesPerPixel,
                     const PAudioImageStyle& style);
    // Two clips at once in A's lanes, each scaled by its fade curve over the crossfade
    // rectangle: two outlines, or the mixed result. The curves are not changed. False when
    // the sides' channel counts differ.
    static bool drawCrossfade(PAudioImage* a, PAudioImage* b, UDrawDevice& device, const URect& rect,
                              const URect& crossfadeRect, const PAudioImageStyle& style, double startPixelA,
                              double startPixelB, MInterpolator* curveA, MInterpolator* curveB,
                              double framesPerPixel, double verticalScaleB);
    // Both buffers hold right - left + 3 columns of A's width, from the column before the
    // left edge; they are scaled in place.
    static bool renderCrossfade(PAudioImage* a, UDrawDevice& device, const URect& rect, const URect& crossfadeRect,
                                const PAudioImageStyle& style, uint8_t* columnsA, uint8_t* columnsB,
                                MInterpolator* curveA, MInterpolator* curveB, double verticalScaleB);
    static bool drawCrossfadeSamples(PAudioImage* a, PAudioImage* b, UDrawDevice& device, const URect& rect,
                                     const URect& crossfadeRect, const PAudioImageStyle& style, double startPixelA,
                                     double startPixelB, MInterpolator* curveA, MInterpolator* curveB,
                                     double framesPerPixel, double verticalScaleB);
    // "Interpolate Audio Images": zoomed-in samples joined by lines or curves instead of
    // drawn as steps. Off at start.
    static bool getInterpolateImages();
    static void setInterpolateImages(bool on);
    // The option's preference callback: direction 0 fills the value, any other takes it
    // and, on a change, has every window but the modal dialogs redrawn.
    static void interpolatePreference(UValue* value, int32_t direction);

    // --- The live image of a take. The writer is made on the main thread when the take
    // starts; the getter never makes one, so the feeding thread can call it.
    AudioImageWriter* createWriter();
    AudioImageWriter* getWriter() const { return writer_.get(); }
    bool hasWriter() const { return writer_ != nullptr; }
    // Without a writer false; else the writer finishes (a true result posts kSave) and is
    // deleted. The result of finishing.
    bool finishRecording();
    bool hasRecordingBuilder() const { return recordingBuilder_ || writer_; }
    void setRecordingBuilder(bool on) { recordingBuilder_ = on; }
    // Ends the build that ran while recording; true when the image is complete.
    bool finishRecordingBuilder();
    // The data are complete: tells the dependents.
    void finishBuild();

private:
    AudioImage* data_ = nullptr;
    uint32_t flags_ = 0;
    std::atomic<bool> busy_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<int32_t> jobs_{0};
    // Shared with the worker: the edits not yet taken and whether a job for them is asked for.
    FLock editsLock_{"FLock"};
    std::vector<AudioImage::Request> edits_;
    bool editsPosted_ = false;
    bool requestEdit(const AudioImage::Request& edit);
    bool recordingBuilder_ = false;
    std::unique_ptr<AudioImageWriter> writer_;
    std::vector<int32_t> postedWork_;
};

class FWorkerThread;

// The one thread that does the images' work, one job after another. It follows the
// transport: paused after its current job while a start is asked for, resumed after a
// stop or a locate; when the transport goes, it goes too.
class PImageWorkerThread : public CmObject {
    LUMETRA_DECLARE_CLASS(PImageWorkerThread, CmObject)
public:
    PImageWorkerThread();
    PImageWorkerThread(const PImageWorkerThread&) = delete;
    PImageWorkerThread& operator=(const PImageWorkerThread&) = delete;
    // Leaves the transport and terminates the thread: the running job is cancelled (a
    // build stops at its next read), queued ones are released without running.
    ~PImageWorkerThread() override;

    // The process-wide worker, made on first use; null: none yet.
    static PImageWorkerThread& instance();
    static PImageWorkerThread* current();
    // Destroys the process-wide worker (what the transport's end does).
    static void shutdown();

    FWorkerThread& getThread() { return *thread_; }
    void update(CmObject* sender, int32_t hint) override;

private:
    FWorkerThread* thread_ = nullptr;
    CmObject* transport_ = nullptr;
    FLock lock_{"FLock"};
};

} // namespace lumetra
