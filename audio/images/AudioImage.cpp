#include "audio/images/AudioImage.h"

#include "audio/files/streams/AudioStream.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace lumetra {

namespace {

constexpr const char* kImageExtension = ".peak";
// An image file: four magic bytes and the big-endian peak count.
constexpr char kImageMagic[4] = {'L', 'P', 'K', '1'};

template <class T>
void replaceRetained(T*& held, T* object)
{
    if (object)
        object->retain();
    if (held)
        held->release();
    held = object;
}

} // namespace

AudioImage::AudioImage(AudioStream* stream, FNPath* filePath)
{
    setStream(stream);
    setFilePath(filePath);
}

AudioImage::~AudioImage()
{
    replaceRetained<AudioStream>(stream_, nullptr);
    replaceRetained<FNPath>(filePath_, nullptr);
}

void AudioImage::setStream(AudioStream* stream) { replaceRetained(stream_, stream); }

void AudioImage::setFilePath(FNPath* path)
{
    replaceRetained(filePath_, path);
    setFlags(kInFile, path != nullptr);
}

bool AudioImage::build(int64_t first, int64_t count, int32_t, int32_t)
{
    requests_.push_back({Request::kBuild, first, count});
    return true;
}

bool AudioImage::shiftAndBuild(int64_t first, int64_t count)
{
    requests_.push_back({Request::kShiftAndBuild, first, count});
    return true;
}

void AudioImage::dropPeaks()
{
    requests_.push_back({Request::kDropPeaks, 0, 0});
    complete_ = false;
}

bool AudioImage::save()
{
    requests_.push_back({Request::kSave, 0, 0});
    if (!filePath_)
        return false;
    const std::string target = filePath_->nativePath();
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const char count[4] = {0, 0, 0, 0};
        if (!out.write(kImageMagic, sizeof kImageMagic) || !out.write(count, sizeof count))
            return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool AudioImage::updateFileName()
{
    requests_.push_back({Request::kUpdateFileName, 0, 0});
    if (!filePath_ || !stream_ || !stream_->getPath())
        return false;
    CmStr name(stream_->getPath()->getName());
    name += kImageExtension;
    if (std::strcmp(name.text(), filePath_->getName()) == 0)
        return true;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (files.exists(filePath_) && !files.renameFile(filePath_, name.text()))
        return false;
    filePath_->setName(name.text());
    return true;
}

void AudioImage::reusePeaks(const AudioImage& other, int64_t first, int64_t end)
{
    requests_.push_back({Request::kReuse, first, end});
    // Taking over everything of a complete image leaves nothing to compute.
    complete_ = !other.isIncomplete() && first == 0 && end == -1;
}

bool AudioImage::writeCache(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(0) && archive.getError() == kArchiveNoError;
}

bool AudioImage::readCache(FArchive& archive)
{
    requests_.push_back({Request::kReadCache, 0, 0});
    FByteStream* stream = archive.getStream();
    int32_t count = -1;
    // The model keeps no peaks: a record that claims any is not one of ours.
    if (!stream || !stream->readInt32(count) || count != 0)
        return false;
    complete_ = true;
    return archive.getError() == kArchiveNoError;
}

FNPath* AudioImage::makeFilePath(AudioStream* stream, FNPath* folder, const char* name)
{
    if (!folder)
        return nullptr;
    CmStr file;
    if (name && *name)
        file = name;
    else if (stream && stream->getPath())
        file = stream->getPath()->getName();
    if (file.isEmpty())
        return nullptr;
    file += kImageExtension;
    return new FNPath(file.text(), *folder, kPathFile);
}

PAudioImage::PAudioImage(AudioStream* stream, AudioImage* data, uint32_t flags)
    : data_(data ? data : new AudioImage(stream)), flags_(flags)
{
}

PAudioImage::PAudioImage(AudioStream* stream, PAudioImage* other, int64_t first, int64_t end)
    : data_(new AudioImage(stream))
{
    if (other && other->data_)
        data_->reusePeaks(*other->data_, first, end);
}

PAudioImage::~PAudioImage()
{
    if (data_)
        data_->release();
}

PAudioImage* PAudioImage::openStored(AudioStream* stream, FNPath* folder, FNPath* previousPath)
{
    FNPath* path = AudioImage::makeFilePath(stream, folder, previousPath ? previousPath->getName() : nullptr);
    if (!path)
        return nullptr;
    if (!FNFileSystem::getNativeFileSystem().exists(path)) {
        path->release();
        return nullptr;
    }
    auto* data = new AudioImage(stream, path);
    path->release();
    data->setComplete(true);
    return new PAudioImage(stream, data, 0);
}

bool PAudioImage::finishRecordingBuilder()
{
    recordingBuilder_ = false;
    return data_ && !data_->isIncomplete();
}

void PAudioImage::finishBuild()
{
    if (data_)
        data_->setComplete(true);
    changed(0);
}

void registerAudioImageClasses()
{
    registerClass<AudioImage>(FShared::classRecord(), &createDefaultInstance<AudioImage>, 0);
    registerClass<PAudioImage>(FShared::classRecord(), &createDefaultInstance<PAudioImage>, 0);
}

} // namespace lumetra
