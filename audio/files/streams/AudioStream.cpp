/*
 * Supplies what streams share: a counted reference to a path, the lifetime of the stream itself,
 * and saving and restoring of the path. Each change of path after construction goes through
 * storePath, which keeps the reference counts balanced.
 */
#include "audio/files/streams/AudioStream.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"

namespace lumetra {

int32_t fileSystemModeFor(int32_t openMode)
{
    switch (openMode) {
    case kAudioOpenRead: return 5;
    case kAudioOpenReadAlternate: return 1;
    case kAudioOpenReadUpdate: return 13;
    case kAudioOpenReadWrite: return 15;
    // No listed mode maps to 0, so 0 marks an unknown one.
    default: return 0;
    }
}

AudioStream::AudioStream(FPath* path) : path_(path)
{
    if (path_)
        path_->retain();
}

void AudioStream::release()
{
    // Sequentially consistent: what a holder wrote before its release is seen by the
    // thread that destroys the stream.
    if (count_.fetch_sub(1) == 1)
        delete this;
}

AudioStream::AudioStream(const AudioStream& other) : FShared(other)
{
    // The copy gets a path object of its own, whose reference the destructor gives back.
    if (other.path_)
        path_ = static_cast<FPath*>(other.path_->clone());
}

AudioStream::~AudioStream()
{
    if (path_)
        path_->release();
}

bool AudioStream::setPath(FPath* path) { return storePath(path); }

// Not virtual dispatch through setPath, which a derived stream may override to refuse; read and
// loadAttributes come straight here.
bool AudioStream::storePath(FPath* path)
{
    if (path == path_)
        return true;
    // The new path is retained before the old one goes, in case the old one holds the last other
    // reference to it.
    if (path)
        path->retain();
    if (path_)
        path_->release();
    path_ = path;
    return true;
}

void AudioStream::setRecording(bool recording) { setStreamFlag(kRecording, recording); }

int32_t AudioStream::getBitsPerSample()
{
    const int32_t channels = getNumChannels();
    if (channels < 1)
        return 0;
    // 6 bytes per frame in 2 channels give 24 bits.
    return getBytesPerFrame() / channels * 8;
}

const FFileType& AudioStream::getFileType() const { return path_->getFileType(); }

bool AudioStream::isEqual(const CmObject* other) const
{
    if (!other || !other->isA("AudioStream"))
        return false;
    const FPath* otherPath = static_cast<const AudioStream*>(other)->path_;
    // Without a path on both sides the answer is false, even for a stream compared with itself.
    return path_ && otherPath && path_->isEqual(otherPath);
}

bool AudioStream::read(FArchive& archive)
{
    CmObject* object = archive.readObject("FPath", false);
    storePath(static_cast<FPath*>(object));
    // storePath took its own reference, so the one from reading is given back.
    if (object)
        object->release();
    setStreamFlag(kFresh, false);
    return archive.getError() == kArchiveNoError;
}

bool AudioStream::write(FArchive& archive)
{
    setStreamFlag(kFresh, false);
    return archive.writeObject(path_, false);
}

bool AudioStream::saveAttributes(FAttributes& attributes)
{
    if (path_)
        attributes.setObject("FPath", path_);
    return true;
}

bool AudioStream::loadAttributes(FAttributes& attributes)
{
    if (attributes.getAttributes("Path")) {
        FNPath native;
        if (attributes.restoreMember("Path", &native)) {
            auto* path = new FNPath(native);
            storePath(path);
            path->release();
            return true;
        }
    }
    if (CmObject* object = attributes.getObject("FPath", "FPath"))
        storePath(static_cast<FPath*>(object));
    // With neither attribute present the path stays as it was, and that still counts as success.
    return true;
}

void registerAudioStreamClasses() { registerClass<AudioStream>(FShared::classRecord(), nullptr); }

} // namespace lumetra
