/*
 * Keeps a video file's path, kind and picture facts, and passes the reading itself to one handler
 * chosen from the path's file type. Setting, reading or loading a path leads to initDefaults,
 * which makes the handler. open and close count nested users, so the handler sees just the
 * outermost pair. The frame count, rate and size are filled in by the handler while it opens,
 * which ensureInfo brings about on the first query. Changed frames gather from messages until
 * didChange clears them.
 */
#include "audio/files/video/VideoFile.h"

#include "audio/files/video/QuickTimeFileHandler.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "platform/movie/Movie.h"

#include <cmath>
#include <mutex>
#include <string>

namespace lumetra {

namespace {

// The program types of the four kinds, in kind order.
constexpr FProgramType kKindTypes[] = {FProgramType::kQuickTimeMovie, FProgramType::kDvVideo,
                                       FProgramType::kAviVideo, FProgramType::kMpegVideo};
// Further containers the movie libraries read, which the four kinds do not name: movies of
// the QuickTime kind, whose handler reads any of them.
constexpr FProgramType kFurtherTypes[] = {FProgramType::kMpeg4Video, FProgramType::kM4vVideo,
                                          FProgramType::kMatroskaVideo};

// The kind of a movie of the type; kNoHandler for a type that is no movie.
int32_t kindOfType(const FFileType& type)
{
    // The kind number is also the index into kKindTypes, and the first match wins. The further
    // containers are tried after all four kinds.
    for (int32_t kind = VideoFile::kQuickTime; kind <= VideoFile::kMPEG; ++kind)
        if (type.matches(*VideoFile::getVideoFileType(kind)))
            return kind;
    for (FProgramType which : kFurtherTypes)
        if (type.matches(programFileType(which)))
            return VideoFile::kQuickTime;
    return VideoFile::kNoHandler;
}

} // namespace

// --- VideoStream -----------------------------------------------------------------------

namespace {
VideoPictureMaker gPictureMaker;
} // namespace

void setVideoPictureMaker(const VideoPictureMaker& maker) { gPictureMaker = maker; }
const VideoPictureMaker& videoPictureMaker() { return gPictureMaker; }

namespace {
VideoFramesDropper gFramesDropper = nullptr;
} // namespace

void setVideoFileFramesDropper(VideoFramesDropper dropper) { gFramesDropper = dropper; }
void dropCachedVideoFrames(VideoFile* file)
{
    // Does nothing for a null file or while no dropper is installed, so the destructor can call it
    // in every program.
    if (gFramesDropper && file)
        gFramesDropper(file);
}

UBitmap* VideoStream::getFrameBitmap(int32_t frame, int32_t width, int32_t height)
{
    // This serves streams that keep a decoded picture between calls; QuickTimeVideoStream
    // overrides it. The image is lent and is not released here, while the scaled result carries
    // its own reference for the caller.
    decodeFrame(frame);
    UBitmap* image = getImage();
    if (!image || width <= 0 || height <= 0 || !gPictureMaker.scaled)
        return nullptr;
    return gPictureMaker.scaled(image, width, height);
}

// --- VideoFile -------------------------------------------------------------------------

VideoFile::VideoFile() = default;

VideoFile::VideoFile(FPath* path) : path_(path)
{
    if (path_)
        path_->retain();
    initDefaults();
}

VideoFile::~VideoFile()
{
    // The order matters: cached pictures and posted messages refer to this file, and the handler
    // holds an unretained pointer to it, so all of them go before the path is released.
    dropCachedVideoFrames(this);
    // The frame cache posts "ImageChanged" from its worker: none may reach a gone file.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // A user that forgot its close must not leave the movie open.
    if (openCount_ > 0 && handler_)
        handler_->close();
    // releaseHandler does not close, so the movie has to be closed before this. The handler is
    // closed directly because close() would take just one off a count that may be higher.
    releaseHandler();
    if (path_)
        path_->release();
}

bool VideoFile::setHandler(VideoFileHandler* handler)
{
    // On a refusal the caller still owns its reference; on success the file releases it later.
    if (openCount_ > 0)
        return false;
    releaseHandler();
    handler_ = handler;
    return true;
}

void VideoFile::releaseHandler()
{
    if (handler_)
        handler_->release();
    // Null lets initDefaults choose again, since it leaves an existing handler alone.
    handler_ = nullptr;
}

const FFileType* VideoFile::getVideoFileType(int32_t kind)
{
    if (kind < kQuickTime || kind > kMPEG)
        return nullptr;
    return &programFileType(kKindTypes[kind]);
}

bool VideoFile::isMovieType(const FFileType& type) { return kindOfType(type) != kNoHandler; }

bool VideoFile::startUp()
{
    const auto enter = [](FProgramType which) {
        // The persistence layer's own hook has entered the registered program types already.
        if (isRegisteredProgramType(which))
            return;
        // The program's own type is const, so a copy takes the translated description and is
        // registered in its place.
        const FFileType& type = programFileType(which);
        FFileType translated(type);
        translated.setDescription(UTranslator::instance().translate(type.getDescription()));
        FFileType::registerType(translated);
    };
    for (FProgramType which : kKindTypes)
        enter(which);
    for (FProgramType which : kFurtherTypes)
        enter(which);
    return true;
}

bool VideoFile::initDefaults()
{
    // True does not mean that a handler was found: a missing path or a type that is no movie also
    // ends in true. Callers that want a new choice must release the old handler first.
    if (handler_ || !path_)
        return true;
    const int32_t kind = kindOfType(path_->getFileType());
    if (kind != kNoHandler) {
        kind_ = kind;
        handler_ = new QuickTimeFileHandler(this);
    }
    return true;
}

bool VideoFile::open()
{
    std::lock_guard<FLock> guard(lock_);
    if (!handler_)
        return false;
    if (openCount_ > 0) {
        ++openCount_;
        return true;
    }
    // The count is already 1 while the handler opens, so setPath and setHandler are refused during
    // that time. A failed open puts it back to 0, and no close is owed.
    openCount_ = 1;
    if (!handler_->open()) {
        openCount_ = 0;
        return false;
    }
    return true;
}

void VideoFile::close()
{
    std::lock_guard<FLock> guard(lock_);
    // A surplus close is ignored. After two opens, the first close takes the count from 2 to 1 and
    // the second to 0, where the handler closes.
    if (openCount_ <= 0)
        return;
    if (--openCount_ == 0 && handler_)
        handler_->close();
}

VideoStream* VideoFile::createStream(int32_t index)
{
    if (openCount_ <= 0 || !handler_)
        return nullptr;
    return handler_->createStream(index);
}

void VideoFile::ensureInfo()
{
    if (!handler_ || isInfoKnown())
        return;
    // If the file is already open, this just raises the count, as the earlier open has reported
    // the values. After a failure the flag stays unset, so the next query tries again.
    if (!open())
        return;
    // Set after the open, because the handler reports its values only while they are not yet
    // known.
    flags_ |= kInfoKnown;
    close();
}

int32_t VideoFile::getFrameCount()
{
    ensureInfo();
    // Without a handler the answer is 0 even if a count was read from an archive. If the open
    // failed, the stored count is returned.
    return handler_ ? frameCount_ : 0;
}

float VideoFile::getRate()
{
    ensureInfo();
    return handler_ ? rate_ : 0.0f;
}

void VideoFile::getSize(VideoRect& out)
{
    ensureInfo();
    if (handler_)
        out = size_;
}

bool VideoFile::setPath(FPath* path)
{
    if (openCount_ > 0)
        return false;
    // The types are compared while path_ still holds the old path. With an equal type the handler
    // stays and serves the new path.
    if (path_ && path && !path->getFileType().matches(path_->getFileType()))
        releaseHandler();
    // Retained before the old one is released, so that passing the current path again cannot
    // destroy it.
    if (path)
        path->retain();
    if (path_)
        path_->release();
    path_ = path;
    if (!path_)
        releaseHandler();
    if (!handler_)
        initDefaults();
    return true;
}

bool VideoFile::getChangedFrames(int32_t& first, int32_t& last) const
{
    if (changedFrames_.empty())
        return false;
    // The set is ordered, so its ends are the range. Messages for frames 7, 3 and 7 give 3 and 7,
    // although the frames between them may not have changed.
    first = *changedFrames_.begin();
    last = *changedFrames_.rbegin();
    return true;
}

bool VideoFile::isEqual(const CmObject* other) const
{
    if (!other || !other->isA("VideoFile"))
        return false;
    // Compares the path objects by address, not by their contents; two files without a path are
    // equal.
    return static_cast<const VideoFile*>(other)->path_ == path_;
}

void VideoFile::didChange() { changedFrames_.clear(); }

bool VideoFile::handleMessage(FMessage* message)
{
    if (!message || !message->is("ImageChanged"))
        return false;
    // Several messages may arrive before the change is announced; a repeated frame is kept once.
    changedFrames_.insert(message->getInt("Frame"));
    deferChanged(1);
    return true;
}

bool VideoFile::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !archive.writeSharedObject(path_))
        return false;
    // read expects exactly this order: path, count, rate, width, height. The rectangle's left and
    // top are not written.
    return stream->writeInt32(frameCount_) && stream->writeFloat(rate_) && stream->writeInt32(size_.getWidth()) &&
           stream->writeInt32(size_.getHeight());
}

bool VideoFile::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // An object of another class is dropped but reading goes on, which leaves the file without a
    // path or handler.
    CmObject* path = archive.readSharedObject("FNPath");
    if (path && !path->isA("FPath")) {
        path->release();
        path = nullptr;
    }
    // Everything is read into locals and checked first, so a failure leaves the file as it was and
    // only the new path reference has to be given back.
    int32_t count = 0;
    float rate = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    if (!stream->readInt32(count) || !stream->readFloat(rate) || !stream->readInt32(width) ||
        !stream->readInt32(height)) {
        if (path)
            path->release();
        return false;
    }
    // Values no movie can have are refused before anything is sized by them.
    if (count < 0 || count > movie::kMaxFrames || !std::isfinite(rate) || rate < 0.0f || width < 0 ||
        width > movie::kMaxSide || height < 0 || height > movie::kMaxSide) {
        archive.noteFailure("has a picture no movie can have (" + std::to_string(count) + " frames, " +
                            std::to_string(width) + " x " + std::to_string(height) + ")");
        if (path)
            path->release();
        return false;
    }
    // The old handler belongs to the old path. Setting the count to 0 ends all nested opens at
    // once.
    if (openCount_ > 0 && handler_)
        handler_->close();
    openCount_ = 0;
    releaseHandler();
    if (path_)
        path_->release();
    path_ = static_cast<FPath*>(path); // the reference readSharedObject gave
    frameCount_ = count;
    rate_ = rate;
    // Only the extent is stored, so the rectangle keeps its present corner: with left at 10, a
    // width of 640 puts right at 650.
    size_ = VideoRect{size_.left, size_.top, size_.left + width, size_.top + height};
    initDefaults();
    return true;
}

bool VideoFile::saveAttributes(FAttributes& attributes)
{
    if (path_)
        attributes.setObject("Path", path_);
    attributes.setInt("FrameCount", int64_t(frameCount_));
    attributes.setFloat("Rate", rate_);
    auto* size = new FAttributes;
    size->setInt("Left", size_.left);
    size->setInt("Top", size_.top);
    size->setInt("Right", size_.right);
    size->setInt("Bottom", size_.bottom);
    // The new object is released here only when the attributes did not accept it.
    if (!attributes.setAttributes("Size", size, true))
        size->release();
    return true;
}

bool VideoFile::loadAttributes(FAttributes& attributes)
{
    CmObject* path = attributes.getObject("Path", "FNPath");
    if (!path)
        return false;
    // Count, rate and size are each optional: a missing or impossible value leaves the present
    // one, whereas read refuses the whole record. Only a missing path makes loading fail.
    int64_t count = 0;
    if (attributes.getInt64("FrameCount", count) && count >= 0 && count <= movie::kMaxFrames)
        frameCount_ = int32_t(count);
    float rate = 0.0f;
    if (attributes.getFloat("Rate", rate) && std::isfinite(rate) && rate >= 0.0f)
        rate_ = rate;
    VideoRect size;
    if (const FAttributes* stored = attributes.getAttributes("Size")) {
        stored->getInt32("Left", size.left);
        stored->getInt32("Top", size.top);
        stored->getInt32("Right", size.right);
        stored->getInt32("Bottom", size.bottom);
        // Widened to 64 bits before subtracting, since stored edges can lie further apart than 32
        // bits hold: 2147483647 less -1 would overflow.
        const int64_t width = int64_t(size.right) - size.left;
        const int64_t height = int64_t(size.bottom) - size.top;
        if (width >= 0 && width <= movie::kMaxSide && height >= 0 && height <= movie::kMaxSide)
            size_ = size;
    }
    if (openCount_ > 0 && handler_)
        handler_->close();
    openCount_ = 0;
    releaseHandler();
    // Unlike the path in read, this one is lent by the attributes, so the file takes its own
    // reference, again before the old path goes.
    path->retain();
    if (path_)
        path_->release();
    path_ = static_cast<FPath*>(path);
    initDefaults();
    return true;
}

namespace {
CmObject* createVideoFile() { return new VideoFile(); }
} // namespace

void registerVideoFileClasses()
{
    // The first three classes are abstract and have no factory. A VideoFile can be made empty and
    // then filled by read or loadAttributes.
    registerClass<VideoFileHandler>(FShared::classRecord(), nullptr);
    registerClass<VideoStream>(FShared::classRecord(), nullptr);
    registerClass<VideoFormat>(CmObject::classRecord(), nullptr);
    registerClass<VideoFile>(FShared::classRecord(), &createVideoFile);
    // Being static, the start-up hook is created once even if this function runs again.
    static FInitializer hook(&VideoFile::startUp, "VideoFile");
}

} // namespace lumetra
