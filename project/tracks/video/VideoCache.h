#pragma once
// The application's cache of small decoded video frames for the thumbnails of the video
// track. Drawing asks for a frame on the main thread and never waits: a miss answers null
// and queues a decode on the default worker thread, whose result enters the cache and is
// announced to the video file ("ImageChanged") through the messenger. The most recently
// used frames stay, up to the size preference in megabytes.

#include "foundation/containers/CmBTree.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FShared.h"
#include "foundation/threads/FLock.h"
#include "foundation/threads/FWorkerThread.h"
#include "model/WordArray.h"
#include "ui/draw/UGeometry.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace lumetra {

class UBitmap;
class UValue;
class VideoFile;
class VideoStream;

// One cache entry and, until it is decoded, one job of the worker thread. Counted from
// any thread; the last release off the main thread hands the entry to the main thread,
// where the file and picture references it holds are given back.
class VideoImage : public CmIDLink, public FJob {
    LUMETRA_DECLARE_CLASS(VideoImage, CmIDLink)
public:
    // The class factory's key: no file, frame 0, no size.
    VideoImage() = default;
    // Retains the file.
    VideoImage(int32_t clientId, int32_t frame, VideoFile* file, const UPoint& size);
    ~VideoImage() override;
    VideoImage(const VideoImage&) = delete;
    VideoImage& operator=(const VideoImage&) = delete;
    CmObject* clone() const override { return nullptr; }

    // Same file, frame and width: the height is not compared.
    bool isEqual(const CmObject* other) const override;
    // By file address, then frame, then width.
    int32_t compare(const CmObject* other) const override;
    int32_t hash(int32_t modulus) const override;
    // Width × height × the colour space's bytes a pixel.
    uint32_t getByteSize() const;

    void retain() override { count_.fetch_add(1, std::memory_order_relaxed); }
    void release() override;
    int32_t getRetainCount() const override { return count_.load(std::memory_order_relaxed); }

    // The job: decode unless the requester is gone or the frame is cached already.
    void run();
    void execute(uintptr_t) override { run(); }
    void cancel() override {}

    int32_t getClientId() const { return clientId_; }
    UBitmap* getImage() const { return image_; }
    const UPoint& getSize() const { return size_; }
    int32_t getFrame() const { return frame_; }
    VideoFile* getFile() const { return file_; }

private:
    friend class VideoCache;
    std::atomic<int32_t> count_{1};
    int32_t clientId_ = 0;
    UBitmap* image_ = nullptr;
    UPoint size_;
    int32_t frame_ = 0;
    VideoFile* file_ = nullptr;
};

class VideoCache : public FShared {
    LUMETRA_DECLARE_CLASS(VideoCache, FShared)
public:
    static constexpr int32_t kMinSize = 3;
    static constexpr int32_t kMaxSize = 128;
    static constexpr const char* kSection = "VideoCache";
    static constexpr const char* kKey = "Cache Size";
    static constexpr int32_t kTreeOrder = 3;
    static constexpr int64_t kBytesPerMegabyte = 1048576;

    VideoCache();
    ~VideoCache() override;
    VideoCache(const VideoCache&) = delete;
    VideoCache& operator=(const VideoCache&) = delete;
    CmObject* clone() const override { return nullptr; }

    // The picture of the frame at the size, lent, or null: a miss queues a decode (every
    // miss, also while one for the same frame waits). Null and nothing queued for a frame
    // below 0 or above the file's frame count.
    UBitmap* getImage(int32_t clientId, int32_t frame, VideoFile* file, const UPoint& size);
    int32_t newClientId();
    // Jobs of an id no longer registered are dropped when they come to run.
    void removeClientId(int32_t id);
    bool isClientId(int32_t id);
    // Every cached frame of the file leaves the cache.
    void removeFile(VideoFile* file);
    void clear();
    // The file's shared stream, one more use; null when the file cannot be opened or
    // streamed.
    VideoStream* acquireStream(VideoFile* file);
    // False (and the image released) when an equal one is cached already.
    bool insertImage(VideoImage* image);

    // What the tests look at.
    int64_t getTotalBytes();
    int32_t getImageCount();
    int32_t getRecentCount();
    bool isRecent(VideoImage* image);
    VideoImage* findImage(int32_t frame, VideoFile* file, int32_t width);
    // The use count of the file's open record; 0 when it has none.
    int32_t getUseCount(VideoFile* file);

    // Where decodes run; the default worker when none is set (tests set their own).
    static void setWorker(FWorkerThread* worker);
    static FWorkerThread* getWorker();

    // Gives back the entries released off the main thread (the posted message does it).
    bool handleMessage(FMessage* message) override;

    // The preference's callback: a non-zero direction takes the value's integer as the
    // cache size, zero shows the cache size in the value.
    static void cacheSizeChanged(UValue* value, int32_t direction);
    static bool startUp();
    static bool shutDown();
    static VideoCache* getInstance();
    // The cache, made again when a program of the same process shut it down before.
    static VideoCache& instance();
    // Megabytes, as the preference set it; 1 until then.
    static int32_t getCacheSize();
    // The limit the cache keeps to: the size, but never below the preference's minimum.
    static int64_t getLimitBytes();
    static void resetForTesting();

private:
    struct OpenFile {
        VideoFile* file; // not retained: it leaves the table before it goes
        VideoStream* stream;
        int32_t useCount;
    };
    friend class VideoImage;
    // Called with the lock held.
    OpenFile* findOpenFile(VideoFile* file);
    void releaseFileUse(VideoFile* file);
    // Takes the image out of both containers and gives back its bytes and file use; the
    // caller releases it.
    bool takeOut(VideoImage* image);
    template <class Match>
    void removeMatching(Match match);
    // An entry whose last reference went on another thread.
    void destroyLater(VideoImage* image);
    void destroyWaiting();

    FLock lock_{"FLock"};
    CmBTree images_{kTreeOrder};
    CmIDLinkedList recentImages_;
    std::vector<OpenFile> openFiles_;
    int64_t totalBytes_ = 0;
    IntWordArray clients_{0, 10};
    int32_t lastClientId_ = 1;
    // Entries released by the worker, destroyed on the main thread.
    std::vector<VideoImage*> pending_;
    bool destroyPosted_ = false;
    std::thread::id mainThread_;
};

void registerVideoCache();

} // namespace lumetra
