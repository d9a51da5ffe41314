/*
 * Keeps decoded video frames in memory so that a caller can ask for a picture without waiting for
 * the decoder. getImage() answers from the cache, or queues a VideoImage as a job and answers
 * null. On the worker, run() decodes the frame, insertImage() files it, and "ImageChanged" is
 * posted to the video file, after which the same request can be met. The image set, recency list,
 * byte total and open streams are shared between threads under lock_. A cached image accounts for
 * one use of its file's open stream.
 */
#include "project/tracks/video/VideoCache.h"

#include "audio/files/video/VideoFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColorSpace.h"

#include <algorithm>
#include <mutex>

namespace lumetra {

namespace {

int32_t gCacheSize = 1;
VideoCache* gCache = nullptr;
FWorkerThread* gWorker = nullptr;
constexpr const char* kDestroyMessage = "DestroyReleasedImages";

// Handed to the video file code as a callback by instance() and taken back by shutDown(); it does
// nothing once the cache is gone.
void dropFramesOf(VideoFile* file)
{
    if (gCache)
        gCache->removeFile(file);
}

} // namespace

// --- VideoImage ----------------------------------------------------------------------

VideoImage::VideoImage(int32_t clientId, int32_t frame, VideoFile* file, const UPoint& size)
    : clientId_(clientId), size_(size), frame_(frame), file_(file)
{
    // The reference keeps the file alive while the job waits and while the picture is cached.
    // Lookup keys pass null here and set file_ by hand.
    if (file_)
        file_->retain();
}

VideoImage::~VideoImage()
{
    if (image_)
        image_->release();
    if (file_)
        file_->release();
}

void VideoImage::release()
{
    // Only the caller that takes the count from 1 to 0 goes on, so one thread alone disposes of
    // the image.
    if (count_.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The file and the picture count their references on the main thread only.
    if (gCache && std::this_thread::get_id() != gCache->mainThread_)
        gCache->destroyLater(this);
    else
        delete this;
}

// File, frame and width make up the identity; the height is left out. compare() uses the same
// three fields, and the two must stay in step for lookups to work.
bool VideoImage::isEqual(const CmObject* other) const
{
    const auto* image = dynamic_cast<const VideoImage*>(other);
    return image && image->file_ == file_ && image->frame_ == frame_ && image->size_.x == size_.x;
}

int32_t VideoImage::compare(const CmObject* other) const
{
    const auto* image = dynamic_cast<const VideoImage*>(other);
    if (!image)
        return CmObject::compare(other);
    // The addresses serve only to give a fixed order while the files live; the order has no other
    // meaning.
    const auto a = reinterpret_cast<uintptr_t>(file_);
    const auto b = reinterpret_cast<uintptr_t>(image->file_);
    if (a != b)
        return a < b ? -1 : 1;
    if (frame_ != image->frame_)
        return frame_ < image->frame_ ? -1 : 1;
    if (size_.x != image->size_.x)
        return size_.x < image->size_.x ? -1 : 1;
    return 0;
}

int32_t VideoImage::hash(int32_t modulus) const
{
    if (modulus == -1 || modulus == 0)
        return 0;
    // The width is not part of the sum, so sizes of one frame share a hash and are told apart by
    // comparison. Equal images must hash alike, so a field that isEqual() ignores must not be
    // added. A sum of 1003 with modulus 10 or -10 gives 3.
    const auto sum = reinterpret_cast<uintptr_t>(file_) + uintptr_t(uint32_t(frame_));
    return int32_t(sum % uintptr_t(uint32_t(modulus < 0 ? -modulus : modulus)));
}

uint32_t VideoImage::getByteSize() const
{
    const UColorSpace* space = UColorSpace::getInstance();
    const uint32_t depth = space ? uint32_t(space->getDepth()) : 32u;
    // A 320 by 240 picture at 32 bits counts 320 * 240 * 4 = 307200 bytes. Negative sizes count as
    // 0.
    return uint32_t(std::max(0, size_.x)) * uint32_t(std::max(0, size_.y)) * (depth / 8u);
}

void VideoImage::run()
{
    VideoCache* cache = gCache;
    if (!cache)
        return;
    retain(); // passes to the cache with the picture; each early stop gives it back
    {
        std::lock_guard<FLock> hold(cache->lock_);
        // Skips the decoding when the client has been removed since the request, when an earlier
        // job has already cached the frame, or when this image has its picture. Client 0 stands
        // for no client and is not checked.
        if ((clientId_ != 0 && !cache->clients_.contains(clientId_)) || cache->images_.find(this) || image_) {
            count_.fetch_sub(1, std::memory_order_relaxed); // the worker's release follows
            return;
        }
    }
    // Takes one use of the open file. It passes to the cached image, or insertImage() gives it
    // back for a duplicate.
    VideoStream* stream = cache->acquireStream(file_);
    if (!stream) {
        count_.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    // Decoded without holding lock_, so lookups are not kept waiting. A null picture is cached as
    // well, and getImage() then answers null without queueing another job.
    image_ = stream->getFrameBitmap(frame_, size_.x, size_.y);
    VideoFile* file = file_;
    const int32_t frame = frame_;
    // False means another image with the same key was there first; the reference taken above has
    // been released and there is nothing new to announce.
    if (!cache->insertImage(this))
        return;
    FMessenger* messenger = FMessenger::getMessenger();
    if (!messenger)
        return;
    auto* message = new FMessage("ImageChanged");
    message->setInt("Frame", frame);
    // The file is the receiver, so those interested in its frames can ask again for the one named
    // in the message.
    messenger->post(file, message);
}

// --- VideoCache ----------------------------------------------------------------------

VideoCache::VideoCache() : mainThread_(std::this_thread::get_id()) {}

VideoCache::~VideoCache()
{
    // Cached images go first, then those queued for deletion, since clearing can add to that
    // queue.
    clear();
    destroyWaiting();
    // Last: releasing the images above may have posted their destruction to this cache. The
    // cache goes after the application's end, when the messenger answers none any more.
    FMessenger::cancelProcessPosted(this);
}

UBitmap* VideoCache::getImage(int32_t clientId, int32_t frame, VideoFile* file, const UPoint& size)
{
    if (!file || frame < 0 || frame > file->getFrameCount())
        return nullptr;
    {
        std::lock_guard<FLock> hold(lock_);
        // Made without a file so that the constructor takes no reference; file_ is cleared again
        // below so that the destructor releases none.
        VideoImage key(0, frame, nullptr, size);
        key.file_ = file; // a key holds no reference
        auto* found = static_cast<VideoImage*>(images_.find(&key));
        key.file_ = nullptr;
        if (found) {
            if (recentImages_.getFirst() != found) {
                // A cached image can be missing from the recency list, because insertImage() may
                // drop it from there. A hit puts it back in front and so makes it open to eviction
                // again.
                if (isRecent(found))
                    recentImages_.unlink(found);
                recentImages_.addFirst(found);
            }
            return found->image_;
        }
    }
    FWorkerThread* worker = getWorker();
    auto* job = new VideoImage(clientId, frame, file, size);
    // When no worker accepts the job, this gives up the reference that creating it made.
    if (!worker || !worker->addJob(job))
        job->release();
    return nullptr;
}

int32_t VideoCache::newClientId()
{
    std::lock_guard<FLock> hold(lock_);
    const int32_t id = ++lastClientId_;
    clients_.add(id);
    return id;
}

// Jobs already queued for this client stay queued, but run() drops them before decoding.
void VideoCache::removeClientId(int32_t id)
{
    std::lock_guard<FLock> hold(lock_);
    clients_.remove(id);
}

bool VideoCache::isClientId(int32_t id)
{
    std::lock_guard<FLock> hold(lock_);
    return clients_.contains(id);
}

VideoCache::OpenFile* VideoCache::findOpenFile(VideoFile* file)
{
    for (OpenFile& record : openFiles_)
        if (record.file == file)
            return &record;
    return nullptr;
}

VideoStream* VideoCache::acquireStream(VideoFile* file)
{
    if (!file)
        return nullptr;
    // Held through opening, so two threads cannot both open the file and record it twice.
    std::lock_guard<FLock> hold(lock_);
    if (OpenFile* record = findOpenFile(file)) {
        ++record->useCount;
        return record->stream;
    }
    if (!file->open())
        return nullptr;
    VideoStream* stream = file->createStream(0);
    if (!stream) {
        // Undoes the open above; with no record made, nothing else would close it.
        file->close();
        return nullptr;
    }
    openFiles_.push_back({file, stream, 1});
    return stream;
}

void VideoCache::releaseFileUse(VideoFile* file)
{
    // Called with lock_ held. With three cached frames the count goes 3, 2, 1, and only the step
    // to 0 releases the stream and closes the file.
    auto found = std::find_if(openFiles_.begin(), openFiles_.end(), [file](const OpenFile& r) { return r.file == file; });
    if (found == openFiles_.end() || --found->useCount > 0)
        return;
    found->stream->release();
    found->file->close();
    openFiles_.erase(found);
}

bool VideoCache::takeOut(VideoImage* image)
{
    // Expects lock_ to be held. The cache's reference is not released here but passes to the
    // caller.
    if (isRecent(image))
        recentImages_.unlink(image);
    if (!images_.remove(image))
        return false;
    totalBytes_ -= image->getByteSize();
    releaseFileUse(image->file_);
    return true;
}

bool VideoCache::insertImage(VideoImage* image)
{
    std::vector<VideoImage*> evicted;
    bool inserted = false;
    {
        std::lock_guard<FLock> hold(lock_);
        if (images_.find(image)) {
            // The duplicate had taken a use of its own in acquireStream(); the image already
            // cached keeps its one.
            releaseFileUse(image->file_);
        } else {
            images_.add(image);
            recentImages_.addFirst(image);
            totalBytes_ += image->getByteSize();
            inserted = true;
            const int64_t limit = getLimitBytes();
            // With a limit of 1000000 bytes and pictures of 307200, three fit at 921600; the
            // fourth makes 1228800, so the oldest goes and 921600 remain. A picture larger than
            // the limit pushes out the listed others and stays cached itself; the loop then ends
            // on the empty list.
            while (totalBytes_ > limit && recentImages_.getLast()) {
                auto* last = static_cast<VideoImage*>(recentImages_.removeLast());
                if (last == image)
                    continue; // out of the recency list, but cached
                if (images_.remove(last)) {
                    totalBytes_ -= last->getByteSize();
                    releaseFileUse(last->file_);
                    evicted.push_back(last);
                }
            }
        }
    }
    // References are dropped after the lock is left, so picture and file destructors do not run
    // under it.
    if (!inserted)
        image->release();
    for (VideoImage* old : evicted)
        old->release();
    return inserted;
}

template <class Match>
void VideoCache::removeMatching(Match match)
{
    std::vector<VideoImage*> removed;
    {
        std::lock_guard<FLock> hold(lock_);
        // Matches are gathered first and taken out afterwards, as removing during the walk would
        // change the set under its iterator.
        std::unique_ptr<CmIterator> it(images_.newIterator());
        for (CmObject* object = it->next(); object; object = it->next())
            if (match(static_cast<VideoImage*>(object)))
                removed.push_back(static_cast<VideoImage*>(object));
        for (VideoImage* image : removed)
            takeOut(image);
    }
    for (VideoImage* image : removed)
        image->release();
}

void VideoCache::removeFile(VideoFile* file)
{
    removeMatching([file](VideoImage* image) { return image->file_ == file; });
}

void VideoCache::clear()
{
    removeMatching([](VideoImage*) { return true; });
}

void VideoCache::destroyLater(VideoImage* image)
{
    bool post = false;
    {
        std::lock_guard<FLock> hold(lock_);
        pending_.push_back(image);
        // One message serves a whole batch: later images only join the queue until
        // destroyWaiting() clears the flag.
        post = !destroyPosted_;
        destroyPosted_ = true;
    }
    if (FMessenger* messenger = post ? FMessenger::getMessenger() : nullptr)
        messenger->post(this, new FMessage(kDestroyMessage));
}

void VideoCache::destroyWaiting()
{
    std::vector<VideoImage*> waiting;
    {
        std::lock_guard<FLock> hold(lock_);
        // Queue and flag change under the same lock, so an image arriving after the swap posts a
        // new message and is not left behind.
        waiting.swap(pending_);
        destroyPosted_ = false;
    }
    for (VideoImage* image : waiting)
        delete image;
}

bool VideoCache::handleMessage(FMessage* message)
{
    if (!message || !message->is(kDestroyMessage))
        return FShared::handleMessage(message);
    // Delivered by the messenger, which is how images released on the worker come to be deleted
    // away from it.
    destroyWaiting();
    return true;
}

int64_t VideoCache::getTotalBytes()
{
    std::lock_guard<FLock> hold(lock_);
    return totalBytes_;
}

int32_t VideoCache::getImageCount()
{
    std::lock_guard<FLock> hold(lock_);
    return images_.getCount();
}

// Can be lower than getImageCount(), as an image may be cached without being in the recency list.
int32_t VideoCache::getRecentCount()
{
    std::lock_guard<FLock> hold(lock_);
    int32_t count = 0;
    for (CmIDLink* link = recentImages_.getFirst(); link; link = link->getNext())
        ++count;
    return count;
}

bool VideoCache::isRecent(VideoImage* image)
{
    // takeOut() and getImage() come here with lock_ already held, so FLock must let its holder
    // lock again.
    std::lock_guard<FLock> hold(lock_);
    // The first link has no previous one, hence the separate test for it.
    return image && (recentImages_.getFirst() == image || image->getPrevious() != nullptr);
}

VideoImage* VideoCache::findImage(int32_t frame, VideoFile* file, int32_t width)
{
    std::lock_guard<FLock> hold(lock_);
    // The height can be 0 because comparison ignores it.
    VideoImage key(0, frame, nullptr, UPoint(width, 0));
    key.file_ = file;
    auto* found = static_cast<VideoImage*>(images_.find(&key));
    key.file_ = nullptr;
    return found;
}

int32_t VideoCache::getUseCount(VideoFile* file)
{
    std::lock_guard<FLock> hold(lock_);
    const OpenFile* record = findOpenFile(file);
    return record ? record->useCount : 0;
}

void VideoCache::setWorker(FWorkerThread* worker) { gWorker = worker; }
// A worker set through setWorker() goes before the default one; setting null returns to the
// default.
FWorkerThread* VideoCache::getWorker() { return gWorker ? gWorker : FWorkerThread::getDefault(); }

void VideoCache::cacheSizeChanged(UValue* value, int32_t direction)
{
    if (!value)
        return;
    // Non-zero copies the control's value into the setting, zero shows the setting in the control.
    // Nothing is evicted here: a smaller size takes effect at the next insertImage().
    if (direction != 0)
        gCacheSize = value->getValue();
    else
        value->setValue(gCacheSize);
}

bool VideoCache::startUp()
{
    if (GPreferenceManager* manager = GPreferenceManager::getInstance()) {
        const char* folder[] = {tr("Event Display"), tr("Video"), nullptr};
        auto* size =
            new GPreferenceValue(3, tr("Video Cache Size"), &VideoCache::cacheSizeChanged, 0, new UIntValue(kMinSize, kMaxSize));
        size->setUnit("MB");
        size->setKey(kSection, kKey);
        size->setDescription("Video");
        manager->addPreference(size, folder, nullptr);
    }
    // Created even without a preference manager, which is needed only for the setting.
    instance();
    return true;
}

VideoCache& VideoCache::instance()
{
    if (!gCache) {
        gCache = new VideoCache;
        setVideoFileFramesDropper(&dropFramesOf);
    }
    return *gCache;
}

bool VideoCache::shutDown()
{
    setVideoFileFramesDropper(nullptr);
    if (gCache) {
        VideoCache* cache = gCache;
        // Cleared before the release, so getInstance() answers null and a job starting now stops
        // at the top of run().
        gCache = nullptr;
        cache->release();
    }
    return true;
}

VideoCache* VideoCache::getInstance() { return gCache; }
int32_t VideoCache::getCacheSize() { return gCacheSize; }
// Widened to 64 bits before multiplying, so large sizes do not overflow; a setting below the
// minimum counts as the minimum.
int64_t VideoCache::getLimitBytes() { return int64_t(std::max(gCacheSize, kMinSize)) * kBytesPerMegabyte; }

void VideoCache::resetForTesting()
{
    shutDown();
    gCacheSize = 1;
}

void registerVideoCache()
{
    registerClass<VideoCache>(FShared::classRecord(), &createDefaultInstance<VideoCache>);
    registerClass<VideoImage>(CmIDLink::classRecord(), &createDefaultInstance<VideoImage>);
    // Function statics are built on the first call only, so registering again adds no second pair
    // of hooks.
    static FInitializer start(&VideoCache::startUp, "VideoCache", nullptr, FHookScope::kProgram);
    static FTerminator stop(&VideoCache::shutDown, "VideoCache", FHookScope::kProgram);
}

} // namespace lumetra
