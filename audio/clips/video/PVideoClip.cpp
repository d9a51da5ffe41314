/*
 * Ties a pool item to the movie file it reads. The clip keeps one reference to its file and is
 * registered as its dependent, and setVideoFile alone changes that pair, so constructors, loading
 * and the destructor go through it. Frame count, rate and size are asked of the file on each call;
 * without a file, count and rate are 0. Reports travel from the file to update, which turns frames
 * into seconds and notifies the clip's own dependents. The rest makes clips from paths, copies a
 * movie's sound into an audio file and registers both classes.
 */
#include "audio/clips/video/PVideoClip.h"

#include "audio/files/streams/AudioFile.h"
#include "audio/files/video/QuickTimeFileHandler.h"
#include "audio/files/video/VideoFile.h"
#include "model/PPool.h"
#include "platform/movie/Movie.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

PVideoClip::PVideoClip() = default;

PVideoClip::PVideoClip(FNPath* path) : PMediaDescriptor(path)
{
    // The reference that comes with new is only needed until setVideoFile has taken the clip's
    // own; releasing it leaves the clip's as the one this code holds.
    auto* file = new VideoFile(path);
    setVideoFile(file);
    file->release();
}

PVideoClip::PVideoClip(const PVideoClip& other) : PMediaDescriptor(other)
{
    if (other.videoFile_) {
        auto* file = new VideoFile(other.videoFile_->getPath());
        setVideoFile(file);
        file->release();
    }
}

// Passing null also removes the clip from the file's dependents, so a file that lives on elsewhere
// does not notify a destroyed clip.
PVideoClip::~PVideoClip() { setVideoFile(nullptr); }

// The old file is let go before the new one is retained, so the caller must hold a reference to
// the new file during the call. Setting the same file again changes nothing.
void PVideoClip::setVideoFile(VideoFile* file)
{
    if (file == videoFile_)
        return;
    if (videoFile_) {
        videoFile_->removeDependent(this);
        // The cached pictures hold the file: without them it goes with its last user.
        dropCachedVideoFrames(videoFile_);
        videoFile_->release();
    }
    videoFile_ = file;
    if (videoFile_) {
        videoFile_->retain();
        videoFile_->addDependent(this);
    }
}

int64_t PVideoClip::getFrameCount() const { return videoFile_ ? int64_t(videoFile_->getFrameCount()) : 0; }

double PVideoClip::getFrameRate() const { return videoFile_ ? double(videoFile_->getRate()) : 0.0; }

void PVideoClip::getFrameSize(VideoRect& out) const
{
    if (videoFile_)
        videoFile_->getSize(out);
}

void PVideoClip::update(CmObject* sender, int32_t hint)
{
    // Only reports from the clip's own file are about frames; changes from other senders are left
    // to the media descriptor.
    if (!videoFile_ || sender != videoFile_) {
        PMediaDescriptor::update(sender, hint);
        return;
    }
    int32_t first = 0;
    int32_t last = 0;
    if (!videoFile_->getChangedFrames(first, last))
        return;
    const double rate = videoFile_->getRate();
    // Written as a negated comparison so that a NaN rate is turned away along with zero and
    // negative ones before the division.
    if (!(rate > 0.0))
        return;
    // The last frame is included, so the range ends where the following frame starts. Frames 3 to
    // 7 at 25 fps give 3/25 = 0.12 s to 8/25 = 0.32 s.
    extendChangedRange(first / rate, (last + 1) / rate, false);
    // Range and flags are in place before changed is called, because dependents read them from the
    // clip inside their update.
    setChangeFlags(0x20);
    changed(1);
}

bool PVideoClip::write(FArchive& archive)
{
    if (!PMediaDescriptor::write(archive))
        return false;
    archive.writeObject(videoFile_, true);
    return archive.getError() == kArchiveNoError;
}

bool PVideoClip::read(FArchive& archive)
{
    PMediaDescriptor::read(archive);
    CmObject* object = archive.readObject("VideoFile", true);
    // An object of another class is released here and treated as if none had been read: the clip
    // ends up without a file and read returns false.
    if (object && !object->isA("VideoFile")) {
        object->release();
        object = nullptr;
    }
    setVideoFile(static_cast<VideoFile*>(object));
    // setVideoFile has its own reference by now, so the one received from the archive is given
    // back.
    if (object)
        object->release();
    return object != nullptr;
}

bool PVideoClip::saveAttributes(FAttributes& attributes)
{
    PMediaDescriptor::saveAttributes(attributes);
    if (videoFile_)
        attributes.setObject("File", videoFile_);
    return true;
}

bool PVideoClip::loadAttributes(FAttributes& attributes)
{
    if (!PMediaDescriptor::loadAttributes(attributes))
        return false;
    // Lent by the attributes: setVideoFile takes the clip's own reference.
    auto* file = dynamic_cast<VideoFile*>(attributes.getObject("File", "VideoFile"));
    // Without a stored file the clip keeps the one it has, and loading still succeeds.
    if (file)
        setVideoFile(file);
    return true;
}

bool PVideoClip::handleMessage(FMessage* message)
{
    if (message && message->isID(kActionExecute)) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (action && std::strcmp(action->getName().text(), "Open") == 0)
            return true; // a video clip has no editor to open
    }
    return false;
}

void PVideoClip::formatRate(double rate, CmStr& text)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", rate);
    std::string out = buffer;
    // 29.97 prints as "29.970" and loses one zero; 25 prints as "25.000", becomes "25." and then
    // "25". The loop stops at the point, so 100 keeps its own zeros. Text without a point is left
    // as it is.
    if (!out.empty() && out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0')
            out.pop_back();
        if (!out.empty() && out.back() == '.')
            out.pop_back();
    }
    text = out.c_str();
}

bool PVideoClip::getInfoText(CmStr& text)
{
    CmStr rate;
    formatRate(getFrameRate(), rate);
    CmStr length;
    getLengthText(length);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, tr("%s fps   %d Frames   %s"), rate.text(), int32_t(getFrameCount()),
                  length.text());
    VideoRect size;
    getFrameSize(size);
    char sizeText[64];
    std::snprintf(sizeText, sizeof sizeText, "   %d x %d", size.getWidth(), size.getHeight());
    text = (std::string(buffer) + sizeText).c_str();
    return true;
}

bool PVideoClip::setPath(FPath* path, int32_t index)
{
    if (index != 0)
        return PMediaDescriptor::setPath(path, index);
    if (!path || !path->isA("FNPath"))
        return false;
    // The file is asked first: if it refuses, the descriptor's path is untouched and the two still
    // agree.
    if (videoFile_ && !videoFile_->setPath(path))
        return false;
    return PMediaDescriptor::setPath(path, index);
}

bool PVideoClip::isFileAvailable(int32_t index) const
{
    return videoFile_ && PMediaDescriptor::isFileAvailable(index) && videoFile_->isValid();
}

// --- PPathToVideoFileFilter ------------------------------------------------------------

bool PPathToVideoFileFilter::accepts(CmObject* object)
{
    if (!object || !object->isA("FNPath"))
        return false;
    return VideoFile::isMovieType(static_cast<FPath*>(object)->getFileType());
}

CmObject* PPathToVideoFileFilter::convert(CmObject* object)
{
    if (!object || !object->isA("FNPath"))
        return nullptr;
    return new PVideoClip(static_cast<FNPath*>(object));
}

bool PPathToVideoFileFilter::registerFilter()
{
    UConverter::getConverter().addObjectFilter(new PPathToVideoFileFilter);
    return true;
}

// Returns true only if the whole export succeeded. A movie that does not open, has another handler
// or has no usable first sound track ends before the target AudioFile is created.
bool exportVideoSound(FNPath* moviePath, FNPath* target)
{
    if (!moviePath || !target)
        return false;
    auto* file = new VideoFile(moviePath);
    bool ok = false;
    if (file->open()) {
        auto* handler = dynamic_cast<QuickTimeFileHandler*>(file->getHandler());
        const movie::SoundTrackInfo* track =
            handler && handler->getMovie() ? handler->getMovie()->soundTrack(0) : nullptr;
        if (track && track->sampleRate > 0) {
            auto* audio = new AudioFile(target);
            audio->setSampleRate(double(track->sampleRate));
            audio->setBitsPerSample(16);
            audio->setNumChannels(track->channels);
            ok = handler->exportSoundTrack(0, audio, nullptr);
            // A failed export may already have written part of the target, so the file is removed
            // and not just closed.
            if (!ok)
                audio->closeAndDelete();
            audio->release();
        }
        file->close();
    }
    file->release();
    return ok;
}

namespace {
CmObject* createVideoClip() { return new PVideoClip(); }

bool installSoundExporter()
{
    PPool::setVideoSoundExporter(&exportVideoSound);
    return true;
}
} // namespace

void registerVideoClipClasses()
{
    // The media item's stored version: its record holds the item's attributes.
    registerClass<PVideoClip>(PMediaDescriptor::classRecord(), &createVideoClip, PMediaDescriptor::kStoredVersion);
    // A stored pool may hold clips and the files they read.
    PPool::registerMediaClass("PVideoClip");
    PPool::registerMediaClass("VideoFile");
    registerClass<PPathToVideoFileFilter>(UObjectFilter::classRecord(), &createDefaultInstance<PPathToVideoFileFilter>);
    // Function statics are constructed once, so calling this function again does not create
    // further initializers.
    static FInitializer hook(&PPathToVideoFileFilter::registerFilter, "PPathToVideoFileFilter");
    static FInitializer exporter(&installSoundExporter, "PVideoClip");
}

} // namespace lumetra
